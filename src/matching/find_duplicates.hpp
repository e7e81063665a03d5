#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sheet/transaction_table.hpp"

namespace dedupe {

struct Duplicates {
    // Row positions to delete, ascending.
    std::vector<std::size_t> delete_positions;
    // For each of those, the row kept in its group: its topmost categorised row, or else its
    // topmost row.
    std::vector<std::size_t> kept_positions;
};

// The rows to delete: in each group of rows with equal matching keys, the rows with a blank
// Category when some row of the group has one, else every row but the first. The table must
// have a Category column.
Duplicates find_duplicates(const TransactionTable& table,
                           const std::vector<std::string>& key_columns);

}  // namespace dedupe
