#include "sheet/xlsx/sheet/range_grid.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dedupe::xlsx {
namespace {

// A batch's cells as written: (row, 1-based column, number), in sheet order; the box is theirs,
// widened by the styled cells' columns given.
struct Batch {
    std::vector<CellValue> values;
    std::vector<std::uint16_t> columns;
    std::vector<RowStart> rows;
    std::vector<std::size_t> string_positions;
    SheetBounds box;

    void add(std::uint32_t row, std::uint32_t column, CellValue value) {
        if (rows.empty() || rows.back().row != row) {
            rows.push_back({row, values.size()});
        }
        values.push_back(std::move(value));
        columns.push_back(static_cast<std::uint16_t>(column - 1));
        touch(row, column);
    }
    void touch(std::uint32_t row, std::uint32_t column) {
        if (box.last_row == 0) {
            box = {row, column, row, column, 0, 0};
        }
        box.first_column = std::min(box.first_column, column);
        box.last_column = std::max(box.last_column, column);
        box.last_row = row;
    }
    CellBatch view() { return {values, columns, rows, string_positions, box}; }
};

SheetBounds united(const std::vector<Batch>& batches) {
    SheetBounds box = batches.front().box;
    for (const Batch& batch : batches) {
        box.first_column = std::min(box.first_column, batch.box.first_column);
        box.last_column = std::max(box.last_column, batch.box.last_column);
        box.last_row = std::max(box.last_row, batch.box.last_row);
    }
    return box;
}

// The block as rows of text forms, "." for an empty cell.
std::vector<std::string> shown(const std::vector<CellValue>& cells, std::size_t width) {
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < cells.size(); start += width) {
        std::string row;
        for (std::size_t column = 0; column < width; ++column) {
            const CellValue& cell = cells[start + column];
            row += (column == 0 ? "" : " ") + (cell.is_empty() ? "." : text_form(cell));
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> placed(std::vector<Batch>& batches, std::size_t height,
                                const SharedStrings* strings = nullptr) {
    RangeGrid grid;
    for (Batch& batch : batches) {
        grid.place(batch.view(), strings);
    }
    const SheetBounds box = united(batches);
    return shown(grid.take(box, height), box.last_column - box.first_column + 1);
}

TEST(RangeGrid, PlacesCellsWhereTheirRowsAndColumnsSay) {
    std::vector<Batch> batches(2);
    batches[0].add(2, 2, CellValue::number(1));
    batches[0].add(2, 4, CellValue::number(2));
    batches[0].add(3, 3, CellValue::number(3));
    batches[1].add(3, 4, CellValue::number(4));  // a row goes on in the next batch
    batches[1].add(5, 2, CellValue::number(5));
    EXPECT_EQ(placed(batches, 4),
              (std::vector<std::string>{"1.0 . 2.0", ". 3.0 4.0", ". . .", "5.0 . ."}));
}

TEST(RangeGrid, WidensTheBlockForALaterBatchThatReachesFurther) {
    std::vector<Batch> batches(3);
    batches[0].add(1, 3, CellValue::number(1));
    batches[0].add(1, 4, CellValue::number(2));
    batches[0].add(2, 3, CellValue::number(3));
    batches[1].add(3, 2, CellValue::number(4));  // further left
    batches[1].add(3, 6, CellValue::number(5));  // and right
    batches[2].add(4, 3, CellValue::number(6));
    batches[2].touch(4, 8);  // a styled cell without a value still widens the range
    EXPECT_EQ(placed(batches, 4),
              (std::vector<std::string>{". 1.0 2.0 . . . .", ". 3.0 . . . . .", "4.0 . . . 5.0 . .",
                                        ". 6.0 . . . . ."}));
}

TEST(RangeGrid, GivesEveryRowDownToTheHeightAsked) {
    // The last valued row may hold only formulas without a cached value: nothing is placed.
    std::vector<Batch> batches(1);
    batches[0].add(1, 1, CellValue::number(1));
    batches[0].add(1, 2, CellValue::number(2));
    EXPECT_EQ(placed(batches, 3), (std::vector<std::string>{"1.0 2.0", ". .", ". ."}));
}

TEST(RangeGrid, MakesTheTextsOfSharedStringsByTheirNumbers) {
    const SharedStrings strings = parse_shared_strings(
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        "<si><t>Rent</t></si><si><t>Food</t></si></sst>");
    std::vector<Batch> batches(1);
    batches[0].add(1, 1, CellValue::number(1));
    batches[0].add(1, 2, CellValue::number(1));
    batches[0].add(1, 3, CellValue::number(0));
    batches[0].string_positions = {0, 2};
    const auto rows = placed(batches, 1, &strings);
    EXPECT_EQ(rows, (std::vector<std::string>{"Food 1.0 Rent"}));
}

}  // namespace
}  // namespace dedupe::xlsx
