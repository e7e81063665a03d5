#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/package/shared_strings.hpp"

// Clears and block writes recorded in memory until the workbook is saved. A written block is
// a rectangle and its cells as plain values, kept as two arrays (a kind byte and an 8-byte
// payload per cell) rather than an array of padded structs; texts found in the shared-string
// table are kept as its index, so a million-row block of shared texts holds no string at all.
namespace dedupe::xlsx {

// error_text: a text that spells an error value (#N/A, ...), stored as that error, as the
// application does when such a text is assigned to a cell.
enum class PendingKind : std::uint8_t {
    empty,
    number,
    boolean,
    shared_text,
    inline_text,
    date_time,
    error_text
};

// payload: a number's or a date-time's bits, a boolean's 0 or 1, a shared string's index, or
// the place of an inline or error text in its block's texts.
struct PendingValue {
    PendingKind kind = PendingKind::empty;
    std::uint64_t payload = 0;
};

struct WriteBlock {
    std::uint32_t top_row = 0;
    std::uint32_t left_column = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The cells row after row, width to a row.
    std::vector<PendingKind> kinds;
    std::vector<std::uint64_t> payloads;
    std::vector<SharedText> texts;  // for inline_text, error_text
    std::vector<std::uint8_t> row_has_value;
};

// The cell of the block at the sheet's row and column, which the block covers.
inline PendingValue block_cell(const WriteBlock& block, std::uint32_t row, std::uint32_t column) {
    const std::size_t at =
        std::size_t{row - block.top_row} * block.width + (column - block.left_column);
    return {block.kinds[at], block.payloads[at]};
}

inline const std::string& block_text(const WriteBlock& block, const PendingValue& value) {
    return block.texts[value.payload].str();
}

// The last row of the block that holds a value, or 0.
std::uint32_t last_row_with_value(const WriteBlock& block);

struct SheetEdit {
    CellRectangle area;
    // Index into blocks for a write; none for a clear.
    std::optional<std::size_t> block;
};

struct PendingEdits {
    std::vector<SheetEdit> edits;
    std::vector<WriteBlock> blocks;
};

// Text lookup for reusing shared-string indices: the table itself, and a map from content to
// the first index holding it, built on first use.
struct SharedStringIndex {
    const SharedStrings* strings = nullptr;
    std::unordered_map<std::string_view, std::uint32_t> by_content;
    bool built = false;
};

// Checks the rectangle and records the clear.
void record_clear(PendingEdits& edits, const CellRectangle& rectangle);

// Checks and encodes the block (texts must be valid UTF-8 within a cell's length, numbers
// finite or NaN) and records the write. An empty block records nothing.
void record_write(PendingEdits& edits, SharedStringIndex& index, std::size_t top_row,
                  std::size_t left_column, std::span<const CellValue> cells, std::size_t width);

bool covers(const CellRectangle& area, std::uint32_t row, std::uint32_t column);

}  // namespace dedupe::xlsx
