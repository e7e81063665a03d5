#include "app/local_timestamp.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace dedupe {
namespace {

void set_variable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

void remove_variable(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

// Sets TZ for one test and puts the old value back afterwards.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        set_variable("TZ", zone);
    }
    ~ScopedTimeZone() {
        if (old_) {
            set_variable("TZ", old_->c_str());
        } else {
            remove_variable("TZ");
        }
#ifdef _WIN32
        _tzset();
#else
        tzset();
#endif
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<std::string> old_;
};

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
