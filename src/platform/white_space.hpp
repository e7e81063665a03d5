#pragma once

#include <string_view>

namespace dedupe {

// The one definition of white space used wherever text is trimmed, split or tested.
constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// UTF-8 text without white space at either end. Bytes that are not valid UTF-8 are never white.
std::string_view trim_white_space(std::string_view utf8);

// Whether the text holds only white space (the empty text included).
bool is_all_white_space(std::string_view utf8);

}  // namespace dedupe
