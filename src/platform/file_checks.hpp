#pragma once

#include <filesystem>

// Checks of the user's files that any layer may make before it acts on them.
namespace dedupe {

// Throws a message for the user when the file is marked read-only: its owner may not write it
// (u-w), which is also how the read-only attribute shows on Windows. The bits decide, not
// access(2): root or an administrator could write anyway, but the user wants the file kept.
void refuse_read_only_workbook(const std::filesystem::path& path);

}  // namespace dedupe
