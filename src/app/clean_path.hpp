#pragma once

#include <string>
#include <string_view>

namespace dedupe {

// The bare path from the line the user entered: white space trimmed, and unwrapped from the
// form a PowerShell console inserts for a dragged file (& 'C:\It''s.xlsx') or from double quotes.
std::string clean_path(std::string_view raw);

}  // namespace dedupe
