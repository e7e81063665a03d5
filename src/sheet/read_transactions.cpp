#include "sheet/read_transactions.hpp"

#include <algorithm>
#include <stdexcept>

#include "sheet/unique_columns.hpp"

namespace dedupe {

namespace {

// One-column ranges may arrive as a flat list of cells; each becomes a row of one cell.
GridRow take_row(GridElement& element) {
    if (auto* row = std::get_if<GridRow>(&element)) {
        return std::move(*row);
    }
    return GridRow{std::move(std::get<CellValue>(element))};
}

bool is_blank_row(const GridRow& row) {
    return std::all_of(row.begin(), row.end(),
                       [](const CellValue& value) { return is_blank(value); });
}

bool is_blank_element(const GridElement& element) {
    if (const auto* cell = std::get_if<CellValue>(&element)) {
        return is_blank(*cell);
    }
    return is_blank_row(std::get<GridRow>(element));
}

bool yields_nothing(const Grid& grid) {
    if (grid.empty()) {
        return true;
    }
    if (grid.size() > 1) {
        return false;
    }
    const GridElement& only = grid.front();
    if (const auto* cell = std::get_if<CellValue>(&only)) {
        return cell->is_empty();
    }
    const GridRow& row = std::get<GridRow>(only);
    return row.empty() || (row.size() == 1 && row.front().is_empty());
}

}  // namespace

TransactionTable read_transactions(Grid grid, std::ostream& out) {
    if (yields_nothing(grid)) {
        return {};
    }
    const GridRow header = take_row(grid.front());
    auto [columns, duplicate_counts] = make_unique_columns(header);
    if (!duplicate_counts.empty()) {
        warn_duplicate_headers(out, duplicate_counts);
    }
    const std::size_t width = columns.size();
    // Counted first, so that blank rows (formatting down to the sheet's end) reserve nothing.
    const auto rows_with_values =
        std::count_if(grid.begin() + 1, grid.end(),
                      [](const GridElement& element) { return !is_blank_element(element); });
    std::vector<CellValue> cells;
    cells.reserve(static_cast<std::size_t>(rows_with_values) * width);
    for (std::size_t index = 1; index < grid.size(); ++index) {
        GridRow row = take_row(grid[index]);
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
