#include <gtest/gtest.h>

#include "sheet/xlsx/xml/escaped_text.hpp"

namespace dedupe::xlsx {
namespace {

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
