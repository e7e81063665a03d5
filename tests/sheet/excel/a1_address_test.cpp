/*
 * Checks that one-based row and column numbers become A1 references, and that zero is refused.
 */
#include "sheet/excel/a1_address.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dedupe::excel {
namespace {

TEST(ExcelAddresses, AreA1References) {
    EXPECT_EQ(a1_cell(2, 1), "A2");
    EXPECT_EQ(a1_cell(7, 26), "Z7");
    EXPECT_EQ(a1_cell(1, 27), "AA1");
    // 26 + 26 * 26 = 702 is the last two-letter column, so 703 carries into a third letter.
    EXPECT_EQ(a1_cell(1, 702), "ZZ1");
    EXPECT_EQ(a1_cell(1, 703), "AAA1");
    EXPECT_EQ(a1_cell(1048576, 16384), "XFD1048576");
    EXPECT_EQ(a1_range({2, 1, 11, 6}), "A2:F11");
    EXPECT_EQ(a1_range({2, 1, 2, 1}), "A2:A2");
}

TEST(ExcelAddresses, RowsAndColumnsCountFromOne) {
    EXPECT_THROW(a1_cell(0, 1), std::invalid_argument);
    EXPECT_THROW(a1_cell(1, 0), std::invalid_argument);
}

}  // namespace
}  // namespace dedupe::excel
