#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "xml/plain_text.hpp"

// Most cells are written one plain way, <c r="B2" s="3" t="s"><v>14</v></c>: a few known
// attributes and a short value. Bytes of that shape are well-formed XML on their own, so a read
// can take them in one step instead of tag by tag; anything else is left to the tokenizer.
namespace dedupe::xlsx {

struct PlainCell {
    bool has_reference = false;
    std::string_view reference;  // the r attribute
    std::string_view style;      // the s attribute; empty when absent
    std::string_view type;       // the t attribute; empty when absent
    bool has_value = false;
    std::string_view value;  // the text of <v>
};

namespace plain_cell_detail {

inline constexpr std::size_t NOT_PLAIN = std::string_view::npos;

// Bytes of a plain attribute value.
inline constexpr std::array<bool, 256> PLAIN_VALUE_BYTES = [] {
    std::array<bool, 256> plain{};
    for (int c = 0; c < 256; ++c) {
        plain[static_cast<std::size_t>(c)] =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    return plain;
}();

inline unsigned char byte(char c) {
    return static_cast<unsigned char>(c);
}

inline std::string_view from(const char* p, const char* end) {
    return {p, static_cast<std::size_t>(end - p)};
}

// The attributes from p (right after "<c") on, into cell; returns where the tag's closing
// '>' or "/>" starts, or null.
[[gnu::always_inline]] inline const char* read_attributes(const char* p, const char* end,
                                                          PlainCell& cell) {
    bool seen_style = false;
    bool seen_type = false;
    while (p < end && *p == ' ') {
        while (p < end && *p == ' ') {
            ++p;
        }
        if (p == end || *p == '>' || *p == '/') {
            break;
        }
        if (end - p < 3 || p[1] != '=' || p[2] != '"') {
            return nullptr;
        }
        std::string_view* field = nullptr;
        bool* seen = nullptr;
        switch (*p) {
            case 'r':
                field = &cell.reference;
                seen = &cell.has_reference;
                break;
            case 's':
                field = &cell.style;
                seen = &seen_style;
                break;
            case 't':
                field = &cell.type;
                seen = &seen_type;
                break;
            default:
                return nullptr;
        }
        if (*seen) {
            return nullptr;  // a repeated attribute is the tokenizer's to report
        }
        *seen = true;
        const char* value = p + 3;
        p = value;
        while (p < end && PLAIN_VALUE_BYTES[byte(*p)]) {
            ++p;
        }
        if (p == end || *p != '"') {
            return nullptr;
        }
        *field = {value, static_cast<std::size_t>(p - value)};
        ++p;
    }
    return p < end && (*p == '>' || *p == '/') ? p : nullptr;
}

}  // namespace plain_cell_detail

// The end of the plain cell whose '<' stands at at in bytes, or npos when the bytes there are
// no plain cell (or are cut off before its end). A plain cell is "<c", then r, s and t each at
// most once, in any order, each after spaces as name="value" with a value of ASCII letters and
// digits; then "/>", "></c>" or "><v>" text "</v></c>", the text of printable ASCII, tabs and
// line feeds, without '<', '&' or ']'.
// Inline: it stands on the read's hottest path.
[[gnu::always_inline]] inline std::size_t scan_plain_cell(std::string_view bytes, std::size_t at,
                                                          PlainCell& cell) {
    using namespace plain_cell_detail;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin + at;
    if (end - p < 3 || p[1] != 'c') {
        return NOT_PLAIN;
    }
    cell = PlainCell{};
    p = read_attributes(p + 2, end, cell);
    if (p == nullptr) {
        return NOT_PLAIN;
    }
    if (*p == '/') {
        return from(p, end).starts_with("/>") ? static_cast<std::size_t>(p + 2 - begin) : NOT_PLAIN;
    }
    ++p;
    if (from(p, end).starts_with("</c>")) {
        return static_cast<std::size_t>(p + 4 - begin);
    }
    if (!from(p, end).starts_with("<v>")) {
        return NOT_PLAIN;
    }
    p += 3;
    const char* const text = p;
    p = plain_text_end(p, end);
    if (!from(p, end).starts_with("</v></c>")) {
        return NOT_PLAIN;
    }
    cell.has_value = true;
    cell.value = {text, static_cast<std::size_t>(p - text)};
    return static_cast<std::size_t>(p + 8 - begin);
}

}  // namespace dedupe::xlsx
