#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xml/raw_tag.hpp"

// The formats of a sheet's rows as the read of its cells meets them: each row's own properties
// (height, hidden, outline level, row format) and the format of each of its cells, so that a
// rewrite that moves a row's values up can give them the formats they had, without reading the
// sheet again. A run of cell formats equal to the row before's is kept once, and consecutive
// rows with the same formats are one entry.
namespace dedupe::xlsx {

struct CellStyle {
    std::uint32_t column = 0;
    std::uint32_t style = 0;

    bool operator==(const CellStyle&) const = default;
};

// The row element's attributes that are the row's own, as written (entities not decoded).
enum RowFlag : std::uint16_t {
    ROW_CUSTOM_HEIGHT = 1U << 0U,
    ROW_HIDDEN = 1U << 1U,
    ROW_COLLAPSED = 1U << 2U,
    ROW_CUSTOM_FORMAT = 1U << 3U,
    ROW_THICK_TOP = 1U << 4U,
    ROW_THICK_BOTTOM = 1U << 5U,
    ROW_HAS_STYLE = 1U << 6U,
};

struct RowFormat {
    std::uint32_t row = 0;
    std::uint32_t last_row = 0;     // the entry stands for the rows from row to last_row
    std::uint32_t first_style = 0;  // into RowFormats::cells
    std::uint32_t style_count = 0;
    std::uint32_t style = 0;        // s, with ROW_HAS_STYLE
    std::uint32_t height_at = 0;    // ht's text in RowFormats::heights
    std::uint16_t height_size = 0;  // 0: no ht
    std::uint16_t flags = 0;
    std::uint8_t outline_level = 0;

    bool has_properties() const { return flags != 0 || height_size != 0 || outline_level != 0; }
};

struct RowFormats {
    std::vector<RowFormat> rows;  // ascending; only rows with a property or a formatted cell
    std::vector<CellStyle> cells;
    std::string heights;
};

// What the read of one part (or piece) gathers as it goes.
struct RowFormatCapture {
    RowFormats formats;
    RowFormat current;
    std::size_t row_cells = 0;  // where the current row's cell formats begin
};

void begin_row_formats(RowFormatCapture& capture, std::uint32_t row, const char** attributes);

// A cell of the current row with a format of its own.
inline void note_cell_style(RowFormatCapture& capture, std::uint32_t column, std::uint32_t style) {
    if (style != 0) {
        capture.formats.cells.push_back({column, style});
    }
}

void end_row_formats(RowFormatCapture& capture);

// Appends a later piece's formats (its rows after those before).
void join_row_formats(RowFormats& whole, const RowFormats& later);

// The formats row has, or none when it has neither properties nor formatted cells.
const RowFormat* find_row_format(const RowFormats& formats, std::uint32_t row);

// The same for rows asked in ascending order, each found from where the one before was.
struct RowFormatCursor {
    std::size_t next = 0;
};

const RowFormat* find_row_format(const RowFormats& formats, std::uint32_t row,
                                 RowFormatCursor& cursor);

// Whether two rows (none: a row without formats) have the same properties and cell formats.
bool same_formats(const RowFormats& formats, const RowFormat* a, const RowFormat* b);

std::span<const CellStyle> cell_styles_of(const RowFormats& formats, const RowFormat& row);

// The edits that give a row element source's own attributes (all removed without a source):
// its formats texts kept in out, which the edits' values point into.
struct RowPropertyEdits {
    std::string style_text;
    std::string outline_text;
    std::vector<AttributeEdit> edits;
};

void row_property_edits(const RowFormats& formats, const RowFormat* source, RowPropertyEdits& out);

}  // namespace dedupe::xlsx
