/*
 * A range is cut into blocks of whole rows, and cells that arrive in pieces are gathered again
 * without the empty rows at the end. The block tests compare A1 addresses, so a failure shows
 * readable ranges.
 */
#include "sheet/excel/row_blocks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/excel/a1_address.hpp"

namespace dedupe::excel {
namespace {

std::vector<std::string> addresses(const std::vector<CellRectangle>& blocks) {
    std::vector<std::string> result;
    result.reserve(blocks.size());
    for (const CellRectangle& block : blocks) {
        result.push_back(a1_range(block));
    }
    return result;
}

TEST(ExcelRowBlocks, SplitARangeIntoWholeRowsOfAtMostSoManyCells) {
    struct Case {
        CellRectangle range;
        std::size_t cells_per_block;
        std::vector<std::string> blocks;
    };
    // Ranges are given as first row, first column, last row, last column. In the third case 12
    // cells over 3 columns allow 4 rows a block, so rows 2 to 11 split into 4, 4 and 2.
    const std::vector<Case> cases = {
        {{3, 2, 4, 4}, 1000, {"B3:D4"}},
        {{1, 1, 8, 2}, 8, {"A1:B4", "A5:B8"}},
        {{2, 1, 11, 3}, 12, {"A2:C5", "A6:C9", "A10:C11"}},
        // A row wider than a block still goes whole.
        {{1, 1, 3, 5}, 2, {"A1:E1", "A2:E2", "A3:E3"}},
        {{7, 1, 7, 1}, 1, {"A7:A7"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addresses(row_blocks(c.range, c.cells_per_block)), c.blocks)
            << a1_range(c.range) << " by " << c.cells_per_block;
    }
}

TEST(ExcelRowCollector, KeepsEmptyRowsOnlyBeforeALaterValue) {
    const CellValue empty;
    const CellValue a = CellValue::text("a");
    const CellValue b = CellValue::number(1.0);
    // With two columns, the adds bring three, three and one rows. The empty rows at the end of the
    // first add and the start of the second must be held until b arrives; then they are kept, and
    // five rows, ten cells, come out. The two empty rows after b are dropped.
    RowCollector collector(2);
    collector.add({empty, empty, a, empty, empty, empty});
    collector.add({empty, empty, empty, b, empty, empty});
    collector.add({empty, empty});
    EXPECT_EQ(std::move(collector).take(), (std::vector<CellValue>{empty, empty, a, empty, empty,
                                                                   empty, empty, empty, empty, b}));

    RowCollector nothing(3);
    nothing.add(std::vector<CellValue>(9));
    EXPECT_TRUE(std::move(nothing).take().empty());
}

}  // namespace
}  // namespace dedupe::excel
