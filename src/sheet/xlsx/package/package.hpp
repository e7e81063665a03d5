#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sheet/xlsx/package/zip_reader.hpp"

// A workbook file as opened: its bytes held in memory (so reading never touches the file again
// and a later change on disk can be detected), the zip view over them and the part-name index.
namespace dedupe::xlsx {

struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct Package {
    std::filesystem::path path;
    std::shared_ptr<const std::string> bytes;
    FileStamp stamp;
    ZipHandle zip;
    // Normalised part name (see normalize_part_name) to zip entry index.
    std::unordered_map<std::string, zip_uint64_t> entries;
};

// Reads and checks the file; throws a one-line message for everything that is not a readable
// OOXML zip package (legacy or encrypted compound files, OpenDocument, plain text, damage).
Package open_package(const std::filesystem::path& path);

// Throws a message for the user when the workbook is open in another program, where a save of
// ours would be lost or fail: a spreadsheet application's lock file stands beside it, or (on
// Windows) another program holds the file open. Excel names its owner file "~$" + the file
// name (only Word shortens long names), LibreOffice ".~lock." + the file name + "#", beside a
// link's target rather than the link.
void refuse_if_open_elsewhere(const std::filesystem::path& path);
// What the user reads then, naming the lock file when there is one.
std::string open_elsewhere_message(const std::optional<std::filesystem::path>& lock_file);
// Whether another program has the file open for writing, or without letting it be renamed
// (Windows share modes; always false elsewhere, where nothing says so).
bool held_open_elsewhere(const std::filesystem::path& path);

// The size and modification time of the file now.
FileStamp stamp_file(const std::filesystem::path& path);
// The whole file, for the change check before saving.
std::string read_whole_file(const std::filesystem::path& path);

// Part names compare without a leading '/', with '\' read as '/' and ASCII letters folded,
// as readers of OPC packages do.
std::string normalize_part_name(std::string_view name);

std::optional<zip_uint64_t> find_part(const Package& package, std::string_view part_name);
// The part's zip entry or a clear "missing part" failure.
zip_uint64_t require_part(const Package& package, std::string_view part_name);

// Shown in messages: the path as UTF-8.
std::string display_path(const std::filesystem::path& path);

}  // namespace dedupe::xlsx
