/*
 * Holds parse_xml_number to std::from_chars bit for bit, first over a table of edge cases and then
 * over 200,000 generated decimals. Both readers are reduced to an optional bit pattern, so a text
 * read by one and refused by the other fails just as a wrong last bit does. Inputs with spaces or
 * a plus sign around the number are checked against written-out values instead, and trim_xml_space
 * has a table of its own.
 */
#include "xml/xml_numbers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

namespace dedupe {
namespace {

// What the standard library reads the number as, bit for bit; nullopt where it reads none.
std::optional<std::uint64_t> bits_from_chars(std::string_view text) {
    // from_chars also succeeds on a mere prefix, so the end pointer has to be checked too: "1.2.3"
    // reads as 1.2 and stops before ".3", and "0x10" reads as 0 and stops at the x. Both count as
    // no number here.
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    // Bits tell apart what == does not: 0.0 == -0.0 holds, yet their sign bits differ.
    return std::bit_cast<std::uint64_t>(value);
}

std::optional<std::uint64_t> bits_read(std::string_view text) {
    const auto value = parse_xml_number(text);
    return value ? std::optional(std::bit_cast<std::uint64_t>(*value)) : std::nullopt;
}

TEST(XmlNumbers, ReadNumbersAsTheStandardLibraryDoes) {
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and must round to the even one,
    // 9007199254740992.
    for (const std::string_view text : {"0",
                                        "-0",
                                        "-0.0",
                                        "45473",
                                        "12.36",
                                        "-88.51",
                                        "0.1",
                                        "0.3",
                                        "007",
                                        "1.000",
                                        "999999999999999",
                                        "9999999999999999",
                                        "0.000000000000001",
                                        "123456789.012345",
                                        "1234567890.123456",
                                        "9007199254740993",
                                        "1e5",
                                        "1.5E-3",
                                        "1.",
                                        ".5",
                                        "-",
                                        ".",
                                        "",
                                        "1.2.3",
                                        "--1",
                                        "1-",
                                        "0x10"}) {
        EXPECT_EQ(bits_read(text), bits_from_chars(text)) << text;
    }
    // Short decimals of every length, as amounts and dates are written.
    std::mt19937_64 random(20261218);
    // The generator's seed is fixed, so every run draws the same texts and a failure can be
    // repeated.
    for (int i = 0; i < 200'000; ++i) {
        // 1 to 16 digits before the point and 0 to 16 after it, so up to 32 in all, more than a
        // double can hold exactly. Leading zeros occur as well.
        const int whole_digits = static_cast<int>(random() % 16) + 1;
        const int fraction_digits = static_cast<int>(random() % 17);
        std::string text = random() % 2 == 0 ? "-" : "";
        for (int d = 0; d < whole_digits; ++d) {
            text.push_back(static_cast<char>('0' + random() % 10));
        }
        if (fraction_digits > 0) {
            text.push_back('.');
            for (int d = 0; d < fraction_digits; ++d) {
                text.push_back(static_cast<char>('0' + random() % 10));
            }
        }
        // ASSERT stops at the first mismatch instead of reporting possibly thousands.
        ASSERT_EQ(bits_read(text), bits_from_chars(text)) << text;
    }
}

TEST(XmlNumbers, TrimXmlSpaceOnly) {
    // A no-break space (C2 A0) and a vertical tab are not white space to XML and must stay. The
    // literal is split before "a" because a hex escape would take that letter as a further digit.
    const std::pair<std::string_view, std::string_view> cases[] = {{"", ""},
                                                                   {" ", ""},
                                                                   {"a", "a"},
                                                                   {" a", "a"},
                                                                   {"a\t", "a"},
                                                                   {"\r\na b\n", "a b"},
                                                                   {"\xC2\xA0"
                                                                    "a",
                                                                    "\xC2\xA0"
                                                                    "a"},
                                                                   {"\va", "\va"}};
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(trim_xml_space(text), trimmed) << text;
    }
}

TEST(XmlNumbers, ReadWhatXmlAllowsAroundANumber) {
    // from_chars refuses a leading space or plus sign, so these texts cannot stand in the
    // comparison table.
    EXPECT_EQ(parse_xml_number(" 12.5\n"), 12.5);
    EXPECT_EQ(parse_xml_number("+3"), 3.0);
    EXPECT_EQ(parse_xml_number("1e400"), std::nullopt);  // no finite double
    EXPECT_EQ(parse_xml_number("12 5"), std::nullopt);
}

}  // namespace
}  // namespace dedupe
