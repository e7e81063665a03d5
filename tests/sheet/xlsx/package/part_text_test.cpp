#include "sheet/xlsx/package/part_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/error_text.hpp"
#include "support/opened_package.hpp"
#include "xml/xml_failure.hpp"

namespace dedupe::xlsx {
namespace {

constexpr const char* STORED = "XL/Tables/Table1.xml";

// text (ASCII) as UTF-16 little-endian with a byte-order mark.
std::string utf16(std::string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char c : text) {
        bytes += std::string{c, '\0'};
    }
    return bytes;
}

Package package_holding(const std::string& table) {
    return test::opened_package({{"[Content_Types].xml", "<Types/>"}, {STORED, table}});
}

TEST(PartText, NamesAPartAsTheZipStoresIt) {
    const Package package = package_holding("<table/>");
    EXPECT_EQ(entry_name(package, "/xl/tables/table1.xml"), STORED);
    EXPECT_EQ(entry_name(package, "xl/missing.xml"), "xl/missing.xml");
}

TEST(PartText, ReadsASmallPartInUtfEight) {
    EXPECT_EQ(read_part_xml(package_holding("<table>\xC3\xA9</table>"), "xl/tables/table1.xml"),
              "<table>\xC3\xA9</table>");
    EXPECT_EQ(
        read_part_xml(package_holding(utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><t/>")),
                      "xl/tables/table1.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t/>");
}

TEST(PartText, AFaultNamesThePartAsStoredAndAMissingPartIsRefused) {
    try {
        read_part_xml(package_holding(std::string("\xFF\xFE<\0a", 5)), "xl/tables/table1.xml");
        ADD_FAILURE() << "decoded";
    } catch (const XmlFailure& failure) {
        EXPECT_EQ(failure.part, STORED);
    }
    EXPECT_EQ(test::error_text([] { read_part_xml(package_holding("<t/>"), "xl/missing.xml"); }),
              "The workbook is damaged: its part /xl/missing.xml is missing.");
}

}  // namespace
}  // namespace dedupe::xlsx
