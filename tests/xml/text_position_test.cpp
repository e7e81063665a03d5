#include "xml/text_position.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dedupe {
namespace {

struct Counted {
    std::vector<std::string> pieces;
    std::uint64_t line;
    std::uint64_t column;
};

TextPosition after(const std::vector<std::string>& pieces, bool ascii) {
    TextPosition position;
    for (const std::string& piece : pieces) {
        advance_text_position(position, piece, ascii);
    }
    return position;
}

// As expat counts: LF, CR LF and a lone CR each end a line (a CR LF split between two pieces
// too), and a UTF-8 sequence is one column.
TEST(TextPosition, CountsLinesAndColumnsAsExpatDoes) {
    const Counted cases[] = {
        {{""}, 1, 0},
        {{"<a>"}, 1, 3},
        {{"a\nbc"}, 2, 2},
        {{"a\r\nbc"}, 2, 2},
        {{"a\rbc"}, 2, 2},
        {{"a\r", "\nbc"}, 2, 2},
        {{"a\r", "\r", "\n"}, 3, 0},
        {{"\xC3\xA9t\xE2\x82\xAC"}, 1, 3},
        {{"x\n\xF0\x9F\x98\x80y"}, 2, 2},
        {{"\xE2\x82", "\xAC!"}, 1, 2},
    };
    for (const Counted& counted : cases) {
        const TextPosition position = after(counted.pieces, false);
        EXPECT_EQ(position.line, counted.line) << counted.pieces.front();
        EXPECT_EQ(position.column, counted.column) << counted.pieces.front();
    }
}

// The ASCII shortcut counts as the character count does.
TEST(TextPosition, TheAsciiShortcutCountsTheSame) {
    for (const std::vector<std::string>& pieces :
         {std::vector<std::string>{"<row r=\"1\">\r\n  <c/>"},
          {"a\r", "\nb\rc\n"},
          {"\n\n\nxyz"}}) {
        const TextPosition fast = after(pieces, true);
        const TextPosition counted = after(pieces, false);
        EXPECT_EQ(fast.line, counted.line);
        EXPECT_EQ(fast.column, counted.column);
    }
}

}  // namespace
}  // namespace dedupe
