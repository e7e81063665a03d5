/*
 * Checks the conversion between UTF-8 strings and BSTRs in both directions, with an optional
 * prefix character put before the text.
 */
#include "sheet/excel/bstr_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace dedupe::excel {
namespace {

TEST(ExcelBstrText, HoldsTheTextAfterItsPrefixAndReadsBack) {
    struct Case {
        std::string text;
        wchar_t prefix;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {"Food", 0, L"Food"},
        {"00123", L'\'', L"'00123"},
        {"", 0, L""},
        {"", L'\'', L"'"},
        // Outside the Basic Multilingual Plane a character takes two UTF-16 units.
        {"Café — 😀", 0, L"Caf\u00e9 \u2014 \U0001F600"},
        {std::string("a\0b", 3), 0, std::wstring(L"a\0b", 3)},
    };
    for (const Case& c : cases) {
        const BSTR text = bstr_from_utf8(c.text, c.prefix);
        ASSERT_NE(text, nullptr) << c.text;
        // SysStringLen gives the stored length and does not stop at a NUL, so the embedded-NUL
        // case is compared over all three units.
        EXPECT_EQ(std::wstring_view(text, SysStringLen(text)), c.expected) << c.text;
        // A prefix is part of the BSTR's own text, so only cases without one are expected to read
        // back as their input.
        if (c.prefix == 0) {
            EXPECT_EQ(utf8_from_bstr(text), c.text);
        }
        SysFreeString(text);
    }
    EXPECT_EQ(utf8_from_bstr(nullptr), "");
}

}  // namespace
}  // namespace dedupe::excel
