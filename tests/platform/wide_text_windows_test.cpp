/*
 * Checks the conversions between UTF-8 and wide text, including the length computed beforehand and
 * writing into a fixed buffer. Ill-formed input becomes U+FFFD, so such text does not come back as
 * it was.
 */
#include "platform/wide_text.hpp"

#include <gtest/gtest.h>

namespace dedupe {
namespace {

TEST(WideText, ConvertsBothWaysAndReplacesIllFormedBytes) {
    const struct {
        const char* name;
        std::string utf8;
        std::wstring wide;
        std::string back;  // the UTF-8 that the wide text converts back to
    } cases[] = {
        {"empty", "", L"", ""},
        {"ASCII", "Budget.xlsx", L"Budget.xlsx", "Budget.xlsx"},
        {"two and three bytes", "Caf\u00e9 \u20ac", L"Caf\u00e9 \u20ac", "Caf\u00e9 \u20ac"},
        {"a surrogate pair", "\U0001F600", L"\xD83D\xDE00", "\U0001F600"},
        {"a stray continuation byte", "a\x80z", L"a\xFFFDz", "a\uFFFDz"},
        {"a cut-off sequence at the end", "a\xE2\x82", L"a\xFFFD", "a\uFFFD"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(wide_from_utf8(test_case.utf8), test_case.wide) << test_case.name;
        EXPECT_EQ(wide_length(test_case.utf8), test_case.wide.size()) << test_case.name;
        // The byte count bounds the wide length: the euro sign takes three bytes for one unit, a
        // surrogate pair four for two.
        EXPECT_LE(wide_length(test_case.utf8), test_case.utf8.size()) << test_case.name;
        EXPECT_EQ(utf8_from_wide(test_case.wide), test_case.back) << test_case.name;
    }
}

TEST(WideText, WritesNothingIntoTooSmallARoom) {
    wchar_t room[4] = {};
    // Four units fill the room exactly, leaving no terminator, hence the explicit length below.
    EXPECT_EQ(write_wide("abcd", room, 4), 4U);
    EXPECT_EQ(std::wstring(room, 4), L"abcd");
    EXPECT_EQ(write_wide("abcde", room, 4), 0U);
}

}  // namespace
}  // namespace dedupe
