#include "platform/local_time.hpp"

#include <stdexcept>

namespace dedupe {

std::tm local_calendar_time(std::time_t moment) {
    std::tm calendar{};
    _tzset();
    if (localtime_s(&calendar, &moment) != 0) {
        throw std::runtime_error("the local time could not be read");
    }
    return calendar;
}

}  // namespace dedupe
