#include "sheet/read_transactions.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>

#include "sheet/unique_columns.hpp"

namespace dedupe {

namespace {

bool is_blank_row(std::span<const CellValue> row) {
    return std::all_of(row.begin(), row.end(),
                       [](const CellValue& value) { return is_blank(value); });
}

// No range, or a single empty cell: the way an engine reports a sheet with nothing on it.
bool yields_nothing(const std::vector<CellValue>& cells, std::size_t width) {
    return width == 0 || cells.empty() || (cells.size() == 1 && cells.front().is_empty());
}

}  // namespace

TransactionTable read_transactions(std::vector<CellValue> cells, std::size_t width,
                                   std::ostream& out, std::vector<std::size_t>* blank_rows) {
    if (yields_nothing(cells, width)) {
        return {};
    }
    auto [columns, duplicate_counts] =
        make_unique_columns(std::span<const CellValue>(cells).first(width));
    if (!duplicate_counts.empty()) {
        warn_duplicate_headers(out, duplicate_counts);
    }
    // The header stays where it is, ahead of the rows (a million rows moved up over it would
    // cost the user a wait); a kept row moves up over the blank rows before it.
    // Where the kept rows were read from, noted once a blank row is left out before them.
    std::vector<std::uint32_t> origins;
    std::size_t kept = width;
    for (std::size_t start = width; start < cells.size(); start += width) {
        const auto row = cells.begin() + static_cast<std::ptrdiff_t>(start);
        if (is_blank_row(std::span<const CellValue>(&*row, width))) {
            if (blank_rows != nullptr) {
                blank_rows->push_back(start / width - 1);
            }
            continue;
        }
        if (kept != start || !origins.empty()) {
            if (origins.empty()) {
                origins.resize(kept / width - 1);
                std::iota(origins.begin(), origins.end(), 1U);
            }
            origins.push_back(static_cast<std::uint32_t>(start / width));
        }
        if (kept != start) {
            std::move(row, row + static_cast<std::ptrdiff_t>(width),
                      cells.begin() + static_cast<std::ptrdiff_t>(kept));
        }
        kept += width;
    }
    cells.resize(kept);
    // A sheet formatted far below its data reads as many blank rows; their room is given back.
    if (cells.capacity() > 2 * kept) {
        cells.shrink_to_fit();
    }
    TransactionTable table(std::move(columns), std::move(cells), width);
    if (!origins.empty()) {
        table.set_origins(std::move(origins));
    }
    return table;
}

}  // namespace dedupe
