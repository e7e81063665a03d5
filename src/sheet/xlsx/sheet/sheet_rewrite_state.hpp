#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sheet/xlsx/sheet/cell_codec.hpp"
#include "sheet/xlsx/sheet/edited_cells.hpp"
#include "sheet/xlsx/sheet/rewrite_window.hpp"
#include "sheet/xlsx/sheet/row_formats.hpp"
#include "sheet/xlsx/sheet/row_move.hpp"
#include "sheet/xlsx/sheet/shared_formula_splice.hpp"
#include "sheet/xlsx/sheet/sheet_data_walker.hpp"
#include "sheet/xlsx/sheet/sheet_rewriter.hpp"
#include "xml/xml_tokenizer.hpp"

// What one rewrite of a sheet holds as it goes, shared by the pass over the whole part and the
// rewrite in pieces (rewrite_in_pieces.cpp), which runs several of these side by side.
namespace dedupe::xlsx {

// How the part is read: inflated piece by piece into the window and tokenized there.
struct PartReading {
    std::unique_ptr<ZipEntryStream> stream;
    std::string chunk;
    XmlTokenizer tokenizer;
    bool wants_text = false;
    bool finished = false;
    // The current event's bytes.
    std::size_t event_begin = 0;
    std::size_t event_end = 0;
};

struct ColumnStyle {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t style = 0;

    bool operator==(const ColumnStyle&) const = default;
};

// The cell table as a whole: its name, whether the rewrite opened an empty one, the column
// formats new cells take, and the next row the writes may add.
struct SheetDataRewrite {
    std::string name;
    bool opened = false;
    std::vector<ColumnStyle> column_styles;
    std::uint32_t next_new_row = 1;
};

struct RowRewrite {
    std::string name;
    bool edited = false;
    bool opened = false;  // an empty <row/> that the rewrite opened for its new cells
    std::optional<std::uint32_t> style;
    std::vector<WrittenCell> written;  // its new cells in column order
    std::size_t next_written = 0;
    std::uint32_t first = 0;  // the first row the rewrite entered
    // Where a write moved the row's values from: the source's cell formats, which its cells
    // take, and its properties, which the row element takes.
    MovedRow moved;
    MovedRowCursors cursors;
    std::span<const CellStyle> source_styles;
    std::size_t next_source_style = 0;  // where new_cell_style's walk along them stands
    RowPropertyEdits properties;
    std::vector<AttributeEdit> tag_edits;
    std::vector<WrittenCell> merged;  // scratch for the formatted blanks of a moved row
};

// A cell of the original, copied or regenerated.
struct CellRewrite {
    bool regenerate = false;
    std::string name;
    std::optional<std::uint32_t> style;
    std::string phonetic;
    std::string original_type;
    std::string original_value;
    bool in_value = false;
    EditedCell edited;
};

// The sheet's links, which go with the rows they are anchored to: dropping, the depth of an
// element being left out (its bytes skipped at its end).
struct LinksRewrite {
    std::optional<RowMove> move;
    bool drop_all = false;  // every link goes: their container goes too
    int dropping = 0;
};

struct RewritePieces;
struct RewritePiecesDelete {
    void operator()(RewritePieces* pieces) const noexcept;
};

// One per save, and one per piece of a rewrite in pieces: its members are grouped by the idea
// that owns them, not packed for size.
struct SheetRewrite {  // NOLINT(clang-analyzer-optin.performance.Padding)
    RewriteInput input;
    PartReading reading;
    RewriteWindow window;
    SheetDataWalker walker;
    SheetDataRewrite sheet_data;
    RowRewrite row;
    CellRewrite cell;
    SharedFormulaSplice splice;
    LinksRewrite links;
    CellEncoding encoding;
    RewriteResult result;
    // Only where the part is rewritten in pieces; last, so that the pieces go first.
    std::unique_ptr<RewritePieces, RewritePiecesDelete> pieces;
};

// A rewrite for input, not reading yet: its tokenizer hands its events to it.
SheetRewriteHandle new_sheet_rewrite(const RewriteInput& input);

// Original bytes may go out up to the current event unless they are being replaced.
bool can_flush(const SheetRewrite& rw);

// The part has been read to its end: the rest of the window goes out and the result is made.
void finish_rewrite(SheetRewrite& rw);

}  // namespace dedupe::xlsx
