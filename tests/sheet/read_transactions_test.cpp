#include "sheet/read_transactions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/cell_values.hpp"
#include "support/used_range_cells.hpp"

namespace dedupe {
namespace {

using test::text;

// rows as the cells of a used range, each padded to the widest, read into the table.
TransactionTable read_rows(const std::vector<GridRow>& rows, std::ostream& out) {
    UsedRange range = test::range_of(rows);
    return read_transactions(std::move(range.cells), range.width, out);
}

TEST(ReadTransactions, BuildsTheTableFromTheGrid) {
    std::ostringstream out;
    const auto table = read_rows({{text("Date"), text("Amount"), text("Amount")},
                                  {text("2024-01-05"), CellValue::number(1), CellValue()},
                                  {CellValue(), text(" \t"), CellValue::number(std::nan(""))},
                                  {CellValue(), CellValue(), text("x")}},
                                 out);
    EXPECT_EQ(table.columns(), (std::vector<std::string>{"Date", "Amount", "Amount.1"}));
    ASSERT_EQ(table.row_count(), 2U);
    EXPECT_EQ(table.cell(1, "Amount.1"), text("x"));
    EXPECT_NE(out.str().find("\"Amount\"  (appears 2 times)"), std::string::npos);
}

TEST(ReadTransactions, OneColumnRange) {
    std::ostringstream out;
    const auto table =
        read_rows({{text("Category")}, {text("Food")}, {CellValue()}, {text("Fun")}}, out);
    EXPECT_EQ(table.columns(), (std::vector<std::string>{"Category"}));
    EXPECT_EQ(table.row_count(), 2U);
    EXPECT_EQ(out.str(), "");
}

TEST(ReadTransactions, EmptyReadsAndBlankOnlyData) {
    std::ostringstream out;
    EXPECT_TRUE(read_rows({}, out).is_empty());
    EXPECT_TRUE(read_rows({{CellValue()}}, out).is_empty());

    const auto table = read_rows({{CellValue(), CellValue()}, {text("  "), CellValue()}}, out);
    EXPECT_EQ(table.column_count(), 2U);
    EXPECT_EQ(table.row_count(), 0U);
    EXPECT_TRUE(table.is_empty());
}

// A value right of the header's last label still lies in the range, so it gets a column of its
// own and the write-back covers it.
TEST(ReadTransactions, AValueBeyondTheHeaderLabelsKeepsItsColumn) {
    std::ostringstream out;
    const auto table = read_rows({{text("Date")}, {text("a"), text("b")}}, out);
    ASSERT_EQ(table.column_count(), 2U);
    ASSERT_EQ(table.row_count(), 1U);
    EXPECT_EQ(table.row(0)[1], text("b"));
}

}  // namespace
}  // namespace dedupe
