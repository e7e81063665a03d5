#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "sheet/transaction_table.hpp"

namespace dedupe {

// The largest number of deleted rows that are all listed.
inline constexpr std::size_t DISPLAY_ROW_CAP = 500;

// Prints the summary, the deleted rows per month and the listing of deleted rows ordered by
// date text (rows of equal date text in table order). Past DISPLAY_ROW_CAP rows only the first
// 50 are listed, without month lines; the per-month counts always cover every row. A
// list_note (where the list of every row was written) follows the over-cap line, so that it is
// seen before the rows below it, or else ends the report.
void print_report(std::ostream& out, const TransactionTable& deleted_rows, std::size_t total_rows,
                  std::optional<std::string_view> description_column,
                  const std::optional<std::string>& list_note = std::nullopt);

}  // namespace dedupe
