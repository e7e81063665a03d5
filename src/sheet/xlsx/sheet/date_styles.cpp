#include "sheet/xlsx/sheet/date_styles.hpp"

namespace dedupe::xlsx {

namespace {

constexpr std::uint32_t SHORT_DATE_FORMAT = 14;
constexpr std::uint32_t TIME_FORMAT = 21;
constexpr std::uint32_t DATE_TIME_FORMAT = 22;

}  // namespace

std::uint32_t date_format_for(DateTime value) {
    const auto day = std::chrono::floor<std::chrono::days>(value);
    if (value == day) {
        return SHORT_DATE_FORMAT;
    }
    constexpr std::chrono::local_days TIME_ONLY_DAY{std::chrono::year{1899} / 12 / 30};
    return day == TIME_ONLY_DAY ? TIME_FORMAT : DATE_TIME_FORMAT;
}

std::uint32_t date_style_for(DateStyles& styles, std::uint32_t base, std::uint32_t format) {
    const auto key = std::make_pair(base, format);
    const auto it = styles.by_base_and_format.find(key);
    if (it != styles.by_base_and_format.end()) {
        return it->second;
    }
    const std::uint32_t index =
        styles.first_new_xf + static_cast<std::uint32_t>(styles.by_base_and_format.size());
    styles.by_base_and_format.emplace(key, index);
    styles.requests.push_back({base, format, index});
    return index;
}

}  // namespace dedupe::xlsx
