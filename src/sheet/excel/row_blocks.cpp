#ifdef _WIN32

#include "sheet/excel/row_blocks.hpp"

#include <algorithm>

namespace dedupe::excel {

namespace {

bool holds_nothing(const GridRow& row) {
    return std::all_of(row.begin(), row.end(),
                       [](const CellValue& value) { return value.is_empty(); });
}

}  // namespace

std::vector<CellRectangle> row_blocks(const CellRectangle& range, std::size_t cells_per_block) {
    const std::size_t width = range.last_column - range.first_column + 1;
    const std::size_t rows_per_block = std::max<std::size_t>(1, cells_per_block / width);
    std::vector<CellRectangle> blocks;
    for (std::size_t top = range.first_row; top <= range.last_row; top += rows_per_block) {
        const std::size_t bottom = std::min(range.last_row, top + rows_per_block - 1);
        blocks.push_back({top, range.first_column, bottom, range.last_column});
    }
    return blocks;
}

void RowCollector::add(Grid block) {
    for (GridRow& row : block) {
        width_ = row.size();
        if (holds_nothing(row)) {
            ++pending_empty_rows_;
            continue;
        }
        rows_.insert(rows_.end(), pending_empty_rows_, GridRow(width_));
        pending_empty_rows_ = 0;
        rows_.push_back(std::move(row));
    }
}

Grid RowCollector::take() && {
    return std::move(rows_);
}

}  // namespace dedupe::excel

#endif
