#include "sheet/xlsx/sheet/sheet_reader.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/serial_date.hpp"
#include "sheet/xlsx/xml/escaped_text.hpp"
#include "sheet/xlsx/xml/rich_text.hpp"
#include "sheet/xlsx/xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

enum class CellType : std::uint8_t {
    number,
    shared_string,
    inline_string,
    formula_string,
    boolean,
    error,
    iso_date
};

struct SheetReader {
    const SheetSource* source = nullptr;
    bool with_values = true;
    int depth = 0;
    int sheet_data_depth = 0;
    bool sheet_data_done = false;

    bool in_row = false;
    std::uint32_t row = 0;
    std::uint32_t column = 0;

    bool in_cell = false;
    std::uint32_t cell_column = 0;
    std::uint32_t style = 0;
    CellType type = CellType::number;
    bool has_formula = false;
    bool has_value = false;
    bool in_value = false;
    bool has_inline = false;
    std::string value_text;
    RichTextState inline_text;

    SheetBounds bounds;
    GridRow building;  // the current row's values from building_first on
    std::uint32_t building_first = 0;
    std::vector<GridRow> rows;
    std::vector<std::uint32_t> row_numbers;
    std::vector<std::uint32_t> row_first_columns;
    std::vector<std::shared_ptr<const std::string>> error_texts;
};

[[noreturn]] void damaged(const std::string& what) {
    throw std::runtime_error("The worksheet is damaged: " + what + ".");
}

std::string_view trim_xml_space(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

CellType cell_type(const char* text) {
    const std::string_view type(text);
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

void start_row(SheetReader& reader, const char** attributes) {
    std::uint32_t number = reader.row + 1;
    for (; *attributes != nullptr; attributes += 2) {
        if (attributes[0][0] == 'r' && attributes[0][1] == '\0') {
            if (!parse_index(attributes[1], MAX_ROWS, number)) {
                damaged("a row has the invalid number '" + std::string(attributes[1]) + "'");
            }
        }
    }
    if (number <= reader.row || number > MAX_ROWS) {
        damaged("its rows are out of order (row " + std::to_string(number) + " after row " +
                std::to_string(reader.row) + ")");
    }
    reader.row = number;
    reader.column = 0;
    reader.in_row = true;
    reader.building.clear();
}

void start_cell(SheetReader& reader, const char** attributes) {
    std::uint32_t column = reader.column + 1;
    reader.style = 0;
    reader.type = CellType::number;
    for (; *attributes != nullptr; attributes += 2) {
        const char* name = attributes[0];
        if (name[0] == '\0' || name[1] != '\0') {
            continue;
        }
        if (name[0] == 'r') {
            CellPosition position;
            if (!parse_cell_reference(attributes[1], position)) {
                damaged("a cell has the invalid reference '" + std::string(attributes[1]) + "'");
            }
            if (position.row != reader.row) {
                damaged("cell " + std::string(attributes[1]) + " stands in row " +
                        std::to_string(reader.row));
            }
            column = position.column;
        } else if (name[0] == 's') {
            const std::string_view text(attributes[1]);
            std::from_chars(text.data(), text.data() + text.size(), reader.style);
        } else if (name[0] == 't') {
            reader.type = cell_type(attributes[1]);
        }
    }
    if (column <= reader.column || column > MAX_COLUMNS) {
        damaged("the cells of row " + std::to_string(reader.row) + " are out of order");
    }
    reader.column = column;
    reader.cell_column = column;
    reader.in_cell = true;
    reader.has_formula = false;
    reader.has_value = false;
    reader.has_inline = false;
    reader.value_text.clear();
}

std::shared_ptr<const std::string> interned_error(SheetReader& reader, std::string_view text) {
    for (const auto& known : reader.error_texts) {
        if (*known == text) {
            return known;
        }
    }
    reader.error_texts.push_back(std::make_shared<const std::string>(text));
    return reader.error_texts.back();
}

CellValue raw_text(std::string_view text) {
    return text.empty() ? CellValue() : CellValue::text(std::string(text));
}

CellValue number_value(const SheetReader& reader) {
    std::string_view text = trim_xml_space(reader.value_text);
    if (text.empty()) {
        return {};
    }
    const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    double number = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() ||
        !std::isfinite(number)) {
        return raw_text(reader.value_text);  // keep what the file says rather than lose it
    }
    if (is_date_style(*reader.source->styles, reader.style)) {
        if (const auto date_time = serial_to_date_time(number, reader.source->date1904)) {
            return CellValue::date_time(*date_time);
        }
    }
    return CellValue::number(number);
}

CellValue shared_string_value(const SheetReader& reader) {
    const std::string_view text = trim_xml_space(reader.value_text);
    if (text.empty()) {
        return {};
    }
    std::size_t index = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), index);
    const std::size_t count = shared_string_count(*reader.source->strings);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || index >= count) {
        damaged("cell " + cell_reference(reader.row, reader.cell_column) +
                " refers to shared string '" + std::string(text) + "', but there are only " +
                std::to_string(count));
    }
    return CellValue::text(shared_text(*reader.source->strings, index));
}

