#include "sheet/transaction_table.hpp"

#include <gtest/gtest.h>
#include "support/cell_values.hpp"

namespace dedupe {
namespace {

using test::number;

TransactionTable numbered(std::size_t rows) {
    std::vector<std::vector<CellValue>> values;
    for (std::size_t i = 0; i < rows; ++i) {
        values.push_back(
            {number(static_cast<double>(i)), CellValue::text("r" + std::to_string(i))});
    }
    return TransactionTable({"Amount", "Memo"}, std::move(values));
}

TEST(TransactionTable, LooksCellsUpByPositionAndName) {
    const auto table = numbered(4);
    EXPECT_EQ(table.row_count(), 4U);
    EXPECT_EQ(table.column_count(), 2U);
    EXPECT_TRUE(table.has_column("Memo"));
    EXPECT_FALSE(table.has_column("memo"));
    EXPECT_EQ(table.cell(2, "Amount"), number(2));
    EXPECT_EQ(table.row(3)[1], CellValue::text("r3"));
    EXPECT_THROW((void)table.cell(4, "Amount"), std::out_of_range);
    EXPECT_THROW((void)table.cell(0, "Account"), std::out_of_range);
    const Record record = table.record(1);
    EXPECT_EQ(record_value(record, "Memo"), CellValue::text("r1"));
    EXPECT_TRUE(record_value(record, "Account").is_empty());
}

TEST(TransactionTable, TakeAndDropRows) {
    const auto table = numbered(5);
    const std::vector<std::size_t> positions{3, 1};
    const auto taken = table.take_rows(positions);
    ASSERT_EQ(taken.row_count(), 2U);
    EXPECT_EQ(taken.cell(0, "Amount"), number(3));
    EXPECT_EQ(taken.cell(1, "Amount"), number(1));
    const auto kept = table.drop_rows(positions);
    ASSERT_EQ(kept.row_count(), 3U);
    EXPECT_EQ(kept.cell(0, "Amount"), number(0));
    EXPECT_EQ(kept.cell(1, "Amount"), number(2));
    EXPECT_EQ(kept.cell(2, "Amount"), number(4));
    EXPECT_EQ(table.row_count(), 5U);

    const std::vector<std::size_t> ends{4, 0};
    const auto in_place = numbered(5).drop_rows(ends);
    ASSERT_EQ(in_place.row_count(), 3U);
    EXPECT_EQ(in_place.cells().size(), 3U * in_place.column_count());
    EXPECT_EQ(in_place.cell(0, "Amount"), number(1));
    EXPECT_EQ(in_place.cell(2, "Amount"), number(3));
}

// The header a read leaves ahead of the rows belongs to no row, and goes with the first move.
TEST(TransactionTable, LeavesOutTheLeadingCells) {
    std::vector<CellValue> cells = {CellValue::text("Amount"), CellValue::text("Memo")};
    for (int i = 0; i < 3; ++i) {
        cells.push_back(number(i));
        cells.push_back(CellValue::text("r" + std::to_string(i)));
    }
    const TransactionTable table({"Amount", "Memo"}, cells, 2);
    ASSERT_EQ(table.row_count(), 3U);
    EXPECT_EQ(table.cell(0, "Amount"), number(0));
    EXPECT_EQ(table.cells().size(), 6U);
    EXPECT_EQ(table.cells().front(), number(0));
    EXPECT_EQ(table.take_rows(std::vector<std::size_t>{2}).cell(0, "Memo"), CellValue::text("r2"));
    const std::vector<CellValue> taken = TransactionTable(table).take_cells();
    ASSERT_EQ(taken.size(), 6U);
    EXPECT_EQ(taken.front(), number(0));
    for (const std::vector<std::size_t>& dropped : {std::vector<std::size_t>{}, {0}, {1}}) {
        const TransactionTable kept = TransactionTable(table).drop_rows(dropped);
        ASSERT_EQ(kept.cells().size(), 2 * kept.row_count());
        EXPECT_EQ(kept.cell(kept.row_count() - 1, "Amount"), number(2));
        EXPECT_EQ(std::move(TransactionTable(kept)).take_cells().size(), kept.cells().size());
    }
    EXPECT_THROW(TransactionTable({"Amount"}, {number(1)}, 2), std::invalid_argument);
    EXPECT_THROW(TransactionTable({"Amount", "Memo"}, {number(1), number(2)}, 1),
                 std::invalid_argument);
}

TEST(TransactionTable, EmptyWhenNoRowsOrNoColumns) {
    EXPECT_TRUE(TransactionTable().is_empty());
    EXPECT_TRUE(TransactionTable({"Date"}, std::vector<std::vector<CellValue>>{}).is_empty());
    EXPECT_FALSE(numbered(1).is_empty());
    EXPECT_THROW(
        TransactionTable({"Date"}, std::vector<std::vector<CellValue>>{{number(1), number(2)}}),
        std::invalid_argument);
}

}  // namespace
}  // namespace dedupe
