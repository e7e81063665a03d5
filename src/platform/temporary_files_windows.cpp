#include <windows.h>

#include "platform/signal_safe_removal.hpp"

namespace dedupe {

void remove_file_from_handler(const std::filesystem::path::value_type* path) noexcept {
    DeleteFileW(path);
}

}  // namespace dedupe
