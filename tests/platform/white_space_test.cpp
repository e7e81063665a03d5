#include "platform/white_space.hpp"

#include <gtest/gtest.h>

namespace dedupe {
namespace {

TEST(WhiteSpace, TrimsEveryKindOfSpaceButNoOtherText) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"", ""},
        {"Checking", "Checking"},
        {" \t\r\nChecking \x0b\x0c", "Checking"},
        {"\x1c\x1f"
         "a b"
         "\x1d\x1e",
         "a b"},
        // No-break, ideographic, line and narrow spaces, NEL and an en quad.
        {"\u00a0\u3000Caf\u00e9\u2028\u202f\u0085\u2000", "Caf\u00e9"},
        {"\u00a0 \u00a0", ""},
        // Neither a zero-width space nor a byte-order mark is white space.
        {"\u200bx\ufeff", "\u200bx\ufeff"},
        // Ill-formed bytes are kept, and so is what lies beyond them.
        {" \xa0x\xc2", "\xa0x\xc2"},
        {"\xc2 \u00a0", "\xc2"},
        {"\xe3\x80 ", "\xe3\x80"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(trim_white_space(test_case.text), test_case.trimmed) << test_case.text;
        EXPECT_EQ(is_all_white_space(test_case.text), std::string_view(test_case.trimmed).empty())
            << test_case.text;
    }
}

}  // namespace
}  // namespace dedupe
