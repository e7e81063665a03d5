#pragma once

#include <expat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "fuzz/text_entries.hpp"
#include "sheet/xlsx/package/escaped_text.hpp"
#include "sheet/xlsx/package/number_format.hpp"
#include "sheet/xlsx/package/sheet_name_match.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/serial_date.hpp"

// Entries for the small parsers and writers of cell fields. The first byte picks the function,
// the rest is its input; each checks that what is written reads back as it was.
namespace dedupe::fuzz {

inline void cell_reference_entry(std::string_view text) {
    xlsx::CellPosition position;
    if (xlsx::parse_cell_reference(text, position)) {
        fuzz_check(position.row >= 1 && position.row <= 1'048'576 && position.column >= 1 &&
                       position.column <= 16'384,
                   "a parsed cell reference lies outside the sheet");
        xlsx::CellPosition again;
        const std::string written = xlsx::cell_reference(position.row, position.column);
        fuzz_check(xlsx::parse_cell_reference(written, again) && again.row == position.row &&
                       again.column == position.column,
                   "cell reference " + written + " does not read back");
    }
    xlsx::CellPosition first;
    xlsx::CellPosition last;
    (void)xlsx::parse_range_reference(text, first, last);
}

inline void serial_date_entry(std::string_view bytes) {
    const double serial = double_from(bytes);
    const bool date1904 = bytes.size() > 8 && (bytes[8] & 1) != 0;
    const auto date_time = xlsx::serial_to_date_time(serial, date1904);
    if (!date_time) {
        return;
    }
    const auto back = xlsx::date_time_to_serial(*date_time, date1904);
    fuzz_check(back.has_value(), "a date-time read from a serial cannot be written back");
    const auto again = xlsx::serial_to_date_time(*back, date1904);
    fuzz_check(again && *again == *date_time,
               "a date-time written as a serial reads back differently");
}

inline void iso_date_entry(std::string_view text) {
    const auto date_time = xlsx::parse_iso_date_time(text);
    if (!date_time) {
        return;
    }
    std::string written;
    xlsx::append_iso_date_time(written, *date_time);
    const auto again = xlsx::parse_iso_date_time(written);
    fuzz_check(again && *again == *date_time, "ISO date-time " + written + " does not read back");
}

struct CollectedText {
    std::string text;
};

inline void XMLCALL collect_text(void* data, const XML_Char* text, int length) {
    static_cast<CollectedText*>(data)->text.append(text, static_cast<std::size_t>(length));
}

// A text written as element content is well-formed XML and decodes to the text itself.
inline void escaped_text_entry(std::string_view text) {
    std::string decoded(text);
    xlsx::decode_escapes(decoded);
    if (!is_valid_utf8(text)) {
        return;  // the writer is only ever given valid text
    }
    std::string xml = "<t>";
    xlsx::append_escaped_text(xml, text);
    xml += "</t>";
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                        &XML_ParserFree);
    CollectedText collected;
    XML_SetUserData(parser.get(), &collected);
    XML_SetCharacterDataHandler(parser.get(), collect_text);
    const bool parsed = XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()),
                                  XML_TRUE) == XML_STATUS_OK;
    fuzz_check(parsed, "escaped text is not well-formed XML: " + xml);
    xlsx::decode_escapes(collected.text);
    fuzz_check(collected.text == text, "escaped text does not read back: " + xml);
}

inline void number_format_entry(std::string_view text) {
    (void)xlsx::is_date_format_code(text);
    const std::uint32_t id = static_cast<std::uint32_t>(double_from(text) != 0 ? text.size() : 0);
    (void)xlsx::is_builtin_date_format(id);
}

// Folding is stable: a folded name folds to itself, so lookup is symmetric.
inline void fold_case_entry(std::string_view text) {
    const std::string folded = xlsx::fold_case(text);
    fuzz_check(xlsx::fold_case(folded) == folded, "fold_case is not stable");
    fuzz_check(invalid_subparts(folded) == invalid_subparts(text), "fold_case lost bytes");
}

inline void xlsx_fields_entry(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    const std::string_view rest = bytes.substr(1);
    switch (static_cast<unsigned char>(bytes[0]) % 6) {
        case 0:
            return cell_reference_entry(rest);
        case 1:
            return serial_date_entry(rest);
        case 2:
            return iso_date_entry(rest);
        case 3:
            return escaped_text_entry(rest);
        case 4:
            return number_format_entry(rest);
        default:
            return fold_case_entry(rest);
    }
}

}  // namespace dedupe::fuzz
