#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dedupe {

// A path from UTF-8 text, and back; on Windows a plain char string would be read in the
// console's code page instead.
std::filesystem::path utf8_path(std::string_view text);
std::string utf8_text(const std::filesystem::path& path);

}  // namespace dedupe
