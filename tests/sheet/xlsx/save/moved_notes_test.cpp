/*
 * Follows notes, their shapes, threaded comments and links through a rewrite that drops rows and
 * closes the gap. The first test calls the functions that move shapes and references directly on
 * the parts of a workbook from the fixtures. The next two write a made-up workbook to a temporary
 * folder, rewrite its sheet and search the parts in the result. The last one spoils a save on
 * purpose and checks that it stops with the file unchanged.
 */
#include <gtest/gtest.h>

#include "sheet/write_back.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "sheet/xlsx/save/moved_notes.hpp"
#include "sheet/xlsx/save/package_writer.hpp"
#include "sheet/xlsx/save/save_plan.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/error_text.hpp"
#include "support/package_consistency.hpp"
#include "support/real_file_system.hpp"
#include "support/sheet_rewrite.hpp"

// Notes, their shapes, threaded comments and links go with the rows their cells move with, and
// with the rows that are not kept.
namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;
using test::zip_text;

// A note made by Excel on A22, its shape anchored over rows 22 to 24 (counted from 0 there).
TEST(XlsxMovedNotes, ANoteOfARealExcelWorkbookMovesOrGoes) {
    const fs::path book = test::FIXTURES / "excelize-abs-target-table-comments-offset.xlsx";
    const std::string drawing = zip_text(book, "xl/drawings/vmlDrawing1.vml");
    const std::string comments = zip_text(book, "xl/comments1.xml");
    const std::vector<std::uint32_t> kept_rows_22 = {22};
    // A block starting at row 20 and column 1, of which row 22 is the one row kept. It becomes the
    // block's first row, so what stood on 22 goes to 20, two rows up. RowMove points to the list
    // of kept rows, which must outlive it.
    const RowMove moved_up{20, 1, 4, 22, &kept_rows_22};
    bool changed = false;
    const std::string moved = move_note_shapes(drawing, "vml", moved_up, changed);
    EXPECT_TRUE(changed);
    // The shape counts rows from 0, so its anchor goes from 21 and 23 to 19 and 21, while the
    // columns and the offsets within cells stay. The cell row goes from 21 to 19 likewise.
    EXPECT_NE(moved.find("0, 43, 19, 9, 1, 63, 21, 1</x:Anchor>"), std::string::npos) << moved;
    EXPECT_NE(moved.find("<x:Row>19</x:Row>"), std::string::npos) << moved;
    // The comments part names cells in the usual way, counted from 1, so the same move reads A20
    // here.
    EXPECT_NE(move_anchored_refs(comments, "comments", "comment", moved_up, changed)
                  .find("<comment ref=\"A20\" authorId=\"0\">"),
              std::string::npos);

    const std::vector<std::uint32_t> kept_rows_21 = {21};
    // Now row 21 is kept and row 22 is not, so the note on A22 has nowhere to go and is removed.
    const RowMove row_22_goes{20, 1, 4, 22, &kept_rows_21};
    const std::string without = move_note_shapes(drawing, "vml", row_22_goes, changed);
    EXPECT_EQ(without.find("<v:shape "), std::string::npos) << without;
    // The shape type definition stays even though no shape is left that uses it.
    EXPECT_NE(without.find("</v:shapetype></xml>"), std::string::npos) << without;
    EXPECT_EQ(
        move_anchored_refs(comments, "comments", "comment", row_22_goes, changed).find("<comment "),
        std::string::npos);

    // The block starts at column 2, so the note in column A is outside it and must stay, although
    // its row is not kept.
    const RowMove elsewhere{20, 2, 4, 22, &kept_rows_21};
    EXPECT_EQ(move_note_shapes(drawing, "vml", elsewhere, changed), drawing);
    // The flag was true after the first call, so a function that sets it but does not clear it
    // would fail here.
    EXPECT_FALSE(changed);
}

constexpr const char* REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One data row: the row number in A, the description in B and the word "link" in C. The texts are
// inline, so the shared strings are needed for the header alone.
std::string data_row(int row, const char* description) {
    const std::string r = std::to_string(row);
    return "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"B" + r +
           "\" t=\"inlineStr\"><is><t>" + description + "</t></is></c><c r=\"C" + r +
           "\" t=\"inlineStr\"><is><t>link</t></is></c></row>";
}

