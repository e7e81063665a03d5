#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/file_checks.hpp"
#include "platform/file_descriptors.hpp"
#include "platform/file_system.hpp"
#include "platform/leftover_files.hpp"
#include "platform/temporary_files.hpp"
#include "platform/utf8_path.hpp"

namespace dedupe {

namespace fs = std::filesystem;

namespace file_descriptors {

int open_for_reading(const fs::path& path) {
    int descriptor = -1;
    if (_wsopen_s(&descriptor, path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0) != 0) {
        throw_errno();
    }
    return descriptor;
}

int create_new(const fs::path& path) {
    int descriptor = -1;
    if (_wsopen_s(&descriptor, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW,
                  _S_IREAD | _S_IWRITE) != 0) {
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

void close(int descriptor) noexcept {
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

void write_all_at(int descriptor, std::uint64_t offset, const char* data, std::size_t size) {
    if (_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) {
        throw_errno();
    }
    while (size > 0) {
        const unsigned piece = size > (1U << 30) ? (1U << 30) : static_cast<unsigned>(size);
        const int written = _write(descriptor, data, piece);
        if (written <= 0) {
            throw_errno();
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void sync(int descriptor) {
    if (_commit(descriptor) != 0) {
        throw_errno();
    }
}

// Windows files take their owner from the process that makes them.
void copy_owner(int /*descriptor*/, const fs::path& /*model*/) noexcept {}

}  // namespace file_descriptors

namespace {

using file_descriptors::throw_errno;

[[noreturn]] void throw_last_error() {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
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

void RealFileSystem::copy_details(const fs::path& from, const fs::path& to) {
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
}

void RealFileSystem::replace(const fs::path& replacement, const fs::path& replaced,
                             bool keep_replaced_details) {
    if (keep_replaced_details) {
        replace_keeping_details(replacement, replaced, *this);
        return;
    }
    std::error_code error;
    fs::rename(replacement, replaced, error);
    file_descriptors::throw_if(error);
}

void RealFileSystem::move_to_new(const fs::path& from, const fs::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when to exists.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
            throw std::system_error(std::make_error_code(std::errc::file_exists));
        }
        throw std::system_error(static_cast<int>(code), std::system_category());
    }
}

// Windows has no call that writes a folder's entries by themselves; the moves above write
// through.
void RealFileSystem::sync_folder(const fs::path& /*folder*/) noexcept {}

bool RealFileSystem::held_open_elsewhere(const fs::path& path) {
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
    return false;
}

}  // namespace dedupe
