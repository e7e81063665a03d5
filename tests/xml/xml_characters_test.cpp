#include "xml/xml_characters.hpp"

#include <gtest/gtest.h>

namespace dedupe {
namespace {

TEST(XmlCharacters, AllowsTheCharactersOfXmlAndNoOthers) {
    for (const char32_t c :
         {0x9U, 0xAU, 0xDU, 0x20U, 0xD7FFU, 0xE000U, 0xFFFDU, 0x10000U, 0x10FFFFU}) {
        EXPECT_TRUE(is_xml_char(c)) << static_cast<unsigned>(c);
    }
    for (const char32_t c : {0x0U, 0x8U, 0x1FU, 0xD800U, 0xDFFFU, 0xFFFEU, 0xFFFFU, 0x110000U}) {
        EXPECT_FALSE(is_xml_char(c)) << static_cast<unsigned>(c);
    }
}

// Letters every edition of XML counts start a name; the middle dot and the kana marks only
// follow; signs and rarer letters are neither.
TEST(XmlCharacters, TakesOnlyTheNameLettersEveryEditionAgreesOn) {
    struct Case {
        char32_t c;
        bool starts;
        bool follows;
    };
    const Case cases[] = {
        {U'é', true, true},   {U'Ω', true, true},   {U'ж', true, true},   {U'א', true, true},
        {U'ب', true, true},   {U'あ', true, true},  {U'漢', true, true},  {U'한', true, true},
        {U'·', false, true},  {U'ー', false, true}, {U'×', false, false}, {U'÷', false, false},
        {U'ก', false, false}, {U'€', false, false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(is_non_ascii_name_start(test.c), test.starts) << static_cast<unsigned>(test.c);
        EXPECT_EQ(is_non_ascii_name_char(test.c), test.follows) << static_cast<unsigned>(test.c);
    }
    EXPECT_TRUE(is_ascii_name_start('_'));
    EXPECT_FALSE(is_ascii_name_start('1'));
    EXPECT_FALSE(is_ascii_name_start(':'));  // the colon belongs to namespaces
    EXPECT_TRUE(is_ascii_name_char('-'));
    EXPECT_TRUE(is_ascii_name_char('.'));
    EXPECT_FALSE(is_ascii_name_char(':'));
}

}  // namespace
}  // namespace dedupe
