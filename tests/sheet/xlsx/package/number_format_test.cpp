#include "sheet/xlsx/package/number_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace dedupe::xlsx {
namespace {

TEST(XlsxNumberFormat, TellsDateFormatsFromOthers) {
    const std::pair<const char*, bool> cases[] = {
        {"General", false},
        {"0.00", false},
        {"0.00E+00", false},
        {"@", false},
        {"\"$\"#,##0_);[Red](\"$\"#,##0)", false},
        {"#,##0*y", false},
        {"\\Y000000", false},
        {"[>=100][Magenta]General", false},
        {"[DBNum1][$-804]General", false},
        {"0.00;[Red]dd", false},
        {"yyyy\\-mm\\-dd", true},
        {"[$-404]e\"年\"m\"月\"d\"日\"", true},
        {"[h]:mm:ss", true},
        {"mm:ss.0", true},
        {"m/d/yy\\ h:mm", true},
        {"h:mm AM/PM", true},
        {"d", true},
        {"M/d/yyyy", true},
    };
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(is_date_format_code(code), expected) << code;
    }
    for (const std::uint32_t id : {14U, 17U, 22U, 27U, 36U, 45U, 47U, 50U, 58U, 71U, 81U}) {
        EXPECT_TRUE(is_builtin_date_format(id)) << id;
    }
    for (const std::uint32_t id : {0U, 1U, 4U, 11U, 13U, 23U, 37U, 49U, 59U, 164U}) {
        EXPECT_FALSE(is_builtin_date_format(id)) << id;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
