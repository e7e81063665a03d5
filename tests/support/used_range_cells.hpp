#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "sheet/spreadsheet.hpp"

// The cells of a used range by sheet position.
namespace dedupe::test {

// The value at a 1-based sheet row and column; empty outside the range.
inline CellValue value_at(const UsedRange& range, std::size_t row, std::size_t column) {
    if (row < range.first_row || column < range.first_column ||
        row - range.first_row >= range.grid.size()) {
        return {};
    }
    const GridRow& cells = range.grid[row - range.first_row];
    const std::size_t offset = column - range.first_column;
    return offset < cells.size() ? cells[offset] : CellValue();
}

// The number of columns of the widest row.
inline std::size_t range_width(const UsedRange& range) {
    std::size_t width = 0;
    for (const GridRow& cells : range.grid) {
        width = std::max(width, cells.size());
    }
    return width;
}

// The grid's rows, the header first.
inline std::vector<GridRow> rows_of(const UsedRange& range) {
    return {range.grid.begin(), range.grid.end()};
}

}  // namespace dedupe::test
