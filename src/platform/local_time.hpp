#pragma once

#include <ctime>

namespace dedupe {

// moment in the user's time zone as it stands now (TZ read again on each call). Defined once for
// each system (local_time_posix.cpp, local_time_windows.cpp).
std::tm local_calendar_time(std::time_t moment);

}  // namespace dedupe