CellValue cell_value(SheetReader& reader) {
    if (reader.type == CellType::inline_string) {
        // An empty inline string reads as empty, as the application treats an empty text.
        return reader.has_inline && !reader.inline_text.text.empty()
                   ? CellValue::text(std::move(reader.inline_text.text))
                   : CellValue();
    }
    if (!reader.has_value) {
        return {};
    }
    switch (reader.type) {
        case CellType::shared_string:
            return shared_string_value(reader);
        case CellType::formula_string:
            decode_escapes(reader.value_text);
            return raw_text(reader.value_text);
        case CellType::boolean: {
            const std::string_view text = trim_xml_space(reader.value_text);
            if (text.empty()) {
                return {};
            }
            return CellValue::boolean(text != "0" && text != "false");
        }
        case CellType::error: {
            const std::string_view text = trim_xml_space(reader.value_text);
            return text.empty() ? CellValue() : CellValue::text(interned_error(reader, text));
        }
        case CellType::iso_date: {
            const std::string_view text = trim_xml_space(reader.value_text);
            if (const auto date_time = parse_iso_date_time(text)) {
                return CellValue::date_time(*date_time);
            }
            return raw_text(reader.value_text);
        }
        default:
            return number_value(reader);
    }
}

void extend(std::uint32_t& first, std::uint32_t& last, std::uint32_t value) {
    if (first == 0 || value < first) {
        first = value;
    }
    if (value > last) {
        last = value;
    }
}

void finish_cell(SheetReader& reader) {
    reader.in_cell = false;
    CellValue value = cell_value(reader);
    const bool valued = !value.is_empty() || reader.has_formula;
    if (!valued && reader.style == 0) {
        return;
    }
    SheetBounds& bounds = reader.bounds;
    extend(bounds.first_row, bounds.last_row, reader.row);
    extend(bounds.first_column, bounds.last_column, reader.cell_column);
    if (!valued) {
        return;
    }
    bounds.last_value_row = reader.row;
    if (reader.cell_column > bounds.last_value_column) {
        bounds.last_value_column = reader.cell_column;
    }
    if (reader.with_values && !value.is_empty()) {
        GridRow& row = reader.building;
        if (row.empty()) {
            reader.building_first = reader.cell_column;
            // Most rows are as wide as the widest seen so far; reserving that spares
            // reallocations.
            row.reserve(bounds.last_value_column - reader.cell_column + 1);
        }
        row.resize(reader.cell_column - reader.building_first);
        row.push_back(std::move(value));
    }
}

void finish_row(SheetReader& reader) {
    reader.in_row = false;
    if (reader.building.empty()) {
        return;
    }
    reader.rows.push_back(std::move(reader.building));
    reader.building = GridRow();
    reader.row_numbers.push_back(reader.row);
    reader.row_first_columns.push_back(reader.building_first);
}

bool is_main(const XmlName& name) {
    return is_spreadsheet_namespace(name.uri);
}

