#include "matching/key_component.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "support/cell_values.hpp"

namespace dedupe {
namespace {

using test::date_time_cell;

using namespace std::chrono;

// A key cell's component as the key builder appends it; no value (std::nullopt) is the fixed
// component of an empty Date or Amount cell.
std::optional<std::string> key_text(std::string_view column, const CellValue& value) {
    std::string component;
    std::string scratch;
    if (!append_key_text(component, key_role(column), value, scratch)) {
        return std::nullopt;
    }
    return component;
}

struct KeyCase {
    std::string column;
    CellValue value;
    std::optional<std::string> component;
};

TEST(KeyComponent, EachKindOfKeyColumn) {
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
        // Long texts, read eight bytes at a time where they are words and single spaces.
        {"Description", CellValue::text("Coffee shop downtown #1234 seattle wa"),
         "COFFEE SHOP DOWNTOWN #1234 SEATTLE WA"},
        {"Description", CellValue::text("abcdefg  hijklmnop"), "ABCDEFG HIJKLMNOP"},
        {"Description", CellValue::text("ab  cd  efghijkl"), "AB CD EFGHIJKL"},
        {"Description", CellValue::text("abcdefgh\x1cijklmnop\tq"), "ABCDEFGH IJKLMNOP Q"},
        {"Description", CellValue::text("`az{@AZ[\x7f~ yz"), "`AZ{@AZ[\x7f~ YZ"},
        {"Description", CellValue::text("abcdefghijklmnop\u00e9"), "ABCDEFGHIJKLMNOP\u00c9"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(key_text(test_case.column, test_case.value), test_case.component)
            << test_case.column << ": " << text_form(test_case.value);
    }
}

// An ASCII text's key, made its own quick way, is the one the general way makes: with a
// non-ASCII letter after it, the text goes the general way.
TEST(KeyComponent, AsciiTextsGetTheGeneralKey) {
    constexpr std::string_view ALPHABET = "aZz` {@[~\t\x1c\x1f\x7f.#0";
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text = "x";
        const auto length = std::uniform_int_distribution<std::size_t>(0, 40)(random);
        for (std::size_t k = 0; k < length; ++k) {
            text += ALPHABET[std::uniform_int_distribution<std::size_t>(
                0, ALPHABET.size() - 1)(random)];
        }
        text += "x";
        const auto ascii = key_text("Description", CellValue::text(text));
        const auto general = key_text("Description", CellValue::text(text + "\u00e9"));
        ASSERT_EQ(*ascii + "\u00c9", *general) << text;
    }
}

}  // namespace
}  // namespace dedupe
