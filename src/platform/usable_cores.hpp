#pragma once

#include <cstddef>

namespace dedupe {

// The processors this process may run on (its affinity, where the system has one), at least 1:
// threads beyond that only take turns.
std::size_t usable_cores() noexcept;

}  // namespace dedupe
