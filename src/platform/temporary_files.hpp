#pragma once

#include <filesystem>
#include <string_view>

// The save file in progress, which an interrupt must remove. The only process-wide state of the
// tool: a signal handler cannot be handed anything.
namespace dedupe {

// Save files lie next to the workbook, named "<workbook name>.<pid>-<16 hex>.dedupe-save".
inline constexpr std::string_view SAVE_FILE_SUFFIX = ".dedupe-save";

// Removes the half-written file of a save that is in progress, if there is one. Only calls
// that are async-signal-safe (unlink on POSIX, DeleteFileW on Windows), so a SIGINT handler or
// a console control handler may call it; afterwards the save fails and the workbook is left
// as it was.
void remove_pending_temporary_files() noexcept;

// The one save file in progress; the interrupt cleanup removes it. Setting a new one replaces
// the old entry.
void register_pending_temporary_file(const std::filesystem::path& path) noexcept;
void clear_pending_temporary_file() noexcept;

}  // namespace dedupe
