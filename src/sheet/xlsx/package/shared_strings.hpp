#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xlsx/package/package.hpp"

// The shared-string table, loaded once. Cells receive pointers into it (aliasing one owner), so
// a million cells of the same text share one string and a text can be traced back to its index.
namespace dedupe::xlsx {

struct SharedStrings {
    std::shared_ptr<const std::vector<std::string>> table;
};

SharedStrings load_shared_strings(const Package& package, std::string_view part_name);
SharedStrings parse_shared_strings(std::string_view xml);

inline std::size_t shared_string_count(const SharedStrings& strings) {
    return strings.table ? strings.table->size() : 0;
}

// A pointer to entry index that keeps the whole table alive.
std::shared_ptr<const std::string> shared_text(const SharedStrings& strings, std::size_t index);

// The index of the entry text points into, when it is one of the table's own strings.
std::optional<std::uint32_t> index_of_shared_text(const SharedStrings& strings,
                                                  const std::string* text);

}  // namespace dedupe::xlsx
