/*
 * Checks the text edits a save makes to the styles part and the calculation chain, as plain
 * strings without a zip or a workbook. Date formats are either added to existing styles by
 * add_date_styles or written into a new part by minimal_styles, both from the same two requests.
 * The results are compared as whole strings, so a change in attribute order or spacing fails a
 * test too.
 */
#include "sheet/xlsx/save/part_edits.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dedupe::xlsx {
namespace {

// A complete namespace attribute, ready to be pasted into a root element.
constexpr const char* MAIN = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// A date format for a cell of format 1 (a font of its own) and one for a cell of format 0.
std::vector<DateStyleRequest> date_requests() {
    // new_xf is the position the new format takes in cellXfs. The styles in the first test hold
    // formats 0 and 1, so the additions become 2 and 3, in the order of the requests. 14 and 22
    // are built-in date formats, which need no numFmt entry.
    return {{.base_xf = 1, .number_format = 14, .new_xf = 2},
            {.base_xf = 0, .number_format = 22, .new_xf = 3}};
}

// The copy of format 1 keeps its font and alignment; its number format goes from 164 to 14, and
// applyNumberFormat is added. Format 0 has no children, so its copy stays a self-closing element.
// The count goes from 2 to 4, and everything outside cellXfs must come through untouched.
TEST(PartEdits, DateStylesAreCopiesOfTheirBaseFormatsAppendedToCellXfs) {
    const std::string before =
        std::string("<styleSheet ") + MAIN +
        "><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"164\" fontId=\"1\" xfId=\"0\" applyFont=\"1\"><alignment "
        "horizontal=\"left\"/></xf></cellXfs><cellStyles count=\"1\"/></styleSheet>";
    const std::string expected =
        std::string("<styleSheet ") + MAIN +
        "><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"164\" fontId=\"1\" xfId=\"0\" applyFont=\"1\"><alignment "
        "horizontal=\"left\"/></xf>"
        "<xf numFmtId=\"14\" fontId=\"1\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\">"
        "<alignment horizontal=\"left\"/></xf>"
        "<xf numFmtId=\"22\" fontId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "</cellXfs><cellStyles count=\"1\"/></styleSheet>";
    EXPECT_EQ(add_date_styles(before, parse_styles(before, "xl/styles.xml"), date_requests()),
              expected);
}

// With no styles to copy from, both date formats are built on the default format, which takes
// position 0. They follow at positions 1 and 2 in request order, so the base_xf and new_xf of the
// requests do not show in this result.
TEST(PartEdits, AWorkbookWithoutStylesGetsTheDefaultFormatAndTheDateFormats) {
    const std::string expected =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet ") +
        MAIN +
        "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
        "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border>"
        "<left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs "
        "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
        "xfId=\"0\"/><xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
        "applyNumberFormat=\"1\"/><xf numFmtId=\"22\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
        "xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs><cellStyles count=\"1\"><cellStyle "
        "name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
    EXPECT_EQ(minimal_styles(false, date_requests()), expected);
    // The flag selects the namespace of the strict variant of the format; a workbook of that
    // variant needs its new part in the same namespace.
    const std::string strict = minimal_styles(true, date_requests());
    EXPECT_NE(strict.find("xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\""),
              std::string::npos);
}

// The entries are given without their root element, which the test wraps around both the input and
// the expected result.
struct CalcChainCase {
    const char* name;
    std::string entries;
    std::optional<std::string> kept;  // nullopt: no entry is left, the part goes
    bool changed;
};

// Sheet 1's rows 2 to 3 in columns A and B were rewritten.
TEST(PartEdits, TheCalculationChainLosesTheEntriesOfRewrittenCells) {
    // An entry without i belongs to the sheet of the entry before it. In the first case A2 and B3
    // of sheet 1 go, and C2, which relied on them, must now say i="1" itself. The second A2 is on
    // sheet 2 and stays, and the A3 after it gets i="2" written out.
    const CalcChainCase cases[] = {
        {"entries in the area go; once one has gone, the entries that implied their sheet name it",
         "<c r=\"A2\" i=\"1\"/><c r=\"B3\"/><c r=\"C2\"/><c r=\"A2\" i=\"2\"/><c r=\"A3\"/>",
         "<c r=\"C2\" i=\"1\"/><c r=\"A2\" i=\"2\"/><c r=\"A3\" i=\"2\"/>", true},
        {"nothing in the area: unchanged", "<c r=\"A1\" i=\"1\"/><c r=\"A2\" i=\"2\"/>",
         "<c r=\"A1\" i=\"1\"/><c r=\"A2\" i=\"2\"/>", false},
        {"every entry in the area: the part goes", "<c r=\"A2\" i=\"1\"/><c r=\"B2\"/>",
         std::nullopt, true},
    };
    // Rows 2 to 3 and columns 1 to 2, both ends included: A2:B3. C2 lies just outside it.
    const std::vector<CellRectangle> areas = {
        {.first_row = 2, .first_column = 1, .last_row = 3, .last_column = 2}};
    for (const CalcChainCase& c : cases) {
        const std::string open = std::string("<calcChain ") + MAIN + ">";
        // Starts as false for each case, so a true can only come from the call.
        bool changed = false;
        const std::optional<std::string> kept = remove_calc_chain_entries(
            open + c.entries + "</calcChain>", "xl/calcChain.xml", 1, areas, changed);
        // Comparing optionals keeps "the part goes" apart from a chain that is merely empty of
        // entries.
        EXPECT_EQ(kept, c.kept ? std::optional(open + *c.kept + "</calcChain>") : std::nullopt)
            << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
