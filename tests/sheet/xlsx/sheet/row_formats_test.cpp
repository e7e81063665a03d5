#include <gtest/gtest.h>

#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/package_consistency.hpp"
#include "support/sheet_rewrite.hpp"

// A kept row takes its cells' formats and its own properties to the row where it lands; the
// rows above the first one that goes stay as they were, and the rows freed at the end keep
// their formats.
namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;

TEST(XlsxMovedFormats, AKeptRowTakesItsFormatsAndPropertiesAlong) {
    test::WorkbookLayout layout;
    layout.shared_strings = {"Amount", "Note"};
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\" ht=\"20\" customHeight=\"1\"><c r=\"A2\" s=\"2\"><v>2</v></c></row>"
        "<row r=\"3\" s=\"3\" customFormat=\"1\"><c r=\"A3\" s=\"1\"><v>3</v></c>"
        "<c r=\"B3\" s=\"3\"><v>33</v></c></row>"
        "<row r=\"4\" ht=\"30\" customHeight=\"1\" outlineLevel=\"1\" s=\"2\" customFormat=\"1\">"
        "<c r=\"A4\"><v>4</v></c><c r=\"B4\" s=\"1\"/></row>"
        "<row r=\"6\" hidden=\"1\"><c r=\"A6\" s=\"2\"><v>6</v></c></row>";
    layout.sheets = {{"Transactions", test::sheet_xml(rows)}};
    test::TemporaryFolder folder;
    const fs::path path = folder.path() / "book.xlsx";
    test::write_zip(path, test::workbook_parts(layout));
    dedupe::test::rewrite_sheet(path, "Transactions", {1});  // the row in sheet row 3
    EXPECT_CONSISTENT(path);
    const std::string sheet = test::zip_text(path, "xl/worksheets/sheet1.xml");
    const std::string expected =
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v>"
        "</c></row><row r=\"2\" ht=\"20\" customHeight=\"1\"><c r=\"A2\" s=\"2\"><v>2</v></c>"
        "</row><row r=\"3\" s=\"2\" customFormat=\"1\" ht=\"30\" customHeight=\"1\" "
        "outlineLevel=\"1\"><c r=\"A3\" s=\"2\"><v>4</v></c><c r=\"B3\" s=\"1\"/></row>"
        "<row r=\"4\" hidden=\"1\"><c r=\"A4\" s=\"2\"><v>6</v></c></row>"
        "<row r=\"6\" hidden=\"1\"><c r=\"A6\" s=\"2\"/></row></sheetData>";
    EXPECT_NE(sheet.find(expected), std::string::npos) << sheet;
}

}  // namespace
}  // namespace dedupe::xlsx
