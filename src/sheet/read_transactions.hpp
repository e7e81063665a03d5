#pragma once

#include <ostream>

#include "sheet/spreadsheet.hpp"
#include "sheet/transaction_table.hpp"

namespace dedupe {

// Turns the grid of a sheet's used range into the transaction table: the first row is the
// header (made unique, repeats announced on out), rows whose every cell is blank are left out.
// The grid is taken by value so its cells move into the table instead of being copied.
TransactionTable read_transactions(Grid grid, std::ostream& out);

}  // namespace dedupe
