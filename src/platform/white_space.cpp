#include "platform/white_space.hpp"

#include "platform/utf8.hpp"

namespace dedupe {

namespace {

// Start of the code point that ends at text[end - 1], found by stepping over continuation bytes.
std::size_t start_of_last_code_point(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0U) == 0x80U) {
        --start;
    }
    return start;
}

// White space among the ASCII bytes, tested without decoding.
bool is_ascii_white_space(unsigned char byte) {
    return (byte >= 0x09 && byte <= 0x0D) || (byte >= 0x1C && byte <= 0x20);
}

bool white_space_at(std::string_view text, std::size_t start, std::size_t end) {
    std::size_t position = start;
    const char32_t code_point = decode_utf8(text, position);
    return position == end && code_point != INVALID_UTF8 && is_white_space(code_point);
}

}  // namespace

std::string_view trim_white_space(std::string_view utf8) {
    // Most cells start and end with an ASCII letter or digit: nothing to decode.
    if (!utf8.empty()) {
        const auto first = static_cast<unsigned char>(utf8.front());
        const auto last = static_cast<unsigned char>(utf8.back());
        if (first < 0x80 && !is_ascii_white_space(first) && last < 0x80 &&
            !is_ascii_white_space(last)) {
            return utf8;
        }
    }
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        std::size_t next = begin;
        const char32_t code_point = decode_utf8(utf8, next);
        if (code_point == INVALID_UTF8 || !is_white_space(code_point)) {
            break;
        }
        begin = next;
    }
    std::size_t end = utf8.size();
    while (end > begin) {
        const std::size_t start = start_of_last_code_point(utf8, end);
        if (start < begin || !white_space_at(utf8, start, end)) {
            break;
        }
        end = start;
    }
    return utf8.substr(begin, end - begin);
}

bool is_all_white_space(std::string_view utf8) {
    return trim_white_space(utf8).empty();
}

}  // namespace dedupe
