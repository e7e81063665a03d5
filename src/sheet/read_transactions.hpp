#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "sheet/cell_value.hpp"
#include "sheet/transaction_table.hpp"

namespace dedupe {

// Turns the cells of a sheet's used range (row after row, width to a row) into the transaction
// table: the first row is the header (made unique, repeats announced on out), rows whose every
// cell is blank are left out. The cells are taken by value and the kept rows moved up in place,
// so a million-row range is never held twice. With blank_rows given, the data rows left out
// are put there, ascending, counted from 0 at the row below the header (see SheetRows).
TransactionTable read_transactions(std::vector<CellValue> cells, std::size_t width,
                                   std::ostream& out,
                                   std::vector<std::size_t>* blank_rows = nullptr);

}  // namespace dedupe
