#include "sheet/cell_value.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/white_space.hpp"

namespace dedupe {

namespace {

constexpr std::string_view TRUE_TEXT = "TRUE";
constexpr std::string_view FALSE_TEXT = "FALSE";
constexpr std::string_view NAN_TEXT = "nan";
constexpr std::string_view INFINITY_TEXT = "inf";
constexpr std::string_view NEGATIVE_INFINITY_TEXT = "-inf";

// Magnitudes in [1e-4, 1e16) and zero are written in plain notation, all others with an exponent.
constexpr int PLAIN_LOWEST_EXPONENT = -4;
constexpr int PLAIN_HIGHEST_EXPONENT = 15;

// Decimal digits of value, zero-padded to width; dates are formatted per key cell, so no printf.
void append_digits(std::string& out, long long value, int width) {
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    const auto length = static_cast<int>(end - buffer.data());
    if (length < width) {
        out.append(static_cast<std::size_t>(width - length), '0');
    }
    out.append(buffer.data(), end);
}

void append_finite_number(std::string& out, double value) {
    if (std::signbit(value)) {
        out.push_back('-');
        value = -value;
    }
    if (value == 0.0) {
        out.append("0.0");
        return;
    }
    // The shortest round-trip digits in scientific form, d[.ddd]e±XX, then laid out anew.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific);
    const std::string_view scientific(buffer.data(),
                                      static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t e_position = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, e_position)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    const int exponent = std::atoi(std::string(scientific.substr(e_position + 1)).c_str());
    if (exponent < PLAIN_LOWEST_EXPONENT || exponent > PLAIN_HIGHEST_EXPONENT) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        append_digits(out, std::abs(exponent), 2);
        return;
    }
    if (exponent < 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits);
        return;
    }
    const auto whole_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole_digits) {
        out.append(digits);
        out.append(whole_digits - digits.size(), '0');
        out.append(".0");
    } else {
        out.append(digits, 0, whole_digits);
        out.push_back('.');
        out.append(digits, whole_digits);
    }
}

void append_number(std::string& out, double value) {
    if (std::isnan(value)) {
        out.append(NAN_TEXT);
    } else if (std::isinf(value)) {
        out.append(value > 0 ? INFINITY_TEXT : NEGATIVE_INFINITY_TEXT);
    } else {
        append_finite_number(out, value);
    }
}

void append_date_time(std::string& out, DateTime date_time) {
    const auto day = std::chrono::floor<std::chrono::days>(date_time);
    append_iso_date(out, Date(day));
    const std::chrono::hh_mm_ss time(date_time - day);
    out.push_back(' ');
    append_digits(out, time.hours().count(), 2);
    out.push_back(':');
    append_digits(out, time.minutes().count(), 2);
    out.push_back(':');
    append_digits(out, time.seconds().count(), 2);
    if (time.subseconds().count() != 0) {
        out.push_back('.');
        append_digits(out, time.subseconds().count(), 6);
    }
}

}  // namespace

// A sheet of a million rows holds millions of cells: each byte here is megabytes there.
static_assert(sizeof(CellValue) == 8, "a cell is one word");

namespace {

// A date's fields as they stand, valid or not: year offset to be unsigned, month, day.
constexpr unsigned YEAR_SHIFT = 16;
constexpr unsigned MONTH_SHIFT = 8;
constexpr int YEAR_OFFSET = 32768;
constexpr std::uint64_t BYTE_MASK = 0xFF;

}  // namespace

CellValue CellValue::holding(Tag tag, SharedText node_text) {
    if (reinterpret_cast<std::uintptr_t>(node_text.address()) > PAYLOAD_MASK) {
        throw std::bad_alloc();  // no system this runs on hands out such addresses
    }
    const auto address = reinterpret_cast<std::uintptr_t>(std::move(node_text).hand_over());
    return CellValue(boxed(tag, address));
}

CellValue CellValue::text(std::string_view value) {
    return holding(Tag::text, SharedText(value));
}

