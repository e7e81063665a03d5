/*
 * Parses small styles parts built in memory and checks what the resulting table says of each cell
 * format: whether it shows a date, whether it locks its cells, and where its text stands. The
 * table gives places as offsets into the parsed text, so the tests cut the text at those offsets
 * and compare. The last test covers a cell format table that is empty or in a foreign namespace.
 */
#include "sheet/xlsx/package/styles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dedupe::xlsx {
namespace {

constexpr const char* MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::string styles_part(const char* ns, const std::string& children) {
    return std::string("<styleSheet xmlns=\"") + ns + "\">" + children + "</styleSheet>";
}

// The range is half open: end is the offset just past the last character, so end - begin is the
// length.
std::string text_of(std::string_view xml, const ByteRange& range) {
    return std::string(xml.substr(range.begin, range.end - range.begin));
}

// A custom format wins over the built-in meaning of its id; the formats of <dxfs> (conditional
// formats) are not those of cells; a format unlocks its cells only by saying so.
TEST(Styles, ClassifiesEachCellFormatOnce) {
    const std::vector<std::string> xfs = {
        "<xf numFmtId=\"0\"/>",
        "<xf numFmtId=\"14\"/>",
        "<xf numFmtId=\"22\"><protection locked=\"0\"/></xf>",
        "<xf numFmtId=\"164\"><alignment/><protection locked=\"false\"/></xf>",
        "<xf numFmtId=\"165\"><protection hidden=\"1\"/></xf>",
        "<xf numFmtId=\"166\"><protection locked=\"1\"/></xf>",
    };
    std::string cell_xfs;
    for (const std::string& xf : xfs) {
        cell_xfs += xf;
    }
    const std::string start_tag = "<cellXfs count=\"6\">";
    const std::string xml = styles_part(
        MAIN,
        "<numFmts count=\"3\"><numFmt numFmtId=\"14\" formatCode=\"0.00\"/><numFmt "
        "numFmtId=\"164\" formatCode=\"d mmm yyyy\"/><numFmt numFmtId=\"166\" "
        "formatCode=\"[$-409]h:mm AM/PM\"/></numFmts>" +
            start_tag + cell_xfs +
            "</cellXfs><dxfs count=\"1\"><dxf><numFmt numFmtId=\"165\" formatCode=\"yyyy\"/>"
            "</dxf></dxfs>");
    const StyleTable table = parse_styles(xml, "xl/styles.xml");
    EXPECT_TRUE(table.present);
    // Id 14 is a date by default but is redefined here as 0.00, so 0; 22 keeps its built-in date
    // and time; 164 and 166 are dates by their codes; 165 is defined in <dxfs> alone, so 0.
    EXPECT_EQ(table.xf_is_date, (std::vector<std::uint8_t>{0, 0, 1, 1, 0, 1}));
    // Only locked="0" and locked="false" unlock. The fifth format has a protection element that
    // speaks of hiding, and so stays locked.
    EXPECT_EQ(table.xf_is_locked, (std::vector<std::uint8_t>{1, 1, 0, 0, 1, 1}));
    // Asserted, since the loop below indexes xf_elements by the positions of xfs.
    ASSERT_EQ(table.xf_elements.size(), xfs.size());
    for (std::size_t i = 0; i < xfs.size(); ++i) {
        EXPECT_EQ(text_of(xml, table.xf_elements[i]), xfs[i]);
    }
    EXPECT_EQ(text_of(xml, table.cell_xfs_start_tag), start_tag);
    EXPECT_TRUE(xml.substr(table.cell_xfs_end_tag).starts_with("</cellXfs>"));
    EXPECT_FALSE(table.cell_xfs_self_closing);
}

TEST(Styles, FormatsOutsideTheTableAreLockedAndShowNoDate) {
    // The Strict namespace must be read like the usual one. The table holds one format, so index 1
    // is the first outside it.
    const StyleTable table =
        parse_styles(styles_part("http://purl.oclc.org/ooxml/spreadsheetml/main",
                                 "<cellXfs count=\"1\"><xf numFmtId=\"14\"/></cellXfs>"),
                     "xl/styles.xml");
    EXPECT_TRUE(is_date_style(table, 0));
    EXPECT_FALSE(is_date_style(table, 1));
    EXPECT_TRUE(is_locked_style(table, 1));
    const StyleTable none;
    EXPECT_FALSE(is_date_style(none, 0));
    EXPECT_TRUE(is_locked_style(none, 0));
}

// Where new formats go when the table is empty or missing.
TEST(Styles, AnEmptyOrMissingCellFormatTable) {
    const std::string empty = styles_part(MAIN, "<fonts/><cellXfs count=\"0\"/>");
    const StyleTable self_closing = parse_styles(empty, "xl/styles.xml");
    EXPECT_TRUE(self_closing.cell_xfs_self_closing);
    EXPECT_EQ(text_of(empty, self_closing.cell_xfs_start_tag), "<cellXfs count=\"0\"/>");
    // A self-closing element has no end tag, so the offset falls together with the end of the
    // start tag.
    EXPECT_EQ(self_closing.cell_xfs_end_tag, self_closing.cell_xfs_start_tag.end);
    EXPECT_TRUE(self_closing.xf_elements.empty());
    const StyleTable missing = parse_styles(
        styles_part(MAIN, "<cellXfs xmlns=\"urn:other\"><xf numFmtId=\"14\"/></cellXfs>"),
        "xl/styles.xml");
    EXPECT_TRUE(missing.present);
    // The element has the right local name in a foreign namespace, so it does not count; an end of
    // 0 marks a table that was not found.
    EXPECT_EQ(missing.cell_xfs_start_tag.end, 0U);
    EXPECT_TRUE(missing.xf_is_date.empty());
}

}  // namespace
}  // namespace dedupe::xlsx
