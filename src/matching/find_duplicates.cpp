#include "matching/find_duplicates.hpp"

#include <cstdint>
#include <functional>
#include <future>
#include <stdexcept>
#include <string_view>

#include "matching/key_component.hpp"
#include "platform/huge_pages.hpp"
#include "platform/usable_cores.hpp"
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

// A vector of size value-made elements, on huge pages where it is big enough: the tables below
// are written all over at once, and faulting them in page by page costs more than filling them.
template <typename T>
std::vector<T> filled_vector(std::size_t size) {
    std::vector<T> elements;
    elements.reserve(size);
    advise_huge_pages(elements.data(), size * sizeof(T));
    elements.resize(size);
    return elements;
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

// A row's matching key, made anew whenever it is needed: keeping every row's key would cost
// tens of megabytes on a big sheet, and only rows whose hashes agree are ever compared.
class RowKeys {
  public:
    RowKeys(const TransactionTable& table, const std::vector<KeyColumn>& columns)
        : table_(table), columns_(columns) {}

    std::string_view key(std::size_t position, std::string& out) {
        out.clear();
        const auto row = table_.row(position);
        for (const KeyColumn& column : columns_) {
            append_component(out, column.role, row[column.index], scratch_);
        }
        return out;
    }

  private:
    const TransactionTable& table_;
    const std::vector<KeyColumn>& columns_;
    std::string scratch_;
};

constexpr std::size_t TEXT_PREFETCH_ROWS = 8;

// What the search needs of each row, gathered in one pass over the table: its key's hash, and
// whether its Category is blank (read while the row is at hand rather than later, scattered
// over the rows of groups).
struct RowFacts {
    std::vector<std::uint64_t> hashes;
    std::vector<char> uncategorised;
};

void gather_facts(const TransactionTable& table, const std::vector<KeyColumn>& columns,
                  std::size_t category, std::size_t begin, std::size_t end, RowFacts& facts) {
    RowKeys keys(table, columns);
    std::string key;
    const std::hash<std::string_view> hash;
    for (std::size_t position = begin; position < end; ++position) {
        // A row's texts lie anywhere in memory: asked for some rows ahead, they are there when
        // their row's key is made.
        if (position + TEXT_PREFETCH_ROWS < end) {
            const auto ahead = table.row(position + TEXT_PREFETCH_ROWS);
            for (const KeyColumn& column : columns) {
                ahead[column.index].prefetch();
            }
            ahead[category].prefetch();
        }
        facts.hashes[position] = hash(keys.key(position, key));
        facts.uncategorised[position] = is_blank(table.row(position)[category]) ? 1 : 0;
    }
}

constexpr std::size_t ROWS_WORTH_A_THREAD = 50000;

// Every row's facts; making the keys is most of the work, so a big table is split between two
// threads.
RowFacts row_facts(const TransactionTable& table, const std::vector<KeyColumn>& columns,
                   std::size_t category) {
    const std::size_t row_count = table.row_count();
    RowFacts facts{filled_vector<std::uint64_t>(row_count), filled_vector<char>(row_count)};
    if (row_count < 2 * ROWS_WORTH_A_THREAD || usable_cores() < 2) {
        gather_facts(table, columns, category, 0, row_count, facts);
        return facts;
    }
    const std::size_t middle = row_count / 2;
    auto first_half = std::async(std::launch::async, gather_facts, std::cref(table),
                                 std::cref(columns), category, 0, middle, std::ref(facts));
    gather_facts(table, columns, category, middle, row_count, facts);
    first_half.get();
    return facts;
}

// The rows of one group share a key; a group's key is the key of its first row. Both lists
// have a place for every row, as there can be as many groups: two partitions grouped at once
// number theirs from either end, so neither waits for the other's count and no row's number
// is moved afterwards.
struct Groups {
    explicit Groups(std::size_t row_count)
        : first_row(filled_vector<std::uint32_t>(row_count)),
          size(filled_vector<std::uint32_t>(row_count)) {}
    std::vector<std::uint32_t> first_row;
    std::vector<std::uint32_t> size;
};

constexpr unsigned PARTITION_SHIFT = 63;
constexpr std::size_t SLOT_PREFETCH_ROWS = 16;

// Puts each row whose hash has the given top bit (of two partitions; every row when partitions
// is 1) into its group: one lookup per row in an open-addressing table. A slot holds a group
// number and 32 bits of its key's hash, so only rows whose full hashes agree have their keys
// made and compared. The first partition's groups are numbered up from 0, the second's down
// from the last row's place. A sheet has at most about a million rows, far below the 32-bit
// range a group's number is kept in.
void group_rows(const TransactionTable& table, const std::vector<KeyColumn>& columns,
                const std::vector<std::uint64_t>& hashes, std::uint64_t partition,
                std::uint64_t partitions, Groups& groups,
                std::vector<std::uint32_t>& group_of_row) {
    const std::size_t row_count = hashes.size();
    std::size_t slot_count = 16;
    while (slot_count < row_count * 2 / partitions) {
        slot_count *= 2;
    }
    struct Slot {
        std::uint32_t group_plus_one = 0;
        std::uint32_t hash_tag = 0;
    };
    auto slots = filled_vector<Slot>(slot_count);
    std::uint32_t groups_made = 0;
    const auto group_number = [&](std::uint32_t made) {
        return partition == 0 ? made : static_cast<std::uint32_t>(row_count - 1 - made);
    };
    RowKeys keys(table, columns);
    std::string key;
    std::string group_key;
    const auto same_key = [&](std::size_t position, std::uint32_t group) {
        const std::uint32_t first = groups.first_row[group];
        return hashes[first] == hashes[position] &&
               keys.key(position, key) == keys.key(first, group_key);
    };
    for (std::size_t position = 0; position < row_count; ++position) {
        // The slots are far bigger than the caches and each row lands on a random one: asked
        // for some rows ahead, the slot is there when its row comes.
        if (position + SLOT_PREFETCH_ROWS < row_count) {
            __builtin_prefetch(&slots[hashes[position + SLOT_PREFETCH_ROWS] & (slot_count - 1)]);
        }
        const std::uint64_t key_hash = hashes[position];
        if (partitions > 1 && key_hash >> PARTITION_SHIFT != partition) {
            continue;
        }
        const auto tag = static_cast<std::uint32_t>(key_hash >> 32U);
        std::size_t index = key_hash & (slot_count - 1);
        while (slots[index].group_plus_one != 0 &&
               (slots[index].hash_tag != tag ||
                !same_key(position, slots[index].group_plus_one - 1))) {
            index = (index + 1) & (slot_count - 1);
        }
        if (slots[index].group_plus_one == 0) {
            groups.first_row[group_number(groups_made)] = static_cast<std::uint32_t>(position);
            slots[index] = {group_number(groups_made) + 1, tag};
            ++groups_made;
        }
        const std::uint32_t group = slots[index].group_plus_one - 1;
        group_of_row[position] = group;
        ++groups.size[group];
    }
}

// Every row's group, numbered over the whole table (a number below the row count); a big
// table's two hash partitions are grouped on two threads. Returns each group's size.
std::vector<std::uint32_t> group_sizes(const TransactionTable& table,
                                       const std::vector<KeyColumn>& columns,
                                       const std::vector<std::uint64_t>& hashes,
                                       std::vector<std::uint32_t>& group_of_row) {
    const std::size_t row_count = hashes.size();
    Groups groups(row_count);
    if (row_count < 2 * ROWS_WORTH_A_THREAD || usable_cores() < 2) {
        group_rows(table, columns, hashes, 0, 1, groups, group_of_row);
        return std::move(groups.size);
    }
    auto upper = std::async(std::launch::async, group_rows, std::cref(table), std::cref(columns),
                            std::cref(hashes), 1, 2, std::ref(groups), std::ref(group_of_row));
    group_rows(table, columns, hashes, 0, 2, groups, group_of_row);
    upper.get();
    return std::move(groups.size);
}

}  // namespace

