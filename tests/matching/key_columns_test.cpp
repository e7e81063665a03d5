#include "matching/key_columns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dedupe {
namespace {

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
