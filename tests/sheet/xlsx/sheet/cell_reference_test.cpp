/*
 * Pins down which texts parse as indices and cell references, at the edges of their ranges, and
 * how positions are formatted back.
 */
#include "sheet/xlsx/sheet/cell_reference.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace dedupe::xlsx {
namespace {

TEST(XlsxCellReference, ParsesIndices) {
    const std::pair<const char*, std::uint32_t> good[] = {
        {"1", 1}, {"007", 7}, {"1048576", 1048576}, {"4294967295", 4294967295U}};
    for (const auto& [text, expected] : good) {
        std::uint32_t value = 0;
        EXPECT_TRUE(parse_index(text, UINT32_MAX, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // Leading zeros are fine in 007, but eleven digits are refused even where the value is only 1.
    // 4294967296 is one more than 32 bits hold.
    for (const char* bad : {"", "0", "000", "4294967296", "00000000001", "1a", " 1", "+1", "-1"}) {
        std::uint32_t value = 0;
        EXPECT_FALSE(parse_index(bad, UINT32_MAX, value)) << bad;
    }
    std::uint32_t value = 0;
    EXPECT_FALSE(parse_index("1048577", 1048576, value));
}

TEST(XlsxCellReference, ParsesAndFormatsReferences) {
    CellPosition position;
    // Letters may be lower case. XFD is 24*676 + 6*26 + 4 = 16384, the last column, so XFE below
    // is one too far.
    ASSERT_TRUE(parse_cell_reference("xfd1048576", position));
    EXPECT_EQ(position.row, 1048576U);
    EXPECT_EQ(position.column, 16384U);
    for (const char* bad : {"", "A", "1", "A0", "XFE1", "A1048577", "AAAA1", "A1B"}) {
        EXPECT_FALSE(parse_cell_reference(bad, position)) << bad;
    }
    EXPECT_TRUE(parse_cell_reference("$b$007", position));
    EXPECT_EQ(position.row, 7U);
    EXPECT_EQ(position.column, 2U);
    EXPECT_EQ(cell_reference(10, 28), "AB10");
    EXPECT_EQ(cell_reference(1, 16384), "XFD1");
}

}  // namespace
}  // namespace dedupe::xlsx
