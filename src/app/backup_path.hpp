#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dedupe {

// The path less its extension, split by Windows rules on every platform: both \ and / end a
// component, a drive's colon does not; the extension runs from the last component's last dot,
// except that a dot among the component's leading dots starts none. A trailing dot is an
// extension of its own.
std::string_view base_path(std::string_view workbook_path);

// A file the run writes beside the workbook: the base path, "." and kind, "-" and the
// timestamp, "-<attempt>" from the second attempt on (for a name already taken), then
// extension (with its dot).
std::string timestamped_path_beside(std::string_view workbook_path, std::string_view kind,
                                    std::string_view timestamp, unsigned attempt,
                                    std::string_view extension);

// Where the backup goes: the base path, ".backup-", the timestamp, then "-<attempt>" from the
// second attempt on (for a name already taken), and the workbook's own extension, so that the
// spreadsheet application opens the backup as what it is (".xlsx" for a path without one).
std::string backup_path(std::string_view workbook_path, std::string_view timestamp,
                        unsigned attempt = 1);

// What the backups of one workbook share: the file name of backup up to and including its last
// ".backup-", or the whole name when it has none.
std::filesystem::path backup_name_prefix(const std::filesystem::path& backup);

}  // namespace dedupe
