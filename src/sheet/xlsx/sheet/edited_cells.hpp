#pragma once

#include <cstdint>
#include <vector>

#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/pending_edits.hpp"

// What the recorded edits leave in the sheet's rows and cells, as the rewrite asks row by row.
// Where edits overlap, the later one decides.
namespace dedupe::xlsx {

struct EditedCell {
    bool covered = false;  // some edit reaches the cell
    PendingValue value;
    const WriteBlock* block = nullptr;  // the write that gives the value, none for a clear
};

EditedCell edited_cell(const PendingEdits& edits, std::uint32_t row, std::uint32_t column);

bool row_is_edited(const PendingEdits& edits, std::uint32_t row);

struct WrittenCell {
    std::uint32_t column = 0;
    PendingValue value;
    const WriteBlock* block = nullptr;
};

// The cells of row that the writes give a value, in column order.
void collect_written_cells(const PendingEdits& edits, std::uint32_t row,
                           std::vector<WrittenCell>& out);

// The first row at or after from that a write gives a value, or 0.
std::uint32_t next_written_row(const PendingEdits& edits, std::uint32_t from);

bool any_write_has_values(const PendingEdits& edits);

// Where a write moves a row's values to row from another row: that row's formats, and the
// block's columns, in which its cells take them.
struct MovedRow {
    bool moved = false;
    const RowFormat* source = nullptr;  // none when the source row had no formats
    std::uint32_t first_column = 0;
    std::uint32_t last_column = 0;
};

// Where the rows asked about stand among the formats read, as a rewrite goes down the sheet.
struct MovedRowCursors {
    RowFormatCursor source;
    RowFormatCursor row;
};

// A row whose formats are the same as its source's is not moved: its own stay.
MovedRow moved_row(const PendingEdits& edits, std::uint32_t row, MovedRowCursors& cursors);

// Widens the box from first to last by every row the writes give values.
void include_written_rows(const PendingEdits& edits, CellPosition& first, CellPosition& last);

}  // namespace dedupe::xlsx
