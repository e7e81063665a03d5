#include "sheet/xlsx/package/shared_strings.hpp"

#include <gtest/gtest.h>

namespace dedupe::xlsx {
namespace {

constexpr std::string_view TABLE =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>Groceries</t></si><si><t>Rent</t></si></sst>)";

TEST(SharedStrings, OnlyTheTableItsTextCameFromKnowsItsIndex) {
    const SharedStrings strings = parse_shared_strings(TABLE);
    const SharedStrings same_content = parse_shared_strings(TABLE);
    ASSERT_EQ(shared_string_count(strings), 2U);
    const SharedText rent = shared_text(strings, 1);
    EXPECT_EQ(rent.str(), "Rent");
    EXPECT_EQ(index_of_shared_text(strings, rent), 1U);
    EXPECT_EQ(index_of_shared_text(same_content, rent), std::nullopt);
    EXPECT_EQ(index_of_shared_text(strings, SharedText("Rent")), std::nullopt);
}

TEST(SharedStrings, ATextOutlivesItsTable) {
    SharedText kept;
    {
        const SharedStrings strings = parse_shared_strings(TABLE);
        kept = shared_text(strings, 0);
    }
    EXPECT_EQ(kept.str(), "Groceries");
}

}  // namespace
}  // namespace dedupe::xlsx
