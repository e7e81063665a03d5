#pragma once

#include <filesystem>
#include <string_view>

#include "platform/file_system.hpp"

// Files a run writes beside the user's files and renames or removes once done (save files,
// partial backups). A run killed midway cannot clean up after itself, so these names carry the
// writer's process id: a later run removes those whose writer is gone and keeps those of a run
// that is still at work on them.
namespace dedupe {

// path + ".<pid>-<16 random lower-case hex digits>" + suffix, with this process's id; a file
// name too long for that to stay within the file systems' 255-unit limit is cut short first.
std::filesystem::path leftover_path(const std::filesystem::path& path, std::string_view suffix);

// Removes each regular file directly in folder (the current folder when empty) that is named
// prefix, then anything, then ".<pid>-<16 hex>" and suffix, exactly as leftover_path writes
// them, and whose pid is no running process or is this process's own (an earlier holder of our
// pid has ended). Symbolic links, folders and other names stay untouched; what cannot be listed
// or removed stays too, because cleaning up must never make a run fail. A long prefix is cut
// short as leftover_path cuts the names it writes.
void remove_stale_leftovers(FileSystem& files, const std::filesystem::path& folder,
                            const std::filesystem::path& prefix, std::string_view suffix) noexcept;

}  // namespace dedupe
