#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/clean_path.hpp"
#include "fuzz/fuzz_check.hpp"
#include "matching/amount.hpp"
#include "matching/upper_case.hpp"
#include "platform/utf8.hpp"
#include "sheet/cell_value.hpp"

// Entries for the small text functions every row passes through. Each takes arbitrary bytes and
// checks, beyond not crashing, the property the rest of the program relies on.
namespace dedupe::fuzz {

// Reads the first 8 bytes (zero-padded) as the bits of a double.
inline double double_from(std::string_view bytes) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, bytes.data(), bytes.size() < sizeof bits ? bytes.size() : sizeof bits);
    return std::bit_cast<double>(bits);
}

inline bool is_valid_utf8(std::string_view text) {
    for (std::size_t position = 0; position < text.size();) {
        if (decode_utf8(text, position) == INVALID_UTF8) {
            return false;
        }
    }
    return true;
}

inline std::size_t invalid_subparts(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t position = 0; position < text.size();) {
        count += decode_utf8(text, position) == INVALID_UTF8 ? 1U : 0U;
    }
    return count;
}

// Every sequence advances by one to four bytes; a valid one re-encodes to exactly its bytes, and
// the count and prefix functions agree with the decoding loop.
inline void utf8_entry(std::string_view bytes) {
    std::size_t code_points = 0;
    std::string encoded;
    for (std::size_t position = 0; position < bytes.size();) {
        const std::size_t start = position;
        const char32_t code_point = decode_utf8(bytes, position);
        fuzz_check(position > start && position - start <= 4 && position <= bytes.size(),
                   "decode_utf8 advanced by a wrong amount");
        if (code_point != INVALID_UTF8) {
            fuzz_check(code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF),
                       "decode_utf8 accepted a surrogate or a value past U+10FFFF");
            encoded.clear();
            append_utf8(encoded, code_point);
            fuzz_check(encoded == bytes.substr(start, position - start),
                       "a decoded code point does not re-encode to its own bytes");
        }
        ++code_points;
    }
    fuzz_check(code_point_count(bytes) == code_points, "code_point_count disagrees");
    const std::size_t limit =
        bytes.empty() ? 0U : std::size_t{static_cast<unsigned char>(bytes[0])} % 8U;
    const std::string_view prefix = first_code_points(bytes, limit);
    fuzz_check(bytes.substr(0, prefix.size()) == prefix, "first_code_points is no prefix");
    fuzz_check(code_point_count(prefix) == std::min(limit, code_points),
               "first_code_points kept a wrong number of code points");
}

// Upper-casing keeps valid text valid and copies every ill-formed byte run through.
inline void upper_case_entry(std::string_view bytes) {
    std::string out = "prefix";
    append_upper_case(out, bytes);
    fuzz_check(out.starts_with("prefix"), "append_upper_case changed what was already there");
    const std::string_view upper = std::string_view(out).substr(6);
    fuzz_check(upper == upper_case(bytes), "append_upper_case and upper_case disagree");
    fuzz_check(invalid_subparts(upper) == invalid_subparts(bytes),
               "upper-casing lost or invented ill-formed bytes");
    fuzz_check(bytes.size() != 0 || upper.empty(), "upper-casing invented text");
}

// Cleaning only removes characters: trimming, the & and the quotes.
inline void clean_path_entry(std::string_view bytes) {
    const std::string cleaned = clean_path(bytes);
    fuzz_check(cleaned.size() <= bytes.size(), "clean_path made the path longer");
}

// A text cell converts to a finite number or to nothing; a number converts to itself; two
// decimals of a finite number read back within half a cent.
inline void amount_entry(std::string_view bytes) {
    if (const auto number = amount_number(CellValue::text(std::string(bytes)))) {
        fuzz_check(std::isfinite(*number), "amount_number gave a number that is not finite");
    }
    const double value = double_from(bytes);
    const auto same = amount_number(CellValue::number(value));
    if (std::isfinite(value)) {
        fuzz_check(same && *same == value, "amount_number changed a number cell");
        const std::string text = two_decimals(value);
        const auto back = amount_number(CellValue::text(text));
        fuzz_check(back.has_value(), "two_decimals wrote a text amount_number rejects: " + text);
        fuzz_check(std::fabs(*back - value) <= 0.005 + std::fabs(value) * 1e-15,
                   "two_decimals is more than half a cent off: " + text);
    }
}

// The text form of a finite number reads back as the very same double, so comparing and
// showing never change an amount; dates and other numbers must not crash.
inline void text_form_entry(std::string_view bytes) {
    const double value = double_from(bytes);
    const std::string text = text_form(CellValue::number(value));
    fuzz_check(!text.empty(), "a number has an empty text form");
    if (std::isfinite(value)) {
        const auto back = amount_number(CellValue::text(text));
        fuzz_check(back.has_value() && *back == value && std::signbit(*back) == std::signbit(value),
                   "the text form " + text + " does not read back as the same number");
    }
    std::int64_t ticks = 0;
    std::memcpy(&ticks, bytes.data(), bytes.size() < sizeof ticks ? bytes.size() : sizeof ticks);
    // Limited to years 1..9999, which are all a workbook can hold.
    constexpr std::int64_t SPAN = std::int64_t{315'537'897'600} * 1'000'000;
    constexpr std::int64_t YEAR_ONE = std::int64_t{-62'135'596'800} * 1'000'000;
    const std::int64_t micros = YEAR_ONE + (ticks % SPAN + SPAN) % SPAN;
    const DateTime date_time{std::chrono::microseconds(micros)};
    const std::string date_text = text_form(CellValue::date_time(date_time));
    fuzz_check(date_text.size() >= 19, "a date-time has a short text form: " + date_text);
    fuzz_check(iso_date(date_time) == date_text.substr(0, 10),
               "iso_date and the text form disagree: " + date_text);
}

}  // namespace dedupe::fuzz
