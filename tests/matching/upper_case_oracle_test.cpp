#include <gtest/gtest.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "matching/upper_case.hpp"
#include "platform/utf8.hpp"

namespace dedupe {
namespace {

constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

// Upper-cases with ICU's root locale, which applies no language rules.
std::string icu_upper_case(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> source(utf8.size() + 1);
    int32_t source_length = 0;
    u_strFromUTF8(source.data(), static_cast<int32_t>(source.size()), &source_length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    // Full upper-casing grows a string by at most three times its code units.
    std::vector<UChar> upper(3 * static_cast<std::size_t>(source_length) + 1);
    const int32_t upper_length = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()),
                                              source.data(), source_length, "", &status);
    std::string result(4 * static_cast<std::size_t>(upper_length) + 1, '\0');
    int32_t result_length = 0;
    u_strToUTF8(result.data(), static_cast<int32_t>(result.size()), &result_length, upper.data(),
                upper_length, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    result.resize(static_cast<std::size_t>(result_length));
    return result;
}

std::string code_point_list(std::string_view utf8) {
    std::string list;
    for (std::size_t position = 0; position < utf8.size();) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, " U+%04X",
                      static_cast<unsigned>(decode_utf8(utf8, position)));
        list += buffer;
    }
    return list;
}

bool is_surrogate(char32_t code_point) {
    return code_point >= 0xD800 && code_point <= 0xDFFF;
}

TEST(UpperCaseOracle, AgreesWithIcuForEveryCodePoint) {
    std::size_t mismatches = 0;
    std::string text;
    for (char32_t code_point = 0; code_point <= LAST_CODE_POINT; ++code_point) {
        if (is_surrogate(code_point)) {
            continue;
        }
        text.clear();
        append_utf8(text, code_point);
        const std::string expected = icu_upper_case(text);
        const std::string actual = upper_case(text);
        if (actual != expected && ++mismatches <= 20) {
            ADD_FAILURE() << "for" << code_point_list(text) << " ICU gives"
                          << code_point_list(expected) << ", we give" << code_point_list(actual);
        }
    }
    EXPECT_EQ(mismatches, 0U);
}

TEST(UpperCaseOracle, AgreesWithIcuOnStrings) {
    const char* const texts[] = {
        "straße Straße STRASSE",
        "Ὀδυσσεύς ᾅδης ΐσος λόγος ἀΐδιος",
        "i\xCC\x87 istanbul ı İ",
        "ǅungla ǈ ǋ ǲ",
        "ﬀﬁﬂﬃﬄﬅﬆ ﬓﬔﬕﬖﬗ",
        "Ærøskøbing Ålesund Œuvre ĳssel",
        "Café Zürich Köln Łódź Dvořák",
        "ԵՐԵՎԱՆ և երևան",
        "ǰ ẖ ẗ ẘ ẙ ẚ ŉ",
        "Ⅻ ⓐ 𐓘 𑣀 𖹠 𞤢",
    };
    for (const char* const text : texts) {
        EXPECT_EQ(upper_case(text), icu_upper_case(text)) << text;
    }
}

}  // namespace
}  // namespace dedupe
