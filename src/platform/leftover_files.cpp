#include "platform/leftover_files.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <type_traits>

#include "platform/processes.hpp"

namespace dedupe {

namespace {

namespace fs = std::filesystem;

using NativeString = fs::path::string_type;
using NativeChar = fs::path::value_type;

constexpr std::size_t HEX_DIGITS = 16;
// The longest process id in decimal: 32 bits on Windows, pid_t on POSIX.
constexpr std::size_t MAX_PID_DIGITS = 10;

// Errs on the side of running: a file of a process that might be alive is never removed.
bool is_running(std::uint64_t pid) noexcept {
    if (pid == own_process_id()) {
        return false;
    }
    return process_may_be_running(pid);
}

bool is_digit(NativeChar c) {
    return c >= '0' && c <= '9';
}

bool is_hex(NativeChar c) {
    return is_digit(c) || (c >= 'a' && c <= 'f');
}

// The writer's process id when name is prefix + anything + ".<pid>-<16 hex>" + suffix, else 0
// (never a pid we write). The pid is the run of digits before the hex, so the split is unique.
std::uint64_t writer_of(const NativeString& name, const NativeString& prefix,
                        const NativeString& suffix) {
    constexpr std::size_t SHORTEST_TAG = 1 + 1 + 1 + HEX_DIGITS;  // ".<digit>-<hex>"
    if (name.size() < prefix.size() + SHORTEST_TAG + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return 0;
    }
    const std::size_t hex_start = name.size() - suffix.size() - HEX_DIGITS;
    for (std::size_t i = hex_start; i < hex_start + HEX_DIGITS; ++i) {
        if (!is_hex(name[i])) {
            return 0;
        }
    }
    const std::size_t digits_end = hex_start - 1;
    if (name[digits_end] != '-') {
        return 0;
    }
    std::size_t digits_start = digits_end;
    while (digits_start > prefix.size() + 1 && is_digit(name[digits_start - 1])) {
        --digits_start;
    }
    const std::size_t digits = digits_end - digits_start;
    if (name[digits_start - 1] != '.' || digits == 0 || digits > MAX_PID_DIGITS ||
        name[digits_start] == '0') {
        return 0;
    }
    std::uint64_t pid = 0;
    for (std::size_t i = digits_start; i < digits_end; ++i) {
        pid = pid * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    return pid <= largest_process_id() ? pid : 0;
}

// The longest file name the usual file systems take, in native units: bytes on POSIX (NAME_MAX),
// UTF-16 units on Windows.
constexpr std::size_t MAX_NAME_UNITS = 255;

// Whether c continues a character rather than starting one (a UTF-8 continuation byte, a
// UTF-16 low surrogate), so that a name is never cut inside a character.
template <typename Char>
bool continues_character(Char c) {
    if constexpr (std::is_same_v<Char, wchar_t>) {
        return c >= 0xDC00 && c <= 0xDFFF;
    } else {
        return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
    }
}

// name cut to what leaves room for the longest tag and suffix within the name limit.
NativeString fitting_stem(const NativeString& name, std::size_t suffix_units) {
    const std::size_t room = MAX_NAME_UNITS - (1 + MAX_PID_DIGITS + 1 + HEX_DIGITS) - suffix_units;
    if (name.size() <= room) {
        return name;
    }
    std::size_t cut = room;
    while (cut > 0 && continues_character(name[cut])) {
        --cut;
    }
    return name.substr(0, cut);
}

}  // namespace

fs::path leftover_path(const fs::path& path, std::string_view suffix) {
    std::random_device device;
    const std::uint64_t token = (std::uint64_t{device()} << 32U) ^ device();
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string tag(1, '.');
    tag += std::to_string(own_process_id());
    tag += '-';
    for (std::size_t i = 0; i < HEX_DIGITS; ++i) {
        tag += DIGITS[(token >> (4U * i)) & 0xFU];
    }
    tag += suffix;
    const NativeString native_tag = fs::path(tag).native();
    // A name near the limit is shortened, so that any workbook whose own name fits has a save
    // file beside it.
    fs::path result = path.parent_path() /
                      fitting_stem(path.filename().native(), fs::path(suffix).native().size());
    result += native_tag;
    return result;
}

void remove_stale_leftovers(FileSystem& files, const fs::path& folder, const fs::path& prefix,
                            std::string_view suffix) noexcept {
    try {
        const NativeString native_suffix = fs::path(suffix).native();
        const NativeString native_prefix = fitting_stem(prefix.native(), native_suffix.size());
        for (const fs::path& name : files.list_files(folder)) {
            const std::uint64_t pid = writer_of(name.native(), native_prefix, native_suffix);
            if (pid != 0 && !is_running(pid)) {
                files.remove(folder / name);
            }
        }
    } catch (...) {
        // Out of memory or not listed: the leftovers stay for a later run.
    }
}

}  // namespace dedupe
