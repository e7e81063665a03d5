#include "sheet/xlsx/package/rich_text.hpp"

#include <stdexcept>

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/escaped_text.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"

namespace dedupe::xlsx {

void begin_rich_text(RichTextState& state, int depth) {
    state.item_depth = depth;
    state.phonetic_depth = 0;
    state.in_run = false;
    state.in_text = false;
    state.text.clear();
}

void rich_text_start(RichTextState& state, const XmlName& element, int depth) {
    if (state.item_depth == 0 || state.phonetic_depth != 0 ||
        !is_spreadsheet_namespace(element.uri)) {
        return;
    }
    if (element.local == "rPh") {
        state.phonetic_depth = depth;
    } else if (element.local == "r" && depth == state.item_depth + 1) {
        state.in_run = true;
    } else if (element.local == "t" &&
               (depth == state.item_depth + 1 || (state.in_run && depth == state.item_depth + 2))) {
        state.in_text = true;
    }
}

void rich_text_end(RichTextState& state, const XmlName& element, int depth) {
    if (state.phonetic_depth != 0) {
        if (depth == state.phonetic_depth) {
            state.phonetic_depth = 0;
        }
        return;
    }
    if (element.local == "t") {
        state.in_text = false;
    } else if (element.local == "r" && depth == state.item_depth + 1) {
        state.in_run = false;
    }
}

void rich_text_characters(RichTextState& state, std::string_view characters) {
    if (!state.in_text || state.phonetic_depth != 0) {
        return;
    }
    if (state.text.size() + characters.size() > MAX_CELL_TEXT_BYTES) {
        throw std::runtime_error(
            "The workbook holds a text far longer than a spreadsheet cell allows; it is refused "
            "as damaged.");
    }
    state.text.append(characters);
}

std::string& finish_rich_text(RichTextState& state) {
    state.item_depth = 0;
    decode_escapes(state.text);
    return state.text;
}

}  // namespace dedupe::xlsx
