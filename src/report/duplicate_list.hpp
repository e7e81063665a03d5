#pragma once

#include <functional>
#include <string_view>

#include "matching/find_duplicates.hpp"
#include "sheet/sheet_rows.hpp"
#include "sheet/transaction_table.hpp"

namespace dedupe {

// The list of every row to delete, as a CSV file that a spreadsheet application opens as it
// is (UTF-8 with a byte-order mark, CRLF line ends): a header, then one line per row in sheet
// order, giving its sheet row, every column's value under the column's name, and the sheet row
// of the row it duplicates (the one its group keeps). The text is handed to write in pieces,
// so a long list is never held whole.
void write_duplicate_list(const TransactionTable& table, const Duplicates& duplicates,
                          const SheetRows& sheet_rows,
                          const std::function<void(std::string_view)>& write);

}  // namespace dedupe
