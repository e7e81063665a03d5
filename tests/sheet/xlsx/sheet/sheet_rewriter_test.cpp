/*
 * Takes a sheet through a whole edit and compares the resulting markup character by character. A
 * case supplies the worksheet XML and a recorder; rewritten() loads the workbook, reads the sheet,
 * lets the recorder fill the pending edits, then runs the rewrite to its end. The read comes first
 * because the edits start from what it found: row formats, the last row with a value and the
 * hyperlinks.
 */
#include "sheet/xlsx/sheet/sheet_rewriter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sheet/xlsx/sheet/sheet_reader.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/cell_values.hpp"
#include "support/real_file_system.hpp"

// What the rewrite makes of a sheet's markup, exactly: the edited rows and cells regenerated,
// the rest copied as it was.
namespace dedupe::xlsx {
namespace {

using test::number;
using test::sheet_xml;

using EditRecorder = std::function<void(PendingEdits&, SharedStringIndex&)>;

struct RewriteCase {
    const char* name;
    std::string sheet;  // the worksheet part
    // Runs after the edits have been filled from the read, so it adds to them rather than starting
    // from nothing.
    EditRecorder record;
    std::string expected;  // the part rewritten, after its start tag (see rewritten)
    bool can_add_date_styles = true;
};

// The sheet read as the engine reads it before it edits, the edits recorded, then rewritten:
// the part after the worksheet's start tag (the XML declaration and namespaces as they were), a
// line "style base format new" for each date format asked for; or the refusal.
std::string rewritten(const RewriteCase& test_case) {
    test::TemporaryFolder folder;
    const auto path = folder.path() / "book.xlsx";
    test::WorkbookLayout layout;
    layout.shared_strings = {"Date", "Amount"};
    layout.sheets = {{"Transactions", test_case.sheet}};
    test::write_zip(path, test::workbook_parts(layout));
    // Loading stands outside the try block, so a package that cannot be loaded escapes as an
    // exception instead of passing for a refusal. The source below points into state, which
    // therefore has to outlive the read and the rewrite.
    const WorkbookState state = load_workbook(real_files(), path);
    const SheetSource source{state.package.zip.get(),
                             *find_part(state.package, state.info.sheets.front().part),
                             &state.styles, &state.strings, state.info.date1904};
    std::string out;
    try {
        SheetContents contents = read_sheet(source, true);
        PendingEdits edits;
        // The row formats are moved out of contents, which is not asked for them again; the bounds
        // and hyperlinks are still read from it below.
        edits.row_formats = std::move(contents.row_formats);
        edits.last_data_row = contents.bounds.last_value_row;
        edits.hyperlinks = contents.hyperlinks;
        SharedStringIndex index;
        index.strings = &state.strings;
        test_case.record(edits, index);
        RewriteInput input;
        input.sheet = {.archive = source.archive, .entry = source.entry, .styles = &state.styles};
        // The input holds a pointer, so edits must stay alive and in place until the rewrite has
        // finished.
        input.edits = &edits;
        input.can_add_date_styles = test_case.can_add_date_styles;
        // New cell formats are numbered on from the existing ones. The date case below shows it:
        // its first request becomes 4 and its second 5, so the styles part starts with formats 0
        // to 3.
        input.first_new_xf = static_cast<std::uint32_t>(state.styles.xf_elements.size());
        SheetRewriteHandle rewrite = start_sheet_rewrite(input);
        // The body is empty because each call does the work itself, adding to out and telling
        // whether more is left. The result is asked for after the last step.
        while (continue_sheet_rewrite(*rewrite, out)) {
        }
        // Requests are added after the markup, so a case that expects none also fails if the
        // rewrite asks for a date format it should not need.
        for (const DateStyleRequest& style : sheet_rewrite_result(*rewrite).date_styles) {
            out += "\nstyle " + std::to_string(style.base_xf) + " " +
                   std::to_string(style.number_format) + " " + std::to_string(style.new_xf);
        }
    } catch (const std::runtime_error& error) {
        return std::string("refused: ") + error.what();
    }
    // The search for '>' starts at the word "worksheet", which passes over the end of the XML
    // declaration and also fits a prefixed tag such as x:worksheet. A refusal has returned before
    // this and is not cut.
    return out.substr(out.find('>', out.find("worksheet")) + 1);
}

// The cells are listed row by row, width to a row: three dates with width 3 fill A2 to C2, while
// two numbers with width 1 from A2 fill A2 and A3.
EditRecorder writes(std::size_t row, std::size_t column, const std::vector<CellValue>& cells,
                    std::size_t width = 1, const std::vector<std::uint32_t>& source_rows = {}) {
    // Capturing by value copies the vectors behind the reference parameters. The recorder runs
    // long after the call that made it, when the temporary lists passed in are gone.
    return [=](PendingEdits& edits, SharedStringIndex& index) {
        record_write(edits, index, row, column, cells, width, source_rows);
    };
}

EditRecorder clears(const CellRectangle& area) {
    return [=](PendingEdits& edits, SharedStringIndex&) { record_clear(edits, area); };
}

// The run's write-back: the rows from 2 down to last cleared, then rows written from 2 on,
// each from the row it was read from.
EditRecorder writes_back(std::size_t last, std::size_t width, const std::vector<CellValue>& cells,
                         const std::vector<std::uint32_t>& source_rows) {
    // The cleared area can be taller than what is written. With last 4 and source rows 3 and 4,
    // old row 3 lands in row 2 and old row 4 in row 3, and row 4 is left without cells. Old row 3
    // brings along the style of B3 and its link, now at A2, while the height and link of old row 2
    // disappear.
    return [=](PendingEdits& edits, SharedStringIndex& index) {
        record_clear(edits, {2, 1, last, width});
        record_write(edits, index, 2, 1, cells, width, source_rows);
    };
}

TEST(XlsxSheetRewriter, RegeneratesEditedRowsAndCopiesTheRest) {
    // The cells hold indexes 0 and 1 into the two shared strings that rewritten() gives the
    // workbook.
    const std::string header =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>";
    // As a sheet stores it, 5 January 2024 is day 45296, the value expected in the date case.
    const CellValue date = CellValue::date_time(test::date_time(2024, 1, 5));
    // In the date case A2 has no style, so it asks for format 14 on top of base 0. B2 already has
    // a date style and keeps 1, and C2 asks for the same format on top of base 2, since a new
    // format is built on the cell's own. In the clearing case A2 survives as an empty cell because
    // it has a style to keep, while B2 has none and goes.
    const RewriteCase cases[] = {
        {"the dimension grows with rows written below it",
         sheet_xml(header, "<dimension ref=\"A1:B1\"/>"), writes(3, 1, {number(5)}),
         "<dimension ref=\"A1:B3\"/><sheetData>" + header +
             "<row r=\"3\"><c r=\"A3\"><v>5</v></c></row></sheetData></worksheet>"},
        {"an edited row loses its spans, the others keep theirs",
         sheet_xml("<row r=\"1\" spans=\"1:2\"><c r=\"A1\"><v>1</v></c></row>"
                   "<row r=\"2\" spans=\"1:2\"><c r=\"A2\"><v>2</v></c></row>"),
         writes(2, 2, {number(3)}),
         "<sheetData><row r=\"1\" spans=\"1:2\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\">"
         "<c r=\"A2\"><v>2</v></c><c r=\"B2\"><v>3</v></c></row></sheetData></worksheet>"},
        {"rows and cells without references: an edited row's cells get them",
         sheet_xml("<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>"),
         writes(2, 2, {number(7)}),
         "<sheetData><row r=\"1\"><c><v>1</v></c><c><v>2</v></c></row><row r=\"2\">"
         "<c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>7</v></c></row></sheetData></worksheet>"},
        {"a new cell takes its row's custom format, else its column's",
         sheet_xml("<row r=\"2\" s=\"2\" customFormat=\"1\"><c r=\"B2\"><v>1</v></c></row>"
                   "<row r=\"3\"><c r=\"A3\"><v>1</v></c></row>",
                   "<cols><col min=\"2\" max=\"2\" width=\"9\" style=\"3\" customWidth=\"1\"/>"
                   "</cols>"),
         [](PendingEdits& edits, SharedStringIndex& index) {
             // Two writes are needed because the cells lie on a diagonal. A2 takes style 2 from
             // its row, which is marked customFormat. Row 3 has no such mark, so B3 falls back to
             // style 3 of column B. The B2 that was already there gains no style.
             record_write(edits, index, 2, 1, {number(4)}, 1);
             record_write(edits, index, 3, 2, {number(5)}, 1);
         },
         "<cols><col min=\"2\" max=\"2\" width=\"9\" style=\"3\" customWidth=\"1\"/></cols>"
         "<sheetData><row r=\"2\" s=\"2\" customFormat=\"1\"><c r=\"A2\" s=\"2\"><v>4</v></c>"
         "<c r=\"B2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"><v>1</v></c>"
         "<c r=\"B3\" s=\"3\"><v>5</v></c></row></sheetData></worksheet>"},
        {"an empty row and an empty cell table opened for what is written",
         sheet_xml("<row r=\"2\"/>"), writes(2, 1, {number(1), number(2)}, 1),
         "<sheetData><row r=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"><v>2</v>"
         "</c></row></sheetData></worksheet>"},
        {"a cleared cell goes, its row stays",
         sheet_xml(header + "<row r=\"2\"><c r=\"A2\" s=\"2\"><v>1</v></c><c r=\"B2\"><v>1</v>"
                            "</c></row>"),
         clears({2, 1, 2, 2}),
         "<sheetData>" + header +
             "<row r=\"2\"><c r=\"A2\" s=\"2\"/></row></sheetData>"
             "</worksheet>"},
        {"a date in a plain cell asks for a date format, one in a date cell keeps it",
         sheet_xml("<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" s=\"1\"><v>1</v></c>"
                   "<c r=\"C2\" s=\"2\"><v>1</v></c></row>"),
         writes(2, 1, {date, date, date}, 3),
         "<sheetData><row r=\"2\"><c r=\"A2\" s=\"4\"><v>45296</v></c><c r=\"B2\" s=\"1\">"
         "<v>45296</v></c><c r=\"C2\" s=\"5\"><v>45296</v></c></row></sheetData></worksheet>"
         "\nstyle 0 14 4\nstyle 2 14 5"},
        {"where no format can be added, a date that would show as a number is refused",
         sheet_xml("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"), writes(2, 1, {date}),
         "refused: The workbook cannot be saved: its styles part has no cell formats that a date "
         "format could be added to, so the date in cell A2 would show as a plain number.",
         false},
        {"kept rows move up with their formats and links, a dropped row's link goes",
         sheet_xml(header + "<row r=\"2\" ht=\"30\" customHeight=\"1\"><c r=\"A2\" s=\"2\">"
                            "<v>2</v></c><c r=\"B2\"><v>2</v></c></row><row r=\"3\">"
                            "<c r=\"A3\"><v>3</v></c><c r=\"B3\" s=\"2\"/></row>"
                            "<row r=\"4\"><c r=\"A4\"><v>4</v></c></row>",
                   "",
                   "<hyperlinks><hyperlink ref=\"A2\" location=\"'Other'!A1\"/>"
                   "<hyperlink ref=\"A3\" location=\"'Other'!A3\"/></hyperlinks>"),
         writes_back(4, 2, {number(3), CellValue(), number(4), CellValue()}, {3, 4}),
         "<sheetData>" + header +
             "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\" s=\"2\"/></row><row r=\"3\">"
             "<c r=\"A3\"><v>4</v></c></row><row r=\"4\"></row></sheetData><hyperlinks>"
             "<hyperlink ref=\"A2\" location=\"'Other'!A3\"/></hyperlinks></worksheet>"},
        {"a prefixed sheet's new rows and cells take the prefix",
         std::string("<x:worksheet xmlns:x=\"") + test::MAIN_NS +
             "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row>"
             "</x:sheetData></x:worksheet>",
         writes(1, 2, {number(2), number(3)}, 1),
         "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c><x:c r=\"B1\"><x:v>2"
         "</x:v></x:c></x:row><x:row r=\"2\"><x:c r=\"B2\"><x:v>3</x:v></x:c></x:row>"
         "</x:sheetData></x:worksheet>"},
    };
    for (const RewriteCase& test_case : cases) {
        EXPECT_EQ(rewritten(test_case), test_case.expected) << test_case.name;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
