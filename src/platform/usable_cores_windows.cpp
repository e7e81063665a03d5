#include "platform/usable_cores.hpp"

#include <algorithm>
#include <thread>

namespace dedupe {

std::size_t usable_cores() noexcept {
    return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace dedupe
