#include "sheet/cell_value.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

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

TEST(IsoDate, WritesYearsBeyondFourDigitsInFull) {
    const std::pair<int, std::string_view> cases[] = {
        {0, "0000-02-29"}, {9999, "9999-02-29"}, {10000, "10000-02-29"}, {-1, "-0001-02-29"}};
    for (const auto& [year, expected] : cases) {
        EXPECT_EQ(iso_date(year_month_day{std::chrono::year(year), February, std::chrono::day(29)}),
                  expected);
    }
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
    EXPECT_EQ(CellValue::number(0.0), CellValue::number(-0.0));
    EXPECT_NE(CellValue::number(0), CellValue());
    EXPECT_NE(CellValue::number(0), CellValue::boolean(false));
    EXPECT_NE(
        CellValue::date_time(at(2024, 1, 5, 0, 0, 0)),
        CellValue::date(year_month_day{std::chrono::year(2024), January, std::chrono::day(5)}));
    EXPECT_EQ(CellValue::date_time(at(2024, 1, 5, 0, 0, 0, 7)),
              CellValue::date_time(at(2024, 1, 5, 0, 0, 0, 7)));
}

// Every kind in one word: each value comes back exactly as given, whatever form it is kept in
// (a number's own bits, the tagged kinds, a date-time's milliseconds or its node).
TEST(CellValue, HoldsEveryValueExactly) {
    const double numbers[] = {0.0,
                              -0.0,
                              1.5,
                              -88.51,
                              5e-324,
                              std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (const double number : numbers) {
        const CellValue value = CellValue::number(number);
        ASSERT_TRUE(value.is_number()) << number;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value.as_number()),
                  std::bit_cast<std::uint64_t>(number));
    }
    // Any NaN, negative and signalling ones too, is a number that is a NaN.
    for (const std::uint64_t nan : {0x7FF8'0000'0000'0000ULL, 0xFFF8'0000'0000'0000ULL,
                                    0xFFFF'FFFF'FFFF'FFFFULL, 0x7FF0'0000'0000'0001ULL}) {
        const CellValue value = CellValue::number(std::bit_cast<double>(nan));
        EXPECT_TRUE(value.is_number() && std::isnan(value.as_number())) << std::hex << nan;
    }
    const DateTime date_times[] = {
        at(1899, 12, 30, 0, 0, 0),     at(2024, 1, 5, 14, 30, 12),
        at(2024, 1, 5, 14, 30, 12, 1), at(9999, 12, 31, 23, 59, 59, 999999),
        at(1899, 12, 29, 23, 59, 59),  at(100, 1, 1, 12, 0, 0),
        at(12000, 6, 1, 0, 0, 0),      at(1970, 1, 1, 0, 0, 0, 999),
    };
    for (const DateTime date_time : date_times) {
        const CellValue value = CellValue::date_time(date_time);
        ASSERT_TRUE(value.is_date_time()) << text_form(value);
        EXPECT_FALSE(value.is_number() || value.is_date() || value.is_text());
        EXPECT_EQ(value.as_date_time(), date_time) << text_form(value);
    }
    const Date dates[] = {year_month_day{std::chrono::year(2024), February, std::chrono::day(29)},
                          year_month_day{std::chrono::year(-32767), January, std::chrono::day(1)},
                          year_month_day{std::chrono::year(32767), December, std::chrono::day(31)},
                          year_month_day{std::chrono::year(2023), February, std::chrono::day(30)}};
    for (const Date date : dates) {
        const CellValue value = CellValue::date(date);
        ASSERT_TRUE(value.is_date());
        EXPECT_EQ(value.as_date(), date);
    }
    EXPECT_TRUE(CellValue::boolean(true).as_boolean());
    EXPECT_FALSE(CellValue::boolean(false).as_boolean());
    EXPECT_TRUE(CellValue().is_empty());
    EXPECT_FALSE(CellValue::number(0).is_empty());
    EXPECT_EQ(CellValue::text("").as_text(), "");
}

// Copies share a text's node; moves leave the source empty; assignment across kinds gives the
// old text back (the sanitizer build sees any text kept or freed too soon).
TEST(CellValue, CopiesMovesAndAssignmentsKeepTextsCounted) {
    const SharedText shared("Coffee");
    std::vector<CellValue> cells(4);
    cells[0] = CellValue::text(shared);
    cells[1] = cells[0];
    EXPECT_TRUE(cells[1].shared_text()->same_as(shared));
    cells[2] = CellValue::date_time(at(2024, 1, 5, 14, 30, 12, 3));
    cells[3] = cells[2];
    CellValue moved = std::move(cells[1]);
    EXPECT_TRUE(cells[1].is_empty());
    EXPECT_EQ(moved.as_text(), "Coffee");
    moved = CellValue::number(2);
    cells[0] = cells[3];
    EXPECT_EQ(cells[0].as_date_time(), at(2024, 1, 5, 14, 30, 12, 3));
    cells[3] = CellValue::text("Tea");
    cells[2] = std::move(cells[3]);
    EXPECT_EQ(cells[2].as_text(), "Tea");
    EXPECT_EQ(cells, (std::vector<CellValue>{CellValue::date_time(at(2024, 1, 5, 14, 30, 12, 3)),
                                             CellValue(), CellValue::text("Tea"), CellValue()}));
    EXPECT_EQ(shared.str(), "Coffee");
}

}  // namespace
}  // namespace dedupe
