/*
 * Writes two small workbooks into a temporary folder, one as loaded and one as a save might have
 * left it, and holds the second against the first plus a recorded set of edits. The edits are the
 * same in each case; only the rows of the saved sheet differ. A mismatch leaves check_saved_sheet
 * as an exception, which is turned into text so that the cases can compare the whole message, or
 * an empty string where the sheet must pass.
 */
#include "sheet/xlsx/save/saved_sheet_check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/real_file_system.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;

// No edit covers row 1, so what is meant there comes from the loaded sheet. A1 takes its text from
// the shared table and B1 carries its own, one untouched text of each storage form.
constexpr const char* HEADER =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>Note</t>"
    "</is></c></row>";

// A header left alone, rows 2 and 3 rewritten, row 4 cleared.
constexpr const char* LOADED =
    "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>2</v></c></row>"
    "<row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\" t=\"s\"><v>2</v></c></row>"
    "<row r=\"4\"><c r=\"A4\"><v>3</v></c><c r=\"B4\" t=\"s\"><v>1</v></c></row>";

// As the save meant it: a date, a text of the table, a number and a text of its own.
constexpr const char* MEANT =
    "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45292</v></c><c r=\"B2\" t=\"s\"><v>1</v></c></row>"
    "<row r=\"3\"><c r=\"A3\"><v>6</v></c><c r=\"B3\" t=\"inlineStr\"><is><t>New</t></is></c>"
    "</row>";

struct Books {
    test::TemporaryFolder folder;
    WorkbookState loaded;
    WorkbookState saved;
};

// Writes the rows as the one sheet of a workbook and loads it again. Shared texts in the rows
// resolve by their place in this fixed table: 0 is Amount, 1 is Rent, 2 is Food.
WorkbookState written(const fs::path& path, const std::string& rows) {
    test::WorkbookLayout layout;
    layout.shared_strings = {"Amount", "Rent", "Food"};
    layout.sheets = {{"Transactions", test::sheet_xml(rows)}};
    test::write_zip(path, test::workbook_parts(layout));
    return load_workbook(real_files(), path);
}

// The check of a saved sheet holding saved_rows against the edits above; its failure, or "".
// With the loaded sheet's bounds known, the check reads the loaded sheet only down to where the
// edits reach every cell; it must find the same.
std::string check_failure(const std::string& saved_rows, bool bounds_known) {
    // Declared before both workbooks, so it is destroyed after them.
    test::TemporaryFolder folder;
    const WorkbookState loaded =
        written(folder.path() / "loaded.xlsx", std::string(HEADER) + LOADED);
    const WorkbookState saved = written(folder.path() / "saved.xlsx", saved_rows);
    PendingEdits edits;
    SharedStringIndex index;
    // With the loaded table at hand, Rent is recorded as shared text 1, while New is not in the
    // table and becomes an inline text.
    index.strings = &loaded.strings;
    const CellValue date = CellValue::date(std::chrono::year_month_day{
        std::chrono::year{2024}, std::chrono::month{1}, std::chrono::day{1}});
    // The clear spans A2:B4 and has to come before the write: where edits overlap the later one
    // decides, so only row 4 stays cleared. The other way round, all three rows would end up
    // empty.
    record_clear(edits, {2, 1, 4, 2});
    // Four values at a width of 2 fill two rows from A2: the date and Rent, then 6 and New.
    record_write(edits, index, 2, 1, {date, test::text("Rent"), test::number(6), test::text("New")},
                 2);
    const SheetEdits sheet{
        0, &edits, bounds_known ? std::optional(SheetBounds{1, 1, 4, 2, 4, 2}) : std::nullopt};
    // One part name serves both packages because written() lays them out alike.
    const std::string part = loaded.info.sheets.at(0).part;
    SheetCheck check;
    // The saved sheet is read with its own styles but with the loaded workbook's shared strings;
    // its indices resolve because both files hold the same table.
    check.saved = {saved.package.zip.get(), require_part(saved.package, part), &saved.styles,
                   &loaded.strings, false};
    check.original = {loaded.package.zip.get(), require_part(loaded.package, part), &loaded.styles,
                      &loaded.strings, false};
    check.edits = &sheet;
    check.sheet_name = "Transactions";
    // Only a failed read-back becomes text. Another exception leaves this function and fails the
    // test instead of being compared as a mismatch.
    try {
        check_saved_sheet(check);
    } catch (const SaveNotReadBack& error) {
        return error.what();
    }
    return "";
}

