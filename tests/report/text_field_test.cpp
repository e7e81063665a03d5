/*
 * Runs the functions that append a text to a line at a given width: right-aligned, cut and padded,
 * or only cut. They share one table of cases, since they take the same arguments.
 */
#include "report/text_field.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace dedupe {
namespace {

using Append = std::function<void(std::string&, std::string_view, std::size_t)>;

// Widths count code points, not bytes, and a control character counts as the escape shown for
// it, so the columns after a hostile cell stay where they are.
TEST(TextField, WidthsCountCodePointsAsShown) {
    // The cut works on the text as shown and may split an escape: "a\x07z" shows as six
    // characters, and a width of 3 keeps "a\x". Right alignment never cuts, so a long amount stays
    // whole.
    const struct {
        const char* name;
        Append append;
        const char* text;
        std::size_t width;
        const char* field;
    } cases[] = {
        {"right: padded on the left", append_right_aligned, "12.50", 8, "   12.50"},
        {"right: a longer text whole", append_right_aligned, "1,234,567.00", 8, "1,234,567.00"},
        {"right: code points, not bytes", append_right_aligned, "\u20ac5", 4, "  \u20ac5"},
        {"right: an escape counts as shown", append_right_aligned, "\x1b", 6, "  \\x1B"},
        {"cut and padded: padded", append_cut_and_padded, "Caf\u00e9", 6, "Caf\u00e9  "},
        {"cut and padded: cut", append_cut_and_padded, "\u00fcber alles", 4, "\u00fcber"},
        {"cut and padded: exact", append_cut_and_padded, "abcd", 4, "abcd"},
        {"cut and padded: an escape cut as shown", append_cut_and_padded, "a\x07z", 3, "a\\x"},
        {"cut and padded: empty", append_cut_and_padded, "", 3, "   "},
        {"cut: no padding", append_cut, "ab", 5, "ab"},
        {"cut: cut at a code point", append_cut, "\u65e5\u672c\u8a9e", 2, "\u65e5\u672c"},
        {"cut: an override shown, then cut", append_cut, "\u202eRTL", 4, "\\u20"},
    };
    for (const auto& test_case : cases) {
        // The bar stands for a line already begun: it must still be there afterwards and must not
        // count towards the width.
        std::string out = "|";
        test_case.append(out, test_case.text, test_case.width);
        EXPECT_EQ(out, std::string("|") + test_case.field) << test_case.name;
    }
}

}  // namespace
}  // namespace dedupe
