#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "sheet/cell_value.hpp"

// A date written into a cell whose format shows no date gets a copy of that cell's format
// with a date number format, so the cell shows a date as it would after the application's own
// assignment. One copy serves every cell of the same format and date kind.
namespace dedupe::xlsx {

struct DateStyleRequest {
    std::uint32_t base_xf = 0;
    std::uint32_t number_format = 0;  // 14, 21 or 22
    std::uint32_t new_xf = 0;

    bool operator==(const DateStyleRequest&) const = default;
};

struct DateStyles {
    std::uint32_t first_new_xf = 0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> by_base_and_format;
    std::vector<DateStyleRequest> requests;  // in the order of their new indices

    bool operator==(const DateStyles&) const = default;
};

// The built-in number format that shows value as the application would: a date, a time or both.
std::uint32_t date_format_for(DateTime value);

// The index of the format that is base with format's date number format, added on first use.
std::uint32_t date_style_for(DateStyles& styles, std::uint32_t base, std::uint32_t format);

}  // namespace dedupe::xlsx
