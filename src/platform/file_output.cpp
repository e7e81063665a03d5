#include "platform/file_output.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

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

#include "platform/temporary_files.hpp"
#include "sheet/xlsx/package/package.hpp"

namespace dedupe::xlsx {

namespace {

// As many links as Linux follows in one path before it gives up with ELOOP.
constexpr int MAX_LINK_HOPS = 40;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " (" + std::strerror(errno) + ").");
}

[[noreturn]] void fail_to_replace(const std::string& reason) {
    throw std::runtime_error("The saved copy could not replace the workbook (" + reason +
                             "); the workbook is unchanged.");
}

#ifdef _WIN32
std::string system_message(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

// The attributes a user sets on a file, which a new file may take as they are. The others tell how
// the data is stored (compressed, encrypted, sparse, a reparse point, offline, temporary) and
// would be wrong on a file written otherwise; read-only never gets this far.
constexpr DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives replacement the creation time and the kept attributes of replaced, on the disk before the
// switch, so that any replace keeps them; Wine's ReplaceFileW carries neither over. The archive
// bit is set whatever the original's: the content changed since the last backup. The save goes on
// without them where the file system refuses.
void carry_over_file_details(const std::filesystem::path& replacement,
                             const std::filesystem::path& replaced) noexcept {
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
#endif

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

void replace_file(const std::filesystem::path& replacement, const std::filesystem::path& replaced) {
#ifdef _WIN32
    // The original goes to a save-file name of its own first, so that whatever step fails it is
    // still in place or can be put back; a run killed before it is deleted leaves it to the
    // next run's clean-up, as any save file.
    const std::filesystem::path old = temporary_path_for(replaced);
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
                                         system_message(code) + "), and the original is left as '" +
                                         display_path(old) + "'; rename it to '" +
                                         display_path(replaced.filename()) + "'.");
            }
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            throw std::runtime_error(open_elsewhere_message(std::nullopt));
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
            if (held_open_elsewhere(replaced)) {
                throw std::runtime_error(open_elsewhere_message(std::nullopt));
            }
            break;
        default:
            // Some network file systems cannot do it; a plain replace still can.
            if (MoveFileExW(replacement.c_str(), replaced.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                return;
            }
            fail_to_replace(system_message(GetLastError()));
    }
    fail_to_replace(system_message(code));
#else
    std::error_code error;
    std::filesystem::permissions(replacement, std::filesystem::status(replaced).permissions(),
                                 error);
    if (!error) {
        std::filesystem::rename(replacement, replaced, error);
    }
    if (error) {
        fail_to_replace(error.message());
    }
#endif
}

std::filesystem::path final_link_target(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) {
            return current;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) {
            throw std::runtime_error("The link '" + display_path(current) +
                                     "' to the workbook cannot be read (" + error.message() + ").");
        }
        // A relative target counts from the folder that holds the link.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    throw std::runtime_error("The path '" + display_path(path) +
                             "' goes through too many symbolic links to reach a workbook.");
}

}  // namespace dedupe::xlsx
