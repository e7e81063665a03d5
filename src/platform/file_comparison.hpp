#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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

// Where two byte strings first differ (the shorter one's end when one is a beginning of the
// other), or nullopt when they are equal.
std::optional<std::size_t> first_difference(std::string_view first, std::string_view second);

// Whether the file holds exactly bytes.
bool file_holds_exactly(FileSystem& files, const std::filesystem::path& path,
                        std::string_view bytes);

// Whether two files hold the same bytes.
bool files_hold_the_same(FileSystem& files, const std::filesystem::path& first,
                         const std::filesystem::path& second);

// The file just written, read back whole from the disk (not from any copy in memory) piece by
// piece; throws std::runtime_error when it does not hold written_size bytes.
std::string read_back(FileSystem& files, const std::filesystem::path& path,
                      std::uint64_t written_size);

}  // namespace dedupe
