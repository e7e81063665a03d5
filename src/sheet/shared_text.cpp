#include "sheet/shared_text.hpp"

#include "platform/huge_pages.hpp"

#include <algorithm>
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

void SharedText::add_holder(const void* held) noexcept {
    static_cast<Node*>(const_cast<void*>(held))->references.fetch_add(1, std::memory_order_relaxed);
}

void SharedText::release() noexcept {
    // The last holder deletes; acquire-release so that it sees every other holder's use.
    if (node_ != nullptr && node_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const std::uint32_t block_offset = node_->block_offset;
        node_->~Node();
        if (block_offset == 0) {
            ::operator delete(node_);
        } else {
            SharedTextBlocks::release(reinterpret_cast<SharedTextBlocks::Block*>(
                reinterpret_cast<char*>(node_) - block_offset));
        }
    }
    node_ = nullptr;
}

// A block's header; its nodes follow. Held by each of its living texts and by the maker while
// it fills the block.
struct SharedTextBlocks::Block {
    std::atomic<std::size_t> holders{1};
    std::size_t size = 0;
};

namespace {

constexpr std::size_t FIRST_BLOCK_BYTES = std::size_t{64} << 10;
constexpr std::size_t LARGEST_BLOCK_BYTES = std::size_t{8} << 20;
// A text this long gets an allocation of its own rather than much of a block; any shorter one
// fits in the smallest block with room to spare.
constexpr std::size_t LONGEST_TEXT_IN_A_BLOCK = FIRST_BLOCK_BYTES / 4;

std::size_t rounded_up(std::size_t bytes, std::size_t alignment) {
    return (bytes + alignment - 1) / alignment * alignment;
}

}  // namespace

SharedTextBlocks::~SharedTextBlocks() {
    if (block_ != nullptr) {
        release(block_);
    }
}

void SharedTextBlocks::release(Block* block) noexcept {
    if (block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(block);
    }
}

SharedText SharedTextBlocks::make(std::string_view text, std::uint32_t table_index) {
    if (text.size() > LONGEST_TEXT_IN_A_BLOCK) {
        return SharedText(text, table_index);
    }
    using Node = SharedText::Node;
    const std::size_t bytes = rounded_up(sizeof(Node) + text.size(), alignof(Node));
    if (block_ == nullptr || block_->size - used_ < bytes) {
        const std::size_t size =
            block_ == nullptr ? FIRST_BLOCK_BYTES : std::min(2 * block_->size, LARGEST_BLOCK_BYTES);
        void* memory = ::operator new(size);
        advise_huge_pages(memory, size);
        if (block_ != nullptr) {
            release(block_);
        }
        block_ = new (memory) Block{.size = size};
        used_ = rounded_up(sizeof(Block), alignof(Node));
    }
    char* const place = reinterpret_cast<char*>(block_) + used_;
    Node* const node = new (place) Node{.table_index = table_index,
                                        .size = static_cast<std::uint32_t>(text.size()),
                                        .block_offset = static_cast<std::uint32_t>(used_)};
    std::memcpy(place + sizeof(Node), text.data(), text.size());
    used_ += bytes;
    block_->holders.fetch_add(1, std::memory_order_relaxed);
    return SharedText(node);
}

}  // namespace dedupe
