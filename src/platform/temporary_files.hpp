#pragma once

#include <filesystem>

namespace dedupe {

// Removes the half-written file of a save that is in progress, if there is one. Only calls
// that are async-signal-safe (unlink on POSIX, DeleteFileW on Windows), so a SIGINT handler or
// a console control handler may call it; afterwards the save fails and the workbook is left
// as it was. Save files lie next to the workbook, named
// "<workbook name>.<pid>-<16 hex>.dedupe-save".
void remove_pending_temporary_files() noexcept;

}  // namespace dedupe

namespace dedupe::xlsx {

// A fresh name for the save file of workbook, in the workbook's own folder.
std::filesystem::path temporary_path_for(const std::filesystem::path& workbook);

// Removes the save files of workbook that killed runs left behind; those of a run still
// saving stay. Never fails.
void remove_stale_temporary_files(const std::filesystem::path& workbook) noexcept;

// The one save file in progress; the interrupt cleanup removes it. Setting a new one replaces
// the old entry.
void register_pending_temporary_file(const std::filesystem::path& path) noexcept;
void clear_pending_temporary_file() noexcept;

}  // namespace dedupe::xlsx
