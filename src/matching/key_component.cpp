#include "matching/key_component.hpp"

#include "matching/amount.hpp"
#include "matching/upper_case.hpp"
#include "platform/utf8.hpp"
#include "platform/white_space.hpp"
#include "sheet/fixed_names.hpp"

namespace dedupe {

namespace {

void append_trimmed_text_form(std::string& out, const CellValue& value, std::string& scratch) {
    if (value.is_text()) {
        out.append(trim_white_space(value.as_text()));
        return;
    }
    scratch.clear();
    append_text_form(scratch, value);
    out.append(trim_white_space(scratch));
}

// Replaces, in place, every run of white space in text[start..] by one space; the text only
// shrinks, so reading stays ahead of writing.
void collapse_white_space_from(std::string& text, std::size_t start) {
    std::size_t write = start;
    bool in_white_space = false;
    for (std::size_t read = start; read < text.size();) {
        const auto byte = static_cast<unsigned char>(text[read]);
        if (byte < 0x80 && byte > 0x20) {
            text[write++] = text[read++];
            in_white_space = false;
            continue;
        }
        const std::size_t code_point_start = read;
        const char32_t c = decode_utf8(text, read);
        if (c != INVALID_UTF8 && is_white_space(c)) {
            if (!in_white_space) {
                text[write++] = ' ';
            }
            in_white_space = true;
        } else {
            for (std::size_t i = code_point_start; i < read; ++i) {
                text[write++] = text[i];
            }
            in_white_space = false;
        }
    }
    text.resize(write);
}

// The key of an ASCII text in one pass: upper case, each run of white space one space. False,
// with nothing appended, for a text with any other byte, which takes the general way.
bool append_ascii_text_key(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* write = out.data() + start;
    bool in_white_space = false;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x80) {
            out.resize(start);
            return false;
        }
        if (byte > 0x20 || !is_white_space(byte)) {
            *write++ =
                byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - ('a' - 'A')) : character;
            in_white_space = false;
        } else if (!in_white_space) {
            *write++ = ' ';
            in_white_space = true;
        }
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
    return true;
}

bool append_date_key(std::string& out, const CellValue& value, std::string& scratch) {
    if (value.is_empty()) {
        return false;
    }
    if (value.is_date_time()) {
        append_iso_date(out, Date(std::chrono::floor<std::chrono::days>(value.as_date_time())));
    } else if (value.is_date()) {
        append_iso_date(out, value.as_date());
    } else {
        append_trimmed_text_form(out, value, scratch);
    }
    return true;
}

bool append_amount_key(std::string& out, const CellValue& value, std::string& scratch) {
    if (const auto number = amount_number(value)) {
        append_two_decimals(out, *number);
        return true;
    }
    if (value.is_empty()) {
        return false;
    }
    append_trimmed_text_form(out, value, scratch);
    return true;
}

void append_text_key(std::string& out, const CellValue& value, std::string& scratch) {
    if (value.is_empty()) {
        return;
    }
    const std::string_view trimmed = [&]() -> std::string_view {
        if (value.is_text()) {
            return trim_white_space(value.as_text());
        }
        scratch.clear();
        append_text_form(scratch, value);
        return trim_white_space(scratch);
    }();
    if (append_ascii_text_key(out, trimmed)) {
        return;
    }
    const std::size_t start = out.size();
    append_upper_case(out, trimmed);
    collapse_white_space_from(out, start);
}

}  // namespace

KeyRole key_role(std::string_view column) {
    if (column == DATE_COLUMN) {
        return KeyRole::date;
    }
    if (column == AMOUNT_COLUMN) {
        return KeyRole::amount;
    }
    return KeyRole::text;
}

bool append_key_text(std::string& out, KeyRole role, const CellValue& value, std::string& scratch) {
    switch (role) {
        case KeyRole::date:
            return append_date_key(out, value, scratch);
        case KeyRole::amount:
            return append_amount_key(out, value, scratch);
        case KeyRole::text:
            append_text_key(out, value, scratch);
            return true;
    }
    return true;
}

}  // namespace dedupe
