#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Moving a formula as spreadsheet applications do when they copy it: every relative part of
// an A1 reference (no '$') moves by the offset; absolute parts, names, functions, texts,
// quoted sheet names and structured references stay. A reference moved off the sheet
// becomes #REF!. Used to give the followers of a shared formula their own formula when the
// master cell's formula goes.
namespace dedupe::xlsx {

std::string shift_formula(std::string_view formula, std::int64_t row_offset,
                          std::int64_t column_offset);

}  // namespace dedupe::xlsx
