#include "sheet/xlsx/sheet/sheet_rewriter.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/sheet/formula_shift.hpp"
#include "sheet/xlsx/sheet/serial_date.hpp"
#include "sheet/xlsx/xml/escaped_text.hpp"
#include "sheet/xlsx/xml/fast_xml_scanner.hpp"
#include "sheet/xlsx/xml/raw_tag.hpp"
#include "sheet/xlsx/xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

constexpr std::size_t CHUNK_BYTES = std::size_t{256} << 10;
constexpr std::uint32_t SHORT_DATE_FORMAT = 14;
constexpr std::uint32_t TIME_FORMAT = 21;
constexpr std::uint32_t DATE_TIME_FORMAT = 22;

enum class CellMode { copy, regenerate };

struct GeneratedCell {
    std::uint32_t column = 0;
    PendingValue value;
    const WriteBlock* block = nullptr;
};

struct ColumnStyle {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t style = 0;
};

struct SharedMaster {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    std::string formula;
};

struct Lookup {
    bool covered = false;
    PendingValue value;
    const WriteBlock* block = nullptr;
};

}  // namespace

// One per save: its members stay grouped by the element they track, not packed for size.
struct SheetRewrite {  // NOLINT(clang-analyzer-optin.performance.Padding)
    RewriteInput input;
    std::unique_ptr<ZipEntryStream> stream;
    XmlRun run;
    XmlParser parser;
    std::string chunk;
    std::string window;
    std::size_t window_start = 0;
    std::size_t copied = 0;
    std::string* out = nullptr;
    bool finished = false;
    bool checked_encoding = false;
    bool fast = false;  // the fast scanner goes over the part, not expat

    int depth = 0;
    bool sheet_data_seen = false;
    bool in_sheet_data = false;
    int sheet_data_depth = 0;
    std::string sheet_data_name;
    bool sheet_data_opened = false;
    std::vector<ColumnStyle> column_styles;

    std::uint32_t next_new_row = 1;
    std::uint32_t last_written_row = 0;

    std::uint32_t row = 0;
    std::uint32_t column = 0;
    bool in_row = false;
    bool row_touched = false;
    bool row_opened = false;
    std::string row_name;
    std::optional<std::uint32_t> row_style;
    std::vector<GeneratedCell> generated;
    std::size_t generated_next = 0;

    bool in_cell = false;
    CellMode mode = CellMode::copy;
    std::uint32_t cell_column = 0;
    std::string cell_name;
    std::optional<std::uint32_t> cell_style;
    std::string cell_phonetic;
    std::string original_type;
    std::string original_value;
    bool in_value = false;
    Lookup value;

    bool in_formula = false;
    bool formula_splice = false;
    bool capture_master = false;
    std::string formula_shared_index;
    std::string formula_text;

    std::vector<std::vector<PendingValue>> decoded;  // per block: the row in decoded_rows
    std::vector<std::uint32_t> decoded_rows;
    std::unordered_map<std::string, SharedMaster> removed_masters;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> date_styles;
    RewriteResult result;
    std::string scratch;

    // The current event's bytes, from expat or from the fast scanner.
    std::size_t event_begin = 0;
    std::size_t event_end = 0;
    FastScanner scanner;
};

void SheetRewriteDelete::operator()(SheetRewrite* rewrite) const noexcept {
    delete rewrite;
}

