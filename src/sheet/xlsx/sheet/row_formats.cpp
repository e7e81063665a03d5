#include "sheet/xlsx/sheet/row_formats.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "xml/xml_numbers.hpp"

namespace dedupe::xlsx {

namespace {

bool is_true(const char* value) {
    return std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0;
}

// A height is a number; anything else is not carried (it would need escaping to be written).
bool is_number_text(std::string_view text) {
    return !text.empty() && text.size() < 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    });
}

struct FlagName {
    std::string_view name;
    RowFlag flag;
};

constexpr FlagName FLAG_NAMES[] = {
    {"customHeight", ROW_CUSTOM_HEIGHT}, {"hidden", ROW_HIDDEN},
    {"collapsed", ROW_COLLAPSED},        {"customFormat", ROW_CUSTOM_FORMAT},
    {"thickTop", ROW_THICK_TOP},         {"thickBot", ROW_THICK_BOTTOM},
};

void note_row_attribute(RowFormatCapture& capture, std::string_view name, const char* value) {
    RowFormat& row = capture.current;
    if (name == "ht") {
        const std::string_view text(value);
        if (is_number_text(text)) {
            row.height_at = static_cast<std::uint32_t>(capture.formats.heights.size());
            row.height_size = static_cast<std::uint16_t>(text.size());
            capture.formats.heights.append(text);
        }
    } else if (name == "s") {
        if (const auto style = parse_xml_unsigned(std::string_view(value))) {
            row.style = *style;
            row.flags |= ROW_HAS_STYLE;
        }
    } else if (name == "outlineLevel") {
        const auto level = parse_xml_unsigned(std::string_view(value));
        row.outline_level = level && *level <= 7 ? static_cast<std::uint8_t>(*level) : 0;
    } else {
        for (const FlagName& flag : FLAG_NAMES) {
            if (name == flag.name && is_true(value)) {
                row.flags |= flag.flag;
            }
        }
    }
}

bool same_styles(const RowFormats& formats, const RowFormat& earlier, std::size_t begin) {
    const std::size_t count = formats.cells.size() - begin;
    return earlier.style_count == count &&
           std::equal(
               formats.cells.begin() + static_cast<std::ptrdiff_t>(earlier.first_style),
               formats.cells.begin() + static_cast<std::ptrdiff_t>(earlier.first_style + count),
               formats.cells.begin() + static_cast<std::ptrdiff_t>(begin));
}

void append_flag_edit(RowPropertyEdits& out, const RowFormat* source, RowFlag flag,
                      std::string_view name) {
    out.edits.push_back({name, source != nullptr && (source->flags & flag) != 0
                                   ? std::optional<std::string_view>("1")
                                   : std::nullopt});
}

bool same_properties(const RowFormats& formats, const RowFormat& a, const RowFormat& b) {
    return a.flags == b.flags && a.outline_level == b.outline_level && a.style == b.style &&
           std::string_view(formats.heights).substr(a.height_at, a.height_size) ==
               std::string_view(formats.heights).substr(b.height_at, b.height_size);
}

}  // namespace

void begin_row_formats(RowFormatCapture& capture, std::uint32_t row, const char** attributes) {
    capture.current = RowFormat();
    capture.current.row = row;
    capture.row_cells = capture.formats.cells.size();
    for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
        const std::string_view name(attributes[i]);
        if (name != "r" && name != "spans") {
            note_row_attribute(capture, name, attributes[i + 1]);
        }
    }
}

void end_row_formats(RowFormatCapture& capture) {
    RowFormats& formats = capture.formats;
    RowFormat& row = capture.current;
    row.last_row = row.row;
    const std::size_t begin = capture.row_cells;
    if (begin == formats.cells.size()) {
        row.first_style = static_cast<std::uint32_t>(begin);
        row.style_count = 0;
        if (!row.has_properties()) {
            return;
        }
    } else if (!formats.rows.empty() && same_styles(formats, formats.rows.back(), begin)) {
        row.first_style = formats.rows.back().first_style;
        row.style_count = formats.rows.back().style_count;
        formats.cells.resize(begin);
    } else {
        row.first_style = static_cast<std::uint32_t>(begin);
        row.style_count = static_cast<std::uint32_t>(formats.cells.size() - begin);
    }
    if (!formats.rows.empty()) {
        RowFormat& before = formats.rows.back();
        if (before.last_row + 1 == row.row && before.first_style == row.first_style &&
            before.style_count == row.style_count && same_properties(formats, before, row)) {
            before.last_row = row.row;  // one more row like the one before
            if (row.height_size != 0) {
                formats.heights.resize(row.height_at);
            }
            return;
        }
    }
    formats.rows.push_back(row);
}

