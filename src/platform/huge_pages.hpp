#pragma once

#include <cstddef>

namespace dedupe {

// The size of a huge page on the systems that have them (x86-64 Linux).
inline constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;

// Asks the system to back the whole huge pages inside [data, data + bytes) with huge pages
// (Linux's transparent huge pages), before they are first written: a block of hundreds of
// megabytes is then faulted in a few hundred times rather than a hundred thousand. Does nothing
// where the system has no such advice.
void advise_huge_pages(const void* data, std::size_t bytes) noexcept;

}  // namespace dedupe
