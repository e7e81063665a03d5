#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sheet/transaction_table.hpp"

namespace dedupe {

// Row positions to delete, ascending: in each group of rows with equal matching keys, the rows
// with a blank Category when some row of the group has one, else every row but the first.
// The table must have a Category column.
std::vector<std::size_t> find_duplicates(const TransactionTable& table,
                                         const std::vector<std::string>& key_columns);

}  // namespace dedupe