void join_row_formats(RowFormats& whole, const RowFormats& later) {
    const auto cells = static_cast<std::uint32_t>(whole.cells.size());
    const auto heights = static_cast<std::uint32_t>(whole.heights.size());
    whole.cells.insert(whole.cells.end(), later.cells.begin(), later.cells.end());
    whole.heights.append(later.heights);
    for (RowFormat row : later.rows) {
        row.first_style += cells;
        row.height_at += heights;
        whole.rows.push_back(row);
    }
}

const RowFormat* find_row_format(const RowFormats& formats, std::uint32_t row) {
    const auto found = std::lower_bound(
        formats.rows.begin(), formats.rows.end(), row,
        [](const RowFormat& format, std::uint32_t number) { return format.last_row < number; });
    return found != formats.rows.end() && found->row <= row ? &*found : nullptr;
}

const RowFormat* find_row_format(const RowFormats& formats, std::uint32_t row,
                                 RowFormatCursor& cursor) {
    const std::vector<RowFormat>& rows = formats.rows;
    std::size_t at = std::min(cursor.next, rows.size());
    if (at > 0 && rows[at - 1].last_row >= row) {
        at = 0;  // asked for a row before the last: search from the start
    }
    // Rows asked one after another are found at once; a jump is searched for.
    if (at < rows.size() && rows[at].last_row < row) {
        ++at;
        if (at < rows.size() && rows[at].last_row < row) {
            at = static_cast<std::size_t>(
                std::lower_bound(rows.begin() + static_cast<std::ptrdiff_t>(at), rows.end(), row,
                                 [](const RowFormat& format, std::uint32_t number) {
                                     return format.last_row < number;
                                 }) -
                rows.begin());
        }
    }
    cursor.next = at;
    return at < rows.size() && rows[at].row <= row ? &rows[at] : nullptr;
}

bool same_formats(const RowFormats& formats, const RowFormat* a, const RowFormat* b) {
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr || a->style_count != b->style_count ||
        !same_properties(formats, *a, *b)) {
        return false;
    }
    const std::span<const CellStyle> left = cell_styles_of(formats, *a);
    const std::span<const CellStyle> right = cell_styles_of(formats, *b);
    return a->first_style == b->first_style || std::equal(left.begin(), left.end(), right.begin());
}

std::span<const CellStyle> cell_styles_of(const RowFormats& formats, const RowFormat& row) {
    return std::span<const CellStyle>(formats.cells).subspan(row.first_style, row.style_count);
}

void row_property_edits(const RowFormats& formats, const RowFormat* source, RowPropertyEdits& out) {
    out.edits.clear();
    const bool has_height = source != nullptr && source->height_size != 0;
    out.edits.push_back(
        {"ht",
         has_height
             ? std::optional<std::string_view>(
                   std::string_view(formats.heights).substr(source->height_at, source->height_size))
             : std::nullopt});
    append_flag_edit(out, source, ROW_CUSTOM_HEIGHT, "customHeight");
    append_flag_edit(out, source, ROW_HIDDEN, "hidden");
    append_flag_edit(out, source, ROW_COLLAPSED, "collapsed");
    append_flag_edit(out, source, ROW_THICK_TOP, "thickTop");
    append_flag_edit(out, source, ROW_THICK_BOTTOM, "thickBot");
    out.outline_text.clear();
    if (source != nullptr && source->outline_level != 0) {
        out.outline_text = std::to_string(source->outline_level);
    }
    out.edits.push_back({"outlineLevel", out.outline_text.empty()
                                             ? std::nullopt
                                             : std::optional<std::string_view>(out.outline_text)});
    out.style_text.clear();
    if (source != nullptr && (source->flags & ROW_HAS_STYLE) != 0) {
        out.style_text = std::to_string(source->style);
    }
    out.edits.push_back({"s", out.style_text.empty()
                                  ? std::nullopt
                                  : std::optional<std::string_view>(out.style_text)});
    append_flag_edit(out, source, ROW_CUSTOM_FORMAT, "customFormat");
}

}  // namespace dedupe::xlsx
