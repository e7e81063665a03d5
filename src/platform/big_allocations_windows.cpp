#include "platform/big_allocations.hpp"

namespace dedupe {

// The Windows heap gives big blocks back to the system as they are freed.
void give_big_blocks_back_when_freed() noexcept {}

}  // namespace dedupe
