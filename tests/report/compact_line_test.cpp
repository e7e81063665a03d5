#include "report/compact_line.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/report_texts.hpp"

namespace dedupe {
namespace {

using test::BLANK_DATE;
using test::FULL_DESCRIPTION;

using namespace std::chrono;

std::string spaces(std::size_t count) {
    return std::string(count, ' ');
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        text.append(piece);
    }
    return text;
}

CellValue fifth_of_january() {
    return CellValue::date_time(local_days(year_month_day{year(2024), January, day(5)}) +
                                hours(14) + minutes(30));
}

Record record_with(CellValue date, CellValue amount, CellValue description, CellValue account) {
    return Record{{"Date", std::move(date)},
                  {"Amount", std::move(amount)},
                  {"Full Description", std::move(description)},
                  {"Account", std::move(account)},
                  {"Category", CellValue()}};
}

Record with_amount(CellValue amount) {
    return record_with(fifth_of_january(), std::move(amount), CellValue::text("Coffee"),
                       CellValue::text("Checking"));
}

Record with_description(CellValue description) {
    return record_with(fifth_of_january(), CellValue::number(12.5), std::move(description),
                       CellValue::text("Checking"));
}

Record with_account(CellValue account) {
    return record_with(fifth_of_january(), CellValue::number(12.5), CellValue::text("Coffee"),
                       std::move(account));
}

struct LineCase {
    std::string name;
    Record record;
    std::string expected;
};

void expect_lines(const std::vector<LineCase>& cases,
                  std::optional<std::string_view> description_column = FULL_DESCRIPTION) {
    for (const auto& test_case : cases) {
        EXPECT_EQ(compact_line(test_case.record, description_column), test_case.expected)
            << test_case.name;
    }
}

// The description column as it shows Coffee.
std::string coffee() {
    return "Coffee" + spaces(32);
}

TEST(CompactLine, FormatsAmountsThatAreNumbersAndAlignsOtherValues) {
    const std::string before = "  2024-01-05  ";
    const std::string after = "  " + coffee() + "  Checking";
    expect_lines({
        {"number", with_amount(CellValue::number(12.5)), before + "       12.50" + after},
        {"tiny negative", with_amount(CellValue::number(-0.004)), before + "       -0.00" + after},
        {"text -0", with_amount(CellValue::text("-0")), before + "       -0.00" + after},
        {"padded numeral", with_amount(CellValue::text(" 12.5 ")), before + "       12.50" + after},
        {"true", with_amount(CellValue::boolean(true)), before + "        1.00" + after},
        {"thousands separator", with_amount(CellValue::text("1,234.5")),
         before + "     1,234.5" + after},
        {"non-ASCII text", with_amount(CellValue::text("\u20ac12")),
         before + "         \u20ac12" + after},
        {"empty", with_amount(CellValue()), before + spaces(12) + after},
        {"date", with_amount(CellValue::date(year_month_day{year(2024), March, day(1)})),
         before + "  2024-03-01" + after},
        {"nan", with_amount(CellValue::number(std::numeric_limits<double>::quiet_NaN())),
         before + "         nan" + after},
        {"seven-digit negative overflows by one", with_amount(CellValue::number(-1234567.891)),
         before + "-1,234,567.89" + after},
    });
}

TEST(CompactLine, CutsAndPadsTheDescriptionToThirtyEight) {
    const std::string before = "  2024-01-05         12.50  ";
    const std::string after = "  Checking";
    const std::string fifty = "Supermarket purchase at the corner of Main Street.";
    ASSERT_EQ(fifty.size(), 50U);
    expect_lines({
        {"50 characters", with_description(CellValue::text(fifty)),
         before + "Supermarket purchase at the corner of " + after},
        {"10 characters", with_description(CellValue::text("Bakery 123")),
         before + "Bakery 123" + spaces(28) + after},
        {"number zero", with_description(CellValue::number(0.0)), before + spaces(38) + after},
        {"negative zero", with_description(CellValue::number(-0.0)), before + spaces(38) + after},
        {"false", with_description(CellValue::boolean(false)), before + spaces(38) + after},
        {"empty", with_description(CellValue()), before + spaces(38) + after},
        {"empty text", with_description(CellValue::text("")), before + spaces(38) + after},
        {"text 0", with_description(CellValue::text("0")), before + "0" + spaces(37) + after},
        {"true", with_description(CellValue::boolean(true)), before + "TRUE" + spaces(34) + after},
        {"number", with_description(CellValue::number(12)), before + "12.0" + spaces(34) + after},
        {"only spaces", with_description(CellValue::text("   ")), before + spaces(38) + after},
        {"two-byte letters", with_description(CellValue::text(repeated("\u00e9", 40))),
         before + repeated("\u00e9", 38) + after},
        {"three-byte letters", with_description(CellValue::text("\u65e5\u672c\u8a9e")),
         before + "\u65e5\u672c\u8a9e" + spaces(35) + after},
        {"four-byte letters", with_description(CellValue::text(repeated("\U0001F600", 39))),
         before + repeated("\U0001F600", 38) + after},
        {"stray byte", with_description(CellValue::text("\xff" + repeated("x", 40))),
         before + "\xff" + repeated("x", 37) + after},
        {"terminal escapes, measured as shown",
         with_description(CellValue::text("\x1b[31mRED\x1b[0m\u202e")),
         before + "\\x1B[31mRED\\x1B[0m\\u202E" + spaces(14) + after},
    });
}

TEST(CompactLine, LeavesTheDescriptionFieldBlankWithoutADescriptionColumn) {
    expect_lines({{"no column", with_description(CellValue::text("Coffee")),
                   "  2024-01-05         12.50  " + spaces(38) + "  Checking"}},
                 std::nullopt);
    expect_lines({{"column the record lacks", with_description(CellValue::text("Coffee")),
                   "  2024-01-05         12.50  " + spaces(38) + "  Checking"}},
                 "Description");
}

TEST(CompactLine, CutsTheAccountToTwentyTwoWithoutPadding) {
    const std::string before = "  2024-01-05         12.50  " + coffee() + "  ";
    expect_lines({
        {"30 characters", with_account(CellValue::text("Joint checking account 0042-17")),
         before + "Joint checking account"},
        {"number zero", with_account(CellValue::number(0.0)), before},
        {"false", with_account(CellValue::boolean(false)), before},
        {"empty", with_account(CellValue()), before},
        {"text 0", with_account(CellValue::text("0")), before + "0"},
        {"only spaces", with_account(CellValue::text("  ")), before + "  "},
        {"non-ASCII", with_account(CellValue::text(repeated("\u00fc", 25))),
         before + repeated("\u00fc", 22)},
    });
}

TEST(CompactLine, WritesTheDateTextUnpaddedSoOddDatesShiftTheLine) {
    const std::string after = "       12.50  " + coffee() + "  Checking";
    const auto with_date = [](CellValue date) {
        return record_with(std::move(date), CellValue::number(12.5), CellValue::text("Coffee"),
                           CellValue::text("Checking"));
    };
    expect_lines({
        {"date-time", with_date(fifth_of_january()), "  2024-01-05  " + after},
        {"text 5/1", with_date(CellValue::text("5/1")), "  5/1  " + after},
        {"empty", with_date(CellValue()), "  " + BLANK_DATE + "  " + after},
        {"untrimmed text", with_date(CellValue::text(" 2024-01-05")), "   2024-01-05  " + after},
    });
}

TEST(CompactLine, TreatsMissingColumnsAsEmpty) {
    const Record record{{"Full Description", CellValue::text("Coffee")}};
    EXPECT_EQ(compact_line(record, FULL_DESCRIPTION),
              "  " + BLANK_DATE + "  " + spaces(12) + "  " + coffee() + "  ");
}

}  // namespace
}  // namespace dedupe
