#include "sheet/xlsx/sheet/pending_edits.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "platform/utf8.hpp"
#include "sheet/xlsx/limits.hpp"

namespace dedupe::xlsx {

namespace {

void check_cell(std::size_t row, std::size_t column) {
    if (row < 1 || row > MAX_ROWS || column < 1 || column > MAX_COLUMNS) {
        throw std::out_of_range("The cell at row " + std::to_string(row) + ", column " +
                                std::to_string(column) + " lies outside the sheet.");
    }
}

// Excel counts a cell's length in UTF-16 code units.
void check_text(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t position = 0; position < text.size();) {
        const char32_t c = decode_utf8(text, position);
        if (c == INVALID_UTF8) {
            throw std::runtime_error(
                "A text to be written is not valid UTF-8; nothing is written.");
        }
        units += c >= 0x10000 ? 2 : 1;
    }
    if (units > MAX_CELL_TEXT_UTF16_UNITS) {
        throw std::runtime_error(
            "A text to be written is longer than the 32,767 characters a "
            "cell can hold; nothing is written.");
    }
}

bool is_error_literal(std::string_view text) {
    static constexpr std::string_view ERRORS[] = {
        "#NULL!",  "#DIV/0!",   "#VALUE!",       "#REF!",   "#NAME?",
        "#NUM!",   "#N/A",      "#GETTING_DATA", "#SPILL!", "#CALC!",
        "#FIELD!", "#BLOCKED!", "#CONNECT!",     "#BUSY!",  "#UNKNOWN!"};
    for (const std::string_view error : ERRORS) {
        if (text == error) {
            return true;
        }
    }
    return false;
}

void build_content_index(SharedStringIndex& index) {
    index.built = true;
    if (index.strings == nullptr || !index.strings->table) {
        return;
    }
    const auto& table = *index.strings->table;
    index.by_content.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        index.by_content.emplace(table[i].str(), static_cast<std::uint32_t>(i));
    }
}

// The kind a text is written as; a text that a shared string spells but that was not read from
// the table has the string's index noted for its place. The cell is made what its kind can be
// told from at the save: a text that knows an index in another table becomes a plain text, an
// empty text an empty cell.
PendingKind settle_text(SharedStringIndex& index, WriteBlock& block, std::size_t place) {
    CellValue& value = block.cells[place];
    if (index.strings != nullptr) {
        // The entry a text was read from carries its own rich-text runs; prefer it.
        if (index_of_shared_text(*index.strings, *value.shared_text())) {
            return PendingKind::shared_text;
        }
    }
    const std::string_view text = value.as_text();
    check_text(text);
    if (value.shared_text()->table_index() != SharedText::NO_TABLE_INDEX) {
        value = CellValue::text(std::string(text));
    }
    if (!index.built) {
        build_content_index(index);
    }
    if (const auto it = index.by_content.find(value.as_text()); it != index.by_content.end()) {
        block.matched_strings.emplace(place, it->second);
        return PendingKind::shared_text;
    }
    if (value.as_text().empty()) {
        value = CellValue();  // as the application does when an empty text is assigned
        return PendingKind::empty;
    }
    return is_error_literal(value.as_text()) ? PendingKind::error_text : PendingKind::inline_text;
}

// Checks a cell of the block as it is recorded and returns its kind; a NaN is made empty.
PendingKind settle_cell(SharedStringIndex& index, WriteBlock& block, std::size_t place) {
    CellValue& value = block.cells[place];
    if (value.is_number()) {
        const double number = value.as_number();
        if (std::isnan(number)) {
            value = CellValue();
            return PendingKind::empty;
        }
        if (std::isinf(number)) {
            throw std::runtime_error(
                "An infinite number cannot be stored in a cell; nothing is written.");
        }
        return PendingKind::number;
    }
    if (value.is_text()) {
        return settle_text(index, block, place);
    }
    if (value.is_boolean()) {
        return PendingKind::boolean;
    }
    if (value.is_date_time() || value.is_date()) {
        return PendingKind::date_time;
    }
    return PendingKind::empty;
}

// The kind of a settled cell, told from the cell alone: the block keeps no byte per cell.
PendingKind kind_at(const WriteBlock& block, std::size_t place) {
    const CellValue& value = block.cells[place];
    if (value.is_number()) {
        return PendingKind::number;
    }
    if (value.is_text()) {
        // Only texts of the workbook's own table still know an index (see settle_text).
        if (value.shared_text()->table_index() != SharedText::NO_TABLE_INDEX ||
            (!block.matched_strings.empty() && block.matched_strings.contains(place))) {
            return PendingKind::shared_text;
        }
        return is_error_literal(value.as_text()) ? PendingKind::error_text
                                                 : PendingKind::inline_text;
    }
    if (value.is_boolean()) {
        return PendingKind::boolean;
    }
    if (value.is_date_time() || value.is_date()) {
        return PendingKind::date_time;
    }
    return PendingKind::empty;
}

