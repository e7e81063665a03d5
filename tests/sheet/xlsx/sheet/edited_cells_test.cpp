/*
 * Records overlapping clears and writes, then queries them cell by cell, row by row and by the
 * next row that has values to write. Edits count in the order they were recorded, and the last one
 * that covers a cell settles it.
 */
#include "sheet/xlsx/sheet/edited_cells.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "support/cell_values.hpp"

namespace dedupe::xlsx {
namespace {

using test::number;

// A clear of B2:C5, then a write of two columns at B3 (rows 3 and 5 with values, row 4 empty),
// then a write of one cell at C5 over part of it.
PendingEdits overlapping_edits() {
    PendingEdits edits;
    SharedStringIndex index;
    record_clear(edits, {2, 2, 5, 3});
    // Six values at a width of 2: 1 and 2 in row 3, nothing in row 4, 5 and 6 in row 5. The 6
    // lands in C5, which the next write replaces with 9.
    record_write(edits, index, 3, 2,
                 {number(1), number(2), CellValue(), CellValue(), number(5), number(6)}, 2);
    record_write(edits, index, 5, 3, {number(9)}, 1);
    return edits;
}

// Each cell as "covered kind value", the value the number written.
std::string cell_text(const PendingEdits& edits, std::uint32_t row, std::uint32_t column) {
    const EditedCell cell = edited_cell(edits, row, column);
    if (!cell.covered) {
        return "-";
    }
    // A covered cell without a block comes from a clear. An empty cell of a write does have a
    // block, which is how the two are told apart.
    if (cell.block == nullptr) {
        return "cleared";
    }
    return cell.value.kind == PendingKind::number
               ? std::to_string(static_cast<int>(std::bit_cast<double>(cell.value.payload)))
               : "empty";
}

TEST(XlsxEditedCells, TheLaterEditDecidesWhereEditsOverlap) {
    const PendingEdits edits = overlapping_edits();
    const std::vector<std::vector<std::string>> expected = {
        {"-", "-", "-", "-"},              // row 1
        {"-", "cleared", "cleared", "-"},  // row 2
        {"-", "1", "2", "-"},              // row 3
        {"-", "empty", "empty", "-"},      // row 4
        {"-", "5", "9", "-"},              // row 5
        {"-", "-", "-", "-"},              // row 6
    };
    for (std::uint32_t row = 1; row <= 6; ++row) {
        for (std::uint32_t column = 1; column <= 4; ++column) {
            EXPECT_EQ(cell_text(edits, row, column), expected[row - 1][column - 1])
                << cell_reference(row, column);
        }
        EXPECT_EQ(row_is_edited(edits, row), row >= 2 && row <= 5) << row;
    }
}

TEST(XlsxEditedCells, WrittenCellsAndRowsAsTheRewriteAsksForThem) {
    const PendingEdits edits = overlapping_edits();
    std::vector<WrittenCell> cells;
    collect_written_cells(edits, 5, cells);
    ASSERT_EQ(cells.size(), 2U) << "C5's 6 is written over";
    EXPECT_EQ(cells[0].column, 2U);
    EXPECT_EQ(std::bit_cast<double>(cells[0].value.payload), 5.0);
    EXPECT_EQ(cells[1].column, 3U);
    EXPECT_EQ(std::bit_cast<double>(cells[1].value.payload), 9.0);
    // The clear has no block of its own, so the second write is blocks[1].
    EXPECT_EQ(cells[1].block, &edits.blocks[1]);
    // The vector still holds row 5's cells, which have to be dropped: row 4 is covered by a write
    // but has no values.
    collect_written_cells(edits, 4, cells);
    EXPECT_TRUE(cells.empty());

    // From row 4 the answer is 5, since row 4 has no values. Rows count from 1, which leaves 0
    // free to mean that none is left.
    EXPECT_EQ(next_written_row(edits, 1), 3U);
    EXPECT_EQ(next_written_row(edits, 4), 5U);
    EXPECT_EQ(next_written_row(edits, 6), 0U);
    EXPECT_TRUE(any_write_has_values(edits));

    // Starts as C4 alone and grows to the area written, B3:C5. Row 2 is only cleared, so it adds
    // nothing.
    CellPosition first{4, 3};
    CellPosition last{4, 3};
    include_written_rows(edits, first, last);
    EXPECT_EQ(cell_reference(first.row, first.column) + ":" + cell_reference(last.row, last.column),
              "B3:C5");
}

TEST(XlsxEditedCells, ClearsAndEmptyWritesWriteNothing) {
    PendingEdits edits;
    SharedStringIndex index;
    record_clear(edits, {2, 1, 3, 1});
    record_write(edits, index, 4, 1, {CellValue(), CellValue()}, 1);
    EXPECT_FALSE(any_write_has_values(edits));
    EXPECT_EQ(next_written_row(edits, 1), 0U);
    // I9 lies away from both edits; with no values written, it has to stay as it was.
    CellPosition first{9, 9};
    CellPosition last{9, 9};
    include_written_rows(edits, first, last);
    EXPECT_EQ(first.row, 9U);
    EXPECT_EQ(last.column, 9U);
}

}  // namespace
}  // namespace dedupe::xlsx
