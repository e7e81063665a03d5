#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/shared_text.hpp"
#include "sheet/xlsx/package/package.hpp"

// The shared-string table, loaded once. Cells receive its texts themselves (shared by
// reference count), so a million cells of the same text share one string, and a text read from
// the table can be told from any other and traced back to its index.
namespace dedupe::xlsx {

struct SharedStrings {
    std::shared_ptr<const std::vector<SharedText>> table;
};

SharedStrings load_shared_strings(const Package& package, std::string_view part_name);
SharedStrings parse_shared_strings(std::string_view xml);

inline std::size_t shared_string_count(const SharedStrings& strings) {
    return strings.table ? strings.table->size() : 0;
}

// Entry index.
const SharedText& shared_text(const SharedStrings& strings, std::size_t index);

// The index of text's entry, when text is an entry of this table.
std::optional<std::uint32_t> index_of_shared_text(const SharedStrings& strings,
                                                  const SharedText& text);

}  // namespace dedupe::xlsx
