// The program's operator new, for the executable alone: big blocks on huge pages.
//
// On the machines this tool is measured on, faulting memory in 4 KiB at a time costs about
// 10 microseconds a page, most of a big read's time; a 2 MiB page costs a fraction of that per
// byte. Advising a block's span after the fact left its unaligned ends on small pages and missed
// every block below the allocator's mapping threshold, so big blocks are made 2 MiB-aligned,
// a whole number of huge pages long, and advised as a whole. They remain the C library's blocks:
// the standard operator delete frees them.
#include <cstdlib>
#include <new>

// The sanitizers bring an operator new of their own, which this one would hide.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <cstdint>

#include "platform/huge_pages.hpp"

namespace {

using dedupe::HUGE_PAGE_BYTES;

// From here up a block goes on huge pages: at most half of its last page is left over.
constexpr std::size_t SMALLEST_BIG_BLOCK = std::size_t{1} << 20;

void* allocate(std::size_t size) noexcept {
    if (size < SMALLEST_BIG_BLOCK) {
        return std::malloc(size == 0 ? 1 : size);
    }
    if (size > SIZE_MAX - HUGE_PAGE_BYTES) {
        return nullptr;
    }
    const std::size_t whole_pages =
        (size + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
    void* const block = std::aligned_alloc(HUGE_PAGE_BYTES, whole_pages);
    if (block != nullptr) {
        dedupe::advise_huge_pages(block, whole_pages);
    }
    return block;
}

}  // namespace

void* operator new(std::size_t size) {
    for (;;) {
        if (void* const block = allocate(size)) {
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

#endif
