#include "matching/amount.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/utf8.hpp"
#include "platform/white_space.hpp"

namespace dedupe {

namespace {

// The information separators U+001C..U+001F count as white space elsewhere but are not stripped
// from a numeral, so "\x1c12" stays a text.
bool is_numeral_padding(char32_t c) {
    return is_white_space(c) && !(c >= 0x1C && c <= 0x1F);
}

std::string_view trim_numeral_padding(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        const char32_t c = decode_utf8(text, next);
        if (c == INVALID_UTF8 || !is_numeral_padding(c)) {
            break;
        }
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0U) == 0x80U) {
            --start;
        }
        std::size_t next = start;
        const char32_t c = decode_utf8(text, next);
        if (next != end || c == INVALID_UTF8 || !is_numeral_padding(c)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

struct NumeralShape {
    bool valid = false;
    // Decimal exponent of the first significant digit, saturated; only meaningful when the
    // mantissa has a non-zero digit.
    long long magnitude = 0;
};

// Checks the decimal-numeral grammar: [+-] digits [. digits] | [+-] . digits, then [eE [+-]
// digits].
NumeralShape check_numeral(std::string_view text) {
    constexpr long long SATURATION = 1'000'000'000LL;
    NumeralShape shape;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    bool seen_point = false;
    bool seen_significant = false;
    long long integer_digits = 0;
    long long significant_integer_index = 0;  // 1-based index among the integer digits
    long long significant_fraction_exponent = 0;
    long long fraction_position = 0;
    for (; i < text.size(); ++i) {
        if (is_digit(text[i])) {
            ++digits;
            if (seen_point) {
                --fraction_position;
            } else {
                ++integer_digits;
            }
            if (text[i] != '0' && !seen_significant) {
                seen_significant = true;
                significant_integer_index = seen_point ? 0 : integer_digits;
                significant_fraction_exponent = fraction_position;
            }
        } else if (text[i] == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    if (digits == 0) {
        return shape;
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        std::size_t exponent_digits = 0;
        for (; i < text.size() && is_digit(text[i]); ++i, ++exponent_digits) {
            exponent = std::min(SATURATION, exponent * 10 + (text[i] - '0'));
        }
        if (exponent_digits == 0) {
            return shape;
        }
        exponent = negative ? -exponent : exponent;
    }
    if (i != text.size()) {
        return shape;
    }
    shape.valid = true;
    if (seen_significant) {
        const long long leading = significant_integer_index > 0
                                      ? integer_digits - significant_integer_index
                                      : significant_fraction_exponent;
        shape.magnitude = leading + exponent;
    }
    return shape;
}

std::optional<double> parse_numeral(std::string_view text) {
    const NumeralShape shape = check_numeral(text);
    if (!shape.valid) {
        return std::nullopt;
    }
    const bool negative = text.front() == '-';
    const std::string_view unsigned_text =
        (text.front() == '+' || text.front() == '-') ? text.substr(1) : text;
    double value = 0.0;
    const auto result =
        std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to represent: the nearest double is zero. Too large: not a number we keep.
        if (shape.magnitude < 0) {
            return negative ? -0.0 : 0.0;
        }
        return std::nullopt;
    }
    if (result.ec != std::errc() || result.ptr != unsigned_text.data() + unsigned_text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<double> amount_number_of_other_kinds(const CellValue& value) {
    if (value.is_boolean()) {
        return value.as_boolean() ? 1.0 : 0.0;
    }
    if (value.is_text()) {
        return parse_numeral(trim_numeral_padding(value.as_text()));
    }
    return std::nullopt;
}

namespace {

// [-]whole.cc of a count of cents; the sign as the value's, "-0.00" included.
void append_cents(std::string& out, bool negative, std::uint64_t cents) {
    // Laid out in a buffer and appended once: matching makes one for every row.
    std::array<char, 32> text;
    char* end = text.data();
    if (negative) {
        *end++ = '-';
    }
    end = std::to_chars(end, text.data() + text.size(), cents / 100).ptr;
    const auto fraction = static_cast<char>(cents % 100);
    *end++ = '.';
    *end++ = static_cast<char>('0' + fraction / 10);
    *end++ = static_cast<char>('0' + fraction % 10);
    out.append(text.data(), end);
}

}  // namespace

void append_two_decimals(std::string& out, double value) {
    if (std::isnan(value)) {
        out.append("nan");
        return;
    }
    if (std::isinf(value)) {
        out.append(value > 0 ? "inf" : "-inf");
        return;
    }
    // Nearly every amount is a whole number of cents, a little off in binary: below 2^40 the
    // product with 100 is off by at most 2^-13, so one within 0.49 of an integer rounds to it
    // exactly as the value's exact decimal expansion does (no tie is near).
    constexpr double DIRECT_LIMIT = 1099511627776.0;
    // The nearest integer is found by truncation rather than std::round, a library call here:
    // off by one only next to a half, which the test below sends the long way anyway.
    const double scaled = value * 100.0;
    if (std::abs(scaled) < DIRECT_LIMIT) {
        const auto cents =
            static_cast<double>(static_cast<std::int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5)));
        if (std::abs(scaled - cents) <= 0.49) {
            append_cents(out, std::signbit(value), static_cast<std::uint64_t>(std::abs(cents)));
            return;
        }
    }
    // The largest double has 309 integer digits.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 2);
    out.append(buffer.data(), result.ptr);
}

std::string two_decimals(double value) {
    std::string out;
    append_two_decimals(out, value);
    return out;
}

}  // namespace dedupe