std::uint64_t date_time_bits(const CellValue& value) {
    if (value.is_date_time()) {
        return std::bit_cast<std::uint64_t>(value.as_date_time().time_since_epoch().count());
    }
    const auto midnight = std::chrono::local_days(value.as_date());
    const DateTime date_time = std::chrono::time_point_cast<std::chrono::microseconds>(midnight);
    return std::bit_cast<std::uint64_t>(date_time.time_since_epoch().count());
}

std::uint64_t payload_of(const WriteBlock& block, PendingKind kind, std::size_t place) {
    const CellValue& value = block.cells[place];
    switch (kind) {
        case PendingKind::empty:
            return 0;
        case PendingKind::number:
            return std::bit_cast<std::uint64_t>(value.as_number());
        case PendingKind::boolean:
            return value.as_boolean() ? 1U : 0U;
        case PendingKind::shared_text: {
            // Nearly always empty: texts written back were read from the table.
            if (!block.matched_strings.empty()) {
                if (const auto matched = block.matched_strings.find(place);
                    matched != block.matched_strings.end()) {
                    return matched->second;
                }
            }
            return value.shared_text()->table_index();
        }
        case PendingKind::inline_text:
        case PendingKind::error_text:
            return place;
        case PendingKind::date_time:
            return date_time_bits(value);
    }
    return 0;
}

}  // namespace

bool covers(const CellRectangle& area, std::uint32_t row, std::uint32_t column) {
    return row >= area.first_row && row <= area.last_row && column >= area.first_column &&
           column <= area.last_column;
}

void record_clear(PendingEdits& edits, const CellRectangle& rectangle) {
    check_cell(rectangle.first_row, rectangle.first_column);
    check_cell(rectangle.last_row, rectangle.last_column);
    if (rectangle.first_row > rectangle.last_row ||
        rectangle.first_column > rectangle.last_column) {
        throw std::invalid_argument("The rectangle to clear has its corners swapped.");
    }
    edits.edits.push_back({rectangle, std::nullopt});
}

void record_write(PendingEdits& edits, SharedStringIndex& index, std::size_t top_row,
                  std::size_t left_column, std::vector<CellValue> cells, std::size_t width,
                  std::vector<std::uint32_t> source_rows) {
    if (cells.empty()) {
        return;
    }
    if (width == 0 || cells.size() % width != 0) {
        throw std::invalid_argument("The block to write is not a whole number of rows.");
    }
    const std::size_t height = cells.size() / width;
    if (!source_rows.empty() &&
        (source_rows.size() != height ||
         std::any_of(source_rows.begin(), source_rows.end(),
                     [](std::uint32_t row) { return row < 1 || row > MAX_ROWS; }))) {
        throw std::invalid_argument("The rows a block was read from are not one sheet row each.");
    }
    check_cell(top_row, left_column);
    check_cell(top_row + height - 1, left_column + width - 1);
    WriteBlock block;
    block.top_row = static_cast<std::uint32_t>(top_row);
    block.left_column = static_cast<std::uint32_t>(left_column);
    block.width = static_cast<std::uint32_t>(width);
    block.height = static_cast<std::uint32_t>(height);
    block.cells = std::move(cells);
    block.source_rows = std::move(source_rows);
    block.row_has_value.assign(height, 0);
    for (std::size_t i = 0; i < block.cells.size(); ++i) {
        if (settle_cell(index, block, i) != PendingKind::empty) {
            block.row_has_value[i / width] = 1;
        }
    }
    const CellRectangle area{top_row, left_column, top_row + height - 1, left_column + width - 1};
    edits.blocks.push_back(std::move(block));
    edits.edits.push_back({area, edits.blocks.size() - 1});
}

PendingValue block_cell(const WriteBlock& block, std::uint32_t row, std::uint32_t column) {
    const std::size_t at =
        std::size_t{row - block.top_row} * block.width + (column - block.left_column);
    const PendingKind kind = kind_at(block, at);
    return {kind, payload_of(block, kind, at)};
}

std::uint32_t last_row_with_value(const WriteBlock& block) {
    for (std::uint32_t i = block.height; i > 0; --i) {
        if (block.row_has_value[i - 1] != 0) {
            return block.top_row + i - 1;
        }
    }
    return 0;
}

}  // namespace dedupe::xlsx
