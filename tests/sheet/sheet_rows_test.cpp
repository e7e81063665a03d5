#include "sheet/sheet_rows.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "sheet/read_transactions.hpp"
#include "support/cell_values.hpp"
#include "support/used_range_cells.hpp"

namespace dedupe {
namespace {

using test::text;

// A table read from a range that starts at sheet row 3, with blank rows among and before its
// data rows: each row's sheet row is where it stood in the sheet.
TEST(SheetRows, CountsTheBlankRowsTheTableLeftOut) {
    const CellValue blank = text("  ");
    UsedRange range = test::range_of({{text("Memo")},
                                      {CellValue()},
                                      {text("a")},
                                      {blank},
                                      {CellValue()},
                                      {text("b")},
                                      {text("c")},
                                      {CellValue()}},
                                     3);
    std::ostringstream out;
    std::vector<std::size_t> blank_rows;
    const TransactionTable table =
        read_transactions(std::move(range.cells), range.width, out, &blank_rows);
    ASSERT_EQ(table.row_count(), 3U);
    EXPECT_EQ(blank_rows, (std::vector<std::size_t>{0, 2, 3, 6}));
    const SheetRows rows(range.first_row, blank_rows);
    EXPECT_EQ(rows.of(0), 5U);
    EXPECT_EQ(rows.of(1), 8U);
    EXPECT_EQ(rows.of(2), 9U);
    EXPECT_EQ(SheetRows(1, {}).of(0), 2U);
}

}  // namespace
}  // namespace dedupe
