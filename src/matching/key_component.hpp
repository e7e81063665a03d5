#pragma once

#include <string>
#include <string_view>

#include "sheet/cell_value.hpp"

namespace dedupe {

// How a key column's cells are normalised, decided once per column rather than once per cell.
enum class KeyRole { date, amount, text };

KeyRole key_role(std::string_view column);

// Appends the normalised text of one key cell to out and returns true, or returns false (and
// appends nothing) for the fixed component of an empty Date or Amount cell. scratch is working
// space that callers reuse across cells to avoid allocating per cell.
bool append_key_text(std::string& out, KeyRole role, const CellValue& value, std::string& scratch);

}  // namespace dedupe
