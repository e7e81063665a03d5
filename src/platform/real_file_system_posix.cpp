#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_descriptors.hpp"
#include "platform/file_system.hpp"

namespace dedupe {

namespace fs = std::filesystem;

namespace file_descriptors {

int open_for_reading(const fs::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw_errno();
    }
    return descriptor;
}

int create_new(const fs::path& path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw_errno();
    }
    return descriptor;
}

std::uintmax_t size_of(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && status.st_size > 0
               ? static_cast<std::uintmax_t>(status.st_size)
               : 0;
}

std::size_t read_some(int descriptor, char* data, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(descriptor, data, size);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            throw_errno();
        }
    }
}

void seek_to(int descriptor, std::uint64_t offset) {
    if (::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) < 0) {
        throw_errno();
    }
}

void write_all_at(int descriptor, std::uint64_t offset, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::pwrite(descriptor, data, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw_errno();
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

void sync(int descriptor) {
    if (::fsync(descriptor) != 0) {
        throw_errno();
    }
}

void copy_owner(int descriptor, const fs::path& model) noexcept {
    struct stat status {};
    if (::stat(model.c_str(), &status) == 0) {
        // Works for root or when only the group differs; otherwise the file stays the user's.
        (void)!::fchown(descriptor, status.st_uid, status.st_gid);
    }
}

void close(int descriptor) noexcept {
    ::close(descriptor);
}

}  // namespace file_descriptors

void RealFileSystem::copy_details(const fs::path& from, const fs::path& to) {
    fs::last_write_time(to, fs::last_write_time(from));
    fs::permissions(to, fs::status(from).permissions());
}

void RealFileSystem::replace(const fs::path& replacement, const fs::path& replaced,
                             bool keep_replaced_details) {
    std::error_code error;
    if (keep_replaced_details) {
        fs::permissions(replacement, fs::status(replaced).permissions(), error);
        file_descriptors::throw_if(error);
    }
    fs::rename(replacement, replaced, error);
    file_descriptors::throw_if(error);
}

void RealFileSystem::move_to_new(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        file_descriptors::throw_errno();
    }
    // A file system without that rename: a hard link is made only where no name is.
    if (::link(from.c_str(), to.c_str()) != 0) {
        file_descriptors::throw_errno();
    }
    ::unlink(from.c_str());
}

void RealFileSystem::sync_folder(const fs::path& folder) noexcept {
    const fs::path target = folder.empty() ? fs::path(".") : folder;
    const int descriptor = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// Nothing on POSIX keeps a file from being replaced while another program has it open.
bool RealFileSystem::held_open_elsewhere(const fs::path& /*path*/) {
    return false;
}

}  // namespace dedupe
