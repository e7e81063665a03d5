#include "sheet/xlsx/package/escaped_text.hpp"

#include <cstring>

#include "platform/utf8.hpp"
#include "xml/hex_digit.hpp"
#include "xml/markup_text.hpp"

namespace dedupe::xlsx {

namespace {

// The code unit of an _xHHHH_ escape starting at text[at], or -1.
long escape_at(std::string_view text, std::size_t at) {
    if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
        return -1;
    }
    long value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hex_digit_value(text[i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// Whether text[at] starts "_x" and four hex digits. Such an underscore is written protected even
// without a closing underscore of its own, since the next character's escape may supply one.
bool starts_escape_shape(std::string_view text, std::size_t at) {
    if (text.size() - at < 6 || text[at] != '_' || text[at + 1] != 'x') {
        return false;
    }
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        if (hex_digit_value(text[i]) < 0) {
            return false;
        }
    }
    return true;
}

void append_hex_escape(std::string& out, char32_t c) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    out.append("_x");
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(DIGITS[(c >> static_cast<unsigned>(shift)) & 0xFU]);
    }
    out.push_back('_');
}

bool needs_hex_escape(char32_t c) {
    return (c < 0x20 && c != 0x09 && c != 0x0A) || c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

void decode_escapes(std::string& text) {
    if (text.find("_x") == std::string::npos) {
        return;
    }
    std::string decoded;
    decoded.reserve(text.size());
    const std::string_view view(text);
    std::size_t i = 0;
    while (i < view.size()) {
        const long unit = escape_at(view, i);
        if (unit < 0) {
            decoded.push_back(view[i]);
            ++i;
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = escape_at(view, i + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(decoded, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) +
                                                           (low - 0xDC00)));
                i += 14;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            decoded.append(view.substr(i, 7));
        } else {
            append_utf8(decoded, static_cast<char32_t>(unit));
        }
        i += 7;
    }
    text = std::move(decoded);
}

void append_escaped_text(std::string& out, std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const char byte = text[position];
        const auto unsigned_byte = static_cast<unsigned char>(byte);
        if (unsigned_byte >= 0x20 && unsigned_byte < 0x80) {
            if (!append_markup_entity(out, byte)) {
                if (byte == '_' && starts_escape_shape(text, position)) {
                    out.append("_x005F_");
                } else {
                    out.push_back(byte);
                }
            }
            ++position;
            continue;
        }
        const std::size_t start = position;
        const char32_t c = decode_utf8(text, position);
        if (needs_hex_escape(c)) {
            append_hex_escape(out, c);
        } else {
            out.append(text.substr(start, position - start));
        }
    }
}

}  // namespace dedupe::xlsx
