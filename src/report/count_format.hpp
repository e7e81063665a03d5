#pragma once

#include <cstddef>
#include <string>

namespace dedupe {

// A count in decimal with a comma between groups of three digits: 1234567 gives 1,234,567.
std::string format_count(std::size_t count);

// Inserts a comma between each group of three of the digits in [begin, end) of text, counted
// from end; begin and end are byte offsets of a run of ASCII digits.
void group_thousands(std::string& text, std::size_t begin, std::size_t end);

}  // namespace dedupe
