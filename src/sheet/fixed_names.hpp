#pragma once

#include <string_view>

namespace dedupe {

inline constexpr std::string_view TRANSACTIONS_SHEET = "Transactions";
inline constexpr std::string_view CATEGORY_COLUMN = "Category";
inline constexpr std::string_view DATE_COLUMN = "Date";
inline constexpr std::string_view AMOUNT_COLUMN = "Amount";
inline constexpr std::string_view ACCOUNT_COLUMN = "Account";
inline constexpr std::string_view FULL_DESCRIPTION_COLUMN = "Full Description";
inline constexpr std::string_view DESCRIPTION_COLUMN = "Description";

}  // namespace dedupe
