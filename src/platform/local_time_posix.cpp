#include "platform/local_time.hpp"

#include <stdexcept>

namespace dedupe {

std::tm local_calendar_time(std::time_t moment) {
    std::tm calendar{};
    // localtime_r need not look at TZ again by itself.
    tzset();
    if (localtime_r(&moment, &calendar) == nullptr) {
        throw std::runtime_error("the local time could not be read");
    }
    return calendar;
}

}  // namespace dedupe
