#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

// An immutable text shared by reference count, one pointer wide, so that a cell holding it is
// 16 bytes: a sheet's texts are mostly shared strings, one text for many cells. A text from a
// workbook's shared-string table knows its index there. Its characters follow its count and
// index in one allocation: a million shared strings cost one block each, not two.
namespace dedupe {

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
    // The very same text, not merely equal content.
    bool same_as(const SharedText& other) const { return node_ == other.node_; }

    // Equal content (or both without a text).
    friend bool operator==(const SharedText& left, const SharedText& right) {
        return left.same_as(right) || (left && right && left.str() == right.str());
    }

  private:
    struct Node {
        // Texts are held by cells, at most a few times the cells a sheet can have, and a text
        // is at most a part's size: far below 32 bits both.
        std::atomic<std::uint32_t> references{1};
        std::uint32_t table_index = NO_TABLE_INDEX;
        std::uint32_t size = 0;

        const char* characters() const { return reinterpret_cast<const char*>(this + 1); }
    };

    void release() noexcept;

    Node* node_ = nullptr;
};

}  // namespace dedupe
