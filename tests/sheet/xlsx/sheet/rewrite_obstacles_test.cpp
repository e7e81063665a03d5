/*
 * Each case is built as a small workbook package on disk and opened with the builtin engine, and
 * the area a rewrite would cover is worked out from the sheet's used range. check_rewrite is then
 * run on that area and the text of its error compared with what the case expects, where an empty
 * text stands for no refusal. The string helpers above the cases supply the styles, rows and pivot
 * parts they share. A last test puts the same question to a workbook from the fixtures, with the
 * areas given by hand.
 */
#include <gtest/gtest.h>

#include "sheet/write_back.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/error_text.hpp"
#include "support/real_file_system.hpp"

// What rows cannot be moved under is refused before anything is written: merged cells, a
// pivot table on the sheet, a protected sheet with locked cells among the rows to rewrite.
namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::sheet_xml;

// Styles 0 (locked, as every format is by default) and 1 (unlocked).
std::string styles_with_unlocked() {
    return std::string("<styleSheet xmlns=\"") + test::MAIN_NS +
           "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"0\" "
           "applyProtection=\"1\"><protection locked=\"0\"/></xf></cellXfs></styleSheet>";
}

// A data row in A:B whose cells take style.
std::string data_row(int row, const std::string& style) {
    // style is pasted straight after the closing quote of the reference, so it has to be empty or
    // begin with a space, as in the unlocked text of the cases. data_row(3, "") gives A3 the value
    // 3 and B3 the value 1.
    const std::string r = std::to_string(row);
    return "<row r=\"" + r + "\"><c r=\"A" + r + "\"" + style + "><v>" + r + "</v></c><c r=\"B" +
           r + "\"" + style + "><v>1</v></c></row>";
}

// A header and three rows in A:B; data cells take style.
std::string rows(const std::string& style) {
    // The header cells point at shared strings 0 and 1, so a workbook using these rows needs at
    // least two. They take no style and so stay locked even where the data cells are unlocked.
    std::string xml =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v>"
        "</c></row>";
    for (int row = 2; row <= 4; ++row) {
        xml += data_row(row, style);
    }
    return xml;
}

// The target is relative to xl/worksheets, so it resolves to xl/pivotTables/pivotTable1.xml, the
// path under which the cases add the definition. The two must change together.
std::string pivot_parts_rels() {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
           "2006/relationships/pivotTable\" Target=\"../pivotTables/pivotTable1.xml\"/>"
           "</Relationships>";
}

// Both the name and ref come back in the expected refusal, so a change to either has to be made in
// the cases too.
std::string pivot_at(const std::string& ref) {
    return std::string("<pivotTableDefinition xmlns=\"") + test::MAIN_NS +
           "\" name=\"Spending\" cacheId=\"1\"><location ref=\"" + ref +
           "\" firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\"/>"
           "</pivotTableDefinition>";
}

// The defaults let a case that passes give just a name and a sheet. A refused case without extra
// parts still writes {} to reach the refusal by position.
struct ObstacleCase {
    std::string name;
    std::string sheet;
    test::Parts extra = {};
    std::string refusal = "";  // the start of the message; empty: no refusal
};

