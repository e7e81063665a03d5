#pragma once

#include <string_view>

namespace dedupe {

// Whether a console answer, trimmed of white space and lower-cased, is exactly "y".
bool is_yes(std::string_view answer);

}  // namespace dedupe
