#pragma once

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
    // Inline, as the rest of the kinds' work: a million rows' cells pass through these.
    CellValue() = default;
    CellValue(const CellValue& other) noexcept : bits_(other.bits_) {
        if (holds_node()) {
            SharedText::add_holder(node());
        }
    }
    CellValue(CellValue&& other) noexcept : bits_(other.bits_) { other.bits_ = EMPTY_BITS; }
    CellValue& operator=(const CellValue& other) noexcept {
        if (bits_ != other.bits_) {
            CellValue copy(other);
            std::swap(bits_, copy.bits_);
        }
        return *this;
    }
    CellValue& operator=(CellValue&& other) noexcept {
        if (this != &other) {
            drop();
            bits_ = other.bits_;
            other.bits_ = EMPTY_BITS;
        }
        return *this;
    }
    ~CellValue() { drop(); }

    static CellValue number(double value) {
        return CellValue(std::isnan(value) ? QUIET_NAN : std::bit_cast<std::uint64_t>(value));
    }
    static CellValue text(std::string_view value);
    static CellValue text(SharedText value);
    static CellValue date_time(DateTime value) {
        const std::int64_t micros = value.time_since_epoch().count();
        if (micros % MICROSECONDS_PER_MILLISECOND == 0) {
            const std::int64_t from_first =
                micros / MICROSECONDS_PER_MILLISECOND - FIRST_SERIAL_MILLISECOND;
            if (from_first >= 0 && from_first < INLINE_MILLISECONDS) {
                return CellValue(boxed(Tag::milliseconds, static_cast<std::uint64_t>(from_first)));
            }
        }
        return fine_date_time(micros);
    }
    static CellValue date(Date value);
    static CellValue boolean(bool value) { return CellValue(boxed(Tag::boolean, value ? 1 : 0)); }

    bool is_empty() const { return bits_ == EMPTY_BITS; }
    bool is_number() const { return !is_boxed(bits_); }
    bool is_text() const { return has(Tag::text); }
    bool is_date_time() const { return has(Tag::milliseconds) || has(Tag::microseconds); }
    bool is_date() const { return has(Tag::date); }
    bool is_boolean() const { return has(Tag::boolean); }

    // Each accessor requires the matching kind.
    double as_number() const { return std::bit_cast<double>(bits_); }
    std::string_view as_text() const { return SharedText::view_of(node()); }
    LentText shared_text() const { return LentText(node()); }
    DateTime as_date_time() const {
        const std::int64_t micros =
            tag() == Tag::milliseconds
                ? (static_cast<std::int64_t>(payload()) + FIRST_SERIAL_MILLISECOND) *
                      MICROSECONDS_PER_MILLISECOND
                : fine_microseconds();
        return DateTime(std::chrono::microseconds(micros));
    }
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
    static constexpr std::uint64_t QUIET_NAN = 0x7FF8'0000'0000'0000;
    // A date-time lies in the word as whole milliseconds from the first serial day, 1899-12-30,
    // which 48 bits carry past the last one, 9999-12-31.
    static constexpr std::int64_t MICROSECONDS_PER_MILLISECOND = 1000;
    static constexpr std::int64_t FIRST_SERIAL_MILLISECOND = std::int64_t{-25569} * 86'400'000;
    static constexpr std::int64_t INLINE_MILLISECONDS = std::int64_t{1} << TAG_SHIFT;

    static constexpr bool is_boxed(std::uint64_t bits) { return (bits & BOX) == BOX; }
    static constexpr std::uint64_t boxed(Tag tag, std::uint64_t payload) {
        return BOX | static_cast<std::uint64_t>(tag) << TAG_SHIFT | payload;
    }
    static CellValue holding(Tag tag, SharedText node_text);
    // A date-time finer than a millisecond, or out of the word's range, in a node of its own.
    static CellValue fine_date_time(std::int64_t micros);
    std::int64_t fine_microseconds() const;

    explicit CellValue(std::uint64_t bits) : bits_(bits) {}

    Tag tag() const { return static_cast<Tag>((bits_ >> TAG_SHIFT) & 7U); }
    // The box and the tag make the word's top 16 bits: one comparison tells a kind.
    bool has(Tag tag) const {
        return bits_ >> TAG_SHIFT == (BOX >> TAG_SHIFT | static_cast<std::uint64_t>(tag));
    }
    std::uint64_t payload() const { return bits_ & PAYLOAD_MASK; }
    // Texts and microsecond date-times hold a shared node, counted by each cell.
    bool holds_node() const { return has(Tag::text) || has(Tag::microseconds); }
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
