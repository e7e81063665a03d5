#pragma once

#include <cstddef>
#include <span>

#include "sheet/spreadsheet.hpp"
#include "sheet/transaction_table.hpp"

namespace dedupe {

// The cells a write_back of a table width columns wide, read with its header at first_row and
// first_column, rewrites: from the row under the header down to the sheet's last used row.
CellRectangle rewritten_area(Worksheet& sheet, std::size_t width, std::size_t first_row = 1,
                             std::size_t first_column = 1);

// How many of the table's rows at positions carry notes or links in the table's columns, by
// the sheet it was read from with its header at first_row and first_column.
std::size_t rows_with_notes_or_links(Worksheet& sheet, const TransactionTable& table,
                                     std::span<const std::size_t> positions,
                                     std::size_t first_row = 1, std::size_t first_column = 1);

// Rewrites the data rows below the header with kept_rows: clears from the row under the header
// down to the sheet's last used row across the table's columns, then writes the kept rows in
// one block. first_row and first_column are the used range's origin (the header's first cell),
// so a table that does not start at A1 is written back where it was read.
// Each row's formats go with it where the engine can move them (see move_formats_with_rows).
// The rows are handed over: a big table is not copied on the way.
void write_back(Worksheet& sheet, TransactionTable kept_rows, std::size_t first_row = 1,
                std::size_t first_column = 1);

}  // namespace dedupe
