#include "sheet/xlsx/sheet/array_formulas.hpp"

#include <algorithm>
#include <stdexcept>

namespace dedupe::xlsx {

namespace {

bool intersects(const CellRectangle& area, const CellPosition& first, const CellPosition& last) {
    return area.first_row <= last.row && area.last_row >= first.row &&
           area.first_column <= last.column && area.last_column >= first.column;
}

}  // namespace

void throw_partial_array_change(const CellPosition& anchor) {
    throw std::runtime_error("The array formula at " + cell_reference(anchor.row, anchor.column) +
                             " would be changed in part, which the spreadsheet application does "
                             "not allow either; nothing was saved.");
}

void shrink_array(const PendingEdits& edits, CellPosition& first, CellPosition& last) {
    for (const SheetEdit& edit : edits.edits) {
        const CellRectangle& area = edit.area;
        if (!intersects(area, first, last)) {
            continue;
        }
        const bool all_columns =
            area.first_column <= first.column && area.last_column >= last.column;
        const bool all_rows = area.first_row <= first.row && area.last_row >= last.row;
        if (all_columns && area.last_row >= last.row && area.first_row > first.row) {
            last.row = static_cast<std::uint32_t>(area.first_row - 1);
        } else if (all_rows && area.last_column >= last.column &&
                   area.first_column > first.column) {
            last.column = static_cast<std::uint32_t>(area.first_column - 1);
        } else {
            throw_partial_array_change(first);
        }
    }
}

bool inside_one_edit(const PendingEdits& edits, const CellPosition& first,
                     const CellPosition& last) {
    for (const SheetEdit& edit : edits.edits) {
        if (covers(edit.area, first.row, first.column) &&
            covers(edit.area, last.row, last.column)) {
            return true;
        }
    }
    return false;
}

void refuse_partial_array_change(const PendingEdits& edits, const CellPosition& first,
                                 const CellPosition& last) {
    const bool anchor_rewritten = std::any_of(
        edits.edits.begin(), edits.edits.end(),
        [&](const SheetEdit& edit) { return covers(edit.area, first.row, first.column); });
    if (anchor_rewritten) {
        if (!inside_one_edit(edits, first, last)) {
            throw_partial_array_change(first);
        }
        return;
    }
    CellPosition anchor = first;
    CellPosition end = last;
    shrink_array(edits, anchor, end);
}

}  // namespace dedupe::xlsx
