#include "sheet/xlsx/sheet/rewrite_window.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dedupe::xlsx {
namespace {

// "<row><c>1</c></row>" read in two goes, its value replaced: the output takes the original's
// bytes up to each copy and none of those skipped, never goes back, and the window keeps only
// the bytes not yet handed on as it slides.
TEST(XlsxRewriteWindow, CopiesAndSkipsByAbsoluteOffsets) {
    std::string out;
    RewriteWindow window;
    window.out = &out;
    slide_window(window, "<row><c>1");
    copy_to(window, 5);
    slide_window(window, "</c>");
    EXPECT_EQ(window.start, 5U);
    EXPECT_EQ(window.bytes, "<c>1</c>");
    copy_to(window, 8);
    skip_to(window, 9);
    out += "2";
    slide_window(window, "</row>");
    EXPECT_EQ(window.start, 9U);
    EXPECT_EQ(window_bytes(window, 9, 13), "</c>");
    EXPECT_EQ(window_end(window), 19U);
    copy_to(window, 19);
    copy_to(window, 15);
    skip_to(window, 12);
    EXPECT_EQ(window.copied, 19U);
    EXPECT_EQ(out, "<row><c>2</c></row>");
}

}  // namespace
}  // namespace dedupe::xlsx
