#include "app/local_timestamp.hpp"

#include <array>
#include <stdexcept>

namespace dedupe {

namespace {

std::tm local_calendar_time(std::time_t moment) {
    std::tm calendar{};
#ifdef _WIN32
    _tzset();
    if (localtime_s(&calendar, &moment) != 0) {
        throw std::runtime_error("the local time could not be read");
    }
#else
    // localtime_r need not look at TZ again by itself.
    tzset();
    if (localtime_r(&moment, &calendar) == nullptr) {
        throw std::runtime_error("the local time could not be read");
    }
#endif
    return calendar;
}

}  // namespace

std::string format_local_timestamp(std::time_t moment) {
    const std::tm calendar = local_calendar_time(moment);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &calendar);
    if (length == 0) {
        throw std::runtime_error("the local time could not be formatted");
    }
    return std::string(text.data(), length);
}

std::string local_timestamp_now() {
    return format_local_timestamp(std::time(nullptr));
}

}  // namespace dedupe
