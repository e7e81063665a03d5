#include "sheet/shared_text.hpp"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace dedupe {

SharedText::SharedText(std::string_view text, std::uint32_t table_index) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("A text is too long to hold.");
    }
    void* block = ::operator new(sizeof(Node) + text.size());
    node_ = new (block)
        Node{.table_index = table_index, .size = static_cast<std::uint32_t>(text.size())};
    std::memcpy(static_cast<char*>(block) + sizeof(Node), text.data(), text.size());
}

SharedText::SharedText(const SharedText& other) noexcept : node_(other.node_) {
    if (node_ != nullptr) {
        node_->references.fetch_add(1, std::memory_order_relaxed);
    }
}

SharedText& SharedText::operator=(const SharedText& other) noexcept {
    if (node_ != other.node_) {
        SharedText copy(other);
        std::swap(node_, copy.node_);
    }
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
    if (this != &other) {
        release();
        node_ = std::exchange(other.node_, nullptr);
    }
    return *this;
}

void SharedText::release() noexcept {
    // The last holder deletes; acquire-release so that it sees every other holder's use.
    if (node_ != nullptr && node_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        node_->~Node();
        ::operator delete(node_);
    }
    node_ = nullptr;
}

}  // namespace dedupe
