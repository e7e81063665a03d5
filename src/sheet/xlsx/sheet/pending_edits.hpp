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

// Clears and block writes recorded in memory until the workbook is saved. Cells are encoded
// compactly (a tag byte, then 8 bytes for a number or date-time, or a variable-length index
// for a text); texts found in the shared-string table are kept as its index, so a
// million-row block of shared texts holds no string at all.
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

struct PendingValue {
    PendingKind kind = PendingKind::empty;
    std::uint64_t payload = 0;
};

struct WriteBlock {
    std::uint32_t top_row = 0;
    std::uint32_t left_column = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> cells;                       // encoded, row after row
    std::vector<std::uint64_t> row_offsets;                 // where each row starts in cells
    std::vector<std::shared_ptr<const std::string>> texts;  // for inline_text, error_text
    std::vector<std::uint8_t> row_has_value;
};

// The cells of one row of the block, in column order.
void decode_block_row(const WriteBlock& block, std::uint32_t row, std::vector<PendingValue>& out);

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