TEST(XlsxRewriteObstacles, RefusedBeforeAnythingIsWrittenOrLetThrough) {
    const std::string protection = "<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\"/>";
    const std::string unlocked = " s=\"1\"";
    // Most refusals stand beside a near miss. The data fill A2:B4, so a merge at A3:B3 is in the
    // way, while A1:B1 touches just the header and D2:E3 shares rows but no column. In the short
    // row, B5 is absent: with no column style it counts as locked, and the cols element giving A:B
    // style 1 lifts the refusal.
    const ObstacleCase cases[] = {
        {"nothing in the way", sheet_xml(rows(""))},
        {"merged cells among the data rows",
         sheet_xml(rows(""), "", "<mergeCells count=\"1\"><mergeCell ref=\"A3:B3\"/></mergeCells>"),
         {},
         "The Transactions sheet has merged cells at A3:B3, among the rows to rewrite"},
        {"merged cells of the header only",
         sheet_xml(rows(""), "",
                   "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>")},
        {"merged cells right of the table",
         sheet_xml(rows(""), "",
                   "<mergeCells count=\"1\"><mergeCell ref=\"D2:E3\"/></mergeCells>")},
        {"a pivot table over the data rows",
         sheet_xml(rows("")),
         {{"xl/worksheets/_rels/sheet1.xml.rels", pivot_parts_rels()},
          {"xl/pivotTables/pivotTable1.xml", pivot_at("B3:C6")}},
         "The pivot table 'Spending' stands on the Transactions sheet at B3:C6"},
        {"a pivot table right of the table",
         sheet_xml(rows("")),
         {{"xl/worksheets/_rels/sheet1.xml.rels", pivot_parts_rels()},
          {"xl/pivotTables/pivotTable1.xml", pivot_at("E1:F6")}}},
        {"a protected sheet, every cell locked",
         sheet_xml(rows(""), "", protection),
         {},
         "The Transactions sheet is protected and cells of its transaction rows are locked"},
        {"a protected sheet whose data cells are unlocked",
         sheet_xml(rows(unlocked), "", protection)},
        {"a protected sheet, a data row short of a cell",
         sheet_xml(rows(unlocked) + "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>5</v></c></row>", "",
                   protection),
         {},
         "The Transactions sheet is protected"},
        {"a protected sheet, the missing cell in an unlocked column",
         sheet_xml(rows(unlocked) + "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>5</v></c></row>",
                   "<cols><col min=\"1\" max=\"2\" width=\"9\" style=\"1\"/></cols>", protection)},
        {"an unprotected sheet, every cell locked",
         sheet_xml(rows(""), "", "<sheetProtection sheet=\"0\"/>")},
    };
    for (const ObstacleCase& c : cases) {
        // The expectations below print the message alone, so the trace is what names the failing
        // case.
        SCOPED_TRACE(c.name);
        test::TemporaryFolder folder;
        const fs::path path = folder.path() / "book.xlsx";
        test::WorkbookLayout layout;
        // Two strings, matching indexes 0 and 1 in the header cells.
        layout.shared_strings = {"Date", "Amount"};
        layout.styles = styles_with_unlocked();
        layout.sheets = {{"Transactions", c.sheet}};
        layout.extra = c.extra;
        test::write_zip(path, test::workbook_parts(layout));
        auto engine = start_builtin_engine(real_files());
        auto workbook = engine->open(path);
        Worksheet& sheet = workbook->sheet("Transactions");
        const UsedRange range = sheet.read_used_range();
        const std::string message = error_text([&] {
            sheet.check_rewrite(
                rewritten_area(sheet, range.width, range.first_row, range.first_column));
        });
        // Every text starts with an empty one, so the cases without a refusal need this equality;
        // the prefix check would pass them whatever the message.
        if (c.refusal.empty()) {
            EXPECT_EQ(message, "");
        } else {
            // The start is compared for the reason and the place, the end for the promise that
            // nothing was changed. The advice in between is left open.
            EXPECT_TRUE(message.starts_with(c.refusal)) << message;
            EXPECT_TRUE(message.ends_with("run again. Nothing was changed.") ||
                        message.ends_with("afterwards. Nothing was changed."))
                << message;
        }
    }
}

// A pivot table rendered on a sheet of a real Excel 2013 workbook, over rows that a write-back
// of that sheet would move.
TEST(XlsxRewriteObstacles, APivotTableOfARealWorkbook) {
    auto engine = start_builtin_engine(real_files());
    auto workbook =
        engine->open(test::FIXTURES / "excel2013-pivot-on-table-structured-refs-cross-sheet.xlsx");
    Worksheet& sheet = workbook->sheet("PivotTable");
    // Row 6 is inside the pivot table's B5:E18. The second area begins at row 19, directly beneath
    // it, and passes although it shares columns B to E.
    const std::string message = error_text([&] { sheet.check_rewrite({6, 1, 18, 3}); });
    EXPECT_TRUE(
        message.starts_with("The pivot table 'PivotTable3' stands on the Transactions "
                            "sheet at B5:E18"))
        << message;
    EXPECT_EQ(error_text([&] { sheet.check_rewrite({19, 1, 30, 6}); }), "");
}

}  // namespace
}  // namespace dedupe::xlsx
