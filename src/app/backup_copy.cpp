#include "app/backup_copy.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/leftover_files.hpp"
#include "platform/utf8_path.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace dedupe {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t CHUNK = 1 << 16;
constexpr std::string_view PARTIAL_SUFFIX = ".partial";

// What the backups of one workbook share: the file name up to and including its last
// ".backup-", or the whole name when it has none.
fs::path backup_name_prefix(const fs::path& backup) {
    const fs::path::string_type name = backup.filename().native();
    const fs::path::string_type marker = fs::path(".backup-").native();
    const std::size_t at = name.rfind(marker);
    return at == fs::path::string_type::npos ? name : name.substr(0, at + marker.size());
}

bool same_bytes(const fs::path& left, const fs::path& right) {
    std::ifstream left_file(left, std::ios::binary);
    std::ifstream right_file(right, std::ios::binary);
    if (!left_file || !right_file) {
        return false;
    }
    std::array<char, CHUNK> left_chunk{};
    std::array<char, CHUNK> right_chunk{};
    for (;;) {
        left_file.read(left_chunk.data(), left_chunk.size());
        right_file.read(right_chunk.data(), right_chunk.size());
        const std::streamsize left_count = left_file.gcount();
        if (left_count != right_file.gcount() ||
            !std::equal(left_chunk.begin(), left_chunk.begin() + left_count, right_chunk.begin())) {
            return false;
        }
        if (left_count == 0 || !left_file || !right_file) {
            return left_file.eof() && right_file.eof();
        }
    }
}

#ifndef _WIN32
[[noreturn]] void throw_errno() {
    throw std::system_error(errno, std::generic_category());
}

// Byte for byte, reporting the system's reason for a failure (the file system's copy reports
// a short write on a full disk as a mere input/output error).
void copy_bytes(const fs::path& from, const fs::path& to) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> source(std::fopen(from.c_str(), "rb"),
                                                                 &std::fclose);
    if (!source) {
        throw_errno();
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> target(std::fopen(to.c_str(), "wb"),
                                                           &std::fclose);
    if (!target) {
        throw_errno();
    }
    std::array<char, CHUNK> chunk{};
    for (;;) {
        const std::size_t count = std::fread(chunk.data(), 1, chunk.size(), source.get());
        if (count < chunk.size() && std::ferror(source.get())) {
            throw_errno();
        }
        if (std::fwrite(chunk.data(), 1, count, target.get()) != count) {
            throw_errno();
        }
        if (count < chunk.size()) {
            break;
        }
    }
    // Closing flushes the last bytes, where a full disk often shows first.
    if (std::fclose(target.release()) != 0) {
        throw_errno();
    }
}
#endif

void copy_into(const fs::path& from, const fs::path& copy) {
#ifdef _WIN32
    // CopyFileW carries the times and attributes itself, at the file system's full precision.
    if (CopyFileW(from.c_str(), copy.c_str(), FALSE) == 0) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    }
#else
    copy_bytes(from, copy);
    fs::last_write_time(copy, fs::last_write_time(from));
    fs::permissions(copy, fs::status(from).permissions());
#endif
    check_backup_matches(from, copy);
}

}  // namespace

void check_backup_matches(const fs::path& original, const fs::path& copy) {
    if (fs::file_size(original) != fs::file_size(copy) || !same_bytes(original, copy)) {
        throw std::runtime_error("the copy does not match the workbook file");
    }
}

void copy_backup(const fs::path& from, const fs::path& to) {
    remove_stale_leftovers(to.parent_path(), backup_name_prefix(to), PARTIAL_SUFFIX);
    fs::path partial;
    try {
        partial = leftover_path(to, PARTIAL_SUFFIX);
        copy_into(from, partial);
        fs::rename(partial, to);
    } catch (const std::exception& error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        const auto* system_error = dynamic_cast<const std::system_error*>(&error);
        throw std::runtime_error("cannot copy the workbook to " + utf8_text(to) + ": " +
                                 (system_error ? system_error->code().message() : error.what()));
    }
}

}  // namespace dedupe
