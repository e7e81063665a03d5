#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sheet/cell_value.hpp"

namespace dedupe {

// The key component of one key cell. No value (std::nullopt) is the fixed component of an empty
// Date or Amount cell: it equals itself and never any text component.
std::optional<std::string> normalise_key_value(std::string_view column, const CellValue& value);

}  // namespace dedupe
