#include "xml/xml_numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "xml/raw_tag.hpp"

namespace dedupe {

namespace {

constexpr std::string_view XML_SPACE = " \t\r\n";

// Powers of ten that a double holds exactly.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int MOST_DIGITS = 15;  // any whole number of 15 digits is below 2^53

// The short decimal most cells hold, [-]digits[.digits] with at most 15 digits, as from_chars
// reads it: its digits make a whole number that a double holds exactly, and one division by an
// exact power of ten rounds it correctly. nullopt for anything else.
std::optional<double> short_decimal(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1;  // digits after the point; -1 without one
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
            ++count;
            fraction += fraction >= 0 ? 1 : 0;
        } else if (*p == '.' && fraction < 0 && count > 0) {
            fraction = 0;
        } else {
            return std::nullopt;
        }
        if (count > MOST_DIGITS) {
            return std::nullopt;
        }
    }
    if (count == 0 || fraction == 0) {
        return std::nullopt;
    }
    const double value = static_cast<double>(digits) / EXACT_POWERS_OF_TEN[std::max(fraction, 0)];
    return negative ? -value : value;
}

}  // namespace

std::string_view trim_xml_space(std::string_view text) {
    if (!text.empty() && !is_xml_space(text.front()) && !is_xml_space(text.back())) {
        return text;  // most values: no search needed
    }
    const std::size_t first = text.find_first_not_of(XML_SPACE);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(XML_SPACE) - first + 1);
}

std::optional<double> parse_xml_number(std::string_view text) {
    text = trim_xml_space(text);
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    if (const auto simple = short_decimal(text)) {
        return simple;
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> parse_xml_unsigned(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto result = std::from_chars(text->data(), text->data() + text->size(), value);
    if (result.ec != std::errc() || result.ptr != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

void append_number(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_unsigned(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace dedupe
