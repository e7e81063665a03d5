#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"

// Reading back what was written, and comparing it with what was meant: the backup's check and
// the save's both go through here. Files are compared piece by piece through
// FileSystem::read_part, so that checking a big file against its copy never holds it whole a
// second time.
namespace dedupe {

// The pieces in which files are compared and copied.
inline constexpr std::size_t FILE_PIECE_BYTES = std::size_t{1} << 20;

// Whether the file holds exactly bytes.
bool file_holds_exactly(FileSystem& files, const std::filesystem::path& path,
                        std::string_view bytes);

// Whether two files hold the same bytes.
bool files_hold_the_same(FileSystem& files, const std::filesystem::path& first,
                         const std::filesystem::path& second);

// The file just written, read back whole from the disk (not from any copy in memory); throws
// std::runtime_error when it does not hold written_size bytes.
std::string read_back(FileSystem& files, const std::filesystem::path& path,
                      std::uint64_t written_size);

}  // namespace dedupe
