#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xlsx/package/package.hpp"

// The shared-string table, loaded once. Cells receive pointers into it that share the table's
// ownership, so a million cells of the same text share one string, and a text read from the
// table can be told from any other and traced back to its index.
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

// The index of text's entry, when text was handed out by shared_text of this table.
std::optional<std::uint32_t> index_of_shared_text(const SharedStrings& strings,
                                                  const std::shared_ptr<const std::string>& text);

}  // namespace dedupe::xlsx