void sheet_start(SheetReader& reader, const char* name, const char** attributes) {
    ++reader.depth;
    if (reader.sheet_data_depth == 0) {
        const XmlName element = split_name(name);
        if (reader.depth == 2 && element.local == "sheetData" && is_main(element) &&
            !reader.sheet_data_done) {
            reader.sheet_data_depth = reader.depth;
        }
        return;
    }
    const int relative = reader.depth - reader.sheet_data_depth;
    const XmlName element = split_name(name);
    if (relative == 1) {
        if (element.local == "row" && is_main(element)) {
            start_row(reader, attributes);
        }
    } else if (relative == 2) {
        if (reader.in_row && element.local == "c" && is_main(element)) {
            start_cell(reader, attributes);
        }
    } else if (reader.in_cell) {
        if (relative == 3 && is_main(element)) {
            if (element.local == "v") {
                reader.in_value = true;
                reader.has_value = true;
            } else if (element.local == "f") {
                reader.has_formula = true;
            } else if (element.local == "is") {
                reader.has_inline = true;
                begin_rich_text(reader.inline_text, reader.depth);
            }
        } else if (reader.inline_text.item_depth != 0) {
            rich_text_start(reader.inline_text, element, reader.depth);
        }
    }
}

void sheet_end(SheetReader& reader, const char* name) {
    if (reader.sheet_data_depth != 0) {
        const int relative = reader.depth - reader.sheet_data_depth;
        if (relative == 3 && reader.in_cell) {
            reader.in_value = false;
            if (reader.inline_text.item_depth == reader.depth) {
                finish_rich_text(reader.inline_text);
            }
        } else if (relative > 3 && reader.inline_text.item_depth != 0) {
            rich_text_end(reader.inline_text, split_name(name), reader.depth);
        } else if (relative == 2 && reader.in_cell) {
            finish_cell(reader);
        } else if (relative == 1 && reader.in_row) {
            finish_row(reader);
        } else if (relative == 0) {
            reader.sheet_data_depth = 0;
            reader.sheet_data_done = true;
        }
    }
    --reader.depth;
}

void sheet_text(SheetReader& reader, std::string_view characters) {
    if (reader.in_value) {
        if (reader.value_text.size() + characters.size() > MAX_CELL_TEXT_BYTES) {
            damaged("cell " + cell_reference(reader.row, reader.cell_column) +
                    " holds more text than a cell can");
        }
        reader.value_text.append(characters);
    } else if (reader.inline_text.item_depth != 0) {
        rich_text_characters(reader.inline_text, characters);
    }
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
    range.grid.reserve(height);
    std::uint32_t next_row = bounds.first_row;
    for (std::size_t i = 0; i < reader.rows.size(); ++i) {
        for (; next_row < reader.row_numbers[i]; ++next_row) {
            range.grid.emplace_back(std::in_place_type<GridRow>, width);
        }
        GridRow& row = reader.rows[i];
        const std::uint32_t offset = reader.row_first_columns[i] - bounds.first_column;
        if (offset != 0) {
            row.insert(row.begin(), offset, CellValue());
        }
        row.resize(width);
        range.grid.emplace_back(std::in_place_type<GridRow>, std::move(row));
        next_row = reader.row_numbers[i] + 1;
    }
    for (; next_row <= bounds.last_value_row; ++next_row) {
        range.grid.emplace_back(std::in_place_type<GridRow>, width);
    }
    return range;
}

}  // namespace

SheetContents read_sheet(const SheetSource& source, bool with_values) {
    SheetReader reader;
    reader.source = &source;
    reader.with_values = with_values;
    XmlRun run;
    run.context = &reader;
    XmlParser parser = make_xml_parser(run);
    set_element_handlers<SheetReader, sheet_start, sheet_end>(run.parser);
    set_text_handler<SheetReader, sheet_text>(run.parser);
    parse_zip_entry(source.archive, source.entry, MAX_SHEET_PART_BYTES, run);
    SheetContents contents;
    contents.bounds = reader.bounds;
    contents.range = build_range(reader);
    return contents;
}

}  // namespace dedupe::xlsx
