#include "sheet/xlsx/sheet/cell_codec.hpp"

#include <bit>
#include <charconv>
#include <stdexcept>

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/escaped_text.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/serial_date.hpp"
#include "sheet/xlsx/sheet/sheet_data_walker.hpp"
#include "xml/raw_tag.hpp"
#include "xml/xml_numbers.hpp"

namespace dedupe::xlsx {

namespace {

// --- reading ---

CellType cell_type(std::string_view type) {
    if (type == "s") {
        return CellType::shared_string;
    }
    if (type == "inlineStr") {
        return CellType::inline_string;
    }
    if (type == "str") {
        return CellType::formula_string;
    }
    if (type == "b") {
        return CellType::boolean;
    }
    if (type == "e") {
        return CellType::error;
    }
    if (type == "d") {
        return CellType::iso_date;
    }
    return CellType::number;
}

SharedText interned_error(CellDecoding& decoding, std::string_view text) {
    for (const auto& known : decoding.error_texts) {
        if (known.str() == text) {
            return known;
        }
    }
    decoding.error_texts.emplace_back(text);
    return decoding.error_texts.back();
}

CellValue raw_text(std::string_view text) {
    return text.empty() ? CellValue() : CellValue::text(std::string(text));
}

CellValue number_value(const CellContent& content, const CellDecoding& decoding) {
    if (trim_xml_space(content.value_text).empty()) {
        return {};
    }
    const auto number = parse_xml_number(content.value_text);
    if (!number) {
        return raw_text(content.value_text);  // keep what the file says rather than lose it
    }
    if (is_date_style(*decoding.styles, content.style)) {
        if (const auto date_time = serial_to_date_time(*number, decoding.date1904)) {
            return CellValue::date_time(*date_time);
        }
    }
    return CellValue::number(*number);
}

CellValue shared_string_value(const CellContent& content, const CellDecoding& decoding,
                              std::uint32_t row, std::uint32_t column) {
    const std::string_view text = trim_xml_space(content.value_text);
    if (text.empty()) {
        return {};
    }
    std::size_t index = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), index);
    const std::size_t count = shared_string_count(*decoding.strings);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || index >= count) {
        throw_damaged_sheet("cell " + cell_reference(row, column) + " refers to shared string '" +
                            std::string(text) + "', but there are only " + std::to_string(count));
    }
    if (decoding.strings_later) {
        return CellValue::number(static_cast<double>(index));
    }
    return CellValue::text(shared_text(*decoding.strings, index));
}

CellValue boolean_value(const CellContent& content) {
    const std::string_view text = trim_xml_space(content.value_text);
    if (text.empty()) {
        return {};
    }
    return CellValue::boolean(text != "0" && text != "false");
}

CellValue iso_date_value(const CellContent& content) {
    if (const auto date_time = parse_iso_date_time(trim_xml_space(content.value_text))) {
        return CellValue::date_time(*date_time);
    }
    return raw_text(content.value_text);
}

// --- writing ---

bool is_numeric_type(std::string_view type) {
    return type.empty() || type == "n";
}

// The original's number, when the cell held one and a number is to stay.
std::optional<double> original_number(const OriginalCell& original) {
    if (!original.present || !is_numeric_type(original.type)) {
        return std::nullopt;
    }
    return parse_xml_number(original.value);
}

// What goes into the cell besides its reference and format.
struct EncodedValue {
    std::string_view type;  // the t attribute, empty for a number
    bool inline_text = false;
};

EncodedValue encode_number(CellEncoding& encoding, const CellToWrite& cell,
                           const OriginalCell& original) {
    const auto before = original_number(original);
    if (before && std::bit_cast<std::uint64_t>(*before) == cell.value.payload) {
        encoding.value_text.append(trim_xml_space(original.value));  // keep its own digits
    } else {
        append_number(encoding.value_text, std::bit_cast<double>(cell.value.payload));
    }
    return {};
}

// A date is its serial number under a date format; the cell's format gains one if it lacks it.
EncodedValue encode_date_time(CellEncoding& encoding, CellToWrite& cell,
                              const OriginalCell& original) {
    const DateTime date_time{
        std::chrono::microseconds(std::bit_cast<std::int64_t>(cell.value.payload))};
    const bool date_styled = cell.style && is_date_style(*encoding.styles, *cell.style);
    const auto before = date_styled ? original_number(original) : std::nullopt;
    if (before && serial_to_date_time(*before, encoding.date1904) == date_time) {
        encoding.value_text.append(trim_xml_space(original.value));
        return {};
    }
    const auto serial = date_time_to_serial(date_time, encoding.date1904);
    if (!serial) {
        // Outside the date system: kept as the ISO date-time it is.
        append_iso_date_time(encoding.value_text, date_time);
        return {"d"};
    }
    if (!date_styled) {
        if (!encoding.can_add_date_styles) {
            // A bare serial would show as a plain number where a date stood.
            throw std::runtime_error(
                "The workbook cannot be saved: its styles part has no cell formats that a date "
                "format could be added to, so the date in cell " +
                cell_reference(cell.row, cell.column) + " would show as a plain number.");
        }
        cell.style = date_style_for(encoding.date_styles, cell.style.value_or(0),
                                    date_format_for(date_time));
    }
    append_number(encoding.value_text, *serial);
    return {};
}

