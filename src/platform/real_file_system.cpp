#include "platform/file_system.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/file_checks.hpp"
#include "platform/huge_pages.hpp"
#include "platform/leftover_files.hpp"
#include "platform/temporary_files.hpp"
#include "platform/utf8_path.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dedupe {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FIRST_READ_SIZE = std::size_t{1} << 16;

[[noreturn]] void throw_errno() {
    throw std::system_error(errno, std::generic_category());
}

void throw_if(const std::error_code& error) {
    if (error) {
        throw std::system_error(error);
    }
}

#ifdef _WIN32
[[noreturn]] void throw_last_error() {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

int open_for_reading(const fs::path& path) {
    int descriptor = -1;
    if (_wsopen_s(&descriptor, path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0) != 0) {
        throw_errno();
    }
    return descriptor;
}

std::size_t read_some(int descriptor, char* data, std::size_t size) {
    const unsigned piece = size > (1U << 30) ? (1U << 30) : static_cast<unsigned>(size);
    const int count = _read(descriptor, data, piece);
    if (count < 0) {
        throw_errno();
    }
    return static_cast<std::size_t>(count);
}

void close_descriptor(int descriptor) noexcept {
    _close(descriptor);
}

void seek_to(int descriptor, std::uint64_t offset) {
    if (_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) {
        throw_errno();
    }
}

std::uintmax_t size_of(int descriptor) {
    struct _stat64 status {};
    return _fstat64(descriptor, &status) == 0 && status.st_size > 0
               ? static_cast<std::uintmax_t>(status.st_size)
               : 0;
}

// The attributes a user sets on a file, which a new file may take as they are. The others tell how
// the data is stored (compressed, encrypted, sparse, a reparse point, offline, temporary) and
// would be wrong on a file written otherwise.
constexpr DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives replacement the creation time and the kept attributes of replaced, on the disk before the
// switch, so that any replace keeps them; Wine's ReplaceFileW carries neither over. The archive
// bit is set whatever the original's: the content changed since the last backup. The save goes on
// without them where the file system refuses; read-only never gets this far.
void carry_over_file_details(const fs::path& replacement, const fs::path& replaced) noexcept {
    WIN32_FILE_ATTRIBUTE_DATA original{};
    if (!GetFileAttributesExW(replaced.c_str(), GetFileExInfoStandard, &original)) {
        return;
    }
    const HANDLE handle = CreateFileW(replacement.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return;
    }
    // Times left at zero stay as they are.
    FILE_BASIC_INFO details{};
    details.CreationTime.LowPart = original.ftCreationTime.dwLowDateTime;
    details.CreationTime.HighPart = static_cast<LONG>(original.ftCreationTime.dwHighDateTime);
    details.FileAttributes = (original.dwFileAttributes & KEPT_ATTRIBUTES) | FILE_ATTRIBUTE_ARCHIVE;
    if (SetFileInformationByHandle(handle, FileBasicInfo, &details, sizeof(details))) {
        FlushFileBuffers(handle);
    }
    CloseHandle(handle);
}

// ReplaceFileW, which keeps the replaced file's access rights (ACL), and what to do where it
// cannot.
void replace_keeping_details(const fs::path& replacement, const fs::path& replaced,
                             FileSystem& files) {
    // The original goes to a save-file name of its own first, so that whatever step fails it is
    // still in place or can be put back; a run killed before it is deleted leaves it to the
    // next run's clean-up, as any save file.
    const fs::path old = leftover_path(replaced, SAVE_FILE_SUFFIX);
    carry_over_file_details(replacement, replaced);
    if (ReplaceFileW(replaced.c_str(), replacement.c_str(), old.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr)) {
        DeleteFileW(old.c_str());
        return;
    }
    const DWORD code = GetLastError();
    switch (code) {
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
            // The original was moved aside and the new file did not follow it.
            if (!MoveFileExW(old.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH)) {
                throw std::runtime_error("The saved copy could not replace the workbook (" +
                                         std::system_category().message(static_cast<int>(code)) +
                                         "), and the original is left as '" + utf8_text(old) +
                                         "'; rename it to '" + utf8_text(replaced.filename()) +
                                         "'.");
            }
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            throw std::runtime_error(open_elsewhere_message(std::nullopt));
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
            if (files.held_open_elsewhere(replaced)) {
                throw std::runtime_error(open_elsewhere_message(std::nullopt));
            }
            break;
        default:
            // Some network file systems cannot do it; a plain replace still can.
            if (MoveFileExW(replacement.c_str(), replaced.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                return;
            }
            throw_last_error();
    }
    throw std::system_error(static_cast<int>(code), std::system_category());
}
#else
int open_for_reading(const fs::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

void close_descriptor(int descriptor) noexcept {
    ::close(descriptor);
}

void seek_to(int descriptor, std::uint64_t offset) {
    if (::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) < 0) {
        throw_errno();
    }
}
#endif

struct Descriptor {
    explicit Descriptor(int descriptor) : value(descriptor) {}
    int value;
    ~Descriptor() { close_descriptor(value); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

class RealOutputFile final : public OutputFile {
  public:
    explicit RealOutputFile(int descriptor) : descriptor_(descriptor) {}
    ~RealOutputFile() override { close(); }
    RealOutputFile(const RealOutputFile&) = delete;
    RealOutputFile& operator=(const RealOutputFile&) = delete;

    void write_at(std::uint64_t offset, const void* data, std::size_t size) override {
        const char* bytes = static_cast<const char*>(data);
#ifdef _WIN32
        if (_lseeki64(descriptor_, static_cast<__int64>(offset), SEEK_SET) < 0) {
            throw_errno();
        }
        while (size > 0) {
            const unsigned piece = size > (1U << 30) ? (1U << 30) : static_cast<unsigned>(size);
            const int written = _write(descriptor_, bytes, piece);
            if (written <= 0) {
                throw_errno();
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
#else
        while (size > 0) {
            const ssize_t written = ::pwrite(descriptor_, bytes, size, static_cast<off_t>(offset));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                throw_errno();
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
            offset += static_cast<std::uint64_t>(written);
        }
#endif
    }

    void sync() override {
#ifdef _WIN32
        if (_commit(descriptor_) != 0) {
            throw_errno();
        }
#else
        if (::fsync(descriptor_) != 0) {
            throw_errno();
        }
#endif
    }

    void copy_owner([[maybe_unused]] const fs::path& model) noexcept override {
#ifndef _WIN32
        struct stat status {};
        if (::stat(model.c_str(), &status) == 0) {
            // Works for root or when only the group differs; otherwise the file stays the user's.
            (void)!::fchown(descriptor_, status.st_uid, status.st_gid);
        }
#endif
    }

    void close() noexcept override {
        if (descriptor_ >= 0) {
            close_descriptor(descriptor_);
            descriptor_ = -1;
        }
    }

  private:
    int descriptor_;
};

}  // namespace

std::string RealFileSystem::read_file(const fs::path& path, std::uintmax_t limit) {
    const Descriptor file(open_for_reading(path));
    const std::uintmax_t most = limit + 1;
    // Room for the whole file at once (and a byte more, to see its end in the same reads): a
    // big workbook read into a growing buffer would be copied and faulted in again and again.
    const std::uintmax_t expected =
        std::max<std::uintmax_t>(size_of(file.value) + 1, FIRST_READ_SIZE);
    const auto first_size = static_cast<std::size_t>(std::min<std::uintmax_t>(most, expected));
    std::string bytes;
    bytes.reserve(first_size);
    advise_huge_pages(bytes.data(), bytes.capacity());
    bytes.resize(first_size);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= most) {
                return bytes;
            }
            bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(most, filled * 2)));
        }
        const std::size_t count =
            read_some(file.value, bytes.data() + filled, bytes.size() - filled);
        if (count == 0) {
            bytes.resize(filled);
            return bytes;
        }
        filled += count;
    }
}

