#include "xml/raw_tag.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dedupe {
namespace {

struct Edited {
    const char* tag;
    std::vector<AttributeEdit> edits;
    TagEnding ending;
    const char* expected;
};

// Untouched attributes keep their bytes (quotes, spacing, order); a set one is replaced where it
// stands, a removed one goes with the space before it, an absent one is added after the others.
TEST(RawTag, AnEditedTagKeepsEveryByteItDoesNotChange) {
    const Edited cases[] = {
        {R"(<x:row r="2"  spans='1:3' x14ac:dyDescent="0.25">)",
         {{"spans", "1:4"}},
         TagEnding::keep,
         R"(<x:row r="2" spans="1:4" x14ac:dyDescent="0.25">)"},
        {R"(<c r="B2" s="3" t="s">)",
         {{"s", std::nullopt}},
         TagEnding::keep,
         R"(<c r="B2" t="s">)"},
        {R"(<c r="B2"/>)",
         {{"s", "7"}, {"t", std::nullopt}},
         TagEnding::keep,
         R"(<c r="B2" s="7"/>)"},
        {R"(<c r="B2" s="1" />)", {{"s", "2"}}, TagEnding::open, R"(<c r="B2" s="2">)"},
        {R"(<row>)", {{"r", "5"}}, TagEnding::keep, R"(<row r="5">)"},
        {R"(<v a="x>y">)", {}, TagEnding::keep, R"(<v a="x>y">)"},
    };
    for (const Edited& edited : cases) {
        std::string out = "before";
        append_edited_tag(out, edited.tag, edited.edits, edited.ending);
        EXPECT_EQ(out, std::string("before") + edited.expected) << edited.tag;
    }
}

TEST(RawTag, ReadsNamesAndAttributesAsWritten) {
    const std::string_view tag = R"(<x:c r="A1" t='inlineStr' v="a &amp; b>"/>)";
    EXPECT_EQ(raw_tag_name(tag), "x:c");
    EXPECT_EQ(name_prefix(raw_tag_name(tag)), "x:");
    EXPECT_EQ(name_prefix("row"), "");
    EXPECT_EQ(raw_attribute(tag, "t"), "inlineStr");
    EXPECT_EQ(raw_attribute(tag, "v"), "a &amp; b>");  // entities left as written
    EXPECT_EQ(raw_attribute(tag, "s"), std::nullopt);
    EXPECT_EQ(raw_attribute("<row>", "r"), std::nullopt);
    EXPECT_TRUE(is_self_closing(tag));
    EXPECT_FALSE(is_self_closing("<row r=\"1\">"));
}

// A '>' inside a quoted value ends no tag; a tag cut off by the text's end has no end.
TEST(RawTag, FindsTheEndOfATagOutsideItsQuotes) {
    const std::string_view text = R"(ab<c v="1>2" w='3>4'>rest)";
    EXPECT_EQ(tag_end(text, 2), text.find(">rest"));
    EXPECT_EQ(tag_end(R"(<c v="1>)", 0), std::string_view::npos);
}

}  // namespace
}  // namespace dedupe
