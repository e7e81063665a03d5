#include "sheet/xlsx/sheet/range_grid.hpp"

#include <algorithm>
#include <utility>

#include "platform/huge_pages.hpp"
#include "sheet/xlsx/limits.hpp"

namespace dedupe::xlsx {

void RangeGrid::reserve(std::size_t cells) {
    cells_.reserve(cells);
    // Faulted in page by page, a block this big costs the read more than filling it.
    advise_huge_pages(cells_.data(), cells_.capacity() * sizeof(CellValue));
}

// Whether a block of rows by width cells stays within MAX_GRID_CELLS; once one would not, the
// block is given up (see take).
bool RangeGrid::has_room(std::size_t rows, std::size_t width) {
    if (static_cast<std::uint64_t>(rows) * width <= MAX_GRID_CELLS) {
        return true;
    }
    too_large_ = true;
    cells_ = {};
    return false;
}

// Widens the block to the box's columns. Each cell's new place lies at or after its old one, so
// moving them from the last one back never overwrites a cell still to be moved.
void RangeGrid::cover(const SheetBounds& box) {
    if (too_large_ || box.last_row == 0) {
        return;
    }
    if (first_row_ == 0) {
        first_row_ = box.first_row;
        first_column_ = box.first_column;
        width_ = box.last_column - box.first_column + 1;
        return;
    }
    const std::uint32_t first_column = std::min(first_column_, box.first_column);
    const std::size_t last_column =
        std::max<std::size_t>(first_column_ + width_ - 1, box.last_column);
    const std::size_t width = last_column - first_column + 1;
    if (width == width_) {
        return;
    }
    if (!has_room(rows_, width)) {
        return;
    }
    const std::size_t shift = first_column_ - first_column;
    cells_.resize(rows_ * width);
    for (std::size_t row = rows_; row-- > 0;) {
        for (std::size_t column = width_; column-- > 0;) {
            const std::size_t from = row * width_ + column;
            const std::size_t to = row * width + shift + column;
            if (to != from) {
                cells_[to] = std::move(cells_[from]);
                cells_[from] = CellValue();
            }
        }
    }
    first_column_ = first_column;
    width_ = width;
}

bool RangeGrid::make_rows(std::size_t rows) {
    if (rows > rows_) {
        if (!has_room(rows, width_)) {
            return false;
        }
        cells_.resize(rows * width_);
        rows_ = rows;
    }
    return true;
}

void RangeGrid::place(const CellBatch& batch, const SharedStrings* strings) {
    cover(batch.box);
    if (too_large_ || batch.values.empty()) {
        return;
    }
    // A batch's shared strings lie anywhere in the table, and their texts anywhere in memory:
    // asked for some strings ahead (the table's entry first, then the text it points to), both
    // are there when their cells come.
    constexpr std::size_t ENTRY_AHEAD = 16;
    constexpr std::size_t TEXT_AHEAD = 8;
    const std::span<const std::size_t> positions = batch.string_positions;
    const auto string_at = [&](std::size_t position) -> const SharedText& {
        return shared_text(*strings, static_cast<std::size_t>(batch.values[position].as_number()));
    };
    std::size_t next_string = 0;
    for (std::size_t index = 0; index < batch.rows.size(); ++index) {
        const RowStart& start = batch.rows[index];
        const std::size_t end =
            index + 1 < batch.rows.size() ? batch.rows[index + 1].first_value : batch.values.size();
        const std::size_t row = start.row - first_row_;
        if (!make_rows(row + 1)) {
            return;
        }
        // Columns are 0-based, the block's first column 1-based (unsigned arithmetic: the
        // offset may wrap below zero, the sum with a column of the block never does).
        const std::size_t row_offset = row * width_ - (first_column_ - 1);
        for (std::size_t value = start.first_value; value < end; ++value) {
            CellValue& place = cells_[row_offset + batch.columns[value]];
            if (next_string < positions.size() && positions[next_string] == value) {
                if (next_string + ENTRY_AHEAD < positions.size()) {
                    __builtin_prefetch(&string_at(positions[next_string + ENTRY_AHEAD]));
                }
                if (next_string + TEXT_AHEAD < positions.size()) {
                    string_at(positions[next_string + TEXT_AHEAD]).prefetch();
                }
                ++next_string;
                place = CellValue::text(string_at(value));
            } else {
                place = std::move(batch.values[value]);
            }
        }
    }
}

void RangeGrid::restart() {
    cells_ = {};
    first_row_ = 0;
    first_column_ = 0;
    width_ = 0;
    rows_ = 0;
    too_large_ = false;
}

std::vector<CellValue> RangeGrid::take(const SheetBounds& box, std::size_t height) {
    cover(box);
    if (too_large_) {
        return {};
    }
    // The last rows may hold only formulas without a cached value: nothing was placed there.
    cells_.resize(height * width_);
    rows_ = 0;
    first_row_ = 0;
    return std::move(cells_);
}

}  // namespace dedupe::xlsx
