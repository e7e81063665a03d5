#include "xml/markup_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dedupe {
namespace {

// Markup text takes the three entities and nothing else: no _xHHHH_ escapes, no protection.
TEST(MarkupText, TakesEntitiesOnly) {
    std::string out = "<f>";
    append_markup_text(out, "IF(A1<>\"\",A1&\"_x0041_\",B1>2)\r\x01");
    EXPECT_EQ(out, "<f>IF(A1&lt;&gt;\"\",A1&amp;\"_x0041_\",B1&gt;2)\r\x01");
}

}  // namespace
}  // namespace dedupe
