#include "sheet/xlsx/sheet/serial_date.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace dedupe::xlsx {

namespace {

using std::chrono::days;
using std::chrono::local_days;
using std::chrono::microseconds;

constexpr std::int64_t MICROSECONDS_PER_DAY = 86'400'000'000;
constexpr double MICROSECONDS_PER_DAY_DOUBLE = 86'400'000'000.0;
constexpr double DAYS_1904_OFFSET = 1462.0;
constexpr double LAST_1900_SERIAL_DAY = 2'958'465.0;  // 9999-12-31
constexpr local_days SERIAL_EPOCH{std::chrono::year{1899} / 12 / 30};
constexpr local_days FIRST_REAL_SERIAL_DAY{std::chrono::year{1900} / 3 / 1};  // serial 61
constexpr local_days FIRST_SERIAL_DAY{std::chrono::year{1900} / 1 / 1};       // serial 1
constexpr local_days LAST_DAY{std::chrono::year{9999} / 12 / 31};

// The microsecond of the day that the fraction stands for.
std::int64_t microseconds_of(double serial, double fraction) {
    const double exact = fraction * MICROSECONDS_PER_DAY_DOUBLE;
    // Half the distance to the next double: the finest difference the file could hold.
    const double half_step =
        (std::nextafter(serial, INFINITY) - serial) * MICROSECONDS_PER_DAY_DOUBLE / 2;
    const double second = std::round(exact / 1e6) * 1e6;
    if (std::fabs(exact - second) <= half_step) {
        return static_cast<std::int64_t>(second);
    }
    const double millisecond = std::round(exact / 1e3) * 1e3;
    if (std::fabs(exact - millisecond) <= half_step) {
        return static_cast<std::int64_t>(millisecond);
    }
    return std::llround(exact);
}

local_days day_of_serial(std::int64_t serial_day) {
    if (serial_day >= 61) {
        return SERIAL_EPOCH + days(serial_day);
    }
    if (serial_day == 60) {
        return SERIAL_EPOCH + days(60);  // the fictitious 1900-02-29 reads as 1900-02-28
    }
    if (serial_day >= 1) {
        return SERIAL_EPOCH + days(serial_day + 1);
    }
    return SERIAL_EPOCH;
}

bool parse_digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
    if (text.size() - at < count) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

// HH:MM[:SS[.fraction]] into microseconds since midnight.
bool parse_time(std::string_view text, std::size_t& at, std::int64_t& micros) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!parse_digits(text, at, 2, hour) || !expect(text, at, ':') ||
        !parse_digits(text, at, 2, minute)) {
        return false;
    }
    if (expect(text, at, ':') && !parse_digits(text, at, 2, second)) {
        return false;
    }
    if (hour > 24 || minute > 59 || second > 60 || (hour == 24 && (minute != 0 || second != 0))) {
        return false;
    }
    std::int64_t fraction = 0;
    if (expect(text, at, '.') || expect(text, at, ',')) {
        int digits = 0;
        bool round_up = false;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (digits < 6) {
                fraction = fraction * 10 + (text[at] - '0');
            } else if (digits == 6) {
                round_up = text[at] >= '5';
            }
            ++digits;
            ++at;
        }
        if (digits == 0) {
            return false;
        }
        for (int i = digits; i < 6; ++i) {
            fraction *= 10;
        }
        fraction += round_up ? 1 : 0;
    }
    micros = ((std::int64_t{hour} * 60 + minute) * 60 + second) * 1'000'000 + fraction;
    return true;
}

bool is_zone_suffix(std::string_view rest) {
    if (rest.empty() || rest == "Z") {
        return true;
    }
    if (rest[0] != '+' && rest[0] != '-') {
        return false;
    }
    std::size_t at = 1;
    int hours = 0;
    int minutes = 0;
    if (!parse_digits(rest, at, 2, hours)) {
        return false;
    }
    if (at == rest.size()) {
        return true;
    }
    expect(rest, at, ':');
    return parse_digits(rest, at, 2, minutes) && at == rest.size();
}

