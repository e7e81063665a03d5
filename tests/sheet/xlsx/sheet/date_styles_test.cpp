/*
 * Covers the choice of a number format from a date value and the numbering of the cell formats
 * added for it.
 */
#include "sheet/xlsx/sheet/date_styles.hpp"

#include <gtest/gtest.h>

#include "support/cell_values.hpp"

namespace dedupe::xlsx {
namespace {

using test::date_time;

TEST(XlsxDateStyles, TheNumberFormatShowsWhatTheValueHolds) {
    // Format 14 goes with a date, 22 with a date and time, and 21 with a time alone. A single
    // microsecond is enough to make a time; on 1899-12-30 a time stands without its date.
    const struct {
        const char* name;
        DateTime value;
        std::uint32_t format;
    } cases[] = {
        {"a midnight is a date", date_time(2024, 1, 5), 14},
        {"a time of day on a date", date_time(2024, 1, 5, 14, 30), 22},
        {"a microsecond past midnight", date_time(2024, 1, 5, 0, 0, 0, 1), 22},
        {"a time on the day before the first serial is a time", date_time(1899, 12, 30, 6), 21},
        {"that day's midnight is a date", date_time(1899, 12, 30), 14},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(date_format_for(test_case.value), test_case.format) << test_case.name;
    }
}

// New formats are numbered on from the table's end, one for each format and date kind.
TEST(XlsxDateStyles, OneNewFormatServesEveryCellOfTheSameFormatAndKind) {
    DateStyles styles;
    styles.first_new_xf = 4;
    EXPECT_EQ(date_style_for(styles, 0, 14), 4U);
    EXPECT_EQ(date_style_for(styles, 2, 22), 5U);
    EXPECT_EQ(date_style_for(styles, 0, 14), 4U);
    EXPECT_EQ(date_style_for(styles, 0, 21), 6U);
    EXPECT_EQ(date_style_for(styles, 2, 22), 5U);
    // Five calls leave three requests, in order of first use: the format the cell had, the number
    // format wanted and the new format's number.
    const std::vector<DateStyleRequest> requests = {{0, 14, 4}, {2, 22, 5}, {0, 21, 6}};
    EXPECT_EQ(styles.requests, requests);
}

}  // namespace
}  // namespace dedupe::xlsx
