#include "platform/temporary_files.hpp"

#include <atomic>
#include <cstring>
#include <filesystem>

#include "platform/signal_safe_removal.hpp"

namespace dedupe {

namespace {

using PathChar = std::filesystem::path::value_type;

constexpr std::size_t MAX_PENDING_PATH = 4096;

// Written before the file exists and read from a signal handler, hence a fixed buffer and an
// atomic flag.
PathChar pending_path[MAX_PENDING_PATH];
std::atomic<bool> pending{false};

}  // namespace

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

void remove_pending_temporary_files() noexcept {
    if (!pending.exchange(false)) {
        return;
    }
    remove_file_from_handler(pending_path);
}

}  // namespace dedupe
