#include "sheet/excel/variant_date.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "support/cell_values.hpp"

namespace dedupe::excel {
namespace {

using test::date_time;

TEST(ExcelVariantDate, ReadsDaysAndTimeOfDayToTheMicrosecond) {
    struct Case {
        double value;
        DateTime expected;
    };
    const std::vector<Case> cases = {
        {0.0, date_time(1899, 12, 30)},
        {1.5, date_time(1899, 12, 31, 12)},
        {45000.0, date_time(2023, 3, 15)},
        // Below zero the fraction still adds time to the day.
        {-1.25, date_time(1899, 12, 29, 6)},
        {-0.25, date_time(1899, 12, 30, 6)},
        {45000.0 + (14 * 3600 + 30 * 60 + 12.5) / 86400.0,
         date_time(2023, 3, 15, 14, 30, 12, 500000)},
        {45000.0 + (14 * 3600 + 30 * 60 + 12.0005) / 86400.0,
         date_time(2023, 3, 15, 14, 30, 12, 500)},
        // A hair below midnight is midnight of the next day, not 23:59:59.999999x.
        {std::nextafter(2.0, 0.0), date_time(1900, 1, 1)},
        {2958465.0, date_time(9999, 12, 31)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(date_time_from_variant_date(c.value), c.expected) << c.value;
    }
}

TEST(ExcelVariantDate, WritesWhatReadsBackExactly) {
    const std::vector<DateTime> values = {
        date_time(2024, 1, 5, 14, 30, 12),
        date_time(2024, 1, 5, 14, 30, 12, 500),
        date_time(2024, 2, 29, 23, 59, 59, 999999),
        date_time(1899, 12, 29, 6),
        date_time(1899, 12, 30, 6),
        date_time(1900, 1, 1),
        date_time(1776, 7, 4, 12),
    };
    for (const DateTime& value : values) {
        EXPECT_EQ(date_time_from_variant_date(variant_date_from_date_time(value)), value);
    }
    EXPECT_DOUBLE_EQ(variant_date_from_date_time(date_time(1899, 12, 29, 6)), -1.25);
}

TEST(ExcelVariantDate, RefusesWhatNoDateCanHold) {
    EXPECT_THROW(date_time_from_variant_date(std::numeric_limits<double>::quiet_NaN()),
                 std::runtime_error);
    EXPECT_THROW(date_time_from_variant_date(3.0e6), std::runtime_error);
    EXPECT_THROW(variant_date_from_date_time(date_time(10000, 1, 1)), std::runtime_error);
}

}  // namespace
}  // namespace dedupe::excel
