#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sheet/spreadsheet.hpp"

namespace dedupe {

// The row read as the header, as the user would look for it: its sheet row and the texts of
// its first cells.
struct HeaderRow {
    std::size_t row = 1;
    std::vector<std::string> first_cells;
    bool has_more_cells = false;
};

// Taken from the used range before its cells go to the table.
HeaderRow header_row_of(const UsedRange& range);

// Without a date, an amount and a description the key cannot tell transactions apart (every
// purchase at one shop on one day would match), so the run stops: the lines that say which key
// columns were found, which are missing and which row was read as the header. nullopt when
// only Account, or nothing, is missing.
std::optional<std::string> missing_key_columns_message(const std::vector<std::string>& key_columns,
                                                       const HeaderRow& header);

// The line printed after the key columns when there is no Account column; nullopt when there
// is one.
std::optional<std::string> missing_account_note(const std::vector<std::string>& key_columns);

}  // namespace dedupe
