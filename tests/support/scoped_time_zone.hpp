#pragma once

#include <optional>
#include <string>

namespace dedupe::test {

// Sets TZ for one test and puts the old value back afterwards.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<std::string> old_;
};

// The process environment and the C library's time zone, each system's own way
// (scoped_time_zone_posix.cpp, scoped_time_zone_windows.cpp).
void set_environment_variable(const char* name, const char* value);
void remove_environment_variable(const char* name);
void reread_time_zone();

}  // namespace dedupe::test
