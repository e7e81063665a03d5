#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

// An immutable text shared by reference count, one pointer wide (a cell keeps just its node's
// address): a sheet's texts are mostly shared strings, one text for many cells. A text from a
// workbook's shared-string table knows its index there. Its characters follow its count and
// index in one allocation, or in a block of many texts (see SharedTextBlocks).
namespace dedupe {

class SharedTextBlocks;

class SharedText {
  public:
    static constexpr std::uint32_t NO_TABLE_INDEX = UINT32_MAX;

    SharedText() = default;
    explicit SharedText(std::string_view text, std::uint32_t table_index = NO_TABLE_INDEX);
    SharedText(const SharedText& other) noexcept;
    SharedText(SharedText&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
    SharedText& operator=(const SharedText& other) noexcept;
    SharedText& operator=(SharedText&& other) noexcept;
    ~SharedText() { release(); }

    explicit operator bool() const { return node_ != nullptr; }
    // Requires a text (not a default-made one).
    std::string_view str() const { return {node_->characters(), node_->size}; }
    std::uint32_t table_index() const { return node_ ? node_->table_index : NO_TABLE_INDEX; }
    // Asks for the text's characters ahead of their use.
    void prefetch() const noexcept {
        if (node_ != nullptr) {
            __builtin_prefetch(node_);
        }
    }
    // The very same text, not merely equal content.
    bool same_as(const SharedText& other) const { return node_ == other.node_; }

    // For a holder that keeps its reference as a bare address, in fewer bits than a text takes
    // (a cell): hands the reference over to it, takes one back, and reads or adds to one held.
    const void* address() const noexcept { return node_; }
    const void* hand_over() && noexcept { return std::exchange(node_, nullptr); }
    static SharedText adopt(const void* held) noexcept {
        return SharedText(static_cast<Node*>(const_cast<void*>(held)));
    }
    static std::string_view view_of(const void* held) noexcept {
        const auto* node = static_cast<const Node*>(held);
        return {node->characters(), node->size};
    }
    static void add_holder(const void* held) noexcept;

    // Equal content (or both without a text).
    friend bool operator==(const SharedText& left, const SharedText& right) {
        return left.same_as(right) || (left && right && left.str() == right.str());
    }

  private:
    friend class SharedTextBlocks;

    struct Node {
        // Texts are held by cells, at most a few times the cells a sheet can have, and a text
        // is at most a part's size: far below 32 bits both.
        std::atomic<std::uint32_t> references{1};
        std::uint32_t table_index = NO_TABLE_INDEX;
        std::uint32_t size = 0;
        // How far into its block of texts the node lies; 0 for a node allocated on its own.
        std::uint32_t block_offset = 0;

        const char* characters() const { return reinterpret_cast<const char*>(this + 1); }
    };

    explicit SharedText(Node* node) noexcept : node_(node) {}
    void release() noexcept;

    Node* node_ = nullptr;
};

// A text held by a cell as a bare address, lent as a SharedText for as long as the cell holds it:
// no count is taken, and none given back.
class LentText {
  public:
    explicit LentText(const void* held) noexcept : text_(SharedText::adopt(held)) {}
    LentText(const LentText&) = delete;
    LentText& operator=(const LentText&) = delete;
    ~LentText() { (void)std::move(text_).hand_over(); }

    const SharedText& operator*() const { return text_; }
    const SharedText* operator->() const { return &text_; }

  private:
    SharedText text_;
};

// Makes many texts at once (a workbook's table of shared strings) into big blocks, one after
// another: an allocation per text would cost a million calls to the allocator and a million
// small pages faulted in one by one, where a block lies on huge pages. A block is freed when
// the maker has moved past it and the last text in it is released, on whatever thread.
class SharedTextBlocks {
  public:
    SharedTextBlocks() = default;
    SharedTextBlocks(const SharedTextBlocks&) = delete;
    SharedTextBlocks& operator=(const SharedTextBlocks&) = delete;
    ~SharedTextBlocks();

    SharedText make(std::string_view text, std::uint32_t table_index);

  private:
    friend class SharedText;
    struct Block;

    static void release(Block* block) noexcept;

    Block* block_ = nullptr;
    std::size_t used_ = 0;
};

}  // namespace dedupe
