#pragma once

#include <filesystem>

namespace dedupe {

// Removes the file at path (a native, null-terminated name) with the one call that a signal
// handler or a console control handler may make: unlink on POSIX, DeleteFileW on Windows.
// Defined once for each system (temporary_files_posix.cpp, temporary_files_windows.cpp).
void remove_file_from_handler(const std::filesystem::path::value_type* path) noexcept;

}  // namespace dedupe
