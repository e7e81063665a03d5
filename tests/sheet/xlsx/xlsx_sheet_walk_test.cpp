#include <gtest/gtest.h>

#include "sheet/xlsx/builtin_engine.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"
#include "xlsx_test_package.hpp"

// Reading a sheet and rewriting one that was never read walk its cell table the same way, so a
// damaged table is refused by both, in the same words.
namespace dedupe::xlsx {
namespace {

TEST(XlsxSheetWalk, ReadAndRewriteRefuseADamagedCellTableAlike) {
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
        EXPECT_EQ(test::failure_of([&] {
                      start_builtin_engine(real_files())->open(path)->sheet("Transactions").read_used_range();
                  }),
                  expected);
        EXPECT_EQ(test::failure_of([&] {
                      const auto workbook = start_builtin_engine(real_files())->open(path);
                      workbook->sheet("Transactions").clear_contents({1, 1, 1, 1});
                      workbook->save();
                  }),
                  expected);
    }
}

}  // namespace
}  // namespace dedupe::xlsx
