#ifdef _WIN32

#include "sheet/excel/text_protection.hpp"

#include "platform/ascii.hpp"
#include "platform/utf8.hpp"
#include "platform/white_space.hpp"
#include "sheet/excel/bstr_text.hpp"

namespace dedupe::excel {

namespace {

// Full-width forms (U+FF01 to U+FF5E) stand for the ASCII character 0xFEE0 below them.
constexpr char32_t narrowed(char32_t c) {
    return c >= 0xFF01 && c <= 0xFF5E ? c - 0xFEE0 : c;
}

constexpr bool starts_other_input(char32_t c) {
    switch (narrowed(c)) {
        case U'=':
        case U'+':
        case U'-':
        case U'@':
        case U'#':
        case U'\'':
        case U'\u2212':  // minus sign
            return true;
        default:
            return false;
    }
}

constexpr bool is_digit(char32_t c) {
    const char32_t narrow = narrowed(c);
    return (narrow >= U'0' && narrow <= U'9') || (c >= 0x0660 && c <= 0x0669) ||
           (c >= 0x06F0 && c <= 0x06F9);
}

bool is_boolean_name(std::string_view trimmed) {
    const std::string lower = ascii_lowered(trimmed);
    return lower == "true" || lower == "false";
}

}  // namespace

bool may_be_reinterpreted(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty() || is_boolean_name(trimmed)) {
        return true;
    }
    std::size_t position = 0;
    if (starts_other_input(decode_utf8(trimmed, position))) {
        return true;
    }
    for (position = 0; position < trimmed.size();) {
        if (is_digit(decode_utf8(trimmed, position))) {
            return true;
        }
    }
    return false;
}

BSTR assigned_text(std::string_view text, bool text_formatted_cell) {
    const bool quoted = !text_formatted_cell && may_be_reinterpreted(text);
    return bstr_from_utf8(text, quoted ? L'\'' : 0);
}

}  // namespace dedupe::excel

#endif
