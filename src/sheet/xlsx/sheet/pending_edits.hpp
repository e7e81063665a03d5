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
#include "sheet/xlsx/sheet/rewrite_obstacles.hpp"
#include "sheet/xlsx/sheet/row_formats.hpp"

// Clears and block writes recorded in memory until the workbook is saved. A written block is
// a rectangle and the very cells the caller gave up (no copy: a million-row block is hundreds
// of megabytes), checked when recorded; the kind each is written as and its plain value (a
// number's bits, a shared string's index, ...) are read off the cell when the save asks.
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
// the place of an inline or error text's cell in its block.
struct PendingValue {
    PendingKind kind = PendingKind::empty;
    std::uint64_t payload = 0;
};

struct WriteBlock {
    std::uint32_t top_row = 0;
    std::uint32_t left_column = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The cells row after row, width to a row, settled when recorded so that the kind each is
    // written as can be told from the cell itself.
    std::vector<CellValue> cells;
    // Texts from elsewhere that a shared string spells: the cell's place to the string's index.
    // Texts read from the table know their index themselves.
    std::unordered_map<std::size_t, std::uint32_t> matched_strings;
    std::vector<std::uint8_t> row_has_value;
    // The sheet row each row of the block was read from, whose formats it takes; empty when the
    // formats stay where they are.
    std::vector<std::uint32_t> source_rows;
};

// The cell of the block at the sheet's row and column, which the block covers.
PendingValue block_cell(const WriteBlock& block, std::uint32_t row, std::uint32_t column);

inline std::string_view block_text(const WriteBlock& block, const PendingValue& value) {
    return block.cells[value.payload].as_text();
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
    // The formats of the sheet's rows as read, which rows moved by a write take along, and
    // the last row read with a value.
    RowFormats row_formats;
    std::uint32_t last_data_row = 0;
    // The cells the sheet's links are anchored to, as read.
    std::vector<CellBox> hyperlinks;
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

// Checks the block (texts must be valid UTF-8 within a cell's length, numbers finite or NaN)
// and records the write, keeping cells. An empty block records nothing. source_rows, when not
// empty, names the sheet row each row of the block was read from (one per row).
void record_write(PendingEdits& edits, SharedStringIndex& index, std::size_t top_row,
                  std::size_t left_column, std::vector<CellValue> cells, std::size_t width,
                  std::vector<std::uint32_t> source_rows = {});

bool covers(const CellRectangle& area, std::uint32_t row, std::uint32_t column);

}  // namespace dedupe::xlsx
