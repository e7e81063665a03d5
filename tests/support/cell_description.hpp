#pragma once

#include <string>

#include "sheet/cell_value.hpp"

namespace dedupe {

// A cell as "kind:text form", so that failures print readably.
inline std::string describe(const CellValue& value) {
    const char* kind = value.is_empty()       ? "empty"
                       : value.is_number()    ? "number"
                       : value.is_text()      ? "text"
                       : value.is_date_time() ? "date-time"
                       : value.is_date()      ? "date"
                                              : "boolean";
    return std::string(kind) + ":" + text_form(value);
}

}  // namespace dedupe
