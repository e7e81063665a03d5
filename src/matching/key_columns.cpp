#include "matching/key_columns.hpp"

#include <algorithm>
#include <string_view>

#include "sheet/fixed_names.hpp"

namespace dedupe {

std::vector<std::string> build_key_columns(const std::vector<std::string>& columns) {
    const auto has = [&columns](std::string_view name) {
        return std::find(columns.begin(), columns.end(), name) != columns.end();
    };
    std::vector<std::string> key_columns;
    for (const std::string_view name : {DATE_COLUMN, AMOUNT_COLUMN, ACCOUNT_COLUMN}) {
        if (has(name)) {
            key_columns.emplace_back(name);
        }
    }
    if (has(FULL_DESCRIPTION_COLUMN)) {
        key_columns.emplace_back(FULL_DESCRIPTION_COLUMN);
    } else if (has(DESCRIPTION_COLUMN)) {
        key_columns.emplace_back(DESCRIPTION_COLUMN);
    }
    return key_columns;
}

}  // namespace dedupe
