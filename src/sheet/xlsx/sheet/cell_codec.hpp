#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/cell_value.hpp"
#include "sheet/xlsx/package/rich_text.hpp"
#include "sheet/xlsx/package/shared_strings.hpp"
#include "sheet/xlsx/package/styles.hpp"
#include "sheet/xlsx/sheet/date_styles.hpp"
#include "sheet/xlsx/sheet/pending_edits.hpp"

// Between a <c> element and the value it holds, both ways: what a read makes of a cell's type,
// style and text, and the markup a rewrite gives a value. Dates are numbers shown through a
// date format, or ISO text when they fall outside the workbook's date system.
namespace dedupe::xlsx {

// --- reading ---

enum class CellType : std::uint8_t {
    number,
    shared_string,
    inline_string,
    formula_string,
    boolean,
    error,
    iso_date
};

// What the read gathers of one cell while it streams by.
struct CellContent {
    std::uint32_t style = 0;
    CellType type = CellType::number;
    bool has_formula = false;
    bool has_value = false;
    bool has_inline = false;
    std::string value_text;  // of <v>, entities decoded except in a formula's text
    RichTextState inline_text;
};

// Starts content over for a cell with these attributes (its s and t).
void begin_cell_content(CellContent& content, const char** attributes);
// The same for a cell whose s and t attributes are these (empty when absent: both read alike).
void begin_cell_content(CellContent& content, std::string_view style, std::string_view type);

struct CellDecoding {
    const StyleTable* styles = nullptr;
    const SharedStrings* strings = nullptr;
    bool date1904 = false;
    // Each error text once, however many cells hold it.
    std::vector<SharedText> error_texts;
    // A shared string's cell reads as the number of its entry (checked as ever), for a reader
    // that gives such cells their texts later on one thread: readers on several threads would
    // otherwise fight over the reference counts of the most used texts.
    bool strings_later = false;
};

// The value of the cell at row and column; throws for a shared string the table lacks. An
// inline string's text is moved out of content.
CellValue decode_cell(CellContent& content, CellDecoding& decoding, std::uint32_t row,
                      std::uint32_t column);

// --- writing ---

// What a regenerated cell keeps of the one it replaces, to leave an unchanged number's digits.
struct OriginalCell {
    bool present = false;
    std::string_view type;   // its t attribute
    std::string_view value;  // its <v> text
};

struct CellToWrite {
    std::string_view name;  // the element name, with the sheet's prefix
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    std::optional<std::uint32_t> style;
    std::string_view phonetic;  // the ph attribute's value as written, kept
    PendingValue value;
    const WriteBlock* block = nullptr;  // holds the value's text
};

struct CellEncoding {
    const StyleTable* styles = nullptr;
    bool date1904 = false;
    // When false, dates keep the cell's own format (no cellXfs table to add to).
    bool can_add_date_styles = false;
    DateStyles date_styles;
    std::string value_text;  // reused from cell to cell
};

// Appends the cell's markup; an empty value leaves only a cell that carries a format.
void encode_cell(CellEncoding& encoding, CellToWrite cell, const OriginalCell& original,
                 std::string& out);

}  // namespace dedupe::xlsx
