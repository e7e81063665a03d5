#include "matching/key_component.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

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

// Eight bytes of text as one word, the first byte lowest.
constexpr std::uint64_t EVERY_BYTE = 0x0101010101010101U;
constexpr std::uint64_t HIGH_BITS = 0x80U * EVERY_BYTE;

// The high bit of each byte of word that is zero.
constexpr std::uint64_t zero_bytes(std::uint64_t word) {
    constexpr std::uint64_t LOW_BITS = 0x7FU * EVERY_BYTE;
    return ~(((word & LOW_BITS) + LOW_BITS) | word | LOW_BITS);
}

// Whether the eight bytes keep their place in the key: printable ASCII and spaces, no space
// after another (nor first, after white space).
constexpr bool is_plain_word(std::uint64_t word, bool after_white_space) {
    // No byte of 0x80 or more, none below 0x20 (exact with no high bits set).
    if ((word & HIGH_BITS) != 0 || ((word - 0x20U * EVERY_BYTE) & ~word & HIGH_BITS) != 0) {
        return false;
    }
    const std::uint64_t spaces = zero_bytes(word ^ (0x20U * EVERY_BYTE));
    return (spaces & (spaces << 8U)) == 0 && !(after_white_space && (spaces & 0x80U) != 0);
}

// The word's ASCII lower-case letters made upper case (every byte below 0x80).
constexpr std::uint64_t upper_cased_word(std::uint64_t word) {
    const std::uint64_t from_a = (word + (0x80U - 'a') * EVERY_BYTE) & HIGH_BITS;
    const std::uint64_t past_z = (word + (0x80U - 'z' - 1) * EVERY_BYTE) & HIGH_BITS;
    return word - ((from_a & ~past_z) >> 2U);
}

static_assert(upper_cased_word(0x7B7A61605B5A4140U) == 0x7B5A41605B5A4140U);
static_assert(is_plain_word(0x4120422043204420U, false) &&
              !is_plain_word(0x2020414141414141U, false));

// The key of an ASCII text in one pass: upper case, each run of white space one space. False,
// with nothing appended, for a text with any other byte, which takes the general way. Bank
// texts are mostly words and single spaces: those go eight bytes at a time.
bool append_ascii_text_key(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* write = out.data() + start;
    bool in_white_space = false;
    const auto append_byte = [&](char character) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte > 0x20 || !is_white_space(byte)) {
            *write++ =
                byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - ('a' - 'A')) : character;
            in_white_space = false;
        } else if (!in_white_space) {
            *write++ = ' ';
            in_white_space = true;
        }
    };
    for (std::size_t at = 0; at < text.size();) {
        std::size_t bytewise_end = text.size();
        if constexpr (std::endian::native == std::endian::little) {
            if (at + sizeof(std::uint64_t) <= text.size()) {
                std::uint64_t word = 0;
                std::memcpy(&word, text.data() + at, sizeof word);
                if (is_plain_word(word, in_white_space)) {
                    word = upper_cased_word(word);
                    std::memcpy(write, &word, sizeof word);
                    write += sizeof word;
                    in_white_space = (word >> 56U) == 0x20U;
                    at += sizeof word;
                    continue;
                }
                bytewise_end = at + sizeof word;
            }
        }
        for (; at < bytewise_end; ++at) {
            if (static_cast<unsigned char>(text[at]) >= 0x80) {
                out.resize(start);
                return false;
            }
            append_byte(text[at]);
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
