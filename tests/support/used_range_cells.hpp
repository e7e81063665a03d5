#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "sheet/spreadsheet.hpp"

namespace dedupe {

// A row of cells as tests write them down and compare them.
using GridRow = std::vector<CellValue>;

}  // namespace dedupe

// The cells of a used range by sheet position and as rows.
namespace dedupe::test {

// The value at a 1-based sheet row and column; empty outside the range.
inline CellValue value_at(const UsedRange& range, std::size_t row, std::size_t column) {
    if (row < range.first_row || column < range.first_column ||
        row - range.first_row >= range.height() || column - range.first_column >= range.width) {
        return {};
    }
    return range.row(row - range.first_row)[column - range.first_column];
}

// The range's rows, the header first.
inline std::vector<GridRow> rows_of(const UsedRange& range) {
    std::vector<GridRow> rows;
    for (std::size_t index = 0; index < range.height(); ++index) {
        const auto row = range.row(index);
        rows.emplace_back(row.begin(), row.end());
    }
    return rows;
}

// A used range at the given origin holding rows, each padded with empty cells to the widest.
inline UsedRange range_of(const std::vector<GridRow>& rows, std::size_t first_row = 1,
                          std::size_t first_column = 1) {
    UsedRange range;
    range.first_row = first_row;
    range.first_column = first_column;
    for (const GridRow& row : rows) {
        range.width = std::max(range.width, row.size());
    }
    for (const GridRow& row : rows) {
        range.cells.insert(range.cells.end(), row.begin(), row.end());
        range.cells.resize(range.cells.size() + range.width - row.size());
    }
    return range;
}

}  // namespace dedupe::test
