#include "matching/amount.hpp"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace dedupe {
namespace {

struct ConversionCase {
    std::string text;
    std::optional<double> number;
};

TEST(AmountNumber, TextFollowsTheDecimalNumeralGrammar) {
    const ConversionCase cases[] = {
        {"12", 12.0},
        {"12.5", 12.5},
        {".5", 0.5},
        {"12.", 12.0},
        {"-.5", -0.5},
        {"+3", 3.0},
        {"  12.5 \u00a0", 12.5},
        {"1e3", 1000.0},
        {"1E-2", 0.01},
        {"2.5e+1", 25.0},
        {"-0", -0.0},
        {"12.50", 12.5},
        {"1e-400", 0.0},
        {"0.0001e-330", 0.0},
        {".", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1,234.00", std::nullopt},
        {"$12", std::nullopt},
        {"- 12", std::nullopt},
        {"\u221212", std::nullopt},
        {"1_000", std::nullopt},
        {"\u0661\u0662", std::nullopt},
        {"inf", std::nullopt},
        {"NaN", std::nullopt},
        {"Infinity", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1.2.3", std::nullopt},
        {"0x10", std::nullopt},
        {"\u001c12", std::nullopt},
        {"12\u001f", std::nullopt},
        {"++1", std::nullopt},
    };
    for (const auto& test_case : cases) {
        const auto number = amount_number(CellValue::text(test_case.text));
        ASSERT_EQ(number.has_value(), test_case.number.has_value()) << test_case.text;
        if (number) {
            EXPECT_EQ(*number, *test_case.number) << test_case.text;
            EXPECT_EQ(std::signbit(*number), std::signbit(*test_case.number)) << test_case.text;
        }
    }
}

TEST(AmountNumber, OtherKinds) {
    EXPECT_EQ(amount_number(CellValue::number(-3.25)), -3.25);
    EXPECT_EQ(amount_number(CellValue::boolean(true)), 1.0);
    EXPECT_EQ(amount_number(CellValue::boolean(false)), 0.0);
    EXPECT_EQ(amount_number(CellValue()), std::nullopt);
    EXPECT_EQ(amount_number(CellValue::date(std::chrono::year(2024) / 1 / 5)), std::nullopt);
}

TEST(TwoDecimals, RoundsTheStoredValueWithTiesToEven) {
    const std::pair<double, std::string> cases[] = {
        {0.125, "0.12"},
        {0.375, "0.38"},
        {0.625, "0.62"},
        {0.875, "0.88"},
        {2.675, "2.67"},
        {0.015, "0.01"},
        {12.345, "12.35"},
        {-0.004, "-0.00"},
        {-0.0, "-0.00"},
        {12.5, "12.50"},
        {-3, "-3.00"},
        {0.5, "0.50"},
        {1e20, "100000000000000000000.00"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(two_decimals(value), expected) << value;
    }
    EXPECT_EQ(two_decimals(*amount_number(CellValue::text("2.675"))), "2.67");
    EXPECT_EQ(two_decimals(std::numeric_limits<double>::max()).size(), 309U + 3U);
}

// Amounts as sheets hold them (cents a little off in binary, halves of cents, values near the
// largest that take the short way and beyond it), each as the standard library writes it.
TEST(TwoDecimals, WritesEveryAmountAsFixedNotationDoes) {
    std::mt19937_64 random(7);
    std::vector<double> values = {
        1099511627775.99, 1099511627776.0, 10995116277.755, -0.005, 0.005, 1e-300, -1e-300, 4.35};
    for (int i = 0; i < 200000; ++i) {
        const double cents = static_cast<double>(random() % 2000000000000ULL) - 1e12;
        const double halves = static_cast<double>(random() % 4) * 0.25;
        const double magnitude = std::ldexp(1.0, static_cast<int>(random() % 90) - 30);
        values.push_back((cents + halves) / 100.0);
        values.push_back(static_cast<double>(random() % 100000) / 100.0 * magnitude);
    }
    for (const double value : values) {
        std::array<char, 400> expected{};
        const auto end = std::to_chars(expected.data(), expected.data() + expected.size(), value,
                                       std::chars_format::fixed, 2)
                             .ptr;
        ASSERT_EQ(two_decimals(value), std::string(expected.data(), end)) << value;
    }
}

}  // namespace
}  // namespace dedupe
