#include "sheet/excel/row_blocks.hpp"

#include <algorithm>
#include <iterator>
#include <span>

namespace dedupe::excel {

namespace {

bool holds_nothing(std::span<const CellValue> row) {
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

void RowCollector::add(std::vector<CellValue> block) {
    for (std::size_t start = 0; start + width_ <= block.size(); start += width_) {
        const auto row = block.begin() + static_cast<std::ptrdiff_t>(start);
        if (holds_nothing(std::span<const CellValue>(&*row, width_))) {
            ++pending_empty_rows_;
            continue;
        }
        cells_.resize(cells_.size() + pending_empty_rows_ * width_);
        pending_empty_rows_ = 0;
        cells_.insert(cells_.end(), std::make_move_iterator(row),
                      std::make_move_iterator(row + static_cast<std::ptrdiff_t>(width_)));
    }
}

std::vector<CellValue> RowCollector::take() && {
    return std::move(cells_);
}

}  // namespace dedupe::excel
