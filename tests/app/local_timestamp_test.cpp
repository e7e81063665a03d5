#include "app/local_timestamp.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_time_zone.hpp"

namespace dedupe {
namespace {

using test::ScopedTimeZone;

TEST(RunTimestampTest, IsLocalTimeUnderTheTimeZoneVariable) {
    // 2024-02-29 23:05:09 UTC.
    const std::time_t moment = 1709247909;
    const struct {
        const char* zone;
        std::string_view timestamp;
    } cases[] = {
        {"UTC0", "20240229-230509"},
        {"XYZ-05:30", "20240301-043509"},
        {"ABC+10", "20240229-130509"},
    };
    for (const auto& test_case : cases) {
        const ScopedTimeZone zone(test_case.zone);
        EXPECT_EQ(format_local_timestamp(moment), test_case.timestamp) << test_case.zone;
    }
}

}  // namespace
}  // namespace dedupe