namespace {

[[noreturn]] void damaged(const std::string& what) {
    throw std::runtime_error("The worksheet is damaged: " + what + ".");
}

std::size_t event_begin(const SheetRewrite& rw) {
    return rw.event_begin;
}

std::size_t event_end(const SheetRewrite& rw) {
    return rw.event_end;
}

std::string_view bytes(const SheetRewrite& rw, std::size_t begin, std::size_t end) {
    return std::string_view(rw.window).substr(begin - rw.window_start, end - begin);
}

void copy_to(SheetRewrite& rw, std::size_t offset) {
    if (offset > rw.copied) {
        rw.out->append(bytes(rw, rw.copied, offset));
        rw.copied = offset;
    }
}

void skip_to(SheetRewrite& rw, std::size_t offset) {
    rw.copied = std::max(rw.copied, offset);
}

bool can_flush(const SheetRewrite& rw) {
    return !(rw.in_cell && rw.mode == CellMode::regenerate) && !rw.formula_splice;
}

std::string_view trim_xml_space(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::uint32_t> parse_unsigned(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto result = std::from_chars(text->data(), text->data() + text->size(), value);
    if (result.ec != std::errc() || result.ptr != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parse_double(std::string_view text) {
    text = trim_xml_space(text);
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

void append_number(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_unsigned(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// An attribute without a namespace, as expat decoded it.
std::optional<std::string_view> attribute(const char** attributes, std::string_view name) {
    for (; *attributes != nullptr; attributes += 2) {
        if (name == attributes[0]) {
            return std::string_view(attributes[1]);
        }
    }
    return std::nullopt;
}

// --- what the edits leave in a cell ---

const std::vector<PendingValue>& block_row(SheetRewrite& rw, std::size_t block, std::uint32_t row) {
    if (rw.decoded_rows[block] != row) {
        decode_block_row(rw.input.edits->blocks[block], row, rw.decoded[block]);
        rw.decoded_rows[block] = row;
    }
    return rw.decoded[block];
}

Lookup look_up(SheetRewrite& rw, std::uint32_t row, std::uint32_t column) {
    const PendingEdits& edits = *rw.input.edits;
    for (auto it = edits.edits.rbegin(); it != edits.edits.rend(); ++it) {
        if (covers(it->area, row, column)) {
            if (!it->block) {
                return {true, {}, nullptr};
            }
            const WriteBlock& block = edits.blocks[*it->block];
            return {true, block_row(rw, *it->block, row)[column - block.left_column], &block};
        }
    }
    return {};
}

bool row_is_touched(const SheetRewrite& rw, std::uint32_t row) {
    for (const SheetEdit& edit : rw.input.edits->edits) {
        if (row >= edit.area.first_row && row <= edit.area.last_row) {
            return true;
        }
    }
    return false;
}

bool overridden_later(const PendingEdits& edits, std::size_t edit, std::uint32_t row,
                      std::uint32_t column) {
    for (std::size_t later = edit + 1; later < edits.edits.size(); ++later) {
        if (covers(edits.edits[later].area, row, column)) {
            return true;
        }
    }
    return false;
}

// The written cells of a row that hold a value, in column order.
void collect_generated(SheetRewrite& rw, std::uint32_t row) {
    rw.generated.clear();
    rw.generated_next = 0;
    const PendingEdits& edits = *rw.input.edits;
    int contributing = 0;
    for (std::size_t e = 0; e < edits.edits.size(); ++e) {
        const SheetEdit& edit = edits.edits[e];
        if (!edit.block || row < edit.area.first_row || row > edit.area.last_row) {
            continue;
        }
        const WriteBlock& block = edits.blocks[*edit.block];
        if (block.row_has_value[row - block.top_row] == 0) {
            continue;
        }
        ++contributing;
        const std::vector<PendingValue>& values = block_row(rw, *edit.block, row);
        for (std::uint32_t column = block.left_column; column < block.left_column + block.width;
             ++column) {
            const PendingValue value = values[column - block.left_column];
            if (value.kind != PendingKind::empty && !overridden_later(edits, e, row, column)) {
                rw.generated.push_back({column, value, &block});
            }
        }
    }
    if (contributing > 1) {
        std::stable_sort(
            rw.generated.begin(), rw.generated.end(),
            [](const GeneratedCell& a, const GeneratedCell& b) { return a.column < b.column; });
    }
}

// --- styles for dates ---

std::uint32_t date_format_for(DateTime value) {
    const auto day = std::chrono::floor<std::chrono::days>(value);
    if (value == day) {
        return SHORT_DATE_FORMAT;
    }
    constexpr std::chrono::local_days TIME_ONLY_DAY{std::chrono::year{1899} / 12 / 30};
    return day == TIME_ONLY_DAY ? TIME_FORMAT : DATE_TIME_FORMAT;
}

std::uint32_t date_style_for(SheetRewrite& rw, std::uint32_t base, std::uint32_t format) {
    const auto key = std::make_pair(base, format);
    const auto it = rw.date_styles.find(key);
    if (it != rw.date_styles.end()) {
        return it->second;
    }
    const std::uint32_t index =
        rw.input.first_new_xf + static_cast<std::uint32_t>(rw.date_styles.size());
    rw.date_styles.emplace(key, index);
    rw.result.date_styles.push_back({base, format, index});
    return index;
}

// --- generating cells ---

struct Original {
    bool present = false;
    std::string_view type;
    std::string_view value;
};

bool is_numeric_type(std::string_view type) {
    return type.empty() || type == "n";
}

void open_cell(std::string& out, std::string_view name, std::uint32_t row, std::uint32_t column,
               std::optional<std::uint32_t> style, std::string_view phonetic) {
    out.push_back('<');
    out.append(name);
    out.append(" r=\"");
    append_cell_reference(out, row, column);
    out.push_back('"');
    if (style) {
        out.append(" s=\"");
        append_unsigned(out, *style);
        out.push_back('"');
    }
    if (!phonetic.empty()) {
        out.append(" ph=\"");
        out.append(phonetic);
        out.push_back('"');
    }
}

bool needs_space_preserved(std::string_view text) {
    return !text.empty() && (is_xml_space(text.front()) || is_xml_space(text.back()));
}

void emit_cell(SheetRewrite& rw, std::string_view name, std::uint32_t row, std::uint32_t column,
               std::optional<std::uint32_t> style, std::string_view phonetic, const Lookup& cell,
               const Original& original) {
    std::string& out = *rw.out;
    const PendingValue& value = cell.value;
    if (value.kind == PendingKind::empty) {
        if ((style && *style != 0) || !phonetic.empty()) {
            open_cell(out, name, row, column, style, phonetic);
            out.append("/>");
        }
        return;
    }
    const std::string_view prefix = name_prefix(name);
    std::string_view type;
    std::string& text = rw.scratch;
    text.clear();
    bool inline_text = false;
    switch (value.kind) {
        case PendingKind::number: {
            const double number = std::bit_cast<double>(value.payload);
            const auto before = original.present && is_numeric_type(original.type)
                                    ? parse_double(original.value)
                                    : std::nullopt;
            if (before && std::bit_cast<std::uint64_t>(*before) == value.payload) {
                text.append(trim_xml_space(original.value));  // unchanged: keep its own digits
            } else {
                append_number(text, number);
            }
            break;
        }
        case PendingKind::boolean:
            type = "b";
            text.push_back(value.payload != 0 ? '1' : '0');
            break;
        case PendingKind::shared_text:
            type = "s";
            append_unsigned(text, value.payload);
            break;
        case PendingKind::inline_text:
            type = "inlineStr";
            inline_text = true;
            break;
        case PendingKind::error_text:
            type = "e";
            append_escaped_text(text, *cell.block->texts[value.payload]);
            break;
        case PendingKind::date_time: {
            const DateTime date_time{
                std::chrono::microseconds(std::bit_cast<std::int64_t>(value.payload))};
            const bool date_styled = style && is_date_style(*rw.input.styles, *style);
            const auto before = original.present && is_numeric_type(original.type) && date_styled
                                    ? parse_double(original.value)
                                    : std::nullopt;
            if (before && serial_to_date_time(*before, rw.input.date1904) == date_time) {
                text.append(trim_xml_space(original.value));
                break;
            }
            const auto serial = date_time_to_serial(date_time, rw.input.date1904);
            if (!serial) {
                // Outside the date system: kept as the ISO date-time it is.
                type = "d";
                append_iso_date_time(text, date_time);
                break;
            }
            if (!date_styled) {
                if (!rw.input.can_add_date_styles) {
                    // A bare serial would show as a plain number where a date stood.
                    throw std::runtime_error(
                        "The workbook cannot be saved: its styles part has no cell formats that "
                        "a date format could be added to, so the date in cell " +
                        cell_reference(row, column) + " would show as a plain number.");
                }
                style = date_style_for(rw, style.value_or(0), date_format_for(date_time));
            }
            append_number(text, *serial);
            break;
        }
        case PendingKind::empty:
            break;
    }
    open_cell(out, name, row, column, style, phonetic);
    if (!type.empty()) {
        out.append(" t=\"");
        out.append(type);
        out.push_back('"');
    }
    out.push_back('>');
    if (inline_text) {
        const std::string& content = *cell.block->texts[value.payload];
        out.push_back('<');
        out.append(prefix);
        out.append("is><");
        out.append(prefix);
        out.push_back('t');
        if (needs_space_preserved(content)) {
            out.append(" xml:space=\"preserve\"");
        }
        out.push_back('>');
        append_escaped_text(out, content);
        out.append("</");
        out.append(prefix);
        out.append("t></");
        out.append(prefix);
        out.append("is>");
    } else {
        out.push_back('<');
        out.append(prefix);
        out.append("v>");
        out.append(text);
        out.append("</");
        out.append(prefix);
        out.append("v>");
    }
    out.append("</");
    out.append(name);
    out.push_back('>');
}

std::optional<std::uint32_t> new_cell_style(const SheetRewrite& rw, std::uint32_t column) {
    if (rw.row_style) {
        return rw.row_style;
    }
    for (const ColumnStyle& styled : rw.column_styles) {
        if (column >= styled.first && column <= styled.last) {
            return styled.style == 0 ? std::nullopt : std::optional<std::uint32_t>(styled.style);
        }
    }
    return std::nullopt;
}

void emit_generated_before(SheetRewrite& rw, std::uint32_t limit) {
    const std::string cell_name = std::string(name_prefix(rw.row_name)) + "c";
    while (rw.generated_next < rw.generated.size() &&
           rw.generated[rw.generated_next].column < limit) {
        const GeneratedCell& cell = rw.generated[rw.generated_next++];
        emit_cell(rw, cell_name, rw.row, cell.column, new_cell_style(rw, cell.column), {},
                  {true, cell.value, cell.block}, {});
    }
}

// The next row at or after from that a write gives a value, or 0.
std::uint32_t next_written_row(const SheetRewrite& rw, std::uint32_t from) {
    std::uint32_t best = 0;
    for (const WriteBlock& block : rw.input.edits->blocks) {
        const std::uint32_t last = block.top_row + block.height - 1;
        for (std::uint32_t row = std::max(from, block.top_row); row <= last; ++row) {
            if (block.row_has_value[row - block.top_row] != 0) {
                if (best == 0 || row < best) {
                    best = row;
                }
                break;
            }
        }
    }
    return best;
}

// Rows that the original lacks but the writes fill, before the original row limit.
void emit_new_rows_before(SheetRewrite& rw, std::uint32_t limit) {
    const std::string prefix(name_prefix(rw.sheet_data_name));
    const std::string row_name = prefix + "row";
    while (rw.next_new_row < limit) {
        const std::uint32_t row = next_written_row(rw, rw.next_new_row);
        if (row == 0 || row >= limit) {
            break;
        }
        rw.next_new_row = row + 1;
        collect_generated(rw, row);
        if (rw.generated.empty()) {
            continue;
        }
        std::string& out = *rw.out;
        out.append("<");
        out.append(row_name);
        out.append(" r=\"");
        append_unsigned(out, row);
        out.append("\">");
        rw.row = row;
        rw.row_name = row_name;
        rw.row_style.reset();
        emit_generated_before(rw, MAX_COLUMNS + 1);
        out.append("</");
        out.append(row_name);
        out.push_back('>');
    }
}

// --- the sheet's own elements ---

void check_encoding(std::string_view head) {
    if (head.starts_with("\xFE\xFF") || head.starts_with("\xFF\xFE") ||
        head.starts_with(std::string_view("\0<", 2)) ||
        head.starts_with(std::string_view("<\0", 2))) {
        throw std::runtime_error(
            "The worksheet is stored as UTF-16, which this engine cannot rewrite; save the "
            "workbook once in the spreadsheet application first.");
    }
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    if (!head.starts_with("<?xml")) {
        return;
    }
    const std::string_view declaration = head.substr(0, head.find("?>"));
    const auto encoding = raw_attribute(declaration, "encoding");
    if (!encoding) {
        return;
    }
    std::string lower(*encoding);
    for (char& c : lower) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    if (lower != "utf-8" && lower != "utf8" && lower != "us-ascii" && lower != "ascii") {
        throw std::runtime_error("The worksheet is stored in the " + std::string(*encoding) +
                                 " encoding, which this engine cannot rewrite; save the workbook "
                                 "once in the spreadsheet application first.");
    }
}

void handle_dimension(SheetRewrite& rw, std::size_t begin, std::size_t end) {
    const std::string_view tag = bytes(rw, begin, end);
    const auto ref = raw_attribute(tag, "ref");
    CellPosition first;
    CellPosition last;
    if (!ref || !parse_range_reference(*ref, first, last)) {
        return;
    }
    CellPosition new_first = first;
    CellPosition new_last = last;
    for (const SheetEdit& edit : rw.input.edits->edits) {
        if (!edit.block) {
            continue;
        }
        const WriteBlock& block = rw.input.edits->blocks[*edit.block];
        for (std::uint32_t i = 0; i < block.height; ++i) {
            if (block.row_has_value[i] != 0) {
                const std::uint32_t row = block.top_row + i;
                new_first.row = std::min(new_first.row, row);
                new_last.row = std::max(new_last.row, row);
                new_first.column = std::min(new_first.column, block.left_column);
                new_last.column = std::max(new_last.column, block.left_column + block.width - 1);
            }
        }
    }
    if (new_first.row == first.row && new_first.column == first.column &&
        new_last.row == last.row && new_last.column == last.column) {
        return;
    }
    std::string value = cell_reference(new_first.row, new_first.column) + ":" +
                        cell_reference(new_last.row, new_last.column);
    const AttributeEdit edit{"ref", value};
    copy_to(rw, begin);
    append_edited_tag(*rw.out, tag, std::span(&edit, 1));
    skip_to(rw, end);
}

void handle_column(SheetRewrite& rw, const char** attributes) {
    const char* min = find_attribute(attributes, "min");
    const char* max = find_attribute(attributes, "max");
    const char* style = find_attribute(attributes, "style");
    if (min == nullptr || max == nullptr || style == nullptr) {
        return;
    }
    const auto first = parse_unsigned(std::string_view(min));
    const auto last = parse_unsigned(std::string_view(max));
    const auto index = parse_unsigned(std::string_view(style));
    if (first && last && index) {
        rw.column_styles.push_back({*first, *last, *index});
    }
}

bool any_write_has_values(const SheetRewrite& rw) {
    for (const WriteBlock& block : rw.input.edits->blocks) {
        for (const std::uint8_t has_value : block.row_has_value) {
            if (has_value != 0) {
                return true;
            }
        }
    }
    return false;
}

void start_sheet_data(SheetRewrite& rw, std::size_t begin, std::size_t end) {
    const std::string_view tag = bytes(rw, begin, end);
    rw.in_sheet_data = true;
    rw.sheet_data_seen = true;
    rw.sheet_data_depth = rw.depth;
    rw.sheet_data_name = std::string(raw_tag_name(tag));
    if (is_self_closing(tag) && any_write_has_values(rw)) {
        copy_to(rw, begin);
        append_edited_tag(*rw.out, tag, {}, TagEnding::open);
        skip_to(rw, end);
        rw.sheet_data_opened = true;
    }
}

void end_sheet_data(SheetRewrite& rw) {
    emit_new_rows_before(rw, MAX_ROWS + 1);
    if (rw.sheet_data_opened) {
        rw.out->append("</");
        rw.out->append(rw.sheet_data_name);
        rw.out->push_back('>');
    }
    rw.in_sheet_data = false;
}

void start_row(SheetRewrite& rw, std::size_t begin, std::size_t end, const char** attributes) {
    const std::string_view tag = bytes(rw, begin, end);
    const auto r = attribute(attributes, "r");
    std::uint32_t number = rw.row + 1;
    if (r && !parse_index(*r, MAX_ROWS, number)) {
        damaged("a row has the invalid number '" + std::string(*r) + "'");
    }
    if (number <= rw.row) {
        damaged("its rows are out of order");
    }
    emit_new_rows_before(rw, number);
    rw.next_new_row = std::max(rw.next_new_row, number + 1);
    rw.row = number;
    rw.column = 0;
    rw.in_row = true;
    rw.row_name = std::string(raw_tag_name(tag));
    rw.row_opened = false;
    rw.row_touched = row_is_touched(rw, number);
    rw.row_style.reset();
    const auto custom_format = attribute(attributes, "customFormat");
    if (custom_format && (*custom_format == "1" || *custom_format == "true")) {
        rw.row_style = parse_unsigned(attribute(attributes, "s"));
    }
    rw.generated.clear();
    rw.generated_next = 0;
    if (rw.row_touched) {
        collect_generated(rw, number);
    }
    // Spans only hint at the cells of a row; they go where the cells change. A row without r
    // gets one, since rows inserted before it would otherwise move it.
    const std::string number_text = std::to_string(number);
    AttributeEdit edits[2];
    std::size_t edit_count = 0;
    if (!r) {
        edits[edit_count++] = {"r", number_text};
    }
    if (rw.row_touched) {
        edits[edit_count++] = {"spans", std::nullopt};
    }
    const bool open = is_self_closing(tag) && !rw.generated.empty();
    if (edit_count == 0 && !open) {
        return;
    }
    copy_to(rw, begin);
    append_edited_tag(*rw.out, tag, std::span(edits, edit_count),
                      open ? TagEnding::open : TagEnding::keep);
    skip_to(rw, end);
    rw.row_opened = open;
}

void end_row(SheetRewrite& rw) {
    if (rw.row_touched) {
        emit_generated_before(rw, MAX_COLUMNS + 1);
        if (rw.row_opened) {
            rw.out->append("</");
            rw.out->append(rw.row_name);
            rw.out->push_back('>');
        }
    }
    rw.in_row = false;
}

void start_cell(SheetRewrite& rw, std::size_t begin, std::size_t end, const char** attributes) {
    const std::string_view tag = bytes(rw, begin, end);
    const auto r = attribute(attributes, "r");
    std::uint32_t column = rw.column + 1;
    if (r) {
        CellPosition position;
        if (!parse_cell_reference(*r, position) || position.row != rw.row) {
            damaged("a cell has the invalid reference '" + std::string(*r) + "'");
        }
        column = position.column;
    }
    if (column <= rw.column || column > MAX_COLUMNS) {
        damaged("the cells of row " + std::to_string(rw.row) + " are out of order");
    }
    rw.column = column;
    rw.cell_column = column;
    rw.cell_name = std::string(raw_tag_name(tag));
    rw.in_cell = true;
    rw.mode = CellMode::copy;
    if (!rw.row_touched) {
        return;
    }
    emit_generated_before(rw, column);
    if (rw.generated_next < rw.generated.size() &&
        rw.generated[rw.generated_next].column == column) {
        ++rw.generated_next;  // this cell's own new value, taken by look_up below
    }
    rw.value = look_up(rw, rw.row, column);
    if (!rw.value.covered) {
        if (!r) {
            const std::string reference = cell_reference(rw.row, column);
            const AttributeEdit edit{"r", reference};
            copy_to(rw, begin);
            append_edited_tag(*rw.out, tag, std::span(&edit, 1));
            skip_to(rw, end);
        }
        return;
    }
    copy_to(rw, begin);
    rw.mode = CellMode::regenerate;
    rw.cell_style = parse_unsigned(attribute(attributes, "s"));
    const auto phonetic = attribute(attributes, "ph");
    rw.cell_phonetic = phonetic ? std::string(*phonetic) : std::string();
    const auto type = attribute(attributes, "t");
    rw.original_type = type ? std::string(*type) : std::string();
    rw.original_value.clear();
}

void end_cell(SheetRewrite& rw, std::size_t end) {
    if (rw.mode == CellMode::regenerate) {
        const Original original{true, rw.original_type, rw.original_value};
        emit_cell(rw, rw.cell_name, rw.row, rw.cell_column, rw.cell_style, rw.cell_phonetic,
                  rw.value, original);
        skip_to(rw, end);
    }
    rw.in_cell = false;
    rw.mode = CellMode::copy;
}

bool intersects(const CellRectangle& area, const CellPosition& first, const CellPosition& last) {
    return area.first_row <= last.row && area.last_row >= first.row &&
           area.first_column <= last.column && area.last_column >= first.column;
}

[[noreturn]] void throw_partial_array_change(const CellPosition& anchor) {
    throw std::runtime_error("The array formula at " + cell_reference(anchor.row, anchor.column) +
                             " would be changed in part, which the spreadsheet application does "
                             "not allow either; nothing was saved.");
}

// The array range minus the edited areas, which must leave a rectangle: the application
// refuses to change part of an array as well.
void shrink_array(const SheetRewrite& rw, CellPosition& first, CellPosition& last) {
    for (const SheetEdit& edit : rw.input.edits->edits) {
        const CellRectangle& area = edit.area;
        if (!intersects(area, first, last)) {
            continue;
        }
        const bool all_columns =
            area.first_column <= first.column && area.last_column >= last.column;
        const bool all_rows = area.first_row <= first.row && area.last_row >= last.row;
        if (all_columns && area.last_row >= last.row && area.first_row > first.row) {
            last.row = static_cast<std::uint32_t>(area.first_row - 1);
        } else if (all_rows && area.last_column >= last.column &&
                   area.first_column > first.column) {
            last.column = static_cast<std::uint32_t>(area.first_column - 1);
        } else {
            throw_partial_array_change(first);
        }
    }
}

// An array whose anchor is rewritten must go whole: its other cells would be left holding
// bare values that the application still counts as parts of the array.
bool inside_one_edit(const SheetRewrite& rw, const CellPosition& first, const CellPosition& last) {
    for (const SheetEdit& edit : rw.input.edits->edits) {
        if (covers(edit.area, first.row, first.column) &&
            covers(edit.area, last.row, last.column)) {
            return true;
        }
    }
    return false;
}

void start_formula(SheetRewrite& rw, std::size_t begin, std::size_t end, const char** attributes) {
    const std::string_view tag = bytes(rw, begin, end);
    const auto type = attribute(attributes, "t");
    const auto shared_index = attribute(attributes, "si");
    const auto ref = attribute(attributes, "ref");
    rw.in_formula = true;
    rw.formula_text.clear();
    rw.capture_master = false;
    CellPosition first;
    CellPosition last;
    const bool is_array = type && (*type == "array" || *type == "dataTable") && ref &&
                          parse_range_reference(*ref, first, last);
    if (rw.mode == CellMode::regenerate) {
        if (is_array && !inside_one_edit(rw, first, last)) {
            throw_partial_array_change(first);
        }
        if (type && *type == "shared" && ref && shared_index) {
            rw.capture_master = true;
            rw.formula_shared_index = std::string(*shared_index);
        }
        return;
    }
    if (type && *type == "shared" && !ref && shared_index &&
        rw.removed_masters.count(std::string(*shared_index)) != 0) {
        copy_to(rw, begin);
        rw.formula_splice = true;
        rw.formula_shared_index = std::string(*shared_index);
        return;
    }
    if (is_array) {
        const CellPosition old_last = last;
        shrink_array(rw, first, last);
        if (old_last.row != last.row || old_last.column != last.column) {
            std::string range = cell_reference(first.row, first.column);
            if (first.row != last.row || first.column != last.column) {
                range += ':';
                range += cell_reference(last.row, last.column);
            }
            const AttributeEdit edit{"ref", range};
            copy_to(rw, begin);
            append_edited_tag(*rw.out, tag, std::span(&edit, 1));
            skip_to(rw, end);
        }
    }
}

void append_formula_text(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '&') {
            out.append("&amp;");
        } else if (c == '<') {
            out.append("&lt;");
        } else if (c == '>') {
            out.append("&gt;");
        } else {
            out.push_back(c);
        }
    }
}

void end_formula(SheetRewrite& rw, std::size_t end) {
    if (rw.capture_master) {
        rw.removed_masters[rw.formula_shared_index] = {rw.row, rw.cell_column, rw.formula_text};
    } else if (rw.formula_splice) {
        // A follower whose master goes gets a formula of its own: the master's, moved.
        const SharedMaster& master = rw.removed_masters.at(rw.formula_shared_index);
        const std::string_view prefix = name_prefix(rw.cell_name);
        std::string& out = *rw.out;
        out.push_back('<');
        out.append(prefix);
        out.append("f>");
        append_formula_text(out, shift_formula(master.formula, std::int64_t{rw.row} - master.row,
                                               std::int64_t{rw.cell_column} - master.column));
        out.append("</");
        out.append(prefix);
        out.append("f>");
        skip_to(rw, end);
        rw.formula_splice = false;
    }
    rw.in_formula = false;
    rw.capture_master = false;
}

// --- events ---

void element_start(SheetRewrite& rw, const XmlName& element, const char** attributes) {
    ++rw.depth;
    const std::size_t begin = event_begin(rw);
    if (can_flush(rw)) {
        copy_to(rw, begin);
    }
    if (!rw.in_sheet_data) {
        if (!is_spreadsheet_namespace(element.uri)) {
            return;
        }
        if (rw.depth == 2 && element.local == "dimension") {
            handle_dimension(rw, begin, event_end(rw));
        } else if (rw.depth == 2 && element.local == "sheetData" && !rw.sheet_data_seen) {
            start_sheet_data(rw, begin, event_end(rw));
        } else if (rw.depth == 3 && element.local == "col") {
            handle_column(rw, attributes);
        }
        return;
    }
    const int relative = rw.depth - rw.sheet_data_depth;
    if (!is_spreadsheet_namespace(element.uri)) {
        return;
    }
    if (relative == 1 && element.local == "row") {
        start_row(rw, begin, event_end(rw), attributes);
    } else if (relative == 2 && rw.in_row && element.local == "c") {
        start_cell(rw, begin, event_end(rw), attributes);
    } else if (relative == 3 && rw.in_cell) {
        if (element.local == "v") {
            rw.in_value = true;
        } else if (element.local == "f") {
            start_formula(rw, begin, event_end(rw), attributes);
        }
    }
}

void element_end(SheetRewrite& rw) {
    const std::size_t begin = event_begin(rw);
    const std::size_t end = event_end(rw);
    if (can_flush(rw)) {
        copy_to(rw, begin);
    }
    if (rw.in_sheet_data) {
        const int relative = rw.depth - rw.sheet_data_depth;
        if (relative == 3 && rw.in_cell) {
            if (rw.in_formula) {
                end_formula(rw, end);
            }
            rw.in_value = false;
        } else if (relative == 2 && rw.in_cell) {
            end_cell(rw, end);
        } else if (relative == 1 && rw.in_row) {
            end_row(rw);
        } else if (relative == 0) {
            end_sheet_data(rw);
        }
    }
    --rw.depth;
}

void element_text(SheetRewrite& rw, std::string_view characters) {
    if (rw.in_formula && rw.capture_master) {
        if (rw.formula_text.size() + characters.size() > MAX_CELL_TEXT_BYTES) {
            damaged("a formula is longer than a cell can hold");
        }
        rw.formula_text.append(characters);
    } else if (rw.in_value && rw.mode == CellMode::regenerate) {
        if (rw.original_value.size() + characters.size() > MAX_CELL_TEXT_BYTES) {
            damaged("a cell holds more text than a cell can");
        }
        rw.original_value.append(characters);
    }
}

void set_expat_event(SheetRewrite& rw) {
    rw.event_begin = static_cast<std::size_t>(XML_GetCurrentByteIndex(rw.run.parser));
    rw.event_end =
        rw.event_begin + static_cast<std::size_t>(XML_GetCurrentByteCount(rw.run.parser));
}

void expat_start(SheetRewrite& rw, const char* name, const char** attributes) {
    set_expat_event(rw);
    element_start(rw, split_name(name), attributes);
}

void expat_end(SheetRewrite& rw, const char*) {
    set_expat_event(rw);
    element_end(rw);
}

void expat_text(SheetRewrite& rw, std::string_view characters) {
    element_text(rw, characters);
}

SheetRewrite& from(void* context) {
    return *static_cast<SheetRewrite*>(context);
}

FastScanHandlers fast_handlers(SheetRewrite& rw) {
    FastScanHandlers handlers;
    handlers.context = &rw;
    handlers.inspects = [](void* context, int depth) {
        return depth <= 3 || from(context).in_sheet_data;
    };
    handlers.start = [](void* context, const XmlName& name, const char** attributes,
                        std::size_t begin, std::size_t end) {
        from(context).event_begin = begin;
        from(context).event_end = end;
        element_start(from(context), name, attributes);
    };
    handlers.end = [](void* context, std::size_t begin, std::size_t end) {
        from(context).event_begin = begin;
        from(context).event_end = end;
        element_end(from(context));
    };
    handlers.wants_text = [](void* context) {
        return from(context).in_value || from(context).in_formula;
    };
    handlers.text = [](void* context, std::string_view text) { element_text(from(context), text); };
    return handlers;
}

}  // namespace

SheetRewriteHandle start_sheet_rewrite(const RewriteInput& input) {
    SheetRewriteHandle rewrite(new SheetRewrite());
    SheetRewrite& rw = *rewrite;
    rw.input = input;
    rw.stream = open_zip_entry_stream(input.archive, input.entry, MAX_SHEET_PART_BYTES);
    rw.fast = input.validated;
    if (rw.fast) {
        rw.scanner.handlers = fast_handlers(rw);
    } else {
        rw.run.context = &rw;
        rw.parser = make_xml_parser(rw.run);
        rw.run.part_name = rw.stream->entry.name;
        set_element_handlers<SheetRewrite, expat_start, expat_end>(rw.run.parser);
        set_text_handler<SheetRewrite, expat_text>(rw.run.parser);
    }
    rw.chunk.resize(CHUNK_BYTES);
    rw.decoded.resize(input.edits->blocks.size());
    rw.decoded_rows.assign(input.edits->blocks.size(), 0);
    for (const WriteBlock& block : input.edits->blocks) {
        for (std::uint32_t i = block.height; i > 0; --i) {
            if (block.row_has_value[i - 1] != 0) {
                rw.last_written_row = std::max(rw.last_written_row, block.top_row + i - 1);
                break;
            }
        }
    }
    return rewrite;
}

bool continue_sheet_rewrite(SheetRewrite& rw, std::string& out) {
    if (rw.finished) {
        return false;
    }
    rw.out = &out;
    const std::size_t count = read_zip_entry_stream(*rw.stream, rw.chunk.data(), rw.chunk.size());
    if (!rw.checked_encoding) {
        check_encoding(std::string_view(rw.chunk.data(), count));
        rw.checked_encoding = true;
    }
    rw.window.erase(0, rw.copied - rw.window_start);
    rw.window_start = rw.copied;
    rw.window.append(rw.chunk.data(), count);
    if (rw.fast) {
        fast_scan(rw.scanner, rw.window, rw.window_start, count == 0);
    } else {
        feed_xml(rw.run, rw.chunk.data(), count, count == 0);
    }
    if (count == 0) {
        copy_to(rw, rw.window_start + rw.window.size());
        rw.finished = true;
        if (!rw.sheet_data_seen && any_write_has_values(rw)) {
            throw std::runtime_error(
                "The worksheet has no cell table (sheetData), so nothing can be written to it.");
        }
    }
    return true;
}

const RewriteResult& sheet_rewrite_result(const SheetRewrite& rewrite) {
    return rewrite.result;
}

}  // namespace dedupe::xlsx