// The shape of a note on column B (column 1, counted from 0). The anchor reaches from one row
// above the note's row to three below it: for row 5 the numbers are 3 and 7, with the cell row 4.
// All three grow by one per row, so a note moved from row 5 to row 4 must read exactly like
// note_shape(4). Row must be at least 2, or the anchor would start at a negative row.
std::string note_shape(int row) {
    return "<v:shape type=\"#_x0000_t202\"><x:ClientData ObjectType=\"Note\"><x:Anchor>2, 15, " +
           std::to_string(row - 2) + ", 2, 4, 15, " + std::to_string(row + 2) +
           ", 4</x:Anchor><x:Row>" + std::to_string(row - 1) +
           "</x:Row><x:Column>1</x:Column></x:ClientData></v:shape>";
}

// Rows 3 and 5 carry a note with a threaded comment and a reply on B, and a link on C; row 3
// is the one not kept.
test::WorkbookLayout annotated_book() {
    test::WorkbookLayout layout;
    layout.shared_strings = {"Amount", "Description", "Link"};
    const std::string header =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
        "t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>";
    // The links and the drawing are tied to their targets by relationship id: rId1 for C3, rId2
    // for C5, rId3 for the note shapes.
    layout.sheets = {
        {"Transactions",
         test::sheet_xml(header + data_row(2, "rent") + data_row(3, "copy") + data_row(4, "food") +
                             data_row(5, "payroll"),
                         "",
                         std::string("<hyperlinks><hyperlink xmlns:r=\"") + REL +
                             "\" ref=\"C3\" r:id=\"rId1\"/><hyperlink xmlns:r=\"" + REL +
                             "\" ref=\"C5\" r:id=\"rId2\"/></hyperlinks><legacyDrawing "
                             "xmlns:r=\"" +
                             REL + "\" r:id=\"rId3\"/>")}};
    // No element of the sheet refers to rId4 and rId5; the comments and the threaded comments are
    // reached by relationship type. The drawing is named .xml here, so its type and not its
    // extension tells that it holds note shapes.
    const std::string rels =
        std::string(
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\"><Relationship Id=\"rId1\" Type=\"") +
        REL +
        "/hyperlink\" Target=\"https://bank.example/copy\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rId2\" Type=\"" +
        REL +
        "/hyperlink\" Target=\"https://bank.example/payroll\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rId3\" Type=\"" +
        REL +
        "/vmlDrawing\" Target=\"../drawings/vmlDrawing1.xml\"/><Relationship Id=\"rId4\" "
        "Type=\"" +
        REL +
        "/comments\" Target=\"../comments1.xml\"/><Relationship Id=\"rId5\" "
        "Type=\"http://schemas.microsoft.com/office/2017/10/relationships/threadedComment\" "
        "Target=\"../threadedComments/threadedComment1.xml\"/></Relationships>";
    // Each threaded comment also has a plain note on the same cell, so the two parts have to be
    // moved in step.
    const std::string comments =
        std::string("<comments xmlns=\"") + test::MAIN_NS +
        "\"><authors><author>tc={1}</author></authors><commentList>"
        "<comment ref=\"B3\" authorId=\"0\"><text><t>[Threaded comment] imported twice?</t>"
        "</text></comment><comment ref=\"B5\" authorId=\"0\"><text><t>[Threaded comment] "
        "check with HR</t></text></comment></commentList></comments>";
    // The reply {3} names {2} as its parent, and both are on B5; they must arrive on the same
    // cell.
    const std::string threaded =
        "<ThreadedComments xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/"
        "threadedcomments\"><threadedComment ref=\"B3\" dT=\"2024-05-02T10:00:00.00\" "
        "personId=\"{P}\" id=\"{1}\"><text>imported twice?</text></threadedComment>"
        "<threadedComment ref=\"B5\" dT=\"2024-05-03T10:00:00.00\" personId=\"{P}\" id=\"{2}\">"
        "<text>check with HR</text></threadedComment><threadedComment ref=\"B5\" "
        "dT=\"2024-05-03T11:00:00.00\" personId=\"{P}\" id=\"{3}\" parentId=\"{2}\"><text>"
        "done</text></threadedComment></ThreadedComments>";
    const std::string drawing =
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:"
        "office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout "
        "v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>" +
        note_shape(3) + note_shape(5) + "</xml>";
    // The order matters: NotesLeftBehindAreCaughtBeforeTheReplace takes the comments part as
    // extra[1].
    layout.extra = {{"xl/worksheets/_rels/sheet1.xml.rels", rels},
                    {"xl/comments1.xml", comments},
                    {"xl/threadedComments/threadedComment1.xml", threaded},
                    {"xl/drawings/vmlDrawing1.xml", drawing}};
    return layout;
}

