#include "platform/big_allocations.hpp"

#include <malloc.h>

namespace dedupe {

void give_big_blocks_back_when_freed() noexcept {
    // Blocks from 4 MiB up: a few hundred system calls at most for the biggest workbook.
    constexpr int BIG_BLOCK_BYTES = 4 << 20;
    mallopt(M_MMAP_THRESHOLD, BIG_BLOCK_BYTES);
}

}  // namespace dedupe
