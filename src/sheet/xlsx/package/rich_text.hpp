#pragma once

#include <string>
#include <string_view>

#include "xml/xml_parser.hpp"

// Gathers the text of a shared-string item (<si>) or an inline string (<is>): a single <t>, or
// the <t> of each run <r> joined; phonetic runs (<rPh>) are left out, or Japanese text would
// gain its reading.
namespace dedupe::xlsx {

struct RichTextState {
    int item_depth = 0;  // depth of the <si>/<is> element; 0 outside one
    int phonetic_depth = 0;
    bool in_run = false;
    bool in_text = false;
    std::string text;
};

void begin_rich_text(RichTextState& state, int depth);
void rich_text_start(RichTextState& state, const XmlName& element, int depth);
void rich_text_end(RichTextState& state, const XmlName& element, int depth);
// Appends character data; throws when the text grows past what a cell may hold.
void rich_text_characters(RichTextState& state, std::string_view characters);
// The decoded text of the finished item.
std::string& finish_rich_text(RichTextState& state);

}  // namespace dedupe::xlsx
