#include "sheet/read_transactions.hpp"

#include <algorithm>
#include <stdexcept>

#include "sheet/unique_columns.hpp"

namespace dedupe {

namespace {

bool is_blank_row(const GridRow& row) {
    return std::all_of(row.begin(), row.end(),
                       [](const CellValue& value) { return is_blank(value); });
}

bool yields_nothing(const Grid& grid) {
    if (grid.empty()) {
        return true;
    }
    if (grid.size() > 1) {
        return false;
    }
    const GridRow& row = grid.front();
    return row.empty() || (row.size() == 1 && row.front().is_empty());
}

}  // namespace

TransactionTable read_transactions(Grid grid, std::ostream& out) {
    if (yields_nothing(grid)) {
        return {};
    }
    const GridRow header = std::move(grid.front());
    auto [columns, duplicate_counts] = make_unique_columns(header);
    if (!duplicate_counts.empty()) {
        warn_duplicate_headers(out, duplicate_counts);
    }
    const std::size_t width = columns.size();
    // Counted first, so that blank rows (formatting down to the sheet's end) reserve nothing.
    const auto rows_with_values = std::count_if(
        grid.begin() + 1, grid.end(), [](const GridRow& row) { return !is_blank_row(row); });
    std::vector<CellValue> cells;
    cells.reserve(static_cast<std::size_t>(rows_with_values) * width);
    for (std::size_t index = 1; index < grid.size(); ++index) {
        GridRow& row = grid[index];
        // An engine delivers rows as wide as the range. A wider row would leave values that the
        // write-back does not cover, so it is refused rather than cut.
        if (row.size() > width) {
            throw std::runtime_error("the sheet's rows are wider than its header row");
        }
        row.resize(width);
        if (!is_blank_row(row)) {
            std::move(row.begin(), row.end(), std::back_inserter(cells));
        }
    }
    return TransactionTable(std::move(columns), std::move(cells));
}

}  // namespace dedupe
