#include "report/amount_format.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace dedupe {
namespace {

struct AmountCase {
    double amount;
    std::string expected;
};

TEST(FormatAmount, RoundsGroupsAndRightAlignsInTwelve) {
    const AmountCase cases[] = {
        {12.5, "       12.50"},       {0.0, "        0.00"},      {-0.0, "       -0.00"},
        {-0.004, "       -0.00"},     {0.125, "        0.12"},    {2.675, "        2.67"},
        {1234.5, "    1,234.50"},     {-999.999, "   -1,000.00"}, {999999.99, "  999,999.99"},
        {-123456.78, " -123,456.78"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(format_amount(test_case.amount), test_case.expected) << test_case.amount;
    }
}

TEST(FormatAmount, OverflowsTheFieldRatherThanCutting) {
    const AmountCase cases[] = {
        {-1234567.891, "-1,234,567.89"},
        {123456789.0, "123,456,789.00"},
        {1e21, "1,000,000,000,000,000,000,000.00"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(format_amount(test_case.amount), test_case.expected) << test_case.amount;
    }
}

TEST(FormatAmount, WritesNanAndInfinitiesAlignedLikeAmounts) {
    EXPECT_EQ(format_amount(std::numeric_limits<double>::quiet_NaN()), "         nan");
    EXPECT_EQ(format_amount(std::numeric_limits<double>::infinity()), "         inf");
    EXPECT_EQ(format_amount(-std::numeric_limits<double>::infinity()), "        -inf");
}

}  // namespace
}  // namespace dedupe
