#include "app/answer.hpp"

#include <gtest/gtest.h>

namespace dedupe {
namespace {

TEST(RunAnswerTest, OnlyYTrimmedInEitherCaseGoesOn) {
    const struct {
        std::string_view answer;
        bool yes;
    } cases[] = {
        {"y", true},
        {"Y", true},
        {"  y  ", true},
        {" Y\t", true},
        {"y\r", true},
        {"\u00a0y\u00a0", true},
        {"\u3000Y\u2029", true},
        {"yes", false},
        {"n", false},
        {"no", false},
        {"", false},
        {"   ", false},
        {"y y", false},
        {"\u200by", false},
        {"\uff59", false},
        {"\xff"
         "y",
         false},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(is_yes(test_case.answer), test_case.yes) << test_case.answer;
    }
}

}  // namespace
}  // namespace dedupe
