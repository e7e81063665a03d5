#include "sheet/xlsx/sheet/rewrite_obstacles.hpp"

#include <stdexcept>

namespace dedupe::xlsx {

namespace {

bool reaches_into(const CellBox& box, const CellRectangle& area) {
    return box.first.row <= area.last_row && box.last.row >= area.first_row &&
           box.first.column <= area.last_column && box.last.column >= area.first_column;
}

std::string box_reference(const CellBox& box) {
    std::string text = cell_reference(box.first.row, box.first.column);
    if (box.first.row != box.last.row || box.first.column != box.last.column) {
        text += ':' + cell_reference(box.last.row, box.last.column);
    }
    return text;
}

// The format a cell without one of its own takes in column.
std::uint32_t default_style(const RewriteObstacles& obstacles, std::uint32_t column) {
    for (const ColumnFormat& format : obstacles.column_formats) {
        if (column >= format.first && column <= format.last) {
            return format.style;
        }
    }
    return 0;
}

bool has_locked_cell(const RewriteObstacles& obstacles, const StyleTable& styles,
                     const CellRectangle& area) {
    if (obstacles.last_locked_row >= area.first_row) {
        return true;
    }
    const std::uint64_t area_cells = std::uint64_t{area.last_row - area.first_row + 1} *
                                     (area.last_column - area.first_column + 1);
    const std::uint64_t cells_in_area =
        obstacles.cells - (obstacles.first_row != 0 && obstacles.first_row < area.first_row
                               ? obstacles.first_row_cells
                               : 0);
    if (cells_in_area >= area_cells) {
        return false;
    }
    // Some cells of the area are not written: they take their column's format.
    for (std::size_t column = area.first_column; column <= area.last_column; ++column) {
        if (is_locked_style(styles, default_style(obstacles, static_cast<std::uint32_t>(column)))) {
            return true;
        }
    }
    return false;
}

}  // namespace

void join_obstacles(RewriteObstacles& whole, const RewriteObstacles& later) {
    whole.merges.insert(whole.merges.end(), later.merges.begin(), later.merges.end());
    whole.arrays.insert(whole.arrays.end(), later.arrays.begin(), later.arrays.end());
    whole.protected_sheet = whole.protected_sheet || later.protected_sheet;
    whole.column_formats.insert(whole.column_formats.end(), later.column_formats.begin(),
                                later.column_formats.end());
    whole.cells += later.cells;
    if (whole.first_row == 0) {
        whole.first_row = later.first_row;
        whole.first_row_cells = later.first_row_cells;
    }
    if (later.last_locked_row != 0) {
        whole.last_locked_row = later.last_locked_row;
    }
}

void refuse_rewrite_obstacles(const RewriteObstacles& obstacles, const StyleTable& styles,
                              const std::vector<PivotLocation>& pivots, const CellRectangle& area) {
    for (const CellBox& merge : obstacles.merges) {
        if (reaches_into(merge, area)) {
            throw std::runtime_error(
                "The Transactions sheet has merged cells at " + box_reference(merge) +
                ", among the rows to rewrite; a value moved into them would be hidden. Unmerge "
                "the cells of the transaction rows and run again. Nothing was changed.");
        }
    }
    for (const PivotLocation& pivot : pivots) {
        if (reaches_into(pivot.box, area)) {
            throw std::runtime_error(
                "The pivot table '" + pivot.name + "' stands on the Transactions sheet at " +
                box_reference(pivot.box) +
                ", beside the rows to rewrite, and would not move with them. Move the pivot "
                "table to another sheet and run again. Nothing was changed.");
        }
    }
    if (obstacles.protected_sheet && has_locked_cell(obstacles, styles, area)) {
        throw std::runtime_error(
            "The Transactions sheet is protected and cells of its transaction rows are locked. "
            "Unprotect the sheet (Review > Unprotect Sheet), run again, and protect it "
            "afterwards. Nothing was changed.");
    }
}

}  // namespace dedupe::xlsx
