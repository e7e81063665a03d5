#include "sheet/xlsx/sheet/sheet_rewriter.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/usable_cores.hpp"
#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "sheet/xlsx/sheet/array_formulas.hpp"
#include "sheet/xlsx/sheet/cell_codec.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/rewrite_in_pieces.hpp"
#include "sheet/xlsx/sheet/sheet_data_walker.hpp"
#include "sheet/xlsx/sheet/sheet_rewrite_state.hpp"
#include "xml/raw_tag.hpp"
#include "xml/xml_numbers.hpp"
#include "xml/xml_tokenizer.hpp"

namespace dedupe::xlsx {

namespace {

constexpr std::size_t CHUNK_BYTES = std::size_t{256} << 10;

}  // namespace

void SheetRewriteDelete::operator()(SheetRewrite* rewrite) const noexcept {
    delete rewrite;
}

bool can_flush(const SheetRewrite& rw) {
    return !(rw.walker.in_cell && rw.cell.regenerate) && !rw.splice.splicing &&
           rw.links.dropping == 0;
}

namespace {

const PendingEdits& edits_of(const SheetRewrite& rw) {
    return *rw.input.edits;
}

std::string_view event_bytes(const SheetRewrite& rw) {
    return window_bytes(rw.window, rw.reading.event_begin, rw.reading.event_end);
}

// Replaces the current event's tag by tag with the edits applied.
void replace_tag(SheetRewrite& rw, std::span<const AttributeEdit> edits,
                 TagEnding ending = TagEnding::keep) {
    const std::string_view tag = event_bytes(rw);
    copy_to(rw.window, rw.reading.event_begin);
    append_edited_tag(*rw.window.out, tag, edits, ending);
    skip_to(rw.window, rw.reading.event_end);
}

void close_element(std::string& out, std::string_view name) {
    out.append("</");
    out.append(name);
    out.push_back('>');
}

// --- new cells and rows ---

// The format a new cell takes: a moved row's cell that of its source cell, else the row's
// format, else its column's.
// Asked in column order along the row, so a moved row's source formats are walked once.
std::optional<std::uint32_t> new_cell_style(SheetRewrite& rw, std::uint32_t column) {
    if (rw.row.moved.moved) {
        const std::span<const CellStyle> styles = rw.row.source_styles;
        std::size_t& next = rw.row.next_source_style;
        while (next < styles.size() && styles[next].column < column) {
            ++next;
        }
        if (next < styles.size() && styles[next].column == column) {
            return styles[next].style;
        }
    }
    if (rw.row.style) {
        return rw.row.style;
    }
    for (const ColumnStyle& styled : rw.sheet_data.column_styles) {
        if (column >= styled.first && column <= styled.last) {
            return styled.style == 0 ? std::nullopt : std::optional<std::uint32_t>(styled.style);
        }
    }
    return std::nullopt;
}

// The row's new cells left of limit.
void emit_written_before(SheetRewrite& rw, std::uint32_t row, std::uint32_t limit) {
    RowRewrite& current = rw.row;
    const std::string cell_name = std::string(name_prefix(current.name)) + "c";
    while (current.next_written < current.written.size() &&
           current.written[current.next_written].column < limit) {
        const WrittenCell& written = current.written[current.next_written++];
        CellToWrite cell;
        cell.name = cell_name;
        cell.row = row;
        cell.column = written.column;
        cell.style = new_cell_style(rw, written.column);
        cell.value = written.value;
        cell.block = written.block;
        encode_cell(rw.encoding, cell, {}, *rw.window.out);
    }
}

void emit_all_written(SheetRewrite& rw, std::uint32_t row) {
    emit_written_before(rw, row, MAX_COLUMNS + 1);
}

// A moved row's source cells that have a format but get no value: formatted blanks among its
// new cells, so that the format moves too.
void add_formatted_blanks(RowRewrite& current) {
    const MovedRow& moved = current.moved;
    current.merged.clear();
    std::size_t next = 0;
    for (const CellStyle& source : current.source_styles) {
        if (source.column < moved.first_column || source.column > moved.last_column) {
            continue;
        }
        while (next < current.written.size() && current.written[next].column < source.column) {
            current.merged.push_back(current.written[next++]);
        }
        if (next < current.written.size() && current.written[next].column == source.column) {
            continue;
        }
        current.merged.push_back({source.column, {}, nullptr});
    }
    if (current.merged.empty()) {
        return;
    }
    current.merged.insert(current.merged.end(),
                          current.written.begin() + static_cast<std::ptrdiff_t>(next),
                          current.written.end());
    std::swap(current.merged, current.written);
}

void start_row_rewrite(SheetRewrite& rw, std::uint32_t row, std::string_view name) {
    RowRewrite& current = rw.row;
    current.name = std::string(name);
    current.opened = false;
    current.edited = row_is_edited(edits_of(rw), row);
    current.style.reset();
    current.written.clear();
    current.next_written = 0;
    current.moved = {};
    current.source_styles = {};
    current.next_source_style = 0;
    if (!current.edited) {
        return;
    }
    collect_written_cells(edits_of(rw), row, current.written);
    current.moved = moved_row(edits_of(rw), row, current.cursors);
    if (!current.moved.moved) {
        return;
    }
    if (const RowFormat* source = current.moved.source) {
        current.source_styles = cell_styles_of(edits_of(rw).row_formats, *source);
        if ((source->flags & ROW_CUSTOM_FORMAT) != 0 && (source->flags & ROW_HAS_STYLE) != 0) {
            current.style = source->style;
        }
    }
    add_formatted_blanks(current);
    row_property_edits(edits_of(rw).row_formats, current.moved.source, current.properties);
}

// Rows that the original lacks but the writes fill, before the original row limit.
void emit_new_rows_before(SheetRewrite& rw, std::uint32_t limit) {
    const std::string row_name = std::string(name_prefix(rw.sheet_data.name)) + "row";
    std::string& out = *rw.window.out;
    while (rw.sheet_data.next_new_row < limit) {
        const std::uint32_t row = next_written_row(edits_of(rw), rw.sheet_data.next_new_row);
        if (row == 0 || row >= limit) {
            break;
        }
        rw.sheet_data.next_new_row = row + 1;
        start_row_rewrite(rw, row, row_name);
        if (rw.row.written.empty()) {
            continue;
        }
        out.append("<");
        out.append(row_name);
        out.append(" r=\"");
        append_unsigned(out, row);
        out.push_back('"');
        if (rw.row.moved.moved) {
            for (const AttributeEdit& property : rw.row.properties.edits) {
                if (property.value) {
                    append_attribute(out, property.name, *property.value);
                }
            }
        }
        out.push_back('>');
        emit_all_written(rw, row);
        close_element(out, row_name);
    }
}

// --- the elements before the cell table ---

void handle_dimension(SheetRewrite& rw) {
    const auto ref = raw_attribute(event_bytes(rw), "ref");
    CellPosition first;
    CellPosition last;
    if (!ref || !parse_range_reference(*ref, first, last)) {
        return;
    }
    CellPosition new_first = first;
    CellPosition new_last = last;
    include_written_rows(edits_of(rw), new_first, new_last);
    if (new_first.row == first.row && new_first.column == first.column &&
        new_last.row == last.row && new_last.column == last.column) {
        return;
    }
    const std::string value = cell_reference(new_first.row, new_first.column) + ":" +
                              cell_reference(new_last.row, new_last.column);
    const AttributeEdit edit{"ref", value};
    replace_tag(rw, std::span(&edit, 1));
}

void handle_column(SheetRewrite& rw, const char** attributes) {
    const auto first = parse_xml_unsigned(plain_attribute(attributes, "min"));
    const auto last = parse_xml_unsigned(plain_attribute(attributes, "max"));
    const auto index = parse_xml_unsigned(plain_attribute(attributes, "style"));
    if (first && last && index) {
        rw.sheet_data.column_styles.push_back({*first, *last, *index});
    }
}

// --- links ---

// Leaves out the element the current event starts: an empty one at once, another at its end.
void drop_element(SheetRewrite& rw) {
    copy_to(rw.window, rw.reading.event_begin);
    if (is_self_closing(event_bytes(rw))) {
        skip_to(rw.window, rw.reading.event_end);
    } else {
        rw.links.dropping = rw.walker.depth;
    }
}

// A link goes with the row it is anchored to, or goes when that row is not kept.
void handle_hyperlink(SheetRewrite& rw) {
    const auto ref = raw_attribute(event_bytes(rw), "ref");
    CellPosition first;
    CellPosition last;
    if (!ref || !parse_range_reference(*ref, first, last)) {
        return;
    }
    const MovedBox moved = move_of(*rw.links.move, first, last);
    if (moved.fate == CellFate::goes) {
        drop_element(rw);
    } else if (moved.fate == CellFate::moves) {
        std::string box = cell_reference(moved.first.row, moved.first.column);
        if (moved.first.column != moved.last.column) {
            box += ':' + cell_reference(moved.last.row, moved.last.column);
        }
        const AttributeEdit edit{"ref", box};
        replace_tag(rw, std::span(&edit, 1));
    }
}

bool all_links_go(const PendingEdits& edits, const RowMove& move) {
    return !edits.hyperlinks.empty() &&
           std::all_of(edits.hyperlinks.begin(), edits.hyperlinks.end(), [&](const CellBox& box) {
               return move_of(move, box.first, box.last).fate == CellFate::goes;
           });
}

// --- the cell table ---

void start_sheet_data(SheetRewrite& rw) {
    const std::string_view tag = event_bytes(rw);
    rw.sheet_data.name = std::string(raw_tag_name(tag));
    if (is_self_closing(tag) && any_write_has_values(edits_of(rw))) {
        replace_tag(rw, {}, TagEnding::open);
        rw.sheet_data.opened = true;
    }
}

void end_sheet_data(SheetRewrite& rw) {
    emit_new_rows_before(rw, MAX_ROWS + 1);
    if (rw.sheet_data.opened) {
        close_element(*rw.window.out, rw.sheet_data.name);
    }
}

void start_row(SheetRewrite& rw, const char** attributes) {
    const std::uint32_t number = rw.walker.row;
    if (rw.row.first == 0) {
        rw.row.first = number;
    }
    if (rw.sheet_data.next_new_row == 0) {
        rw.sheet_data.next_new_row = number;  // a piece's first row: see rewrite_in_pieces.cpp
    }
    emit_new_rows_before(rw, number);
    rw.sheet_data.next_new_row = std::max(rw.sheet_data.next_new_row, number + 1);
    start_row_rewrite(rw, number, raw_tag_name(event_bytes(rw)));
    const auto custom_format = plain_attribute(attributes, "customFormat");
    if (!rw.row.moved.moved && custom_format &&
        (*custom_format == "1" || *custom_format == "true")) {
        rw.row.style = parse_xml_unsigned(plain_attribute(attributes, "s"));
    }
    // Spans only hint at the cells of a row; they go where the cells change. A row without r
    // gets one, since rows inserted before it would otherwise move it. A moved row takes its
    // source's own attributes.
    const std::string number_text = std::to_string(number);
    std::vector<AttributeEdit>& edits = rw.row.tag_edits;
    edits.clear();
    if (!rw.walker.row_has_reference) {
        edits.push_back({"r", number_text});
    }
    if (rw.row.edited) {
        edits.push_back({"spans", std::nullopt});
    }
    if (rw.row.moved.moved) {
        edits.insert(edits.end(), rw.row.properties.edits.begin(), rw.row.properties.edits.end());
    }
    const bool open = is_self_closing(event_bytes(rw)) && !rw.row.written.empty();
    if (edits.empty() && !open) {
        return;
    }
    replace_tag(rw, edits, open ? TagEnding::open : TagEnding::keep);
    rw.row.opened = open;
}

void end_row(SheetRewrite& rw) {
    if (rw.row.edited) {
        emit_all_written(rw, rw.walker.row);
        if (rw.row.opened) {
            close_element(*rw.window.out, rw.row.name);
        }
    }
}

// The original cell's attributes that a regenerated one keeps or compares with.
void keep_original_attributes(CellRewrite& cell, const char** attributes) {
    cell.style = parse_xml_unsigned(plain_attribute(attributes, "s"));
    const auto phonetic = plain_attribute(attributes, "ph");
    cell.phonetic = phonetic ? std::string(*phonetic) : std::string();
    const auto type = plain_attribute(attributes, "t");
    cell.original_type = type ? std::string(*type) : std::string();
    cell.original_value.clear();
}

void start_cell(SheetRewrite& rw, const char** attributes) {
    const std::uint32_t row = rw.walker.row;
    const std::uint32_t column = rw.walker.column;
    CellRewrite& cell = rw.cell;
    cell.name = std::string(raw_tag_name(event_bytes(rw)));
    cell.regenerate = false;
    if (!rw.row.edited) {
        return;
    }
    emit_written_before(rw, row, column);
    if (rw.row.next_written < rw.row.written.size() &&
        rw.row.written[rw.row.next_written].column == column) {
        ++rw.row.next_written;  // this cell's own new value, taken by edited_cell below
    }
    cell.edited = edited_cell(edits_of(rw), row, column);
    if (!cell.edited.covered) {
        if (!rw.walker.cell_has_reference) {
            const std::string reference = cell_reference(row, column);
            const AttributeEdit edit{"r", reference};
            replace_tag(rw, std::span(&edit, 1));
        }
        return;
    }
    copy_to(rw.window, rw.reading.event_begin);
    cell.regenerate = true;
    keep_original_attributes(cell, attributes);
    if (rw.row.moved.moved) {
        cell.style = new_cell_style(rw, column);
    }
}

void end_cell(SheetRewrite& rw) {
    CellRewrite& cell = rw.cell;
    if (cell.regenerate) {
        CellToWrite written;
        written.name = cell.name;
        written.row = rw.walker.row;
        written.column = rw.walker.column;
        written.style = cell.style;
        written.phonetic = cell.phonetic;
        written.value = cell.edited.value;
        written.block = cell.edited.block;
        const OriginalCell original{true, cell.original_type, cell.original_value};
        encode_cell(rw.encoding, written, original, *rw.window.out);
        skip_to(rw.window, rw.reading.event_end);
    }
    cell.regenerate = false;
}

void start_formula(SheetRewrite& rw, const char** attributes) {
    FormulaAttributes formula;
    formula.type = plain_attribute(attributes, "t");
    formula.shared_index = plain_attribute(attributes, "si");
    formula.ref = plain_attribute(attributes, "ref");
    CellPosition first;
    CellPosition last;
    const bool is_array = formula.type &&
                          (*formula.type == "array" || *formula.type == "dataTable") &&
                          formula.ref && parse_range_reference(*formula.ref, first, last);
    if (rw.cell.regenerate) {
        if (is_array && !inside_one_edit(edits_of(rw), first, last)) {
            throw_partial_array_change(first);
        }
        start_replaced_formula(rw.splice, formula);
        return;
    }
    if (start_kept_formula(rw.splice, formula)) {
        copy_to(rw.window, rw.reading.event_begin);
        return;
    }
    if (!is_array) {
        return;
    }
    const CellPosition old_last = last;
    shrink_array(edits_of(rw), first, last);
    if (old_last.row != last.row || old_last.column != last.column) {
        std::string range = cell_reference(first.row, first.column);
        if (first.row != last.row || first.column != last.column) {
            range += ':';
            range += cell_reference(last.row, last.column);
        }
        const AttributeEdit edit{"ref", range};
        replace_tag(rw, std::span(&edit, 1));
    }
}

void end_cell_part(SheetRewrite& rw) {
    if (rw.splice.in_formula && end_formula(rw.splice, rw.walker.row, rw.walker.column,
                                            name_prefix(rw.cell.name), *rw.window.out)) {
        skip_to(rw.window, rw.reading.event_end);
    }
    rw.cell.in_value = false;
}

// --- events ---

void start_outside(SheetRewrite& rw, const XmlName& element, const char** attributes) {
    if (!is_spreadsheet_namespace(element.uri)) {
        return;
    }
    if (rw.walker.depth == 2 && element.local == "dimension") {
        handle_dimension(rw);
    } else if (rw.walker.depth == 3 && element.local == "col") {
        handle_column(rw, attributes);
    } else if (rw.links.move && rw.links.dropping == 0) {
        if (rw.walker.depth == 2 && element.local == "hyperlinks" && rw.links.drop_all) {
            drop_element(rw);
        } else if (rw.walker.depth == 3 && element.local == "hyperlink") {
            handle_hyperlink(rw);
        }
    }
}

void element_start(SheetRewrite& rw, const XmlName& element, const char** attributes) {
    if (can_flush(rw)) {
        copy_to(rw.window, rw.reading.event_begin);
    }
    switch (walk_start(rw.walker, element, attributes).place) {
        case SheetPlace::outside:
            start_outside(rw, element, attributes);
            break;
        case SheetPlace::sheet_data:
            start_sheet_data(rw);
            break;
        case SheetPlace::row:
            start_row(rw, attributes);
            break;
        case SheetPlace::cell:
            start_cell(rw, attributes);
            break;
        case SheetPlace::cell_part:
            if (element.local == "v") {
                rw.cell.in_value = true;
            } else if (element.local == "f") {
                start_formula(rw, attributes);
            }
            break;
        default:
            break;
    }
}

void element_end(SheetRewrite& rw) {
    if (rw.links.dropping != 0 && rw.walker.depth == rw.links.dropping) {
        skip_to(rw.window, rw.reading.event_end);
        rw.links.dropping = 0;
    }
    if (can_flush(rw)) {
        copy_to(rw.window, rw.reading.event_begin);
    }
    switch (walk_end(rw.walker).place) {
        case SheetPlace::cell_part:
            end_cell_part(rw);
            break;
        case SheetPlace::cell:
            end_cell(rw);
            break;
        case SheetPlace::row:
            end_row(rw);
            break;
        case SheetPlace::sheet_data:
            end_sheet_data(rw);
            break;
        default:
            break;
    }
}

void element_text(SheetRewrite& rw, std::string_view characters) {
    if (rw.splice.in_formula && rw.splice.capturing) {
        add_formula_text(rw.splice, characters);
    } else if (rw.cell.in_value && rw.cell.regenerate) {
        if (rw.cell.original_value.size() + characters.size() > MAX_CELL_TEXT_BYTES) {
            throw_damaged_sheet("a cell holds more text than a cell can");
        }
        rw.cell.original_value.append(characters);
    }
}

// --- reading ---

SheetRewrite& from(void* context) {
    return *static_cast<SheetRewrite*>(context);
}

// Only a captured formula and the value of a regenerated cell take text (see element_text).
void note_wanted_text(SheetRewrite& rw) {
    rw.reading.wants_text =
        (rw.splice.in_formula && rw.splice.capturing) || (rw.cell.in_value && rw.cell.regenerate);
}

void set_event(SheetRewrite& rw, std::size_t begin, std::size_t end) {
    rw.reading.event_begin = begin;
    rw.reading.event_end = end;
}

XmlTokenizerHandlers rewrite_handlers(SheetRewrite& rw) {
    XmlTokenizerHandlers handlers;
    handlers.context = &rw;
    handlers.start = [](void* context, const XmlName& name, const char** attributes,
                        std::size_t begin, std::size_t end) {
        set_event(from(context), begin, end);
        element_start(from(context), name, attributes);
        note_wanted_text(from(context));
    };
    handlers.end = [](void* context, const XmlName&, std::size_t begin, std::size_t end) {
        set_event(from(context), begin, end);
        element_end(from(context));
        note_wanted_text(from(context));
    };
    handlers.text = [](void* context, std::string_view text) { element_text(from(context), text); };
    handlers.wants_text = &rw.reading.wants_text;
    return handlers;
}

void start_reading(SheetRewrite& rw) {
    PartReading& reading = rw.reading;
    reading.stream =
        open_zip_entry_stream(rw.input.sheet.archive, rw.input.sheet.entry, MAX_SHEET_PART_BYTES);
    reading.tokenizer.part_name = reading.stream->entry.name;
}

}  // namespace

void finish_rewrite(SheetRewrite& rw) {
    copy_to(rw.window, window_end(rw.window));
    rw.reading.finished = true;
    rw.result.date_styles = std::move(rw.encoding.date_styles.requests);
    if (!rw.walker.sheet_data_seen && any_write_has_values(edits_of(rw))) {
        throw std::runtime_error(
            "The worksheet has no cell table (sheetData), so nothing can be written to it.");
    }
}

SheetRewriteHandle new_sheet_rewrite(const RewriteInput& input) {
    SheetRewriteHandle rewrite(new SheetRewrite());
    SheetRewrite& rw = *rewrite;
    rw.input = input;
    rw.encoding.styles = input.sheet.styles;
    rw.encoding.date1904 = input.sheet.date1904;
    rw.encoding.can_add_date_styles = input.can_add_date_styles;
    rw.encoding.date_styles.first_new_xf = input.first_new_xf;
    rw.reading.tokenizer.handlers = rewrite_handlers(rw);
    rw.links.move = row_move_of(*input.edits);
    rw.links.drop_all = rw.links.move && all_links_go(*input.edits, *rw.links.move);
    return rewrite;
}

SheetRewriteHandle start_sheet_rewrite(const RewriteInput& input) {
    SheetRewriteHandle rewrite = new_sheet_rewrite(input);
    SheetRewrite& rw = *rewrite;
    start_reading(rw);
    const std::uint64_t part_size = zip_entry_info(input.sheet.archive, input.sheet.entry).size;
    if (part_size >= input.split.smallest_part && usable_cores() >= 2) {
        start_rewrite_in_pieces(rw);
    } else {
        rw.reading.chunk.resize(CHUNK_BYTES);
    }
    return rewrite;
}

bool continue_sheet_rewrite(SheetRewrite& rw, std::string& out) {
    PartReading& reading = rw.reading;
    if (reading.finished) {
        return false;
    }
    if (rw.pieces) {
        return continue_rewrite_in_pieces(rw, out);
    }
    rw.window.out = &out;
    const std::size_t count =
        read_zip_entry_stream(*reading.stream, reading.chunk.data(), reading.chunk.size());
    slide_window(rw.window, std::string_view(reading.chunk.data(), count));
    tokenize_xml(reading.tokenizer, rw.window.bytes, rw.window.start, count == 0);
    if (count == 0) {
        finish_rewrite(rw);
    }
    return true;
}

const RewriteResult& sheet_rewrite_result(const SheetRewrite& rewrite) {
    return rewrite.result;
}

}  // namespace dedupe::xlsx
