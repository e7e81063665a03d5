#pragma once

#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/pending_edits.hpp"

// Array formulas (and data tables) under edits. The application refuses to change part of an
// array, and so does the rewrite: an array either loses whole rows or columns at its far end,
// or goes whole with its anchor, or the save is refused.
namespace dedupe::xlsx {

[[noreturn]] void throw_partial_array_change(const CellPosition& anchor);

// The array from first to last, its anchor kept: shrunk by the edits that cover its last rows
// or columns, which must leave a rectangle (else throws).
void shrink_array(const PendingEdits& edits, CellPosition& first, CellPosition& last);

// Whether one edit covers the whole array, as it must when the anchor is rewritten: its other
// cells would be left holding bare values that the application still counts as parts of it.
bool inside_one_edit(const PendingEdits& edits, const CellPosition& first,
                     const CellPosition& last);

// Throws as the rewrite would when the edits change the array from first (its anchor) to last
// in part: checked on the arrays a read found, before anything is written.
void refuse_partial_array_change(const PendingEdits& edits, const CellPosition& first,
                                 const CellPosition& last);

}  // namespace dedupe::xlsx
