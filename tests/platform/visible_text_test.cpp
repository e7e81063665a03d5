/*
 * Compares text with its printable form, in which control characters and bidirectional overrides
 * become backslash escapes while tabs, ordinary Unicode and ill-formed bytes pass unchanged.
 */
#include "platform/visible_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dedupe {
namespace {

TEST(VisibleText, ShowsControlsAndBidirectionalOverridesAndKeepsTheRest) {
    // Control characters take two hex digits, direction controls four. The escape names the code
    // point, not its bytes: U+0085 is C2 85 in UTF-8 but shows as \x85.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"COFFEE SHOP 123", "COFFEE SHOP 123"},
        {"Caf\u00e9 \u00fc\u00df \u20ac \U0001F600", "Caf\u00e9 \u00fc\u00df \u20ac \U0001F600"},
        {"tab\tkept", "tab\tkept"},
        {"\x1b]0;PWNED\x07", "\\x1B]0;PWNED\\x07"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"line\nend\r", "line\\x0Aend\\x0D"},
        {"del\x7f", "del\\x7F"},
        {"c1\u0085\u009b", "c1\\x85\\x9B"},
        {"\u202eRTL\u202a\u2066\u2069", "\\u202ERTL\\u202A\\u2066\\u2069"},
        {"\u200f\u2067", "\u200f\\u2067"},  // a mark reorders nothing after it
        {"bad \xc2 and \xe2\x80", "bad \xc2 and \xe2\x80"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(visible_text(test_case.text), test_case.shown) << test_case.text;
        // The predicate must be true exactly when escaping changes the text.
        EXPECT_EQ(needs_escaping(test_case.text), test_case.text != test_case.shown);
    }
}

}  // namespace
}  // namespace dedupe
