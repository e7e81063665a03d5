#include "matching/normalise_key.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "matching/key_columns.hpp"
#include "support/cell_values.hpp"

namespace dedupe {
namespace {

using test::date_time_cell;

using namespace std::chrono;

struct KeyCase {
    std::string column;
    CellValue value;
    std::optional<std::string> component;
};

TEST(NormaliseKeyValue, EachKindOfKeyColumn) {
    const KeyCase cases[] = {
        {"Date", date_time_cell(2024, 1, 5, 13), "2024-01-05"},
        {"Date", CellValue::date(std::chrono::year(2024) / 1 / 5), "2024-01-05"},
        {"Date", CellValue(), std::nullopt},
        {"Date", CellValue::text("  "), ""},
        {"Date", CellValue::text(" Jan  5 "), "Jan  5"},
        {"Date", CellValue::text("2024-01-05"), "2024-01-05"},
        {"Date", CellValue::number(45296), "45296.0"},
        {"Amount", CellValue::number(12.5), "12.50"},
        {"Amount", CellValue::number(12.499), "12.50"},
        {"Amount", CellValue::number(12.494), "12.49"},
        {"Amount", CellValue::number(-3), "-3.00"},
        {"Amount", CellValue::number(-0.004), "-0.00"},
        {"Amount", CellValue::text("-0"), "-0.00"},
        {"Amount", CellValue::text(" 12.50 "), "12.50"},
        {"Amount", CellValue::boolean(true), "1.00"},
        {"Amount", CellValue(), std::nullopt},
        {"Amount", CellValue::text(" "), ""},
        {"Amount", CellValue::text(" 1,234.00 "), "1,234.00"},
        {"Amount", CellValue::number(std::numeric_limits<double>::quiet_NaN()), "nan"},
        {"Amount", CellValue::number(-std::numeric_limits<double>::infinity()), "-inf"},
        {"Amount", date_time_cell(2024, 1, 5), "2024-01-05 00:00:00"},
        {"Account", CellValue(), ""},
        {"Account", CellValue::text("   "), ""},
        {"Full Description", CellValue::text(" Coffee \t\u00a0 shop "), "COFFEE SHOP"},
        {"Full Description", CellValue::text("straße ﬁ ı i"), "STRASSE FI I I"},
        {"Full Description", CellValue::text("\u1e9e"), "\u1e9e"},
        {"Full Description", CellValue::text("a\x1c\x1f \x01\x7f  b\r\n\tc"), "A \x01\x7f B C"},
        {"Full Description", CellValue::text("caf\u00e9  cr\u00e8me\t#12"),
         "CAF\u00c9 CR\u00c8ME #12"},
        {"Description", CellValue::number(12), "12.0"},
        {"Description", CellValue::boolean(false), "FALSE"},
        {"Description", CellValue::text("e\u0301"), "E\u0301"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(normalise_key_value(test_case.column, test_case.value), test_case.component)
            << test_case.column << ": " << text_form(test_case.value);
    }
}

TEST(BuildKeyColumns, ChoosesDateAmountAccountAndOneDescription) {
    using Names = std::vector<std::string>;
    const std::pair<Names, Names> cases[] = {
        {{"Description", "Amount", "Full Description", "Date", "Category"},
         {"Date", "Amount", "Full Description"}},
        {{"Account", "Description", "Date"}, {"Date", "Account", "Description"}},
        {{"date", "Date ", "Amount.1", "Category"}, {}},
        {{"Date.1", "Date", "Amount", "Amount.1"}, {"Date", "Amount"}},
    };
    for (const auto& [columns, expected] : cases) {
        EXPECT_EQ(build_key_columns(columns), expected);
    }
}

}  // namespace
}  // namespace dedupe
