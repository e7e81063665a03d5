#include "sheet/cell_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dedupe {
namespace {

using namespace std::chrono;

DateTime at(int year, unsigned month, unsigned day, int hour, int minute, int second,
            int microsecond = 0) {
    return local_days(year_month_day{std::chrono::year(year), std::chrono::month(month),
                                     std::chrono::day(day)}) +
           hours(hour) + minutes(minute) + seconds(second) + microseconds(microsecond);
}

struct TextFormCase {
    CellValue value;
    std::string expected;
};

TEST(TextForm, FollowsTheNotationRules) {
    const TextFormCase cases[] = {
        {CellValue::number(0.0), "0.0"},
        {CellValue::number(-0.0), "-0.0"},
        {CellValue::number(-12.5), "-12.5"},
        {CellValue::number(12), "12.0"},
        {CellValue::number(0.1), "0.1"},
        {CellValue::number(1e15), "1000000000000000.0"},
        {CellValue::number(1e16), "1e+16"},
        {CellValue::number(1.5e16), "1.5e+16"},
        {CellValue::number(0.0001), "0.0001"},
        {CellValue::number(0.00001), "1e-05"},
        {CellValue::number(0.000015), "1.5e-05"},
        {CellValue::number(1e100), "1e+100"},
        {CellValue::number(123456.789), "123456.789"},
        {CellValue::number(9999999999999998.0), "9999999999999998.0"},
        {CellValue::number(5e-324), "5e-324"},
        {CellValue::number(std::numeric_limits<double>::quiet_NaN()), "nan"},
        {CellValue::number(std::numeric_limits<double>::infinity()), "inf"},
        {CellValue::number(-std::numeric_limits<double>::infinity()), "-inf"},
        {CellValue::boolean(true), "TRUE"},
        {CellValue::boolean(false), "FALSE"},
        {CellValue(), ""},
        {CellValue::text("  as is "), "  as is "},
        {CellValue::date_time(at(2024, 1, 5, 14, 30, 12)), "2024-01-05 14:30:12"},
        {CellValue::date_time(at(2024, 1, 5, 14, 30, 12, 500)), "2024-01-05 14:30:12.000500"},
        {CellValue::date(year_month_day{std::chrono::year(2024), January, std::chrono::day(5)}),
         "2024-01-05"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(text_form(test_case.value), test_case.expected);
    }
}

TEST(IsoDate, DropsTheTimeOfDay) {
    EXPECT_EQ(iso_date(at(2024, 1, 5, 23, 59, 59)), "2024-01-05");
    EXPECT_EQ(iso_date(at(987, 12, 31, 0, 0, 0)), "0987-12-31");
}

struct BlankCase {
    CellValue value;
    bool blank;
};

TEST(IsBlank, EmptyNanAndWhiteSpaceOnly) {
    const BlankCase cases[] = {
        {CellValue(), true},
        {CellValue::number(std::nan("")), true},
        {CellValue::text(""), true},
        {CellValue::text("\t \u00a0 \u3000\u2028\u001c\u0085"), true},
        {CellValue::number(0), false},
        {CellValue::text("0"), false},
        {CellValue::boolean(false), false},
        {CellValue::date_time(at(2024, 1, 5, 0, 0, 0)), false},
        {CellValue::date(year_month_day{std::chrono::year(2024), January, std::chrono::day(5)}),
         false},
        {CellValue::text("\u200b"), false},
        {CellValue::text("\u2060"), false},
        {CellValue::text("\ufeff"), false},
        {CellValue::text(std::string("\xa0", 1)), false},  // a stray byte is not white space
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(is_blank(test_case.value), test_case.blank) << text_form(test_case.value);
    }
}

TEST(CellValue, EqualityIsByKindAndValue) {
    EXPECT_EQ(CellValue::text("a"), CellValue::text("a"));
    EXPECT_NE(CellValue::text("1"), CellValue::number(1));
    EXPECT_NE(CellValue::number(std::nan("")), CellValue::number(std::nan("")));
    EXPECT_EQ(CellValue(), CellValue());
}

}  // namespace
}  // namespace dedupe