TEST(XlsxMovedNotes, ThreadedCommentsNotesAndLinksGoWithTheirRows) {
    test::TemporaryFolder folder;
    const fs::path path = folder.path() / "book.xlsx";
    test::write_zip(path, test::workbook_parts(annotated_book()));
    {
        // The inner scope lets go of the workbook and the engine before the same file is rewritten
        // below.
        auto engine = start_builtin_engine(real_files());
        auto workbook = engine->open(path);
        Worksheet& sheet = workbook->sheet("Transactions");
        const UsedRange range = sheet.read_used_range();
        const std::vector<std::size_t> rows = {2, 3, 4};
        // Row 5 is not among the rows asked about, so row 3 is the one that counts, and it counts
        // once although it has both a note and a link. Column 1 alone has neither.
        EXPECT_EQ(sheet.rows_with_notes_or_links(rows, 1, 3), 1U);
        EXPECT_EQ(sheet.rows_with_notes_or_links(rows, 1, 1), 0U);
        (void)range;
    }
    // Data rows are counted from 0 below the header, so 1 is sheet row 3. Row 4 then moves to 3
    // and row 5 to 4.
    dedupe::test::rewrite_sheet(path, "Transactions", {1});
    EXPECT_CONSISTENT(path);
    const std::string comments = zip_text(path, "xl/comments1.xml");
    EXPECT_EQ(comments.find("ref=\"B3\""), std::string::npos) << comments;
    // The note of row 5 is found on B4 with its text, which shows that the right one of the two
    // was kept.
    EXPECT_NE(comments.find("<comment ref=\"B4\" authorId=\"0\"><text><t>[Threaded comment] "
                            "check with HR"),
              std::string::npos)
        << comments;
    const std::string threaded = zip_text(path, "xl/threadedComments/threadedComment1.xml");
    EXPECT_EQ(threaded.find("imported twice"), std::string::npos) << threaded;
    EXPECT_NE(threaded.find("<threadedComment ref=\"B4\" dT=\"2024-05-03T10:00:00.00\""),
              std::string::npos)
        << threaded;
    // The reply moved as well; the time 11:00 tells it from the comment it answers.
    EXPECT_NE(threaded.find("<threadedComment ref=\"B4\" dT=\"2024-05-03T11:00:00.00\""),
              std::string::npos)
        << threaded;
    const std::string drawing = zip_text(path, "xl/drawings/vmlDrawing1.xml");
    // Searching from the end of the layout to the end of the part proves that one shape is left,
    // the moved one, and that nothing remains of the note of row 3.
    EXPECT_NE(drawing.find("</o:shapelayout>" + note_shape(4) + "</xml>"), std::string::npos)
        << drawing;
    const std::string sheet = zip_text(path, "xl/worksheets/sheet1.xml");
    // The link moves from C5 to C4 and keeps rId2, so it still leads to its own target. As the
    // container opens and closes around it, the link of row 3 must be gone.
    EXPECT_NE(sheet.find(std::string("<hyperlinks><hyperlink xmlns:r=\"") + REL +
                         "\" ref=\"C4\" r:id=\"rId2\"/></hyperlinks>"),
              std::string::npos)
        << sheet;
}

