#pragma once

#include <ctime>
#include <string>

namespace dedupe {

// The local time of moment as YYYYMMDD-HHMMSS (24-hour clock, every field zero-padded), in the
// time zone the C library reports, so the TZ variable is honoured.
std::string format_local_timestamp(std::time_t moment);

// The local time now, in the same form.
std::string local_timestamp_now();

}  // namespace dedupe
