#pragma once

#include <string>
#include <string_view>

namespace dedupe {

// Appends the default full upper-case mapping of utf8 (Unicode's toUppercase: UnicodeData simple
// mappings overridden by the unconditional entries of SpecialCasing.txt; no language or context
// rules). Bytes that are not well-formed UTF-8 are copied through unchanged, so no input is lost or
// crashes.
void append_upper_case(std::string& out, std::string_view utf8);
std::string upper_case(std::string_view utf8);

}  // namespace dedupe
