#pragma once

#include <cstddef>
#include <string>

namespace dedupe {

// Width of the amount field of a listing line.
inline constexpr std::size_t AMOUNT_FIELD_WIDTH = 12;

// The amount rounded to two decimals (ties to even), with a comma between groups of three
// digits of the whole part, right-aligned in AMOUNT_FIELD_WIDTH and never cut:
// 1234.5 gives "    1,234.50". NaN and the infinities give nan, inf and -inf, aligned alike.
std::string format_amount(double amount);

}  // namespace dedupe