EncodedValue encode_value(CellEncoding& encoding, CellToWrite& cell, const OriginalCell& original) {
    std::string& text = encoding.value_text;
    text.clear();
    switch (cell.value.kind) {
        case PendingKind::number:
            return encode_number(encoding, cell, original);
        case PendingKind::boolean:
            text.push_back(cell.value.payload != 0 ? '1' : '0');
            return {"b"};
        case PendingKind::shared_text:
            append_unsigned(text, cell.value.payload);
            return {"s"};
        case PendingKind::inline_text:
            return {"inlineStr", true};
        case PendingKind::error_text:
            append_escaped_text(text, block_text(*cell.block, cell.value));
            return {"e"};
        case PendingKind::date_time:
            return encode_date_time(encoding, cell, original);
        case PendingKind::empty:
            break;
    }
    return {};
}

void open_cell(std::string& out, const CellToWrite& cell) {
    out.push_back('<');
    out.append(cell.name);
    out.append(" r=\"");
    append_cell_reference(out, cell.row, cell.column);
    out.push_back('"');
    if (cell.style) {
        out.append(" s=\"");
        append_unsigned(out, *cell.style);
        out.push_back('"');
    }
    if (!cell.phonetic.empty()) {
        append_attribute(out, "ph", cell.phonetic);
    }
}

// <prefix:name>, or </prefix:name> when closing.
void append_tag(std::string& out, std::string_view prefix, std::string_view name, bool closing) {
    out.append(closing ? "</" : "<");
    out.append(prefix);
    out.append(name);
    out.push_back('>');
}

bool needs_space_preserved(std::string_view text) {
    return !text.empty() && (is_xml_space(text.front()) || is_xml_space(text.back()));
}

void append_inline_string(std::string& out, std::string_view prefix, std::string_view text) {
    append_tag(out, prefix, "is", false);
    out.push_back('<');
    out.append(prefix);
    out.push_back('t');
    if (needs_space_preserved(text)) {
        out.append(" xml:space=\"preserve\"");
    }
    out.push_back('>');
    append_escaped_text(out, text);
    append_tag(out, prefix, "t", true);
    append_tag(out, prefix, "is", true);
}

}  // namespace

void begin_cell_content(CellContent& content, std::string_view style, std::string_view type) {
    content.style = 0;
    std::from_chars(style.data(), style.data() + style.size(), content.style);
    content.type = cell_type(type);
    content.has_formula = false;
    content.has_value = false;
    content.has_inline = false;
    content.value_text.clear();
}

void begin_cell_content(CellContent& content, const char** attributes) {
    std::string_view style;
    std::string_view type;
    for (; *attributes != nullptr; attributes += 2) {
        const char* name = attributes[0];
        if (name[0] == '\0' || name[1] != '\0') {
            continue;
        }
        if (name[0] == 's') {
            style = attributes[1];
        } else if (name[0] == 't') {
            type = attributes[1];
        }
    }
    begin_cell_content(content, style, type);
}

CellValue decode_cell(CellContent& content, CellDecoding& decoding, std::uint32_t row,
                      std::uint32_t column) {
    if (content.type == CellType::inline_string) {
        // An empty inline string reads as empty, as the application treats an empty text.
        return content.has_inline && !content.inline_text.text.empty()
                   ? CellValue::text(std::move(content.inline_text.text))
                   : CellValue();
    }
    if (!content.has_value) {
        return {};
    }
    switch (content.type) {
        case CellType::shared_string:
            return shared_string_value(content, decoding, row, column);
        case CellType::formula_string:
            decode_escapes(content.value_text);
            return raw_text(content.value_text);
        case CellType::boolean:
            return boolean_value(content);
        case CellType::error: {
            const std::string_view text = trim_xml_space(content.value_text);
            return text.empty() ? CellValue() : CellValue::text(interned_error(decoding, text));
        }
        case CellType::iso_date:
            return iso_date_value(content);
        default:
            return number_value(content, decoding);
    }
}

void encode_cell(CellEncoding& encoding, CellToWrite cell, const OriginalCell& original,
                 std::string& out) {
    if (cell.value.kind == PendingKind::empty) {
        if ((cell.style && *cell.style != 0) || !cell.phonetic.empty()) {
            open_cell(out, cell);
            out.append("/>");
        }
        return;
    }
    const EncodedValue encoded = encode_value(encoding, cell, original);
    open_cell(out, cell);
    if (!encoded.type.empty()) {
        append_attribute(out, "t", encoded.type);
    }
    out.push_back('>');
    const std::string_view prefix = name_prefix(cell.name);
    if (encoded.inline_text) {
        append_inline_string(out, prefix, block_text(*cell.block, cell.value));
    } else {
        append_tag(out, prefix, "v", false);
        out.append(encoding.value_text);
        append_tag(out, prefix, "v", true);
    }
    out.append("</");
    out.append(cell.name);
    out.push_back('>');
}

}  // namespace dedupe::xlsx
