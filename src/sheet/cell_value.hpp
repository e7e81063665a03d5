#pragma once

#include <bit>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/shared_text.hpp"

namespace dedupe {

// A calendar date with a time of day to the microsecond, without time zone.
using DateTime = std::chrono::local_time<std::chrono::microseconds>;
// A calendar date alone.
using Date = std::chrono::year_month_day;

// The value one spreadsheet cell holds: empty, number, text, date-time, date or boolean.
// Texts are immutable and shared, so copying a table or a row never copies their characters
// and a workbook's shared strings are held once however many cells use them.
//
// A cell is one word, so that a sheet of a million rows by fourteen columns takes 112 MB rather
// than twice that: every megabyte of a fresh block is faulted in before it is filled. A number
// is its double's own bits; every other kind lies among the NaNs no number keeps (a number's NaN
// is stored as the one quiet NaN, which none of them is): a tag and 48 bits of payload, a text's
// node, a date's fields, a date-time in whole milliseconds from the first serial day, or, for a
// date-time finer or further out than that, a node holding its microseconds.
class CellValue {
  public:
    CellValue() = default;
    CellValue(const CellValue& other) noexcept;
    CellValue(CellValue&& other) noexcept : bits_(other.bits_) { other.bits_ = EMPTY_BITS; }
    CellValue& operator=(const CellValue& other) noexcept;
    CellValue& operator=(CellValue&& other) noexcept;
    ~CellValue() { drop(); }

    static CellValue number(double value);
    static CellValue text(std::string_view value);
    static CellValue text(SharedText value);
    static CellValue date_time(DateTime value);
    static CellValue date(Date value);
    static CellValue boolean(bool value) { return CellValue(boxed(Tag::boolean, value ? 1 : 0)); }

    bool is_empty() const { return bits_ == EMPTY_BITS; }
    bool is_number() const { return !is_boxed(bits_); }
    bool is_text() const { return is_boxed(bits_) && tag() == Tag::text; }
    bool is_date_time() const {
        return is_boxed(bits_) && (tag() == Tag::milliseconds || tag() == Tag::microseconds);
    }
    bool is_date() const { return is_boxed(bits_) && tag() == Tag::date; }
    bool is_boolean() const { return is_boxed(bits_) && tag() == Tag::boolean; }

    // Each accessor requires the matching kind.
    double as_number() const { return std::bit_cast<double>(bits_); }
    std::string_view as_text() const { return SharedText::view_of(node()); }
    LentText shared_text() const { return LentText(node()); }
    DateTime as_date_time() const;
    Date as_date() const;
    bool as_boolean() const { return payload() != 0; }

    // Asks for a text's characters ahead of their use; nothing for other kinds.
    void prefetch() const noexcept {
        if (is_text()) {
            __builtin_prefetch(node());
        }
    }

    // Same kind and same value; texts compare by content, numbers as doubles (NaN never equal).
    friend bool operator==(const CellValue& left, const CellValue& right);

  private:
    enum class Tag : std::uint64_t { empty, text, date, milliseconds, microseconds, boolean };

    // Sign, exponent and quiet bit all set: a NaN that no number is stored as.
    static constexpr std::uint64_t BOX = 0xFFF8'0000'0000'0000;
    static constexpr unsigned TAG_SHIFT = 48;
    static constexpr std::uint64_t PAYLOAD_MASK = (std::uint64_t{1} << TAG_SHIFT) - 1;
    static constexpr std::uint64_t EMPTY_BITS = BOX;

    static constexpr bool is_boxed(std::uint64_t bits) { return (bits & BOX) == BOX; }
    static constexpr std::uint64_t boxed(Tag tag, std::uint64_t payload) {
        return BOX | static_cast<std::uint64_t>(tag) << TAG_SHIFT | payload;
    }
    static CellValue holding(Tag tag, SharedText node_text);

    explicit CellValue(std::uint64_t bits) : bits_(bits) {}

    Tag tag() const { return static_cast<Tag>((bits_ >> TAG_SHIFT) & 7U); }
    std::uint64_t payload() const { return bits_ & PAYLOAD_MASK; }
    // Texts and microsecond date-times hold a shared node, counted by each cell.
    bool holds_node() const {
        return is_boxed(bits_) && (tag() == Tag::text || tag() == Tag::microseconds);
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the address lies among the cell's bits
    const void* node() const { return reinterpret_cast<const void*>(payload()); }
    void drop() noexcept {
        if (holds_node()) {
            SharedText::adopt(node());  // given back as the adopted text goes
        }
    }

    std::uint64_t bits_ = EMPTY_BITS;
};

// Empty, NaN, or a text made only of white space.
bool is_blank(const CellValue& value);

// The text in which a value is compared and shown.
std::string text_form(const CellValue& value);
// Appends the text form to out, so hot loops can reuse one buffer.
void append_text_form(std::string& out, const CellValue& value);

// YYYY-MM-DD of a date, or of a date-time's calendar date.
std::string iso_date(Date date);
void append_iso_date(std::string& out, Date date);
std::string iso_date(DateTime date_time);

}  // namespace dedupe
