#include "platform/huge_pages.hpp"

namespace dedupe {

// Windows gives large pages only to programs its administrator allows, and never as advice.
void advise_huge_pages(const void* /*data*/, std::size_t /*bytes*/) noexcept {}

}  // namespace dedupe
