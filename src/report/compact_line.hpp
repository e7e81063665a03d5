#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sheet/transaction_table.hpp"

namespace dedupe {

// One listing line of a deleted row: two spaces, the date text, two spaces, the amount field,
// two spaces, the description cut and padded to 38 code points, two spaces, the account cut to
// 22. Without a description column the description field is all spaces.
std::string compact_line(const Record& record, std::optional<std::string_view> description_column);

}  // namespace dedupe