std::string RealFileSystem::read_part(const fs::path& path, std::uint64_t offset,
                                      std::size_t size) {
    const Descriptor file(open_for_reading(path));
    seek_to(file.value, offset);
    std::string bytes(size, '\0');
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t count = read_some(file.value, bytes.data() + filled, size - filled);
        if (count == 0) {
            break;
        }
        filled += count;
    }
    bytes.resize(filled);
    return bytes;
}

FileStamp RealFileSystem::stamp(const fs::path& path) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = fs::file_size(path, error);
    throw_if(error);
    stamp.modified = fs::last_write_time(path, error);
    throw_if(error);
    return stamp;
}

FileStatus RealFileSystem::status(const fs::path& path) noexcept {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        return {};
    }
    if (fs::is_directory(status)) {
        return {FileKind::folder, false};
    }
    const bool read_only = (status.permissions() & fs::perms::owner_write) == fs::perms::none;
    return {fs::is_regular_file(status) ? FileKind::file : FileKind::other, read_only};
}

std::optional<fs::path> RealFileSystem::read_link(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
        return std::nullopt;
    }
    fs::path target = fs::read_symlink(path, error);
    throw_if(error);
    return target;
}

std::unique_ptr<OutputFile> RealFileSystem::create_new(const fs::path& path) {
#ifdef _WIN32
    int descriptor = -1;
    if (_wsopen_s(&descriptor, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW,
                  _S_IREAD | _S_IWRITE) != 0) {
        throw_errno();
    }
#else
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw_errno();
    }
