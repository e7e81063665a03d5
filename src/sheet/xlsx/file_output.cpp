#include "sheet/xlsx/file_output.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "sheet/xlsx/package.hpp"

namespace dedupe::xlsx {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " (" + std::strerror(errno) + ").");
}

}  // namespace

int create_new_file(const std::filesystem::path& path) {
#ifdef _WIN32
    int descriptor = -1;
    if (_wsopen_s(&descriptor, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW,
                  _S_IREAD | _S_IWRITE) != 0) {
        fail("The save file '" + display_path(path) + "' cannot be created");
    }
    return descriptor;
#else
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        fail("The save file '" + display_path(path) + "' cannot be created");
    }
    return descriptor;
#endif
}

void write_file_at(int descriptor, std::uint64_t offset, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
#ifdef _WIN32
    if (_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) {
        fail("The workbook could not be written");
    }
    while (size > 0) {
        const unsigned piece = size > (1U << 30) ? (1U << 30) : static_cast<unsigned>(size);
        const int written = _write(descriptor, bytes, piece);
        if (written <= 0) {
            fail("The workbook could not be written");
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
#else
    while (size > 0) {
        const ssize_t written = ::pwrite(descriptor, bytes, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            fail("The workbook could not be written");
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
#endif
}

void flush_file_to_disk(int descriptor) {
#ifdef _WIN32
    if (_commit(descriptor) != 0) {
        fail("The workbook could not be written to the disk");
    }
#else
    if (::fsync(descriptor) != 0) {
        fail("The workbook could not be written to the disk");
    }
#endif
}

void close_file(int descriptor) noexcept {
#ifdef _WIN32
    _close(descriptor);
#else
    ::close(descriptor);
#endif
}

void copy_owner(int descriptor, const std::filesystem::path& model) noexcept {
#ifdef _WIN32
    (void)descriptor;
    (void)model;
#else
    struct stat status {};
    if (::stat(model.c_str(), &status) == 0) {
        // Works for root or when only the group differs; otherwise the file stays the user's.
        (void)!::fchown(descriptor, status.st_uid, status.st_gid);
    }
#endif
}

void sync_folder(const std::filesystem::path& folder) noexcept {
#ifndef _WIN32
    const std::filesystem::path target = folder.empty() ? std::filesystem::path(".") : folder;
    const int descriptor = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
#else
    (void)folder;
#endif
}

}  // namespace dedupe::xlsx