CellValue CellValue::text(SharedText value) {
    return holding(Tag::text, std::move(value));
}

CellValue CellValue::fine_date_time(std::int64_t micros) {
    std::array<char, sizeof micros> bytes{};
    std::memcpy(bytes.data(), &micros, sizeof micros);
    return holding(Tag::microseconds, SharedText(std::string_view(bytes.data(), bytes.size())));
}

std::int64_t CellValue::fine_microseconds() const {
    std::int64_t micros = 0;
    std::memcpy(&micros, as_text().data(), sizeof micros);
    return micros;
}

CellValue CellValue::date(Date value) {
    const auto year = static_cast<std::uint64_t>(static_cast<int>(value.year()) + YEAR_OFFSET);
    const auto month = static_cast<std::uint64_t>(static_cast<unsigned>(value.month()));
    const auto day = static_cast<std::uint64_t>(static_cast<unsigned>(value.day()));
    return CellValue(boxed(Tag::date, year << YEAR_SHIFT | month << MONTH_SHIFT | day));
}

Date CellValue::as_date() const {
    const std::uint64_t fields = payload();
    const int year = static_cast<int>(fields >> YEAR_SHIFT) - YEAR_OFFSET;
    const auto month = static_cast<unsigned>((fields >> MONTH_SHIFT) & BYTE_MASK);
    const auto day = static_cast<unsigned>(fields & BYTE_MASK);
    return Date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
}

bool operator==(const CellValue& left, const CellValue& right) {
    if (left.is_number() || right.is_number()) {
        return left.is_number() && right.is_number() && left.as_number() == right.as_number();
    }
    if (left.is_text() && right.is_text()) {
        return left.node() == right.node() || left.as_text() == right.as_text();
    }
    if (left.is_date_time() && right.is_date_time()) {
        return left.as_date_time() == right.as_date_time();
    }
    // The other kinds are equal exactly when their bits are.
    return left.bits_ == right.bits_;
}

bool is_blank(const CellValue& value) {
    if (value.is_empty()) {
        return true;
    }
    if (value.is_number()) {
        return std::isnan(value.as_number());
    }
    if (value.is_text()) {
        return is_all_white_space(value.as_text());
    }
    return false;
}

void append_text_form(std::string& out, const CellValue& value) {
    if (value.is_text()) {
        out.append(value.as_text());
    } else if (value.is_number()) {
        append_number(out, value.as_number());
    } else if (value.is_date_time()) {
        append_date_time(out, value.as_date_time());
    } else if (value.is_date()) {
        append_iso_date(out, value.as_date());
    } else if (value.is_boolean()) {
        out.append(value.as_boolean() ? TRUE_TEXT : FALSE_TEXT);
    }
}

std::string text_form(const CellValue& value) {
    std::string out;
    append_text_form(out, value);
    return out;
}

void append_iso_date(std::string& out, Date date) {
    const int year = static_cast<int>(date.year());
    const auto month = static_cast<unsigned>(date.month());
    const auto day = static_cast<unsigned>(date.day());
    // Matching makes one of these for every row: the usual date is laid out in one go.
    if (year >= 0 && year <= 9999 && month <= 99 && day <= 99) {
        const auto digit = [](unsigned value) { return static_cast<char>('0' + value % 10); };
        const auto y = static_cast<unsigned>(year);
        const std::array<char, 10> text{
            digit(y / 1000),   digit(y / 100), digit(y / 10), digit(y),        '-',
            digit(month / 10), digit(month),   '-',           digit(day / 10), digit(day)};
        out.append(text.data(), text.size());
        return;
    }
    append_digits(out, year, 4);
    out.push_back('-');
    append_digits(out, month, 2);
    out.push_back('-');
    append_digits(out, day, 2);
}

std::string iso_date(Date date) {
    std::string out;
    append_iso_date(out, date);
    return out;
}

std::string iso_date(DateTime date_time) {
    return iso_date(Date(std::chrono::floor<std::chrono::days>(date_time)));
}

}  // namespace dedupe
