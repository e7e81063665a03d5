#include "sheet/write_back.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <utility>

#include "sheet/read_transactions.hpp"
#include "support/cell_values.hpp"

namespace dedupe {
namespace {

using test::number;

// A sheet kept as a map from (row, column) to value, recording how often it was cleared and
// written.
class MapSheet : public Worksheet {
  public:
    std::map<std::pair<std::size_t, std::size_t>, CellValue> cells;
    int clears = 0;
    int writes = 0;
    std::vector<std::uint32_t> source_rows;

    UsedRange read_used_range() override { return {}; }
    std::size_t last_used_row() override {
        std::size_t last = 0;
        for (const auto& entry : cells) {
            last = std::max(last, entry.first.first);
        }
        return last;
    }
    void clear_contents(const CellRectangle& r) override {
        ++clears;
        std::erase_if(cells, [&r](const auto& entry) {
            const auto [row, column] = entry.first;
            return row >= r.first_row && row <= r.last_row && column >= r.first_column &&
                   column <= r.last_column;
        });
    }
    void move_formats_with_rows(std::vector<std::uint32_t>&& rows) override {
        source_rows = std::move(rows);
    }
    void write_block(std::size_t top, std::size_t left, std::span<const CellValue> values,
                     std::size_t width) override {
        ++writes;
        for (std::size_t i = 0; i < values.size(); ++i) {
            cells[{top + i / width, left + i % width}] = values[i];
        }
    }
};

TEST(WriteBack, KeptRowsMoveUpAndTheRestIsCleared) {
    MapSheet sheet;
    for (std::size_t column = 1; column <= 3; ++column) {
        sheet.cells[{1, column}] = CellValue::text("h");
    }
    std::vector<std::vector<CellValue>> kept;
    for (std::size_t row = 2; row <= 11; ++row) {
        sheet.cells[{row, 1}] = number(static_cast<double>(row));
        sheet.cells[{row, 2}] = number(static_cast<double>(row));
        sheet.cells[{row, 4}] = CellValue::text("right of the table");
        if (row != 4 && row != 7) {
            kept.push_back(
                {number(static_cast<double>(row)), number(static_cast<double>(row)), CellValue()});
        }
    }
    write_back(sheet, TransactionTable({"A", "B", "C"}, std::move(kept)));
    EXPECT_EQ(sheet.clears, 1);
    EXPECT_EQ(sheet.writes, 1);
    const double expected[] = {2, 3, 5, 6, 8, 9, 10, 11};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(sheet.cells.at({i + 2, 1}), number(expected[i]));
    }
    EXPECT_FALSE(sheet.cells.contains({10, 1}));
    EXPECT_FALSE(sheet.cells.contains({11, 2}));
    EXPECT_EQ(sheet.cells.at({11, 4}), CellValue::text("right of the table"));
    EXPECT_EQ(sheet.cells.at({1, 1}), CellValue::text("h"));
}

// Each kept row's sheet row goes to the sheet with the block, counting the blank rows that the
// table left out and the header's own row, so that formats can move with their rows.
TEST(WriteBack, TheSheetHearsWhereEachKeptRowWasRead) {
    std::vector<CellValue> cells;
    for (const char* text : {"A", "1", "", "3", "4", "5"}) {
        cells.push_back(std::string_view(text).empty() ? CellValue() : CellValue::text(text));
    }
    std::ostringstream warnings;
    TransactionTable table = read_transactions(std::move(cells), 1, warnings);
    const std::vector<std::size_t> dropped = {2};  // "4", in sheet row 7
    MapSheet sheet;
    write_back(sheet, std::move(table).drop_rows(dropped), 3, 2);
    EXPECT_EQ(sheet.source_rows, (std::vector<std::uint32_t>{4, 6, 8}));
    EXPECT_EQ(sheet.cells.at({4, 2}), CellValue::text("1"));
    EXPECT_EQ(sheet.cells.at({6, 2}), CellValue::text("5"));
}

TEST(WriteBack, HeaderOnlySheetClearsRowTwoAndAnEmptyTableWritesNothing) {
    MapSheet sheet;
    sheet.cells[{1, 1}] = CellValue::text("h");
    write_back(sheet, TransactionTable({"A"}, std::vector<std::vector<CellValue>>{}));
    EXPECT_EQ(sheet.clears, 1);
    EXPECT_EQ(sheet.writes, 0);
}

TEST(WriteBack, WritesAtTheRangesOwnOrigin) {
    MapSheet sheet;
    sheet.cells[{8, 4}] = CellValue::text("h");
    sheet.cells[{9, 4}] = number(1);
    sheet.cells[{10, 4}] = number(2);
    write_back(sheet, TransactionTable({"A"}, std::vector<std::vector<CellValue>>{{number(2)}}), 8,
               4);
    EXPECT_EQ(sheet.cells.at({9, 4}), number(2));
    EXPECT_FALSE(sheet.cells.contains({10, 4}));
    EXPECT_EQ(sheet.cells.at({8, 4}), CellValue::text("h"));
}

}  // namespace
}  // namespace dedupe
