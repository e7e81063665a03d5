#include "matching/upper_case.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dedupe {
namespace {

struct UpperCaseCase {
    std::string input;
    std::string expected;
};

TEST(UpperCase, AppliesTheFullMappingWithoutLanguageRules) {
    const UpperCaseCase cases[] = {
        {"", ""},
        {"Coffee Shop 12.0 - #47/b_x!", "COFFEE SHOP 12.0 - #47/B_X!"},
        {"straße", "STRASSE"},
        {"ﬁ", "FI"},
        {"ﬃx", "FFIX"},
        {"i ı İ", "I I İ"},
        {"ẞ", "ẞ"},
        {"ς σ Σ", "Σ Σ Σ"},
        {"ǅ ǆ Ǆ", "Ǆ Ǆ Ǆ"},
        {"ŉ", "ʼN"},
        // The mapping is not normalised: ΐ becomes Ι, combining diaeresis, combining acute.
        {"ΐ", "\u0399\u0308\u0301"},
        {"ᾳ ᾼ", "ΑΙ ΑΙ"},
        {"άλφα", "ΆΛΦΑ"},
        {"ÿ µ ſ", "Ÿ Μ S"},
        {"āăą ĳ ž", "ĀĂĄ Ĳ Ž"},
        {"привет", "ПРИВЕТ"},
        {"ꞔ ɥ", "Ꞔ Ɥ"},
        {"𐐨𞤢", "𐐀𞤀"},
        {"日本 €", "日本 €"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(upper_case(test_case.input), test_case.expected) << test_case.input;
    }
}

TEST(UpperCase, CopiesIllFormedBytesThrough) {
    const UpperCaseCase cases[] = {
        {"\xFF", "\xFF"},
        {"a\xC3", "A\xC3"},
        {"\xC0\xAFz", "\xC0\xAFZ"},
        {"\xED\xA0\x80x", "\xED\xA0\x80X"},
        {"\xED\xBF\xBF", "\xED\xBF\xBF"},
        {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
        {"\xE0\x80\x80ß", "\xE0\x80\x80SS"},
        {"\xE2\x82ß\xF0\x9F\x98", "\xE2\x82SS\xF0\x9F\x98"},
        {"ß\x80\x80ÿ", "SS\x80\x80Ÿ"},
        {std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(upper_case(test_case.input), test_case.expected);
    }
}

TEST(UpperCase, AppendsToWhatIsAlreadyThere) {
    std::string out = "key:";
    append_upper_case(out, "ß|");
    append_upper_case(out, "é");
    EXPECT_EQ(out, "key:SS|É");
}

}  // namespace
}  // namespace dedupe
