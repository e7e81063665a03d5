#include "sheet/xlsx/package/escaped_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace dedupe::xlsx {
namespace {

TEST(XlsxEscapes, DecodesAndEncodesEscapedCharacters) {
    const std::pair<std::string, std::string> decoded[] = {
        {"ABC_x000D_\nDEF", "ABC\r\nDEF"},
        {"_x005F_x0041_", "_x0041_"},
        {"a_x0001_b",
         "a\x01"
         "b"},
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
        {"_xD83D_", "_xD83D_"},
        {"_x12_", "_x12_"},
        {"plain", "plain"},
    };
    for (const auto& [text, expected] : decoded) {
        std::string value = text;
        decode_escapes(value);
        EXPECT_EQ(value, expected) << text;
    }
    const std::pair<std::string, std::string> encoded[] = {
        {"a&b<c>d", "a&amp;b&lt;c&gt;d"}, {"line\r\nnext\ttab", "line_x000D_\nnext\ttab"},
        {"ctl\x01", "ctl_x0001_"},        {"_x0041_", "_x005F_x0041_"},
        {"\xEF\xBF\xBE", "_xFFFE_"},
    };
    for (const auto& [text, expected] : encoded) {
        std::string out;
        append_escaped_text(out, text);
        EXPECT_EQ(out, expected) << text;
        decode_escapes(out);  // XML entities aside, decoding gives the text back
    }
}

// A literal "_xHHHH" whose closing underscore would come from the next character's escape must
// still read back as written.
TEST(XlsxEscapedText, EscapeShapesNextToEscapedCharactersRoundTrip) {
    const std::pair<std::string, std::string> cases[] = {
        {"_x0041\r", "_x005F_x0041_x000D_"},
        {"_x0041\x01", "_x005F_x0041_x0001_"},
        {"_x00", "_x00"},
        {"_xGHIJ\r", "_xGHIJ_x000D_"},
    };
    for (const auto& [text, expected] : cases) {
        std::string out;
        append_escaped_text(out, text);
        EXPECT_EQ(out, expected) << text;
        decode_escapes(out);
        EXPECT_EQ(out, text);
    }
}

}  // namespace
}  // namespace dedupe::xlsx
