#pragma once

#include <optional>
#include <string>

#include "sheet/cell_value.hpp"

namespace dedupe {

// The number an Amount cell stands for: a number itself, a boolean as 1 or 0, or a text that is
// a plain decimal numeral (optional sign, digits with at most one point, optional exponent)
// once white space other than U+001C..U+001F is trimmed. Empty cells, dates and any other
// text give nothing. A numeral beyond the range of a double gives nothing either. A number is
// taken inline: nearly every amount is one, and matching reads one for every row.
std::optional<double> amount_number_of_other_kinds(const CellValue& value);
inline std::optional<double> amount_number(const CellValue& value) {
    if (value.is_number()) {
        return value.as_number();
    }
    return amount_number_of_other_kinds(value);
}

// Appends value in fixed notation with exactly two decimals, correctly rounded from its exact
// binary value with ties to even; NaN and the infinities as nan, inf and -inf.
void append_two_decimals(std::string& out, double value);
std::string two_decimals(double value);

}  // namespace dedupe