#endif
    return std::make_unique<RealOutputFile>(descriptor);
}

#ifdef _WIN32
namespace {

// Owns a handle from CreateFileW.
struct FileHandle {
    explicit FileHandle(HANDLE opened) : handle(opened) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    HANDLE handle;
};

// The file's times of creation, last access and last change, to the file system's own
// precision (100 ns on NTFS), which the standard library's file clock does not always keep.
void copy_file_times(const fs::path& from, const fs::path& to) {
    const FileHandle source(CreateFileW(from.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (source.handle == INVALID_HANDLE_VALUE) {
        throw_last_error();
    }
    FILETIME created{};
    FILETIME accessed{};
    FILETIME written{};
    if (!GetFileTime(source.handle, &created, &accessed, &written)) {
        throw_last_error();
    }
    const FileHandle target(CreateFileW(to.c_str(), FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (target.handle == INVALID_HANDLE_VALUE) {
        throw_last_error();
    }
    if (!SetFileTime(target.handle, &created, &accessed, &written)) {
        throw_last_error();
    }
}

}  // namespace
#endif

void RealFileSystem::copy_details(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    copy_file_times(from, to);
    // What a copy by the system (CopyFileW) keeps: the user-set attributes, read-only among them.
    constexpr DWORD COPIED_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                        FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        throw_last_error();
    }
    const DWORD copied = attributes & COPIED_ATTRIBUTES;
    if (!SetFileAttributesW(to.c_str(), copied == 0 ? FILE_ATTRIBUTE_NORMAL : copied)) {
        throw_last_error();
    }
#else
    fs::last_write_time(to, fs::last_write_time(from));
    fs::permissions(to, fs::status(from).permissions());
#endif
}

void RealFileSystem::replace(const fs::path& replacement, const fs::path& replaced,
                             bool keep_replaced_details) {
    std::error_code error;
    if (keep_replaced_details) {
#ifdef _WIN32
        replace_keeping_details(replacement, replaced, *this);
        return;
#else
        fs::permissions(replacement, fs::status(replaced).permissions(), error);
        throw_if(error);
#endif
    }
    fs::rename(replacement, replaced, error);
    throw_if(error);
}

void RealFileSystem::move_to_new(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails when to exists.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
            throw std::system_error(std::make_error_code(std::errc::file_exists));
        }
        throw std::system_error(static_cast<int>(code), std::system_category());
    }
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        throw_errno();
    }
    // A file system without that rename: a hard link is made only where no name is.
    if (::link(from.c_str(), to.c_str()) != 0) {
        throw_errno();
    }
    ::unlink(from.c_str());
#endif
}

void RealFileSystem::remove(const fs::path& path) noexcept {
    std::error_code ignored;
    fs::remove(path, ignored);
}

void RealFileSystem::sync_folder([[maybe_unused]] const fs::path& folder) noexcept {
#ifndef _WIN32
    const fs::path target = folder.empty() ? fs::path(".") : folder;
    const int descriptor = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
#endif
}

std::vector<fs::path> RealFileSystem::list_files(const fs::path& folder) {
    std::vector<fs::path> names;
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    // What cannot be listed is left out.
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        std::error_code status_error;
        if (fs::is_regular_file(entries->symlink_status(status_error)) && !status_error) {
            names.push_back(entries->path().filename());
        }
    }
    return names;
}

bool RealFileSystem::held_open_elsewhere([[maybe_unused]] const fs::path& path) {
#ifdef _WIN32
    // Refused when another handle may write, or does not let the file be renamed: exactly the
    // handles that a spreadsheet application keeps on an open workbook.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
    }
    CloseHandle(handle);
#endif
    return false;
}

}  // namespace dedupe
