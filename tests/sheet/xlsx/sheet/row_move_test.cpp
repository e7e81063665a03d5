/*
 * A write is recorded together with the sheet rows its cells came from, row_move_of turns that
 * into a move, and move_of answers for a cell or a box whether it stays, goes or lands elsewhere.
 * The tests share one block in columns B:C written from row 3, so a row's new place follows from
 * its position in the list of sources. They also pin down when there is no move at all.
 */
#include "sheet/xlsx/sheet/row_move.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cell_values.hpp"

namespace dedupe::xlsx {
namespace {

using test::number;

// Rows 3, 5 and 6 of B:C kept and written from row 3 on, the sheet's values reaching row 7.
PendingEdits keeping_rows(std::vector<std::uint32_t> sources, std::uint32_t last_data_row = 7) {
    PendingEdits edits;
    edits.last_data_row = last_data_row;
    SharedStringIndex index;
    // Two cells for each source row, to match the width of 2 passed below. The size has to be read
    // here, before sources is moved from in the call.
    std::vector<CellValue> cells(sources.size() * 2, number(1));
    record_write(edits, index, 3, 2, std::move(cells), 2, std::move(sources));
    return edits;
}

// The row is read just for a cell that moves; for the other fates the word alone is compared.
std::string fate_text(const MovedCell& cell) {
    switch (cell.fate) {
        case CellFate::stays:
            return "stays";
        case CellFate::goes:
            return "goes";
        case CellFate::moves:
            return "to " + std::to_string(cell.row);
    }
    return "";
}

// The sources 3, 5 and 6 land on rows 3, 4 and 5 in turn, so C5 goes to row 4. Rows 4 and 7 are
// not listed but lie within the data, which ends at row 7, so their cells go. D4 stays although
// row 4 is dropped, because the move covers columns B and C alone.
TEST(XlsxRowMove, AKeptRowsCellsGoWithItAndADroppedRowsGo) {
    const PendingEdits edits = keeping_rows({3, 5, 6});
    const auto move = row_move_of(edits);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->top_row, 3U);
    EXPECT_EQ(move->first_column, 2U);
    EXPECT_EQ(move->last_column, 3U);
    EXPECT_EQ(move->last_data_row, 7U);
    const struct {
        const char* cell;
        CellPosition position;
        std::string fate;
    } cases[] = {
        {"B3, kept where it was", {3, 2}, "stays"},
        {"B4, dropped", {4, 2}, "goes"},
        {"C5, kept", {5, 3}, "to 4"},
        {"B6, kept", {6, 2}, "to 5"},
        {"C7, dropped", {7, 3}, "goes"},
        {"B8, below the values", {8, 2}, "stays"},
        {"B2, above the rows written", {2, 2}, "stays"},
        {"A5, left of them", {5, 1}, "stays"},
        {"D4, right of them", {4, 4}, "stays"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(fate_text(move_of(*move, test_case.position)), test_case.fate) << test_case.cell;
    }
}

// A link's or a note's box: within a row it moves or goes with the row; across rows it stays
// unless a corner's row goes.
TEST(XlsxRowMove, ABoxMovesWithinItsRowAndGoesWithACornersRow) {
    // Rows 4 and 7 are the dropped ones here. B5:C7 goes because of its last corner, and B5:D5
    // moves whole although D is outside the columns written.
    const PendingEdits edits = keeping_rows({3, 5, 6});
    const RowMove move = *row_move_of(edits);
    const struct {
        const char* name;
        CellPosition first;
        CellPosition last;
        std::string fate;
    } cases[] = {
        {"B5:C5 moves up", {5, 2}, {5, 3}, "to B4:C4"},
        {"B4:C4 goes", {4, 2}, {4, 3}, "goes"},
        {"B5:C6 across kept rows stays", {5, 2}, {6, 3}, "stays"},
        {"B5:C7 ending on a dropped row goes", {5, 2}, {7, 3}, "goes"},
        {"B5:D5 in a kept row, past the columns written, moves", {5, 2}, {5, 4}, "to B4:D4"},
    };
    for (const auto& test_case : cases) {
        const MovedBox box = move_of(move, test_case.first, test_case.last);
        const std::string fate = box.fate == CellFate::moves
                                     ? "to " + cell_reference(box.first.row, box.first.column) +
                                           ":" + cell_reference(box.last.row, box.last.column)
                                     : (box.fate == CellFate::goes ? "goes" : "stays");
        EXPECT_EQ(fate, test_case.fate) << test_case.name;
    }
}

// Sources 3, 4 and 5 written from row 3 land on themselves. With data ending at row 5 nothing
// changes place, but with data down to row 7 there are rows to drop, so a move is still needed.
TEST(XlsxRowMove, NoMoveWhereRowsLandWhereTheyWereRead) {
    EXPECT_FALSE(row_move_of(keeping_rows({3, 4, 5}, 5)));
    EXPECT_TRUE(row_move_of(keeping_rows({3, 4, 5}, 7))) << "rows 6 and 7 are dropped";
    PendingEdits in_place;
    SharedStringIndex index;
    // No sources are passed here, unlike in keeping_rows.
    record_write(in_place, index, 3, 2, {number(1)}, 1);
    EXPECT_FALSE(row_move_of(in_place)) << "a block that does not say where its rows came from";
}

}  // namespace
}  // namespace dedupe::xlsx
