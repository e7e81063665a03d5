#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/package/styles.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"

// What a sheet holds that rows cannot be moved under: merged cells, pivot tables rendered on
// it, a protection that locks the cells, and array formulas a rewrite could cut in part. Gathered
// by the read of the sheet, so that the rewrite can be refused before the user is asked, with
// nothing written.
namespace dedupe::xlsx {

struct CellBox {
    CellPosition first;
    CellPosition last;
};

struct ColumnFormat {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t style = 0;
};

// Seen by a read in sheet order; a read in pieces joins its pieces' in order.
struct RewriteObstacles {
    std::vector<CellBox> merges;
    // Array formulas and data tables, anchor first.
    std::vector<CellBox> arrays;
    bool protected_sheet = false;
    // The formats cells without one of their own take, by column.
    std::vector<ColumnFormat> column_formats;
    // Cells written with a value or a format of their own, and the first row that has any.
    std::uint64_t cells = 0;
    std::uint32_t first_row = 0;
    std::uint64_t first_row_cells = 0;
    // The last row with such a cell whose format is locked.
    std::uint32_t last_locked_row = 0;
};

// A cell met by the read (one with a value or a format of its own).
inline void note_cell(RewriteObstacles& obstacles, const StyleTable& styles, std::uint32_t row,
                      std::uint32_t style) {
    ++obstacles.cells;
    if (obstacles.first_row == 0) {
        obstacles.first_row = row;
    }
    if (row == obstacles.first_row) {
        ++obstacles.first_row_cells;
    }
    if (is_locked_style(styles, style)) {
        obstacles.last_locked_row = row;
    }
}

// Appends a later part of the sheet's obstacles (a piece read after those before it).
void join_obstacles(RewriteObstacles& whole, const RewriteObstacles& later);

struct PivotLocation {
    std::string name;
    CellBox box;
};

// Throws, with a message that names the cause and the way out, when the rows of area (the
// cells under the header that a write-back rewrites, down to the sheet's last row) cannot be
// rewritten: a merged range or a pivot table reaches into them, or the sheet is protected and
// one of them is locked.
void refuse_rewrite_obstacles(const RewriteObstacles& obstacles, const StyleTable& styles,
                              const std::vector<PivotLocation>& pivots, const CellRectangle& area);

}  // namespace dedupe::xlsx
