#pragma once

#include <cstdint>
#include <string_view>

// Line and column of a place in a document, as expat counts them in its messages: lines from 1,
// columns from 0 in characters (a UTF-8 sequence is one), CR LF or a lone CR ending a line.
namespace dedupe {

struct TextPosition {
    std::uint64_t line = 1;
    std::uint64_t column = 0;
    bool after_cr = false;  // the last byte counted was a CR, whose LF starts no new line
};

// Moves position over bytes; ascii says they hold no byte above 0x7F, which spares counting the
// characters of a line one by one.
void advance_text_position(TextPosition& position, std::string_view bytes, bool ascii = false);

}  // namespace dedupe