// Cases with an empty failure show what may differ: a text may be stored inline instead of by
// index, the number 6 may sit under a date format, and a cleared cell may remain if it holds only
// a style. The number 45292 without a date format is a mismatch, because the value meant there is
// a date.
TEST(SavedSheetCheck, ASheetReadsBackAsMeantOrNamesTheFirstCellThatDoesNot) {
    const std::string in_sheet = "in its sheet 'Transactions', cell ";
    const std::string header = HEADER;
    const struct {
        const char* name;
        std::string rows;
        std::string failure;
    } cases[] = {
        {"as meant", header + MEANT, ""},
        {"a text left alone, by its content",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Amount</t></is></c><c r=\"B1\" "
         "t=\"inlineStr\"><is><t>Note</t></is></c></row>" +
             std::string(MEANT),
         ""},
        {"a text left alone changed",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>Nope"
         "</t></is></c></row>" +
             std::string(MEANT),
         in_sheet + "B1 reads back as the text \"Nope\" where the text \"Note\" was meant"},
        {"a header cell lost", std::string(MEANT),
         in_sheet + "A1 reads back as nothing where the text \"Amount\" was meant"},
        {"a text by its content, a number under a date format as its date, an empty styled cell",
         header + "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45292</v></c><c r=\"B2\" "
                  "t=\"inlineStr\"><is><t>Rent"
                  "</t></is></c></row><row r=\"3\"><c r=\"A3\" s=\"3\"><v>6</v></c><c r=\"B3\" "
                  "t=\"inlineStr\"><is><t>New</t></is></c></row><row r=\"4\"><c r=\"A4\" "
                  "s=\"2\"/></row>",
         ""},
        {"another number",
         header + "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45292</v></c><c r=\"B2\" "
                  "t=\"s\"><v>1</v></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><v>7</v></c><c r=\"B3\" "
                  "t=\"inlineStr\"><is><t>New</t></is></c>"
                  "</row>",
         in_sheet + "A3 reads back as the number 7.0 where the number 6.0 was meant"},
        {"a date without its format",
         header + "<row r=\"2\"><c r=\"A2\"><v>45292</v></c><c r=\"B2\" t=\"s\"><v>1</v></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><v>6</v></c><c r=\"B3\" "
                  "t=\"inlineStr\"><is><t>New</t></is></c>"
                  "</row>",
         in_sheet + "A2 reads back as the number 45292.0 where the date 2024-01-01 00:00:00 was "
                    "meant"},
        {"a number as text",
         header +
             "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45292</v></c><c r=\"B2\" "
             "t=\"s\"><v>1</v></c></row>"
             "<row r=\"3\"><c r=\"A3\" t=\"str\"><v>6</v></c><c r=\"B3\" t=\"inlineStr\"><is><t>New"
             "</t></is></c></row>",
         in_sheet + "A3 reads back as the text \"6\" where the number 6.0 was meant"},
        {"another shared text",
         header + "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45292</v></c><c r=\"B2\" "
                  "t=\"s\"><v>2</v></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><v>6</v></c><c r=\"B3\" "
                  "t=\"inlineStr\"><is><t>New</t></is></c>"
                  "</row>",
         in_sheet + "B2 reads back as the text \"Food\" where the text \"Rent\" was meant"},
        {"a written cell missing",
         header + "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45292</v></c><c r=\"B2\" "
                  "t=\"s\"><v>1</v></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><v>6</v></c></row>",
         in_sheet + "B3 reads back as nothing where the text \"New\" was meant"},
        {"a cleared cell kept", header + MEANT + "<row r=\"4\"><c r=\"A4\"><v>3</v></c></row>",
         in_sheet + "A4 reads back as the number 3.0 where nothing was meant"},
        {"a cell beside the edits",
         header +
             "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45292</v></c><c r=\"B2\" t=\"s\"><v>1</v></c><c "
             "r=\"C2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"><v>6</v></c><c r=\"B3\" "
             "t=\"inlineStr\"><is><t>New</t></is></c></row>",
         in_sheet + "C2 reads back as the number 1.0 where nothing was meant"},
    };
    for (const auto& c : cases) {
        // Both runs share one expected text, so the shorter read of the loaded sheet may neither
        // miss a mismatch nor name another cell.
        for (const bool bounds_known : {false, true}) {
            EXPECT_EQ(check_failure(c.rows, bounds_known), c.failure)
                << c.name << (bounds_known ? " (bounds known)" : "");
        }
    }
    // The c element is still open when its row ends, so the sheet is not well-formed XML. The
    // message is compared only up to the part's name, which leaves the wording of the parse error
    // free.
    const std::string unreadable = check_failure(header + "<row r=\"2\"><c></row>", false);
    EXPECT_TRUE(
        unreadable.starts_with("its sheet 'Transactions' does not read back (The workbook "
                               "is damaged: its part xl/worksheets/sheet1.xml"))
        << unreadable;
}

}  // namespace
}  // namespace dedupe::xlsx
