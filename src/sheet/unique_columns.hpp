#pragma once

#include <cstddef>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sheet/cell_value.hpp"

namespace dedupe {

// Header label -> number of occurrences, for non-blank labels met more than once. Ordered by
// label bytes, which for UTF-8 is code point order.
using DuplicateCounts = std::map<std::string, std::size_t>;

// Column names for a header row (repeats get .1, .2, ...) and the labels that repeat.
std::pair<std::vector<std::string>, DuplicateCounts> make_unique_columns(
    std::span<const CellValue> header);

// Prints the warning block about repeated header labels.
void warn_duplicate_headers(std::ostream& out, const DuplicateCounts& duplicate_counts);

}  // namespace dedupe
