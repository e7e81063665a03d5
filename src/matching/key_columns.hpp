#pragma once

#include <string>
#include <vector>

namespace dedupe {

// The columns whose cells make up the matching key: Date, Amount, Account (those present), then
// Full Description, or Description when there is no Full Description.
std::vector<std::string> build_key_columns(const std::vector<std::string>& columns);

}  // namespace dedupe
