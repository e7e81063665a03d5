#include "report/amount_format.hpp"

#include <cmath>

#include "matching/amount.hpp"
#include "report/count_format.hpp"
#include "report/text_field.hpp"

namespace dedupe {

std::string format_amount(double amount) {
    // Rounding goes through the same writer as the matching key, so what is shown is what matched.
    std::string digits = two_decimals(amount);
    if (std::isfinite(amount)) {
        const std::size_t whole_begin = digits.front() == '-' ? 1 : 0;
        group_thousands(digits, whole_begin, digits.find('.'));
    }
    std::string field;
    append_right_aligned(field, digits, AMOUNT_FIELD_WIDTH);
    return field;
}

}  // namespace dedupe
