#include "sheet/xlsx/sheet/sheet_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/usable_cores.hpp"
#include "platform/worker_pool.hpp"
#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/part_xml_stream.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "sheet/xlsx/sheet/cell_codec.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/plain_cell.hpp"
#include "sheet/xlsx/sheet/range_grid.hpp"
#include "sheet/xlsx/sheet/row_cuts.hpp"
#include "sheet/xlsx/sheet/sheet_data_walker.hpp"
#include "xml/xml_numbers.hpp"
#include "xml/xml_tokenizer.hpp"

namespace dedupe::xlsx {

namespace {

struct SheetReader {
    bool with_values = true;
    SheetDataWalker walker;
    bool in_value = false;
    bool wants_text = false;
    CellContent cell;
    CellDecoding decoding;

    SheetBounds bounds;
    // The valued cells in sheet order with their columns and where each row's begin: a piece's
    // until it is joined; the whole read's own until there are a batch of them (see grid).
    std::vector<CellValue> values;
    std::vector<std::uint16_t> value_columns;  // 0-based; a sheet has 16,384 columns
    std::vector<RowStart> row_starts;
    // No more cells can hold a value than the part's size allows.
    std::uint64_t most_valued_cells = 0;
    // The first row entered, and whether its number was written (a piece of a split read
    // cannot know the number of an unnumbered first row).
    std::uint32_t first_row = 0;
    bool first_row_numbered = false;
    // With decoding.strings_later: which values are the numbers of shared strings.
    std::vector<std::size_t> string_positions;
    // The whole read's block of cells (a piece's cells go there when it is joined).
    bool fills_grid = false;
    RangeGrid grid;
    RewriteObstacles obstacles;
    // Where the batches go: the grid, or another sink that takes the cells as they come.
    CellBatchSink* sink = &grid;
    RowFormatCapture row_formats;
    std::vector<CellBox> hyperlinks;
};

// How many valued cells the whole read gathers before it places them in its block.
constexpr std::size_t GRID_BATCH_CELLS = std::size_t{1} << 16;

// The shortest markup of a cell with a value: <c><v>1</v></c>.
constexpr std::uint64_t SMALLEST_VALUED_CELL_BYTES = 15;

void extend(std::uint32_t& first, std::uint32_t& last, std::uint32_t value) {
    if (first == 0 || value < first) {
        first = value;
    }
    if (value > last) {
        last = value;
    }
}

// Moves the whole read's gathered cells to the block.
void place_values(SheetReader& reader) {
    reader.sink->place({reader.values, reader.value_columns, reader.row_starts, {}, reader.bounds},
                       reader.decoding.strings);
    reader.values.clear();
    reader.value_columns.clear();
    reader.row_starts.clear();
}

void finish_cell(SheetReader& reader) {
    const std::uint32_t row_number = reader.walker.row;
    const std::uint32_t column = reader.walker.column;
    CellValue value = decode_cell(reader.cell, reader.decoding, row_number, column);
    const bool valued = !value.is_empty() || reader.cell.has_formula;
    if (reader.cell.style == 0) {
        if (!valued) {
            return;
        }
    } else if (reader.with_values) {
        note_cell_style(reader.row_formats, column, reader.cell.style);
    }
    SheetBounds& bounds = reader.bounds;
    if (reader.decoding.styles != nullptr) {
        note_cell(reader.obstacles, *reader.decoding.styles, row_number, reader.cell.style);
    }
    extend(bounds.first_row, bounds.last_row, row_number);
    extend(bounds.first_column, bounds.last_column, column);
    if (!valued) {
        return;
    }
    bounds.last_value_row = row_number;
    if (column > bounds.last_value_column) {
        bounds.last_value_column = column;
    }
    if (reader.with_values && !value.is_empty()) {
        if (reader.row_starts.empty() || reader.row_starts.back().row != row_number) {
            reader.row_starts.push_back({row_number, reader.values.size()});
        }
        if (reader.decoding.strings_later && reader.cell.type == CellType::shared_string) {
            reader.string_positions.push_back(reader.values.size());
        }
        reader.values.push_back(std::move(value));
        reader.value_columns.push_back(static_cast<std::uint16_t>(column - 1));
        if (reader.fills_grid && reader.values.size() == GRID_BATCH_CELLS) {
            place_values(reader);
        }
    }
}

// The dimension element states the used range's extent. Taken as a hint for the room the
// block needs, so that a million rows are not copied as it grows; capped by what the part can
// hold, since a damaged file may state anything.
void reserve_for_dimension(SheetReader& reader, const char** attributes) {
    const auto ref = plain_attribute(attributes, "ref");
    CellPosition first;
    CellPosition last;
    if (!reader.fills_grid || reader.sink != &reader.grid || !ref ||
        !parse_range_reference(*ref, first, last)) {
        return;
    }
    const std::uint64_t rows = last.row - first.row + 1;
    const std::uint64_t cells = rows * std::uint64_t{last.column - first.column + 1};
    reader.grid.reserve(
        static_cast<std::size_t>(std::min({cells, MAX_GRID_CELLS, reader.most_valued_cells})));
}

bool is_true(std::optional<std::string_view> flag) {
    return flag && (*flag == "1" || *flag == "true");
}

// Merged cells, the sheet's protection and the columns' formats, for RewriteObstacles, and
// the cells links are anchored to.
void note_outside(SheetReader& reader, const XmlName& element, const char** attributes, int depth) {
    RewriteObstacles& obstacles = reader.obstacles;
    if (depth == 2 && element.local == "sheetProtection") {
        obstacles.protected_sheet = is_true(plain_attribute(attributes, "sheet"));
    } else if (depth == 3 && element.local == "mergeCell") {
        CellBox box;
        const auto ref = plain_attribute(attributes, "ref");
        if (ref && parse_range_reference(*ref, box.first, box.last)) {
            obstacles.merges.push_back(box);
        }
    } else if (depth == 3 && element.local == "hyperlink") {
        CellBox box;
        const auto ref = plain_attribute(attributes, "ref");
        if (ref && parse_range_reference(*ref, box.first, box.last)) {
            reader.hyperlinks.push_back(box);
        }
    } else if (depth == 3 && element.local == "col") {
        const auto first = parse_xml_unsigned(plain_attribute(attributes, "min"));
        const auto last = parse_xml_unsigned(plain_attribute(attributes, "max"));
        const auto style = parse_xml_unsigned(plain_attribute(attributes, "style"));
        if (first && last) {
            obstacles.column_formats.push_back({*first, *last, style.value_or(0)});
        }
    }
}

// Array formulas and data tables, for RewriteObstacles.
void note_array(SheetReader& reader, const char** attributes) {
    const auto type = plain_attribute(attributes, "t");
    const auto ref = plain_attribute(attributes, "ref");
    CellBox box;
    if (type && (*type == "array" || *type == "dataTable") && ref &&
        parse_range_reference(*ref, box.first, box.last)) {
        reader.obstacles.arrays.push_back(box);
    }
}

void start_cell_part(SheetReader& reader, const XmlName& element, const char** attributes,
                     int depth) {
    if (element.local == "v") {
        reader.in_value = true;
        reader.cell.has_value = true;
    } else if (element.local == "f") {
        reader.cell.has_formula = true;
        note_array(reader, attributes);
    } else if (element.local == "is") {
        reader.cell.has_inline = true;
        begin_rich_text(reader.cell.inline_text, depth);
    }
}

void sheet_start(SheetReader& reader, const XmlName& element, const char** attributes) {
    const SheetStep step = walk_start(reader.walker, element, attributes);
    switch (step.place) {
        case SheetPlace::outside:
            if (!is_spreadsheet_namespace(element.uri)) {
                break;
            }
            if (step.depth == 2 && element.local == "dimension") {
                reserve_for_dimension(reader, attributes);
            } else {
                note_outside(reader, element, attributes, step.depth);
            }
            break;
        case SheetPlace::row:
            if (reader.first_row == 0) {
                reader.first_row = reader.walker.row;
                reader.first_row_numbered = reader.walker.row_has_reference;
            }
            if (reader.with_values) {
                begin_row_formats(reader.row_formats, reader.walker.row, attributes);
            }
            break;
        case SheetPlace::cell:
            begin_cell_content(reader.cell, attributes);
            break;
        case SheetPlace::cell_part:
            start_cell_part(reader, element, attributes, step.depth);
            break;
        case SheetPlace::cell_inner:
            rich_text_start(reader.cell.inline_text, element, step.depth);
            break;
        default:
            break;
    }
}

void sheet_end(SheetReader& reader, const XmlName& element) {
    const SheetStep step = walk_end(reader.walker);
    RichTextState& inline_text = reader.cell.inline_text;
    switch (step.place) {
        case SheetPlace::cell_part:
            reader.in_value = false;
            if (inline_text.item_depth == step.depth) {
                finish_rich_text(inline_text);
            }
            break;
        case SheetPlace::cell_inner:
            if (inline_text.item_depth != 0) {
                rich_text_end(inline_text, element, step.depth);
            }
            break;
        case SheetPlace::cell:
            finish_cell(reader);
            break;
        case SheetPlace::row:
            if (reader.with_values) {
                end_row_formats(reader.row_formats);
            }
            break;
        default:
            break;
    }
}

void append_value_text(SheetReader& reader, std::string_view characters) {
    std::string& value_text = reader.cell.value_text;
    if (value_text.size() + characters.size() > MAX_CELL_TEXT_BYTES) {
        throw_damaged_sheet("cell " + cell_reference(reader.walker.row, reader.walker.column) +
                            " holds more text than a cell can");
    }
    value_text.append(characters);
}

void sheet_text(SheetReader& reader, std::string_view characters) {
    if (reader.in_value) {
        append_value_text(reader, characters);
    } else if (reader.cell.inline_text.item_depth != 0) {
        rich_text_characters(reader.cell.inline_text, characters);
    }
}

// Only a value and an inline string take text (see sheet_text).
void note_wanted_text(SheetReader& reader) {
    reader.wants_text = reader.in_value || reader.cell.inline_text.item_depth != 0;
}

// A cell written the plain way, read in one step with the effects its tags and text have
// (see sheet_start, sheet_text and sheet_end).
std::size_t take_plain_cell(SheetReader& reader, std::string_view window, std::size_t at) {
    PlainCell plain;
    if (!among_cells(reader.walker)) {
        return std::string_view::npos;
    }
    const std::size_t end = scan_plain_cell(window, at, plain);
    if (end == std::string_view::npos) {
        return end;
    }
    walk_plain_cell(reader.walker, plain.has_reference, plain.reference);
    begin_cell_content(reader.cell, plain.style, plain.type);
    if (plain.has_value) {
        reader.cell.has_value = true;
        append_value_text(reader, plain.value);
    }
    finish_cell(reader);
    return end;
}

SheetReader& from(void* context) {
    return *static_cast<SheetReader*>(context);
}

XmlTokenizerHandlers reader_handlers(SheetReader& reader) {
    XmlTokenizerHandlers handlers;
    handlers.context = &reader;
    handlers.start = [](void* context, const XmlName& name, const char** attributes, std::size_t,
                        std::size_t) {
        sheet_start(from(context), name, attributes);
        note_wanted_text(from(context));
    };
    handlers.end = [](void* context, const XmlName& name, std::size_t, std::size_t) {
        sheet_end(from(context), name);
        note_wanted_text(from(context));
    };
    handlers.text = [](void* context, std::string_view text) { sheet_text(from(context), text); };
    handlers.wants_text = &reader.wants_text;
    handlers.element = [](void* context, std::string_view window, std::size_t at) {
        return take_plain_cell(from(context), window, at);
    };
    handlers.element_namespace = is_spreadsheet_namespace;
    return handlers;
}

UsedRange build_range(SheetReader& reader) {
    UsedRange range;
    const SheetBounds& bounds = reader.bounds;
    if (bounds.last_row == 0) {
        return range;
    }
    range.first_row = bounds.first_row;
    range.first_column = bounds.first_column;
    if (!reader.with_values || bounds.last_value_row == 0) {
        return range;
    }
    const std::size_t height = bounds.last_value_row - bounds.first_row + 1;
    // Styled cells right of the last value belong to the used range, as the application
    // reports it; trailing rows without values are left out (see SheetContents).
    const std::size_t width = bounds.last_column - bounds.first_column + 1;
    if (static_cast<std::uint64_t>(height) * width > MAX_GRID_CELLS) {
        throw std::runtime_error("The sheet's used range is too large to read (" +
                                 std::to_string(height) + " rows by " + std::to_string(width) +
                                 " columns).");
    }
    range.width = width;
    place_values(reader);
    range.cells = reader.grid.take(bounds, height);
    return range;
}

void decode_from(CellDecoding& decoding, const SheetSource& source) {
    decoding.styles = source.styles;
    decoding.strings = source.strings;
    decoding.date1904 = source.date1904;
}

std::unique_ptr<SheetReader> new_sheet_reader(const SheetSource& source, bool with_values,
                                              std::uint64_t part_size) {
    auto reader = std::make_unique<SheetReader>();
    reader->with_values = with_values;
    reader->fills_grid = with_values;
    decode_from(reader->decoding, source);
    reader->most_valued_cells = part_size / SMALLEST_VALUED_CELL_BYTES;
    return reader;
}

SheetContents finish_read(SheetReader& reader) {
    SheetContents contents;
    contents.bounds = reader.bounds;
    contents.range = build_range(reader);
    contents.obstacles = std::move(reader.obstacles);
    contents.row_formats = std::move(reader.row_formats.formats);
    contents.hyperlinks = std::move(reader.hyperlinks);
    return contents;
}

// --- reading in pieces ---

void tokenize_piece(XmlTokenizer& tokenizer, const PartPiece& piece) {
    resume_tokenizer_at(tokenizer, piece.start);
    tokenize_xml(tokenizer, piece.window(), piece.start, piece.is_last);
}

// Where the pieces after the first start: the state the first one ended in.
struct PieceStart {
    SheetDataWalker walker;
    XmlTokenizer tokenizer;
    const SheetSource* source = nullptr;
};

// The reading of one piece after the first: a reader and tokenizer in the state the first
// piece ended in (inside the cell table, between rows), its rows' numbers still unknown.
struct PieceRead {
    PartPiece piece;
    SheetReader reader;
    XmlTokenizer tokenizer;
    bool fits = false;  // it ended between rows of the cell table, as it began
};

// A piece's buffers, used again for a later piece: fresh ones would be faulted in anew.
struct PieceBuffers {
    std::string bytes;
    std::vector<CellValue> values;
    std::vector<std::uint16_t> value_columns;
    std::vector<RowStart> row_starts;
    std::vector<std::size_t> string_positions;
};

std::unique_ptr<PieceRead> new_piece_read(const PieceStart& start, PieceBuffers buffers) {
    auto read = std::make_unique<PieceRead>();
    read->piece.bytes = std::move(buffers.bytes);
    SheetReader& reader = read->reader;
    reader.values = std::move(buffers.values);
    reader.value_columns = std::move(buffers.value_columns);
    reader.row_starts = std::move(buffers.row_starts);
    reader.string_positions = std::move(buffers.string_positions);
    reader.walker = start.walker;
    decode_from(reader.decoding, *start.source);
    reader.decoding.strings_later = true;
    read->tokenizer = start.tokenizer;
    read->tokenizer.handlers = reader_handlers(reader);
    return read;
}

void read_piece(const PieceStart& start, PieceRead& read) {
    try {
        tokenize_piece(read.tokenizer, read.piece);
    } catch (const std::exception&) {
        return;  // the one pass tells what is wrong, or that the cut was
    }
    read.fits = (read.reader.first_row == 0 || read.reader.first_row_numbered) &&
                ends_between_rows(read.reader.walker, read.tokenizer.position, read.piece,
                                  start.walker.depth);
}

// Moves a later piece's cells to the end of the whole read's; false when its rows do not
// follow.
bool join_piece(SheetReader& whole, std::uint32_t& last_row, SheetReader& piece) {
    if (piece.first_row != 0) {
        if (piece.first_row <= last_row) {
            return false;
        }
        last_row = piece.walker.row;
    }
    whole.sink->place(
        {piece.values, piece.value_columns, piece.row_starts, piece.string_positions, piece.bounds},
        whole.decoding.strings);
    join_obstacles(whole.obstacles, piece.obstacles);
    join_row_formats(whole.row_formats.formats, piece.row_formats.formats);
    whole.hyperlinks.insert(whole.hyperlinks.end(), piece.hyperlinks.begin(),
                            piece.hyperlinks.end());
    const SheetBounds& part = piece.bounds;
    SheetBounds& bounds = whole.bounds;
    if (part.last_row != 0) {
        extend(bounds.first_row, bounds.last_row, part.first_row);
        extend(bounds.first_row, bounds.last_row, part.last_row);
        extend(bounds.first_column, bounds.last_column, part.first_column);
        extend(bounds.first_column, bounds.last_column, part.last_column);
    }
    if (part.last_value_row != 0) {
        bounds.last_value_row = part.last_value_row;
        bounds.last_value_column = std::max(bounds.last_value_column, part.last_value_column);
    }
    return true;
}

PieceBuffers take_buffers(PieceRead& read) {
    PieceBuffers buffers{std::move(read.piece.bytes), std::move(read.reader.values),
                         std::move(read.reader.value_columns), std::move(read.reader.row_starts),
                         std::move(read.reader.string_positions)};
    buffers.values.clear();  // the moved-from cells, empty now
    buffers.value_columns.clear();
    buffers.row_starts.clear();
    buffers.string_positions.clear();
    return buffers;
}

constexpr std::size_t PIECES_PER_CORE = 4;

// Reads the part into whole piece by piece, a few pieces per core at once; false when
// the pieces cannot stand for the one pass (whole is then to be dropped).
bool read_in_pieces(const SheetSource& source, SheetReader& whole, std::size_t piece_bytes) {
    const auto stream = open_zip_entry_stream(source.archive, source.entry, MAX_SHEET_PART_BYTES);
    PieceCutter cutter(*stream);
    // The first piece, up to the first row, is read by the whole read's own tokenizer; the
    // others start from its state.
    XmlTokenizer tokenizer;
    tokenizer.part_name = stream->entry.name;
    tokenizer.handlers = reader_handlers(whole);
    // A piece many times the usual size has no place to cut: the one pass reads such a part.
    const std::size_t largest = 8 * piece_bytes;
    PartPiece first;
    try {
        if (!cutter.next(0, largest, first)) {
            return false;
        }
        tokenize_piece(tokenizer, first);
    } catch (const std::exception&) {
        return false;
    }
    place_values(whole);  // the later pieces' cells follow
    if (first.is_last) {
        return true;
    }
    if (whole.first_row != 0 || !ends_between_rows(whole.walker, tokenizer.position, first,
                                                   whole.walker.sheet_data_depth)) {
        return false;
    }
    PieceStart start{whole.walker, tokenizer, &source};
    // Pieces are joined in order: with only one piece more than cores in flight, one that takes
    // longer than the rest held up the cutting of the next, and a core went idle until it was
    // done. A few per core keep both busy.
    const std::size_t in_flight = PIECES_PER_CORE * usable_cores();
    std::vector<PieceBuffers> spare(in_flight + 1);
    WorkerPool workers(usable_cores());
    std::deque<std::future<std::unique_ptr<PieceRead>>> reading;
    std::uint32_t last_row = 0;
    bool joined = true;
    const auto join_oldest = [&] {
        const auto read = reading.front().get();
        reading.pop_front();
        joined = joined && read->fits && join_piece(whole, last_row, read->reader);
        spare.push_back(take_buffers(*read));
    };
    for (bool more = true; more && joined;) {
        auto read = new_piece_read(start, std::move(spare.back()));
        spare.pop_back();
        try {
            joined = cutter.next(piece_bytes, largest, read->piece);
        } catch (const std::exception&) {
            // Damage found ahead of the reading: the one pass reports what it meets first.
            joined = false;
        }
        if (!joined) {
            break;
        }
        more = !read->piece.is_last;
        reading.push_back(workers.run([&start, read = std::move(read)]() mutable {
            read_piece(start, *read);
            return std::move(read);
        }));
        while (reading.size() > (more ? in_flight : 0)) {
            join_oldest();
        }
    }
    while (!reading.empty()) {
        join_oldest();
    }
    return joined;
}

}  // namespace

namespace {

// The read on every core where the part is big enough and the pieces stand, else the one pass;
// sink, when given, takes the valued cells in place of the grid.
std::unique_ptr<SheetReader> read_with(const SheetSource& source, bool with_values,
                                       const SplitReading& split, CellBatchSink* sink) {
    const std::uint64_t part_size = zip_entry_info(source.archive, source.entry).size;
    if (with_values && part_size >= split.smallest_part && usable_cores() >= 2) {
        auto reader = new_sheet_reader(source, true, part_size);
        if (sink != nullptr) {
            reader->sink = sink;
        }
        if (read_in_pieces(source, *reader, split.piece_bytes)) {
            return reader;
        }
        if (sink != nullptr) {
            sink->restart();
        }
    }
    auto reader = new_sheet_reader(source, with_values, part_size);
    if (sink != nullptr) {
        reader->sink = sink;
    }
    XmlTokenizer tokenizer;
    tokenizer.handlers = reader_handlers(*reader);
    tokenize_zip_entry(source.archive, source.entry, MAX_SHEET_PART_BYTES, tokenizer);
    return reader;
}

}  // namespace

SheetContents read_sheet(const SheetSource& source, bool with_values, const SplitReading& split) {
    return finish_read(*read_with(source, with_values, split, nullptr));
}

SheetBounds read_sheet_cells(const SheetSource& source, CellBatchSink& sink,
                             const SplitReading& split) {
    const auto reader = read_with(source, true, split, &sink);
    place_values(*reader);
    return reader->bounds;
}

}  // namespace dedupe::xlsx
