#include "platform/temporary_files.hpp"

#include <atomic>
#include <cstring>
#include <string_view>

#include "platform/leftover_files.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace dedupe::xlsx {

namespace {

#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif

constexpr std::size_t MAX_PENDING_PATH = 4096;
constexpr std::string_view SAVE_SUFFIX = ".dedupe-save";

// The only process-wide state of the engine: what an interrupt must clean up. Written before
// the file exists and read from a signal handler, hence a fixed buffer and an atomic flag.
PathChar pending_path[MAX_PENDING_PATH];
std::atomic<bool> pending{false};

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& workbook) {
    return leftover_path(workbook, SAVE_SUFFIX);
}

void remove_stale_temporary_files(const std::filesystem::path& workbook) noexcept {
    remove_stale_leftovers(workbook.parent_path(), workbook.filename(), SAVE_SUFFIX);
}

void register_pending_temporary_file(const std::filesystem::path& path) noexcept {
    pending.store(false);
    const auto& native = path.native();
    if (native.size() >= MAX_PENDING_PATH) {
        return;
    }
    std::memcpy(pending_path, native.c_str(), (native.size() + 1) * sizeof(PathChar));
    pending.store(true);
}

void clear_pending_temporary_file() noexcept {
    pending.store(false);
}

}  // namespace dedupe::xlsx

namespace dedupe {

void remove_pending_temporary_files() noexcept {
    if (!xlsx::pending.exchange(false)) {
        return;
    }
#ifdef _WIN32
    DeleteFileW(xlsx::pending_path);
#else
    unlink(xlsx::pending_path);
#endif
}

}  // namespace dedupe
