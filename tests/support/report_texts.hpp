#pragma once

#include <string>
#include <string_view>

// Texts the report prints for what is missing, and the column it describes transactions by.
namespace dedupe::test {

// Escaped so that no run of question marks reads as a trigraph.
inline const std::string BLANK_DATE = "?\?\?\?-?\?-?\?";
inline const std::string BLANK_BUCKET = "?\?\?\?-?\?";

inline constexpr std::string_view FULL_DESCRIPTION = "Full Description";

}  // namespace dedupe::test
