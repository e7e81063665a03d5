#include "report/count_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace dedupe {
namespace {

struct CountCase {
    std::size_t count;
    std::string expected;
};

TEST(FormatCount, PutsACommaBetweenGroupsOfThreeDigits) {
    const CountCase cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {SIZE_MAX, "18,446,744,073,709,551,615"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(format_count(test_case.count), test_case.expected) << test_case.count;
    }
}

}  // namespace
}  // namespace dedupe
