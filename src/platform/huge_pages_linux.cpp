#include "platform/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace dedupe {

void advise_huge_pages(const void* data, std::size_t bytes) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const std::size_t lead = (HUGE_PAGE_BYTES - address % HUGE_PAGE_BYTES) % HUGE_PAGE_BYTES;
    if (bytes <= lead) {
        return;
    }
    const std::size_t whole = (bytes - lead) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
    if (whole != 0) {
        // Only advice: when refused, the pages are simply small.
        madvise(const_cast<char*>(static_cast<const char*>(data)) + lead, whole, MADV_HUGEPAGE);
    }
}

}  // namespace dedupe
