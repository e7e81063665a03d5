#include "app/local_timestamp.hpp"

#include <array>
#include <stdexcept>

#include "platform/local_time.hpp"

namespace dedupe {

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
