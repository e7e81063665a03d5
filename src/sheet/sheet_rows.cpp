#include "sheet/sheet_rows.hpp"

#include <utility>

namespace dedupe {

SheetRows::SheetRows(std::size_t header_row, std::vector<std::size_t> blank_rows)
    : header_row_(header_row), blank_rows_(std::move(blank_rows)) {}

std::size_t SheetRows::of(std::size_t position) const {
    // The k-th blank row lies before the position-th kept row exactly when it stands at most
    // position + k rows down, and blank_rows_[k] - k never falls as k grows, so the blank rows
    // before it are found by halving.
    std::size_t before = 0;
    std::size_t count = blank_rows_.size();
    while (count > 0) {
        const std::size_t half = count / 2;
        if (blank_rows_[before + half] - (before + half) <= position) {
            before += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return header_row_ + 1 + position + before;
}

}  // namespace dedupe