void append_number(std::string& out, long value, int width) {
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, "%0*ld", width, value);
    out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::optional<DateTime> serial_to_date_time(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0) {
        return std::nullopt;
    }
    // The fraction comes from the serial as stored: shifting it first would add a rounding.
    const double whole = std::floor(serial);
    const double whole_1900 = whole + (date1904 ? DAYS_1904_OFFSET : 0.0);
    // Compared while still a double: a serial far past any date does not fit an integer.
    if (whole_1900 > LAST_1900_SERIAL_DAY) {
        return std::nullopt;
    }
    std::int64_t serial_day = static_cast<std::int64_t>(whole_1900);
    // A date alone, as most are, is midnight: no fraction to round.
    std::int64_t micros = serial == whole ? 0 : microseconds_of(serial, serial - whole);
    if (micros >= MICROSECONDS_PER_DAY) {
        micros -= MICROSECONDS_PER_DAY;
        ++serial_day;
    }
    const local_days day = day_of_serial(serial_day);
    if (day > LAST_DAY) {
        return std::nullopt;
    }
    return DateTime(std::chrono::time_point_cast<microseconds>(day) + microseconds(micros));
}

std::optional<double> date_time_to_serial(DateTime value, bool date1904) {
    const local_days day = std::chrono::floor<days>(value);
    const std::int64_t micros = (value - day).count();
    if (day > LAST_DAY) {
        return std::nullopt;
    }
    std::int64_t serial_day = 0;
    if (day >= FIRST_REAL_SERIAL_DAY) {
        serial_day = (day - SERIAL_EPOCH).count();
    } else if (day >= FIRST_SERIAL_DAY) {
        serial_day = (day - SERIAL_EPOCH).count() - 1;
    } else if (day == SERIAL_EPOCH) {
        serial_day = 0;
    } else {
        return std::nullopt;
    }
    if (date1904) {
        serial_day -= static_cast<std::int64_t>(DAYS_1904_OFFSET);
        if (serial_day < 0) {
            return std::nullopt;
        }
    }
    if (micros == 0) {
        return static_cast<double>(serial_day);
    }
    return static_cast<double>(serial_day) +
           static_cast<double>(micros) / MICROSECONDS_PER_DAY_DOUBLE;
}

std::optional<DateTime> parse_iso_date_time(std::string_view text) {
    std::size_t at = 0;
    std::int64_t micros = 0;
    local_days day = SERIAL_EPOCH;
    if (text.size() >= 3 && text[2] == ':') {
        if (!parse_time(text, at, micros)) {
            return std::nullopt;
        }
    } else {
        int year = 0;
        int month = 0;
        int day_of_month = 0;
        if (!parse_digits(text, at, 4, year) || !expect(text, at, '-') ||
            !parse_digits(text, at, 2, month) || !expect(text, at, '-') ||
            !parse_digits(text, at, 2, day_of_month)) {
            return std::nullopt;
        }
        const std::chrono::year_month_day date{
            std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
            std::chrono::day{static_cast<unsigned>(day_of_month)}};
        if (!date.ok()) {
            return std::nullopt;
        }
        day = local_days(date);
        if ((expect(text, at, 'T') || expect(text, at, ' ')) && !parse_time(text, at, micros)) {
            return std::nullopt;
        }
    }
    if (!is_zone_suffix(text.substr(at))) {
        return std::nullopt;
    }
    return DateTime(std::chrono::time_point_cast<microseconds>(day) + microseconds(micros));
}

void append_iso_date_time(std::string& out, DateTime value) {
    const local_days day = std::chrono::floor<days>(value);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(value - day);
    append_number(out, static_cast<int>(date.year()), 4);
    out.push_back('-');
    append_number(out, static_cast<long>(static_cast<unsigned>(date.month())), 2);
    out.push_back('-');
    append_number(out, static_cast<long>(static_cast<unsigned>(date.day())), 2);
    out.push_back('T');
    append_number(out, static_cast<long>(time.hours().count()), 2);
    out.push_back(':');
    append_number(out, static_cast<long>(time.minutes().count()), 2);
    out.push_back(':');
    append_number(out, static_cast<long>(time.seconds().count()), 2);
    const long fraction = static_cast<long>(time.subseconds().count());
    if (fraction != 0) {
        out.push_back('.');
        if (fraction % 1000 == 0) {
            append_number(out, fraction / 1000, 3);
        } else {
            append_number(out, fraction, 6);
        }
    }
}

}  // namespace dedupe::xlsx
