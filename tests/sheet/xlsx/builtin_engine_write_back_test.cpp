/*
 * Saves small generated workbooks and checks what was stored, by reading the cells again and by
 * comparing the sheet's markup character for character. A Fixture puts the package into a
 * temporary folder; its write_back replaces the rows below the header, while tests of a narrower
 * edit open the workbook, change it and save it themselves. Reading through the Fixture opens the
 * file afresh, so it shows what a save stored. Ranges passed to clear_contents give first row,
 * first column, last row and last column, counted from one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sheet/xlsx/builtin_engine.hpp"
#include "support/package_consistency.hpp"
#include "support/real_file_system.hpp"
#include "support/sheet_rewrite.hpp"
#include "xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::date_time;
using test::describe;
using test::number;
using test::rows_of;
using test::sheet_xml;
using test::text;
using test::zip_text;

// The part of the first sheet in a layout; where a test has a second sheet, that one is not looked
// at through this path.
constexpr const char* SHEET = "xl/worksheets/sheet1.xml";

// One workbook file in a folder of its own, with an engine to open it. The order of the members
// matters: path is built from folder, so folder has to be declared first, and it is destroyed
// last.
struct Fixture {
    test::TemporaryFolder folder;
    fs::path path;
    std::unique_ptr<SpreadsheetApplication> engine = start_builtin_engine(real_files());

    explicit Fixture(const test::WorkbookLayout& layout) : path(folder.path() / "book.xlsx") {
        test::write_zip(path, test::workbook_parts(layout));
    }

    // Writes kept below the header through the run's write-back, and saves.
    void write_back(const std::vector<GridRow>& kept, const char* sheet_name = "Transactions") {
        // Each call opens the file again, so nothing remains from an earlier workbook object. The
        // range read here tells the write-back where the table starts and how far it reaches; when
        // kept has fewer rows than the table, the rows left over at its end are emptied.
        auto workbook = engine->open(path);
        Worksheet& sheet = workbook->sheet(sheet_name);
        dedupe::test::write_rows_back(sheet, sheet.read_used_range(), kept);
        workbook->save();
        // Checked after every write-back, so each test that uses this method also tests the
        // package as a whole, beyond the markup it compares itself.
        EXPECT_CONSISTENT(path);
    }

    // The workbook lives only until the end of the return statement; the range is handed out by
    // value and stays usable after it.
    UsedRange read(const char* sheet_name = "Transactions") {
        return engine->open(path)->sheet(sheet_name).read_used_range();
    }
};

// A Transactions sheet whose A1 holds the table's first string, above rows.
test::WorkbookLayout headed_sheet(std::vector<std::string> strings, const std::string& rows) {
    // The header cell is written as index 0, so strings must not be empty. Rows passed in should
    // start at row 2, and their text cells count indexes in the same list.
    test::WorkbookLayout layout;
    layout.shared_strings = std::move(strings);
    layout.sheets = {
        {"Transactions", sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + rows)}};
    return layout;
}

// The saved sheet's cell table, its rows' markup exactly.
std::string sheet_data(const fs::path& path) {
    // The 11 is the length of "<sheetData>", so the result starts right behind that tag. Without
    // both tags, as with a self-closing "<sheetData/>", the whole part is returned behind a
    // notice, and the failed comparison then prints it.
    const std::string xml = zip_text(path, SHEET);
    const std::size_t start = xml.find("<sheetData>");
    const std::size_t end = xml.find("</sheetData>");
    return start == std::string::npos || end == std::string::npos
               ? "no cell table: " + xml
               : xml.substr(start + 11, end - start - 11);
}

// The search goes on one character after each find, so overlapping finds count separately: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// One data row with a different kind of cell in each column: a styled serial in A, a shared string
// in B, the string with index 3 in C or no cell at all, an amount in D, a formula in E and a cell
// with only a style in G. F is left out. The amount is passed as text so that digits such as
// "12.50" reach the file unrounded. The formula's stored result is 0 whatever D holds, so a value
// calculated afresh would be noticed.
std::string data_row(int row, int serial, int text_index, const char* amount, bool categorised) {
    const std::string r = std::to_string(row);
    return "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"1\"><v>" + std::to_string(serial) +
           "</v></c><c r=\"B" + r + "\" t=\"s\"><v>" + std::to_string(text_index) + "</v></c>" +
           (categorised ? "<c r=\"C" + r + "\" t=\"s\"><v>3</v></c>" : "") + "<c r=\"D" + r +
           "\" s=\"2\"><v>" + amount + "</v></c><c r=\"E" + r + "\"><f>D" + r +
           "*2</f><v>0</v></c>" + "<c r=\"G" + r + "\" s=\"2\"/></row>";
}

// Deletes two of ten data rows and checks what moves up, what is emptied and what must not change
// at all. The string table lists the headings and "Food" first, so the descriptions start at index
// 6.
TEST(XlsxWriteBack, RewritesTheDataRowsAndKeepsEverythingElse) {
    test::WorkbookLayout layout;
    layout.shared_strings = {"Date",  "Description", "Category", "Food", "Amount", "Twice",
                             "one",   "two",         "three",    "four", "five",   "six",
                             "seven", "eight",       "nine",     "ten"};
    const std::string header =
        "<row r=\"1\" spans=\"1:5\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v>"
        "</c><c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>4</v></c><c r=\"E1\" "
        "t=\"s\"><v>5</v></c></row>";
    std::string rows = header;
    std::string chain = std::string("<calcChain xmlns=\"") + test::MAIN_NS + "\">";
    for (int i = 0; i < 10; ++i) {
        const char* amounts[] = {"12.50", "1.0", "7.250", "3", "4", "5", "6", "7", "8", "9"};
        // For i = 3 this gives sheet row 5 with serial 45003, text 9 ("four"), amount "3" and no
        // category. Its formula in E5 gets an entry in the calculation chain.
        rows += data_row(i + 2, 45000 + i, 6 + i, amounts[i], i % 2 == 0);
        chain += "<c r=\"E" + std::to_string(i + 2) + "\" i=\"1\"/>";
    }
    layout.sheets = {
        {"Transactions", sheet_xml(rows, "<dimension ref=\"A1:G11\"/>",
                                   "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                                   "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>")}};
    layout.calc_chain = chain + "</calcChain>";
    Fixture fixture(layout);
    const auto before = rows_of(fixture.read());
    ASSERT_EQ(before.size(), 11U);
    // Sheet rows 4 and 7 are deleted.
    std::vector<GridRow> kept;
    for (std::size_t i = 1; i < before.size(); ++i) {
        // Index 0 is the header, so index i is sheet row i + 1: 3 and 6 are the sheet rows 4 and
        // 7.
        if (i != 3 && i != 6) {
            kept.push_back(before[i]);
        }
    }
    fixture.write_back(kept);

    const auto after = rows_of(fixture.read());
    ASSERT_EQ(after.size(), 9U);  // rows 10 and 11 hold only formatting now
    EXPECT_EQ(describe(after[0]), describe(before[0]));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        GridRow expected = kept[i];
        // Finds the row that kept[i] came from by stepping over the deleted indexes 3 and 6: i = 1
        // comes from 2, i = 2 from 4, i = 3 from 5 and i = 4 from 7.
        expected[4] = before[i < 2 ? i + 1 : (i < 4 ? i + 2 : i + 3)][4];  // formula results
        EXPECT_EQ(describe(after[i + 1]), describe(expected)) << "row " << i + 2;
    }
    const std::string xml = zip_text(fixture.path, SHEET);
    EXPECT_NE(xml.find(header), std::string::npos) << "the header row is copied as it was";
    EXPECT_EQ(count(xml, "<f>"), 0U) << "formulas in the data area become constants";
    EXPECT_NE(xml.find("<c r=\"D2\" s=\"2\"><v>12.50</v></c>"), std::string::npos)
        << "an unchanged number keeps its digits";
    // Sheet row 5 moved up into row 4, whose amount was 7.250 before. The style in D4 belongs to
    // the place and stays, while the value changes.
    EXPECT_NE(xml.find("<c r=\"D4\" s=\"2\"><v>3</v></c>"), std::string::npos);
    EXPECT_NE(xml.find("<c r=\"A11\" s=\"1\"/>"), std::string::npos) << "formatting stays";
    // Column G holds no values, only a style, and that has to outlast the rewriting of its row.
    EXPECT_NE(xml.find("<c r=\"G5\" s=\"2\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<pageMargins left=\"0.7\""), std::string::npos);
    // Every formula went, so the calculation chain goes with its relationship and override.
    EXPECT_EQ(zip_text(fixture.path, "xl/calcChain.xml"), "");
    EXPECT_EQ(zip_text(fixture.path, "xl/_rels/workbook.xml.rels").find("calcChain"),
              std::string::npos);
    EXPECT_EQ(zip_text(fixture.path, "[Content_Types].xml").find("calcChain"), std::string::npos);
}

// The table starts at C3 instead of A1, so rows and columns have to be counted from the range's
// own corner. Counting from A1 would put the kept rows into the wrong cells.
TEST(XlsxWriteBack, WritesAtTheUsedRangesOwnOrigin) {
    test::WorkbookLayout layout;
    layout.shared_strings = {"Date", "Amount", "Category"};
    layout.sheets = {
        {"Transactions",
         sheet_xml("<row r=\"3\"><c r=\"C3\" t=\"s\"><v>0</v></c><c r=\"D3\" t=\"s\">"
                   "<v>1</v></c><c r=\"E3\" t=\"s\"><v>2</v></c></row>"
                   "<row r=\"4\"><c r=\"C4\"><v>1</v></c><c r=\"D4\"><v>10</v></c></row>"
                   "<row r=\"5\"><c r=\"C5\"><v>2</v></c><c r=\"D5\"><v>20</v></c></row>"
                   "<row r=\"6\"><c r=\"C6\"><v>3</v></c><c r=\"D6\"><v>30</v></c>"
                   "<c r=\"E6\" t=\"s\"><v>2</v></c></row>")}};
    Fixture fixture(layout);
    const UsedRange range = fixture.read();
    EXPECT_EQ(range.first_row, 3U);
    EXPECT_EQ(range.first_column, 3U);
    const auto before = rows_of(range);
    // Keeps sheet rows 4 and 6. Row 6 moves up to row 5, which had no cell in column E, so E5 has
    // to be created there; row 4 has no category either, and its empty value adds no cell.
    fixture.write_back({before[1], before[3]});
    const UsedRange after = fixture.read();
    EXPECT_EQ(after.first_row, 3U);
    EXPECT_EQ(after.first_column, 3U);
    const auto rows = rows_of(after);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(describe(rows[1]), describe(before[1]));
    EXPECT_EQ(describe(rows[2]), describe(before[3]));
    EXPECT_EQ(sheet_data(fixture.path),
              "<row r=\"3\"><c r=\"C3\" t=\"s\"><v>0</v></c><c r=\"D3\" t=\"s\"><v>1</v></c><c "
              "r=\"E3\" t=\"s\"><v>2</v></c></row>"
              "<row r=\"4\"><c r=\"C4\"><v>1</v></c><c r=\"D4\"><v>10</v></c></row>"
              "<row r=\"5\"><c r=\"C5\"><v>3</v></c><c r=\"D5\"><v>30</v></c><c r=\"E5\" "
              "t=\"s\"><v>2</v></c></row>"
              "<row r=\"6\"></row>")
        << "nothing is written left of the range";
}

// The five cells start out with different styles, and the five values call for different ways of
// storing a date. The value decides which number format is added; the cell's present style decides
// what the added format is copied from.
TEST(XlsxWriteBack, DatesWrittenIntoPlainCellsGetADateFormat) {
    Fixture fixture(headed_sheet({"When"},
                                 "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>1</v></c></row>"
                                 "<row r=\"3\"><c r=\"A3\"><v>1</v></c></row>"
                                 "<row r=\"4\"><c r=\"A4\" s=\"2\"><v>1</v></c></row>"
                                 "<row r=\"5\"><c r=\"A5\"><v>1</v></c></row>"
                                 "<row r=\"6\"><c r=\"A6\"><v>1</v></c></row>"));
    // In order: a date for a cell that already has a date format, a plain date, a date with a
    // time, a time on day zero, and a date before day zero. The third is 14:30:12 and 500
    // microseconds, or 52212.0005 of 86400 seconds, which gives the .60430556134 below. Six
    // o'clock on day zero is a quarter of a day, 0.25.
    const std::vector<GridRow> values = {
        {CellValue::date_time(date_time(2024, 1, 5))},
        {CellValue::date_time(date_time(2024, 1, 6))},
        {CellValue::date_time(date_time(2024, 1, 7, 14, 30, 12, 500))},
        {CellValue::date_time(date_time(1899, 12, 30, 6))},
        {CellValue::date_time(date_time(1850, 3, 1, 12))},
    };
    fixture.write_back(values);
    const auto rows = rows_of(fixture.read());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(describe(rows[i + 1]), describe(values[i])) << i;
    }
    // A date cell keeps its format, the others get a copy of theirs with a date format; a date
    // outside the date system is kept as an ISO date.
    EXPECT_EQ(sheet_data(fixture.path),
              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
              "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45296</v></c></row>"
              "<row r=\"3\"><c r=\"A3\" s=\"4\"><v>45297</v></c></row>"
              "<row r=\"4\"><c r=\"A4\" s=\"5\"><v>45298.60430556134</v></c></row>"
              "<row r=\"5\"><c r=\"A5\" s=\"6\"><v>0.25</v></c></row>"
              "<row r=\"6\"><c r=\"A6\" t=\"d\"><v>1850-03-01T12:00:00</v></c></row>");
    const std::string styles = zip_text(fixture.path, "xl/styles.xml");
    // Three formats were added behind the four that the table had, so the new cells refer to 4, 5
    // and 6 and the count becomes 7. The existing formats keep their places, because cells refer
    // to them by position.
    EXPECT_NE(styles.find("<cellXfs count=\"7\">"), std::string::npos) << styles;
    EXPECT_NE(styles.find("<xf numFmtId=\"14\" fontId=\"0\" applyNumberFormat=\"1\"/>"
                          "<xf numFmtId=\"22\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
                          "applyNumberFormat=\"1\"><alignment horizontal=\"right\"/></xf>"
                          "<xf numFmtId=\"21\" fontId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"),
              std::string::npos)
        << "a copy of the cell's own format with a date format: " << styles;
}

// Without a cellXfs table to add to, a date in a plain cell could only be saved as a bare
// serial, shown as a number: the save is refused and the file stays as it was.
TEST(XlsxWriteBack, RefusesADateThatCouldOnlyShowAsANumber) {
    test::WorkbookLayout layout =
        headed_sheet({"When"}, "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>");
    // The table is there but has no entries, so there is no format that a dated copy could be made
    // from.
    layout.styles = std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + test::MAIN_NS +
                    "\"><cellXfs count=\"0\"/></styleSheet>";
    Fixture fixture(layout);
    const std::string original = zip_text(fixture.path, SHEET);
    try {
        fixture.write_back({{CellValue::date_time(date_time(2024, 1, 5))}});
        // Reached only when nothing was thrown. The failure does not end the test, so the
        // comparison of the file below still runs.
        ADD_FAILURE() << "the save went through";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cell A2 would show as a plain number"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(zip_text(fixture.path, SHEET), original);
}

// A comment among the rewritten rows stays where it stood.
TEST(XlsxWriteBack, UnusualMarkupAmongTheRowsIsKept) {
    Fixture fixture(headed_sheet({"Amount"},
                                 "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row><!-- kept -->"
                                 "<row r=\"3\"><c r=\"A3\"><v>2</v></c></row>"
                                 "<row r=\"4\"><c r=\"A4\"><v>3</v></c></row>"));
    // The middle value, 2, is dropped, so 3 moves from row 4 to row 3, across no comment; the
    // comment keeps its place between rows 2 and 3, and row 4 stays as an empty element.
    fixture.write_back({{CellValue::number(1)}, {CellValue::number(3)}});
    const auto rows = rows_of(fixture.read());
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(describe(rows[1]), describe(GridRow{CellValue::number(1)}));
    EXPECT_EQ(describe(rows[2]), describe(GridRow{CellValue::number(3)}));
    EXPECT_EQ(sheet_data(fixture.path),
              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
              "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"
              "<!-- kept -->"
              "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
              "<row r=\"4\"></row>");
}

// All eight cells start as "Alpha", index 2, so a cell that was passed over would show up as the
// old text. Each value takes another path through the writer.
TEST(XlsxWriteBack, TextsReuseSharedStringsOrGoInline) {
    std::string rows;
    for (int r = 2; r <= 9; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                "\" t=\"s\"><v>2</v></c></row>";
    }
    Fixture fixture(headed_sheet({"Name", "Beta", "Alpha"}, rows));
    // "Beta" is in the table; the second text needs its markup characters escaped and the third
    // its leading space preserved. A carriage return is stored as _x000D_, since an XML reader
    // would otherwise turn it into a line feed. The text "_x0041_" looks like such an escape
    // itself, so its first underscore is written as _x005F_; without that it would be read back as
    // "A".
    const std::vector<GridRow> values = {
        {text("Beta")},    {text("Gamma & <Delta>")},  {text(" lead")}, {text("a\r\nb\tc")},
        {text("_x0041_")}, {CellValue::boolean(true)}, {text("#N/A")},  {text("")}};
    fixture.write_back(values);
    const auto rows_after = rows_of(fixture.read());
    // Stops before the last value: the empty text leaves nothing in row 9, so the range read back
    // has no row to compare with it.
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        EXPECT_EQ(describe(rows_after[i + 1]), describe(values[i])) << i;
    }
    ASSERT_EQ(rows_after.size(), 8U) << "the empty text leaves row 9 empty";
    // A text the table holds is written as its index, another inline; an error text becomes the
    // error, as when the application is given it.
    EXPECT_EQ(sheet_data(fixture.path),
              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
              "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"
              "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Gamma &amp; "
              "&lt;Delta&gt;</t></is></c></row>"
              "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> "
              "lead</t></is></c></row>"
              "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>a_x000D_\nb\tc</t></is></c></row>"
              "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\"><is><t>_x005F_x0041_</t></is></c></row>"
              "<row r=\"7\"><c r=\"A7\" t=\"b\"><v>1</v></c></row>"
              "<row r=\"8\"><c r=\"A8\" t=\"e\"><v>#N/A</v></c></row>"
              "<row r=\"9\"></row>");
}

// A text read from another workbook knows its index in that workbook's table only.
TEST(XlsxWriteBack, TextsFromAnotherWorkbookAreWrittenByTheirContent) {
    // "Beta" has index 1 in both tables, but "Gamma" has index 0 here, which is "Name" in the
    // workbook written to. An index carried over would therefore put "Name" into the cell.
    Fixture other(
        headed_sheet({"Gamma", "Beta"}, "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"));
    const UsedRange read_elsewhere = other.read();
    ASSERT_EQ(read_elsewhere.cells.size(), 2U);

    Fixture fixture(headed_sheet({"Name", "Beta", "Alpha"},
                                 "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c></row>"));
    // The range has a single column, so cells[1] is A2, "Beta", and cells[0] is the header,
    // "Gamma". The target has one data row only, so row 3 has to be created.
    fixture.write_back({{read_elsewhere.cells[1]}, {read_elsewhere.cells[0]}});
    EXPECT_EQ(describe(rows_of(fixture.read())),
              describe(std::vector<GridRow>{{text("Name")}, {text("Beta")}, {text("Gamma")}}));
    EXPECT_EQ(sheet_data(fixture.path),
              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
              "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"
              "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Gamma</t></is></c></row>");
}

TEST(XlsxWriteBack, NumbersInShortestFormAndEmptiesKeepTheirStyle) {
    Fixture fixture(headed_sheet({"Amount"},
                                 "<row r=\"2\"><c r=\"A2\" s=\"2\"><v>1.00000000</v></c></row>"
                                 "<row r=\"3\"><c r=\"A3\" s=\"2\"><v>5</v></c></row>"
                                 "<row r=\"4\"><c r=\"A4\"><v>5</v></c></row>"
                                 "<row r=\"5\"><c r=\"A5\"><v>5</v></c></row>"
                                 "<row r=\"6\"><c r=\"A6\"><v>5</v></c></row>"));
    // The sum 0.1 + 0.2 is not the same double as 0.3, so it needs all 17 digits to be read back
    // unchanged. The last two values are shortest with an exponent.
    fixture.write_back({{number(1)},
                        {number(std::nan(""))},
                        {number(0.1 + 0.2)},
                        {number(1e16)},
                        {number(-0.000015)}});
    // An unchanged number keeps its digits; NaN leaves the cell empty, its format kept.
    EXPECT_EQ(sheet_data(fixture.path),
              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
              "<row r=\"2\"><c r=\"A2\" s=\"2\"><v>1.00000000</v></c></row>"
              "<row r=\"3\"><c r=\"A3\" s=\"2\"/></row>"
              "<row r=\"4\"><c r=\"A4\"><v>0.30000000000000004</v></c></row>"
              "<row r=\"5\"><c r=\"A5\"><v>1e+16</v></c></row>"
              "<row r=\"6\"><c r=\"A6\"><v>-1.5e-05</v></c></row>");
}

// The chain orders cells for calculation across all sheets, so removing one formula may take out
// one entry and must leave those of the other sheet alone.
TEST(XlsxWriteBack, CalcChainLosesOnlyTheEntriesOfRemovedFormulas) {
    test::WorkbookLayout layout;
    layout.sheets = {
        {"Transactions",
         sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>1</v></c></row>"
                   "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f>A2</f><v>2</v>"
                   "</c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f>A3"
                   "</f><v>3</v></c></row>")},
        {"Other", sheet_xml("<row r=\"1\"><c r=\"A1\"><f>1</f><v>1</v></c></row>")}};
    // An entry without i belongs to the same sheet as the entry before it, so B3 takes its 1 from
    // B2. Once B2 is gone, B3 has to carry i="1" itself, or its sheet would be lost.
    layout.calc_chain = std::string("<calcChain xmlns=\"") + test::MAIN_NS +
                        "\"><c r=\"B2\" i=\"1\"/><c r=\"B3\"/><c r=\"A1\" i=\"2\"/></calcChain>";
    Fixture fixture(layout);
    {
        auto workbook = fixture.engine->open(fixture.path);
        // Clears B2 alone, so the formulas in B3 and on the other sheet remain and the part must
        // stay in the package.
        workbook->sheet("Transactions").clear_contents({2, 2, 2, 2});
        workbook->save();
    }
    EXPECT_EQ(zip_text(fixture.path, "xl/calcChain.xml"),
              std::string("<calcChain xmlns=\"") + test::MAIN_NS +
                  "\"><c r=\"B3\" i=\"1\"/><c r=\"A1\" i=\"2\"/></calcChain>");
    EXPECT_NE(zip_text(fixture.path, "[Content_Types].xml").find("calcChain"), std::string::npos);
}

// Only B1 holds the text of the shared formula; B2 and B3 refer to it by si="0". Clearing B1 would
// leave them without a formula, so each gets its own, moved by its distance from B1: A1*2 becomes
// A2*2 one row down and A3*2 two rows down. Their stored results stay.
TEST(XlsxWriteBack, FollowersOfARemovedSharedFormulaGetTheirOwnFormula) {
    test::WorkbookLayout layout;
    layout.sheets = {{"Transactions",
                      sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" "
                                "ref=\"B1:B3\" si=\"0\">A1*2</f><v>2</v></c></row>"
                                "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" "
                                "si=\"0\"/><v>4</v></c></row>"
                                "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" "
                                "si=\"0\"/><v>6</v></c></row>")}};
    Fixture fixture(layout);
    {
        auto workbook = fixture.engine->open(fixture.path);
        workbook->sheet("Transactions").clear_contents({1, 2, 1, 2});
        workbook->save();
    }
    EXPECT_EQ(sheet_data(fixture.path),
              "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
              "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f>A2*2</f><v>4</v></c></row>"
              "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f>A3*2</f><v>6</v></c></row>");
}

// The array formula in A1 fills A1:A3, and A2 and A3 hold only its results. Whether an edit is
// accepted depends on what it leaves of that range.
TEST(XlsxWriteBack, AnArrayFormulaReachingIntoTheDataAreaShrinks) {
    test::WorkbookLayout layout;
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:A3\">B1:B3*2</f><v>2</v></c>"
        "<c r=\"B1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>4</v></c><c r=\"B2\"><v>2</v>"
        "</c></row><row r=\"3\"><c r=\"A3\"><v>6</v></c><c r=\"B3\"><v>3</v></c></row>";
    layout.sheets = {{"Transactions", sheet_xml(rows)}};
    Fixture fixture(layout);
    {
        auto workbook = fixture.engine->open(fixture.path);
        // Clearing A2 alone would leave A1 and A3 with a gap between them, which no single ref can
        // describe. The test accepts the refusal from the edit or from the save.
        EXPECT_THROW(
            {
                workbook->sheet("Transactions").clear_contents({2, 1, 2, 1});
                workbook->save();
            },
            std::runtime_error);
    }
    // Starts again from the file, which still has the full array. The data area takes in both A2
    // and A3, so what remains is A1 alone, and the formula keeps its text and its result there
    // with ref="A1".
    fixture.write_back({{number(9), number(9)}});
    EXPECT_EQ(sheet_data(fixture.path),
              "<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1\">B1:B3*2</f><v>2</v></c><c "
              "r=\"B1\"><v>1</v></c></row>"
              "<row r=\"2\"><c r=\"A2\"><v>9</v></c><c r=\"B2\"><v>9</v></c></row>"
              "<row r=\"3\"></row>");
    EXPECT_EQ(describe(rows_of(fixture.read())[1]), describe(GridRow{number(9), number(9)}));
}

// A row or cell without r stands right after the one before it, so the sheet holds A1, B1, A2 and,
// by its reference, B5. Rows 3 and 4 do not exist.
TEST(XlsxWriteBack, CellsAndRowsWithoutReferencesAndNewRows) {
    test::WorkbookLayout layout;
    layout.sheets = {
        {"Transactions", sheet_xml("<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c>"
                                   "</row><row r=\"5\"><c r=\"B5\"><v>5</v></c></row>")}};
    Fixture fixture(layout);
    {
        auto workbook = fixture.engine->open(fixture.path);
        Worksheet& sheet = workbook->sheet("Transactions");
        sheet.read_used_range();
        const std::vector<CellValue> block = {number(7), number(8), number(9), number(10)};
        // Four values in a block one column wide fill B2 to B5. That adds a cell to row 2, creates
        // rows 3 and 4 ahead of the existing row 5, and replaces the 5 in B5.
        sheet.write_block(2, 2, block, 1);
        workbook->save();
    }
    const auto rows = rows_of(fixture.read());
    const std::vector<GridRow> expected = {{number(1), number(2)},
                                           {number(3), number(7)},
                                           {CellValue(), number(8)},
                                           {CellValue(), number(9)},
                                           {CellValue(), number(10)}};
    // Column A is empty from row 3 on, but the range still starts there because of rows 1 and 2.
    EXPECT_EQ(describe(rows), describe(expected));
    // Untouched cells stay as written.
    EXPECT_EQ(sheet_data(fixture.path),
              "<row r=\"1\"><c><v>1</v></c><c><v>2</v></c></row>"
              "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>7</v></c></row>"
              "<row r=\"3\"><c r=\"B3\"><v>8</v></c></row>"
              "<row r=\"4\"><c r=\"B4\"><v>9</v></c></row>"
              "<row r=\"5\"><c r=\"B5\"><v>10</v></c></row>");
}

// The cell table is a single self-closing tag, so the save has to open it up before it can hold
// rows. The 23 characters replaced are the opening and closing tags together.
TEST(XlsxWriteBack, AnEmptySheetGetsItsRows) {
    test::WorkbookLayout layout;
    layout.sheets = {
        {"Transactions",
         sheet_xml("").replace(sheet_xml("").find("<sheetData></sheetData>"), 23, "<sheetData/>")}};
    Fixture fixture(layout);
    EXPECT_TRUE(fixture.read().is_empty());
    // Rows count from one, so 0 can stand for a sheet without any used row.
    EXPECT_EQ(fixture.engine->open(fixture.path)->sheet("Transactions").last_used_row(), 0U);
    {
        auto workbook = fixture.engine->open(fixture.path);
        // The values run row by row: at a width of 2, the first two become row 1 and the others
        // row 2.
        const std::vector<CellValue> block = {text("Date"), text("Amount"), number(1), number(2)};
        workbook->sheet("Transactions").write_block(1, 1, block, 2);
        workbook->save();
    }
    EXPECT_EQ(describe(rows_of(fixture.read())),
              describe({{text("Date"), text("Amount")}, {number(1), number(2)}}));
}

// Nothing is saved here, so each refusal has to come from the call itself. The exception type
// tells the reason: invalid_argument for a block or range of impossible shape, out_of_range for
// cells beyond the sheet's edge, runtime_error for a value that a cell cannot hold.
TEST(XlsxWriteBack, RefusesBlocksThatCannotBeStored) {
    test::WorkbookLayout layout;
    layout.sheets = {{"Transactions", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}};
    Fixture fixture(layout);
    auto workbook = fixture.engine->open(fixture.path);
    Worksheet& sheet = workbook->sheet("Transactions");
    const std::vector<CellValue> two = {number(1), number(2)};
    // The byte C3 opens a two-byte UTF-8 character, but 28 is not a continuation byte, so the text
    // is not valid UTF-8.
    const std::vector<CellValue> bad_text = {text("\xC3\x28")};
    const std::vector<CellValue> infinite = {number(INFINITY)};
    // One character more than the 32767 that a cell can hold.
    const std::vector<CellValue> long_text = {CellValue::text(std::string(32768, 'x'))};
    EXPECT_THROW(sheet.write_block(1, 1, two, 0), std::invalid_argument);
    // Two values do not fill a row of three columns.
    EXPECT_THROW(sheet.write_block(1, 1, two, 3), std::invalid_argument);
    // 1048576 is the last row, so the second value would need row 1048577. The next call does the
    // same sideways, as 16384 is the last column.
    EXPECT_THROW(sheet.write_block(1048576, 1, two, 1), std::out_of_range);
    EXPECT_THROW(sheet.write_block(1, 16384, two, 2), std::out_of_range);
    EXPECT_THROW(sheet.write_block(1, 1, bad_text, 1), std::runtime_error);
    EXPECT_THROW(sheet.write_block(1, 1, infinite, 1), std::runtime_error);
    EXPECT_THROW(sheet.write_block(1, 1, long_text, 1), std::runtime_error);
    // The first row, 3, lies below the last row, 2.
    EXPECT_THROW(sheet.clear_contents({3, 1, 2, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace dedupe::xlsx