Duplicates find_duplicates(const TransactionTable& table,
                           const std::vector<std::string>& key_columns) {
    const auto category = table.column_index(CATEGORY_COLUMN);
    if (!category) {
        throw std::invalid_argument("the table has no 'Category' column");
    }
    const std::size_t row_count = table.row_count();
    const std::vector<KeyColumn> columns = locate_key_columns(table, key_columns);
    const RowFacts facts = row_facts(table, columns, *category);
    const std::vector<char>& uncategorised = facts.uncategorised;
    auto group_of_row = filled_vector<std::uint32_t>(row_count);
    const std::vector<std::uint32_t> group_size =
        group_sizes(table, columns, facts.hashes, group_of_row);

    // Each group's kept row, once known: its topmost categorised row.
    constexpr std::uint32_t NONE_YET = UINT32_MAX;
    std::vector<std::uint32_t> kept_row(group_size.size(), NONE_YET);
    for (std::size_t position = 0; position < row_count; ++position) {
        std::uint32_t& kept = kept_row[group_of_row[position]];
        if (uncategorised[position] == 0 && kept == NONE_YET) {
            kept = static_cast<std::uint32_t>(position);
        }
    }

    // Walking in row order yields the positions already ascending over the whole table; a
    // group without a categorised row keeps the first it meets.
    Duplicates duplicates;
    for (std::size_t position = 0; position < row_count; ++position) {
        const std::size_t group = group_of_row[position];
        if (group_size[group] < 2 || uncategorised[position] == 0) {
            continue;
        }
        if (kept_row[group] == NONE_YET) {
            kept_row[group] = static_cast<std::uint32_t>(position);
        } else {
            duplicates.delete_positions.push_back(position);
            duplicates.kept_positions.push_back(kept_row[group]);
        }
    }
    return duplicates;
}

}  // namespace dedupe
