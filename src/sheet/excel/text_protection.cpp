#include "sheet/excel/text_protection.hpp"

#include "platform/utf8.hpp"
#include "platform/white_space.hpp"

namespace dedupe::excel {

namespace {

// Full-width forms (U+FF01 to U+FF5E) stand for the ASCII character 0xFEE0 below them.
constexpr char32_t narrowed(char32_t c) {
    return c >= 0xFF01 && c <= 0xFF5E ? c - 0xFEE0 : c;
}

}  // namespace

bool always_quoted(std::string_view text) {
    if (text.starts_with('\'')) {
        return true;
    }
    const std::string_view trimmed = trim_white_space(text);
    std::size_t position = 0;
    if (trimmed.empty()) {
        return false;
    }
    switch (narrowed(decode_utf8(trimmed, position))) {
        case U'=':
        case U'+':
        case U'-':
        case U'@':
        case U'\u2212':  // minus sign
            return true;
        default:
            return false;
    }
}

std::vector<bool> always_quoted_texts(std::span<const CellValue> cells) {
    std::vector<bool> result(cells.size(), false);
    for (std::size_t index = 0; index < cells.size(); ++index) {
        result[index] = cells[index].is_text() && always_quoted(cells[index].as_text());
    }
    return result;
}

}  // namespace dedupe::excel
