#include "matching/find_duplicates.hpp"

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "matching/key_component.hpp"
#include "sheet/fixed_names.hpp"

namespace dedupe {

namespace {

// A component is a tag byte, then for texts a 4-byte length and the bytes, so no sequence of
// components can be mistaken for another and the fixed empty component differs from every text.
constexpr char EMPTY_COMPONENT = '\0';
constexpr char TEXT_COMPONENT = '\1';

void append_component(std::string& keys, KeyRole role, const CellValue& value,
                      std::string& scratch) {
    const std::size_t tag_position = keys.size();
    keys.push_back(TEXT_COMPONENT);
    keys.append(4, '\0');
    const std::size_t text_start = keys.size();
    if (!append_key_text(keys, role, value, scratch)) {
        keys.resize(tag_position);
        keys.push_back(EMPTY_COMPONENT);
        return;
    }
    auto length = static_cast<std::uint32_t>(keys.size() - text_start);
    for (std::size_t i = 0; i < 4; ++i, length >>= 8U) {
        keys[tag_position + 1 + i] = static_cast<char>(length & 0xFFU);
    }
}

struct KeyColumn {
    std::size_t index;
    KeyRole role;
};

std::vector<KeyColumn> locate_key_columns(const TransactionTable& table,
                                          const std::vector<std::string>& key_columns) {
    std::vector<KeyColumn> located;
    for (const auto& name : key_columns) {
        const auto index = table.column_index(name);
        if (!index) {
            throw std::invalid_argument("the table has no key column named '" + name + "'");
        }
        located.push_back({*index, key_role(name)});
    }
    return located;
}

// Every row's matching key, one after another in one buffer; offsets[i]..offsets[i+1] is row i's.
void build_keys(const TransactionTable& table, const std::vector<KeyColumn>& key_columns,
                std::string& keys, std::vector<std::size_t>& offsets) {
    std::string scratch;
    offsets.reserve(table.row_count() + 1);
    offsets.push_back(0);
    for (std::size_t position = 0; position < table.row_count(); ++position) {
        const auto row = table.row(position);
        for (const auto& column : key_columns) {
            append_component(keys, column.role, row[column.index], scratch);
        }
        offsets.push_back(keys.size());
    }
}

}  // namespace

std::vector<std::size_t> find_duplicates(const TransactionTable& table,
                                         const std::vector<std::string>& key_columns) {
    const auto category = table.column_index(CATEGORY_COLUMN);
    if (!category) {
        throw std::invalid_argument("the table has no 'Category' column");
    }
    const std::size_t row_count = table.row_count();
    std::string keys;
    std::vector<std::size_t> offsets;
    build_keys(table, locate_key_columns(table, key_columns), keys, offsets);

    // One lookup per row; the map's keys are views into the finished key buffer.
    std::unordered_map<std::string_view, std::size_t> group_of_key;
    group_of_key.reserve(row_count);
    std::vector<std::size_t> group_of_row(row_count);
    std::vector<std::size_t> group_size;
    for (std::size_t position = 0; position < row_count; ++position) {
        const std::string_view key(keys.data() + offsets[position],
                                   offsets[position + 1] - offsets[position]);
        const auto [entry, created] = group_of_key.try_emplace(key, group_size.size());
        if (created) {
            group_size.push_back(0);
        }
        group_of_row[position] = entry->second;
        ++group_size[entry->second];
    }

    // Category is read only for rows of groups with two or more rows.
    std::vector<bool> uncategorised(row_count, false);
    std::vector<bool> group_has_categorised(group_size.size(), false);
    for (std::size_t position = 0; position < row_count; ++position) {
        const std::size_t group = group_of_row[position];
        if (group_size[group] < 2) {
            continue;
        }
        uncategorised[position] = is_blank(table.row(position)[*category]);
        if (!uncategorised[position]) {
            group_has_categorised[group] = true;
        }
    }

    // Walking in row order yields the positions already ascending over the whole table.
    std::vector<std::size_t> delete_positions;
    std::vector<bool> group_kept_first(group_size.size(), false);
    for (std::size_t position = 0; position < row_count; ++position) {
        const std::size_t group = group_of_row[position];
        if (group_size[group] < 2 || !uncategorised[position]) {
            continue;
        }
        if (group_has_categorised[group] || group_kept_first[group]) {
            delete_positions.push_back(position);
        } else {
            group_kept_first[group] = true;
        }
    }
    return delete_positions;
}

}  // namespace dedupe