// When every link goes with the rows not kept, their container goes too (an empty one is not
// allowed); the links that are left keep their container.
TEST(XlsxMovedNotes, TheLastLinkTakesItsContainerAlong) {
    const std::string header = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    // A3 is on the row that goes in both rounds. The second round adds a link on A4, which is
    // kept.
    for (const bool kept_link : {false, true}) {
        SCOPED_TRACE(kept_link ? "a link on a kept row" : "links on the row that goes only");
        test::WorkbookLayout layout;
        layout.shared_strings = {"Amount"};
        const std::string links =
            std::string("<hyperlinks><hyperlink ref=\"A3\" ") + "location=\"Sheet2!A1\"/>" +
            (kept_link ? "<hyperlink ref=\"A4\" location=\"Sheet2!A2\"/>" : "") + "</hyperlinks>";
        // The page margins come right after the links, so the check below can see whether anything
        // is left between them and the sheet data.
        layout.sheets = {
            {"Transactions", test::sheet_xml(header + "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
                                                      "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
                                                      "<row r=\"4\"><c r=\"A4\"><v>4</v></c></row>",
                                             "",
                                             links + "<pageMargins left=\"0.7\" right=\"0.7\" "
                                                     "top=\"0.75\" bottom=\"0.75\" "
                                                     "header=\"0.3\" footer=\"0.3\"/>")}};
        test::TemporaryFolder folder;
        const fs::path path = folder.path() / "book.xlsx";
        test::write_zip(path, test::workbook_parts(layout));
        dedupe::test::rewrite_sheet(path, "Transactions", {1});
        EXPECT_CONSISTENT(path);
        const std::string sheet = zip_text(path, "xl/worksheets/sheet1.xml");
        // In the second round the link moves from A4 to A3, but its location stays Sheet2!A2,
        // since the target is on another sheet. In the first round the margins must follow the
        // sheet data directly.
        EXPECT_NE(sheet.find(std::string("</sheetData>") +
                             (kept_link ? "<hyperlinks><hyperlink ref=\"A3\" "
                                          "location=\"Sheet2!A2\"/></hyperlinks>"
                                        : "") +
                             "<pageMargins"),
                  std::string::npos)
            << sheet;
    }
}

// The save's read-back knows where the notes went: a plan that leaves them where they stood is
// caught before the workbook is replaced.
TEST(XlsxMovedNotes, NotesLeftBehindAreCaughtBeforeTheReplace) {
    test::TemporaryFolder folder;
    const fs::path path = folder.path() / "book.xlsx";
    const test::WorkbookLayout layout = annotated_book();
    test::write_zip(path, test::workbook_parts(layout));
    // The bytes of the file before the save, to prove at the end that a failed save did not touch
    // it.
    const std::string before = dedupe::read_file_bytes(path);
    const WorkbookState state = load_workbook(real_files(), path);
    PendingEdits edits;
    // The edits are recorded by hand from here on, in the form a rewrite gives them: A2:C5 is
    // cleared, then the kept rows are written from row 2.
    edits.last_data_row = 5;
    record_clear(edits, {2, 1, 5, 3});
    SharedStringIndex index;
    // The index points to the strings of state, so state must outlive it.
    index.strings = &state.strings;
    // The kept cells row after row, three to a row, which is the width passed to record_write.
    std::vector<CellValue> kept;
    for (const int row : {2, 4, 5}) {
        kept.insert(kept.end(),
                    {test::number(row), CellValue::text("kept"), CellValue::text("link")});
    }
    // The last list names the rows the written ones come from: 2, 4 and 5 land on 2, 3 and 4. From
    // it the save knows that the note on B5 belongs on B4.
    record_write(edits, index, 2, 1, std::move(kept), 3, {2, 4, 5});
    const std::string message = test::error_text([&] {
        // The hook gets the plan before it is written and puts the original comments back, with
        // notes still on B3 and B5. If the plan held no such part, nothing would be spoilt and the
        // expected message would be missing.
        save_workbook(real_files(), state, {{0, &edits, {}}},
                      {.before_replace = {}, .before_write = [&](SavePlan& plan) {
                           for (NewPart& part : plan.parts) {
                               if (part.name == "xl/comments1.xml") {
                                   part.content = layout.extra[1].second;
                               }
                           }
                       }});
    });
    EXPECT_NE(message.find("xl/comments1.xml holds notes away from the rows they moved with"),
              std::string::npos)
        << message;
    // The error came before the replacement, so the workbook on disk is byte for byte the old one.
    EXPECT_EQ(dedupe::read_file_bytes(path), before);
}

}  // namespace
}  // namespace dedupe::xlsx
