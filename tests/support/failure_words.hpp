#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace dedupe::test {

// The system's own words for a failure, which the tool's messages end in: known on POSIX
// (strerror's), not on Windows, whose words follow the installation's language
// (failure_words_posix.cpp, failure_words_windows.cpp).
std::optional<std::string> failure_words(std::errc code);

}  // namespace dedupe::test
