#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/file_system.hpp"

// Checks of the user's files that any layer may make before it acts on them.
namespace dedupe {

// Throws a message for the user when the file is marked read-only: its owner may not write it
// (u-w), which is also how the read-only attribute shows on Windows. The bits decide, not
// access(2): root or an administrator could write anyway, but the user wants the file kept.
void refuse_read_only_workbook(FileSystem& files, const std::filesystem::path& path);

// Throws a message for the user when the workbook is open in another program, where a save of
// ours would be lost or fail: a spreadsheet application's lock file stands beside it, or (on
// Windows) another program holds the file open. Excel names its owner file "~$" + the file
// name (only Word shortens long names), LibreOffice ".~lock." + the file name + "#", beside a
// link's target rather than the link.
void refuse_if_open_elsewhere(FileSystem& files, const std::filesystem::path& path);
// What the user reads then, naming the lock file when there is one.
std::string open_elsewhere_message(const std::optional<std::filesystem::path>& lock_file);

// What the user reads when no new file can be made beside the workbook (a read-only mount, a
// folder without write permission): the save writes its new version there first.
std::string unwritable_folder_message(const std::system_error& error);
// Throws that message unless a file can be created beside path, checked by making one and
// removing it again.
void refuse_unwritable_folder(FileSystem& files, const std::filesystem::path& path);

// The file that path finally names, symbolic links in its last component followed: a save
// replaces that file, so that the link stays a link. Other paths come back unchanged.
std::filesystem::path final_link_target(FileSystem& files, const std::filesystem::path& path);

}  // namespace dedupe
