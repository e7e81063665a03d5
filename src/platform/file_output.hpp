#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// The few file operations an atomic save needs, for POSIX and Windows.
namespace dedupe::xlsx {

// Creates path, failing if it exists; returns the descriptor.
int create_new_file(const std::filesystem::path& path);
void write_file_at(int descriptor, std::uint64_t offset, const void* data, std::size_t size);
// Forces the data to the disk (fsync / _commit).
void flush_file_to_disk(int descriptor);
void close_file(int descriptor) noexcept;
// Gives the file the owner and group of model where the system allows (POSIX only).
void copy_owner(int descriptor, const std::filesystem::path& model) noexcept;
// Makes a rename in folder durable (POSIX only; Windows needs nothing).
void sync_folder(const std::filesystem::path& folder) noexcept;

// Puts replacement (a file in the same folder) in the place of replaced, keeping replaced's
// permissions; throws a message for the user when it cannot, and replaced is then as it was.
// On Windows replacement first takes replaced's creation time and its user-set attributes (hidden,
// system, not content-indexed), and then ReplaceFileW also keeps the access rights (ACL), as the
// spreadsheet application's own save does.
void replace_file(const std::filesystem::path& replacement, const std::filesystem::path& replaced);

// The file that path finally names, symbolic links in its last component followed: a save
// replaces that file, so that the link stays a link. Other paths come back unchanged.
std::filesystem::path final_link_target(const std::filesystem::path& path);

}  // namespace dedupe::xlsx
