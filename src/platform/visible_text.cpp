#include "platform/visible_text.hpp"

#include "platform/utf8.hpp"

namespace dedupe {

namespace {

bool is_hidden(char32_t code_point) {
    return (code_point < 0x20 && code_point != '\t') || (code_point >= 0x7F && code_point < 0xA0) ||
           (code_point >= 0x202A && code_point <= 0x202E) ||
           (code_point >= 0x2066 && code_point <= 0x2069);
}

void append_escape(std::string& out, char32_t code_point) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    const int digits = code_point < 0x100 ? 2 : 4;
    out += code_point < 0x100 ? "\\x" : "\\u";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += DIGITS[(code_point >> static_cast<unsigned>(shift)) & 0xFU];
    }
}

// The bytes that can start a hidden character: a C0 byte, DEL, and the lead bytes of C1
// (U+0080-U+009F) and of the bidirectional controls (U+202A-U+202E, U+2066-U+2069).
bool may_start_hidden(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == 0xC2 || byte == 0xE2;
}

}  // namespace

bool needs_escaping(std::string_view text) {
    for (std::size_t position = 0; position < text.size();) {
        if (!may_start_hidden(static_cast<unsigned char>(text[position]))) {
            ++position;
            continue;
        }
        if (is_hidden(decode_utf8(text, position))) {
            return true;
        }
    }
    return false;
}

std::string visible_text(std::string_view text) {
    if (!needs_escaping(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        const char32_t code_point = decode_utf8(text, position);
        if (code_point != INVALID_UTF8 && is_hidden(code_point)) {
            append_escape(out, code_point);
        } else {
            out.append(text.substr(start, position - start));
        }
    }
    return out;
}

}  // namespace dedupe
