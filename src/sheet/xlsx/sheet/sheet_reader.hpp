#pragma once

#include <cstdint>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/sheet/rewrite_obstacles.hpp"
#include "sheet/xlsx/sheet/row_cuts.hpp"
#include "sheet/xlsx/sheet/row_formats.hpp"
#include "sheet/xlsx/sheet/sheet_source.hpp"

// One streaming pass over a worksheet part: inflate, tokenize, cells. No document tree is built;
// values are converted as their cells end and go in batches, in sheet order, to their places in
// the range's block of cells.
namespace dedupe::xlsx {

class CellBatchSink;

// The box of every cell the sheet holds (with a value, a formula or a style of its own), and
// the last row and column that hold a value or a formula. Zero when the sheet holds nothing.
struct SheetBounds {
    std::uint32_t first_row = 0;
    std::uint32_t first_column = 0;
    std::uint32_t last_row = 0;
    std::uint32_t last_column = 0;
    std::uint32_t last_value_row = 0;
    std::uint32_t last_value_column = 0;
};

struct SheetContents {
    SheetBounds bounds;
    // The box's columns, from its first row down to the last row that holds a value. Trailing
    // rows without a value are left out: every cell of them is empty, so the table read from
    // the range is the same, and a sheet whose formatting reaches row 1,048,576 stays cheap
    // to read. last_row still counts them, so the write-back clears down to them.
    UsedRange range;
    RewriteObstacles obstacles;
    // Each row's properties and its cells' formats (with values only), for a rewrite that
    // moves rows.
    RowFormats row_formats;
    // The cells the sheet's links are anchored to.
    std::vector<CellBox> hyperlinks;
};

// with_values false computes only the bounds (always in one pass).
SheetContents read_sheet(const SheetSource& source, bool with_values,
                         const SplitReading& split = {});

// The same read, the valued cells handed to sink batch by batch in sheet order as they are read
// (no block of the range is made); the bounds of what it held. A batch's shared-string cells
// may still hold their entry's number (see CellBatch).
SheetBounds read_sheet_cells(const SheetSource& source, CellBatchSink& sink,
                             const SplitReading& split = {});

}  // namespace dedupe::xlsx
