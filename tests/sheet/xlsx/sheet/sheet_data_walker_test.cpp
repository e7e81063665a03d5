/*
 * Writes small workbooks to a temporary folder, opens them through the built-in engine and
 * compares the full error text. The damaged tables go down two paths, reading the used range and
 * clearing a cell then saving, and one expected message serves both. The sheets in other encodings
 * go down the reading path.
 */
#include <gtest/gtest.h>

#include "sheet/xlsx/builtin_engine.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/error_text.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"

// Reading a sheet and rewriting one that was never read walk its cell table the same way, so a
// damaged table is refused by both, in the same words.
namespace dedupe::xlsx {
namespace {

TEST(XlsxSheetWalk, ReadAndRewriteRefuseADamagedCellTableAlike) {
    // A row or cell without a reference takes the place after the one before it. So in the second
    // case the bare row counts as row 2, and the row marked 2 after it repeats that number. In the
    // fifth, the bare cell after A1 counts as B1, and the B1 that follows is out of order.
    const std::pair<std::string, const char*> cases[] = {
        {"<row r=\"2\"/><row r=\"1\"/>", "its rows are out of order (row 1 after row 2)"},
        {"<row r=\"1\"/><row/><row r=\"2\"/>", "its rows are out of order (row 2 after row 2)"},
        {"<row r=\"x\"/>", "a row has the invalid number 'x'"},
        {"<row r=\"1\"><c r=\"B1\"/><c r=\"A1\"/></row>", "the cells of row 1 are out of order"},
        {"<row r=\"1\"><c r=\"A1\"/><c/><c r=\"B1\"/></row>",
         "the cells of row 1 are out of order"},
        {"<row r=\"1\"><c r=\"A2\"/></row>", "cell A2 stands in row 1"},
        {"<row r=\"1\"><c r=\"1A\"/></row>", "a cell has the invalid reference '1A'"},
    };
    for (const auto& [rows, message] : cases) {
        test::TemporaryFolder folder;
        const auto path = folder.path() / "book.xlsx";
        test::WorkbookLayout layout;
        layout.sheets = {{"Transactions", test::sheet_xml(rows)}};
        test::write_zip(path, test::workbook_parts(layout));
        const std::string expected = std::string("The worksheet is damaged: ") + message + ".";
        EXPECT_EQ(test::error_text([&] {
                      start_builtin_engine(real_files())
                          ->open(path)
                          ->sheet("Transactions")
                          .read_used_range();
                  }),
                  expected);
        // Nothing is read from the sheet here before the clear, so the damage has to be found by
        // the clear or the save. The workbook is held in a variable because both calls must reach
        // the same open workbook.
        EXPECT_EQ(test::error_text([&] {
                      const auto workbook = start_builtin_engine(real_files())->open(path);
                      workbook->sheet("Transactions").clear_contents({1, 1, 1, 1});
                      workbook->save();
                  }),
                  expected);
    }
}

// Only UTF-8 sheets are read: one in another encoding is refused before the question, with a
// way out, rather than after the user's yes.
TEST(XlsxSheetWalk, ASheetInAnotherEncodingIsRefusedOnReading) {
    const auto declaring = [](const std::string& encoding) {
        std::string xml = test::sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
        // The 5 is the length of "UTF-8". The sheet's XML must declare that encoding, since
        // replace throws std::out_of_range when find comes back with npos.
        return xml.replace(xml.find("UTF-8"), 5, encoding);
    };
    // FF FE is the little-endian byte order mark. A zero byte after each character then makes
    // valid UTF-16, which holds because the XML is plain ASCII.
    std::string utf16 = "\xFF\xFE";
    for (const char c : declaring("UTF-16")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    // The second sheet's bytes are still plain ASCII and would read the same as UTF-8, so its
    // refusal rests on the declared name alone.
    const std::pair<std::string, const char*> cases[] = {
        {utf16,
         "The worksheet is stored as UTF-16, which this engine cannot read or rewrite; "
         "save the workbook once in the spreadsheet application first."},
        {declaring("ISO-8859-1"),
         "The worksheet is stored in the ISO-8859-1 encoding, which this engine cannot read or "
         "rewrite; save the workbook once in the spreadsheet application first."},
    };
    for (const auto& [sheet, message] : cases) {
        test::TemporaryFolder folder;
        const auto path = folder.path() / "book.xlsx";
        test::WorkbookLayout layout;
        layout.sheets = {{"Transactions", sheet}};
        test::write_zip(path, test::workbook_parts(layout));
        EXPECT_EQ(test::error_text([&] {
                      start_builtin_engine(real_files())
                          ->open(path)
                          ->sheet("Transactions")
                          .read_used_range();
                  }),
                  message);
    }
}

}  // namespace
}  // namespace dedupe::xlsx
