#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file_system.hpp"
#include "zip/zip_reader.hpp"

// A workbook file as opened: its bytes held in memory (so reading never touches the file again
// and a later change on disk can be detected), the zip view over them and the part-name index.
namespace dedupe::xlsx {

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
Package open_package(FileSystem& files, const std::filesystem::path& path);

// A package just written, read back from the disk (not from memory) with its zip structure
// checked strictly: the file must hold written_size bytes. Throws SaveNotReadBack.
Package read_back_package(FileSystem& files, const std::filesystem::path& path,
                          std::uint64_t written_size);

// The size and modification time of the file now.
FileStamp stamp_file(FileSystem& files, const std::filesystem::path& path);
// Whether the file holds exactly bytes, for the change check before saving.
bool file_holds(FileSystem& files, const std::filesystem::path& path, std::string_view bytes);

// Part names compare without a leading '/', with '\' read as '/' and ASCII letters folded,
// as readers of OPC packages do.
std::string normalize_part_name(std::string_view name);

std::optional<zip_uint64_t> find_part(const Package& package, std::string_view part_name);
// The part's zip entry or a clear "missing part" failure.
zip_uint64_t require_part(const Package& package, std::string_view part_name);

}  // namespace dedupe::xlsx
