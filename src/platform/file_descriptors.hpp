#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

// The operating system's calls on open files, by C runtime descriptor, that the real file system
// is built on: real_file_system_posix.cpp and real_file_system_windows.cpp each define them.
namespace dedupe::file_descriptors {

int open_for_reading(const std::filesystem::path& path);
// Fails when path exists; the new file is the user's alone.
int create_new(const std::filesystem::path& path);
std::uintmax_t size_of(int descriptor);
// What one call reads, 0 at the end of the file.
std::size_t read_some(int descriptor, char* data, std::size_t size);
void seek_to(int descriptor, std::uint64_t offset);
void write_all_at(int descriptor, std::uint64_t offset, const char* data, std::size_t size);
void sync(int descriptor);
// The owner and group of model, where the system lets this process give them.
void copy_owner(int descriptor, const std::filesystem::path& model) noexcept;
void close(int descriptor) noexcept;

[[noreturn]] inline void throw_errno() {
    throw std::system_error(errno, std::generic_category());
}

inline void throw_if(const std::error_code& error) {
    if (error) {
        throw std::system_error(error);
    }
}

}  // namespace dedupe::file_descriptors
