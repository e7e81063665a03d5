#include "report/date_text.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/report_texts.hpp"

namespace dedupe {
namespace {

using test::BLANK_BUCKET;
using test::BLANK_DATE;

using namespace std::chrono;

constexpr year_month_day FIFTH_OF_JANUARY{year(2024), January, day(5)};

CellValue late_on_the_fifth() {
    return CellValue::date_time(local_days(FIFTH_OF_JANUARY) + hours(23) + minutes(59) +
                                seconds(59));
}

struct DateTextCase {
    CellValue value;
    std::string date_text;
    std::string bucket;
};

TEST(FormatDate, GivesIsoDatesQuestionMarksOrTheTextForm) {
    const DateTextCase cases[] = {
        {late_on_the_fifth(), "2024-01-05", "2024-01"},
        {CellValue::date(FIFTH_OF_JANUARY), "2024-01-05", "2024-01"},
        {CellValue(), BLANK_DATE, BLANK_BUCKET},
        {CellValue::number(std::numeric_limits<double>::quiet_NaN()), BLANK_DATE, BLANK_BUCKET},
        {CellValue::text(" \t\u00a0"), BLANK_DATE, BLANK_BUCKET},
        {CellValue::text("5/1"), "5/1", "unknown"},
        {CellValue::text(" 2024-01-05 "), " 2024-01-05 ", " 2024-0"},
        {CellValue::text("Jan 5 2024"), "Jan 5 2024", "Jan 5 2"},
        {CellValue::number(45296.0), "45296.0", "45296.0"},
        {CellValue::number(0.0), "0.0", "unknown"},
        {CellValue::boolean(false), "FALSE", "unknown"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(format_date(test_case.value), test_case.date_text) << test_case.date_text;
        EXPECT_EQ(month_bucket(test_case.value), test_case.bucket) << test_case.date_text;
    }
}

struct BucketCase {
    std::string date_text;
    std::string bucket;
};

TEST(MonthBucket, CountsCodePointsNotBytes) {
    const BucketCase cases[] = {
        {"2024-01", "2024-01"},
        {"abcdef", "unknown"},
        // Five two-byte letters are ten bytes but still too short.
        {"\u00e9\u00e9\u00e9\u00e9\u00e9", "unknown"},
        {"J\u00e4nner 5", "J\u00e4nner "},
        {"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
         "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"},
        // Each stray byte counts as one character and passes through as it is.
        {"\xff\xfe"
         "12345x",
         "\xff\xfe"
         "12345"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(month_bucket(CellValue::text(test_case.date_text)), test_case.bucket)
            << test_case.date_text;
    }
}

}  // namespace
}  // namespace dedupe
