/*
 * Day serials are turned into dates and back in both the 1900 and the 1904 date system, and ISO
 * text is parsed and written. Tables of fixed cases cover the odd days at the start of the
 * calendar and both ends of the range, and a run of pseudo-random values checks that writing and
 * reading undo each other. A missing value stands for a serial, date or text that cannot be
 * converted.
 */
#include "sheet/xlsx/sheet/serial_date.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "support/cell_values.hpp"

namespace dedupe::xlsx {
namespace {

using test::date_time;

// Shared by the two reading tests; an empty expected means the serial gives no date.
struct SerialCase {
    double serial;
    bool date1904;
    std::optional<DateTime> expected;
};

TEST(XlsxSerialDate, ReadsSerialsAsTheApplicationShowsThem) {
    // The whole part counts days and the fraction is the time: 0.4583 of a day is 11:00. Serial 61
    // is 61 days after 1899-12-30, but serials 1 to 59 fall one day later than that count gives,
    // so 59 and 60 both read as 1900-02-28.
    const SerialCase cases[] = {
        {1, false, date_time(1900, 1, 1)},
        {59.999988425925928, false, date_time(1900, 2, 28, 23, 59, 59)},
        {60, false, date_time(1900, 2, 28)},  // the fictitious 1900-02-29
        {60.458333333333336, false, date_time(1900, 2, 28, 11)},
        {61, false, date_time(1900, 3, 1)},
        {0.5, false, date_time(1899, 12, 30, 12)},  // time only
        {0, false, date_time(1899, 12, 30)},
        {42248.932638888888, false, date_time(2015, 9, 1, 22, 23)},
        {41224.999988425923, false, date_time(2012, 11, 11, 23, 59, 59)},
        {41224.999988368058, false, date_time(2012, 11, 11, 23, 59, 58, 995000)},
        {45296.60417824074, false, date_time(2024, 1, 5, 14, 30, 1)},
        {2958465.9999884259, false, date_time(9999, 12, 31, 23, 59, 59)},
        {0, true, date_time(1904, 1, 1)},
        {1000, true, date_time(1906, 9, 27)},
        {17816.607951388887, true, date_time(1952, 10, 11, 14, 35, 27)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serial_to_date_time(c.serial, c.date1904), c.expected) << c.serial;
    }
}

// Past either end no date is read, however far past: such a cell stays a number.
TEST(XlsxSerialDate, ReadsNoDateOutsideTheDateRange) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    // Doubles of this size are 2^-31 of a day apart, about 40 microseconds, so the last one before
    // midnight reads as 23:59:59.999960. The 1904 limit is 1462 lower, the distance between the
    // two systems, and names the same midnight.
    const DateTime last = date_time(9999, 12, 31, 23, 59, 59, 999960);
    const SerialCase cases[] = {
        {std::nextafter(2958466.0, 0.0), false, last},  // the largest serial before 10000-01-01
        {std::nextafter(2957004.0, 0.0), true, last},
        {2958466, false, std::nullopt},
        {2957004, true, std::nullopt},
        {9.3e18, false, std::nullopt},  // just past what a 64-bit day count holds
        {9.3e18, true, std::nullopt},
        {2.888888888888889e103, false, std::nullopt},
        {std::numeric_limits<double>::max(), true, std::nullopt},
        {INF, false, std::nullopt},
        {-1, false, std::nullopt},
        {-1e300, false, std::nullopt},
        {-INF, true, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), false, std::nullopt},
    };
    // Converting a double beyond the integer's range is undefined in C++, so the range has to be
    // settled on the double itself. NaN compares false with everything, so a test for too small or
    // too large does not catch it.
    for (const auto& c : cases) {
        EXPECT_EQ(serial_to_date_time(c.serial, c.date1904), c.expected)
            << c.serial << (c.date1904 ? " (1904)" : "");
    }
}

TEST(XlsxSerialDate, WholeSecondsAndDaysSurviveTheRoundTrip) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(42);
    for (const bool date1904 : {false, true}) {
        for (int i = 0; i < 20000; ++i) {
            // Years run from 1905 to 9904, so every date has a serial in both systems. Days stop
            // at 28 to be valid in any month.
            const int year = 1905 + static_cast<int>(random() % 8000);
            const auto day = static_cast<unsigned>(1 + random() % 28);
            const auto month = static_cast<unsigned>(1 + random() % 12);
            const int second = static_cast<int>(random() % 86400);
            const DateTime value = date_time(year, month, day, 0, 0, second);
            const auto serial = date_time_to_serial(value, date1904);
            ASSERT_TRUE(serial.has_value());
            // A second is 1/86400 of a day and has no exact binary form, so equality holds only if
            // reading rounds. ASSERT stops at the first mismatch instead of reporting up to 40000.
            ASSERT_EQ(serial_to_date_time(*serial, date1904), value) << *serial;
        }
    }
}

// 1900-02-28 and 1900-03-01 are neighbours but get 59 and 61, leaving out the fictitious day 60.
// 1899-12-31 has no serial: 0 reads as the day before it and 1 as the day after.
TEST(XlsxSerialDate, WritesDatesAsSerials) {
    EXPECT_EQ(date_time_to_serial(date_time(1900, 3, 1), false), 61.0);
    EXPECT_EQ(date_time_to_serial(date_time(1900, 2, 28), false), 59.0);
    EXPECT_EQ(date_time_to_serial(date_time(1899, 12, 30, 12), false), 0.5);
    EXPECT_EQ(date_time_to_serial(date_time(1904, 1, 1), true), 0.0);
    EXPECT_EQ(date_time_to_serial(date_time(1899, 12, 31), false), std::nullopt);
    EXPECT_EQ(date_time_to_serial(date_time(1903, 12, 31), true), std::nullopt);
    EXPECT_EQ(date_time_to_serial(date_time(1850, 1, 1), false), std::nullopt);
}

// Digits past the microsecond are dropped, a zone is accepted without shifting the time, and a
// time alone falls on 1899-12-30, the day of serial 0.
TEST(XlsxSerialDate, ParsesIsoDates) {
    const std::pair<const char*, std::optional<DateTime>> cases[] = {
        {"2009-05-11", date_time(2009, 5, 11)},
        {"2024-03-17T13:45:30.250", date_time(2024, 3, 17, 13, 45, 30, 250000)},
        {"2009-05-07T11:01:02.00000024400651375", date_time(2009, 5, 7, 11, 1, 2)},
        {"2024-03-17T13:45Z", date_time(2024, 3, 17, 13, 45)},
        {"2024-03-17T13:45:00+02:00", date_time(2024, 3, 17, 13, 45)},
        {"13:45:30", date_time(1899, 12, 30, 13, 45, 30)},
        {"2024-02-30", std::nullopt},
        {"2024-1-5", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_iso_date_time(text), expected) << text;
    }
    // The text form also holds dates too early for a serial, such as this one from 1850. 6000
    // microseconds come out as .006.
    std::string out;
    append_iso_date_time(out, date_time(1850, 1, 2, 3, 4, 5, 6000));
    EXPECT_EQ(out, "1850-01-02T03:04:05.006");
}

}  // namespace
}  // namespace dedupe::xlsx
