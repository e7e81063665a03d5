/*
 * Records clears and writes in PendingEdits and looks at what is stored: an edit with its area
 * and, for a write, the index of a block that holds the values. Values are sorted into kinds with
 * the help of the shared strings that the index points to. Input that no cell can hold is refused
 * by an exception as it is recorded, and the list of edits stays as it was.
 */
#include "sheet/xlsx/sheet/pending_edits.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/cell_values.hpp"

namespace dedupe::xlsx {
namespace {

using test::number;
using test::text;

// Turns a kind into a word so that a failed comparison reads well. The kind's number is the index
// into NAMES, so their order has to follow the enumerators.
std::string kind_name(PendingKind kind) {
    static constexpr const char* NAMES[] = {"empty",       "number",    "boolean",   "shared_text",
                                            "inline_text", "date_time", "error_text"};
    return NAMES[static_cast<int>(kind)];
}

// Each cell of a one-row block as the save is told it: the kind it is written as and its
// plain value.
TEST(XlsxPendingEdits, EachCellIsWrittenAsItsKind) {
    const SharedStrings strings =
        parse_shared_strings(std::string("<sst xmlns=\"") + test::MAIN_NS +
                             "\"><si><t>Rent</t></si><si><t>Food</t>"
                             "</si></sst>");
    // The payload depends on the kind: bits for a number, 1 for true, the table's index for a
    // shared text (Rent 0, Food 1), and the cell's place in the block for an inline or error text.
    // Gas is the sixth cell and the error the seventh, hence 5 and 6; a case put in above them
    // shifts both.
    const struct {
        const char* name;
        CellValue cell;
        PendingKind kind;
        std::uint64_t payload;
    } cases[] = {
        {"a number: its bits", number(2.5), PendingKind::number, std::bit_cast<std::uint64_t>(2.5)},
        {"NaN: nothing", number(std::nan("")), PendingKind::empty, 0},
        {"true", CellValue::boolean(true), PendingKind::boolean, 1},
        {"a text read from the table: its index", CellValue::text(shared_text(strings, 1)),
         PendingKind::shared_text, 1},
        {"a text the table spells: the index it spells", text("Rent"), PendingKind::shared_text, 0},
        {"another text: inline, by its place", text("Gas"), PendingKind::inline_text, 5},
        {"an error's spelling: the error", text("#DIV/0!"), PendingKind::error_text, 6},
        {"an empty text: nothing", text(""), PendingKind::empty, 0},
        {"nothing", CellValue(), PendingKind::empty, 0},
    };
    std::vector<CellValue> cells;
    for (const auto& test_case : cases) {
        cells.push_back(test_case.cell);
    }
    PendingEdits edits;
    SharedStringIndex index;
    index.strings = &strings;
    // As wide as the list, so all cases share row 3, and case i is found in column 2 + i.
    record_write(edits, index, 3, 2, cells, cells.size());
    ASSERT_EQ(edits.blocks.size(), 1U);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const PendingValue value =
            block_cell(edits.blocks[0], 3, 2 + static_cast<std::uint32_t>(i));
        EXPECT_EQ(kind_name(value.kind), kind_name(cases[i].kind)) << cases[i].name;
        EXPECT_EQ(value.payload, cases[i].payload) << cases[i].name;
    }
    EXPECT_EQ(block_text(edits.blocks[0], {PendingKind::inline_text, 5}), "Gas");
}

TEST(XlsxPendingEdits, RowsWithValuesAndTheAreaEachEditCovers) {
    PendingEdits edits;
    SharedStringIndex index;
    record_clear(edits, {2, 1, 9, 3});
    // Six values, two wide, from B4 make the area B4:C6. Row 5 is empty throughout, so
    // row_has_value is 1, 0, 1 and the last row with a value is 4 + 2 = 6.
    record_write(edits, index, 4, 2,
                 {number(1), CellValue(), CellValue(), CellValue(), number(2), CellValue()}, 2);
    record_write(edits, index, 1, 1, {}, 1);
    ASSERT_EQ(edits.edits.size(), 2U) << "an empty block records nothing";
    // A clear carries no block at all, which is different from block 0, the one of the first
    // write.
    EXPECT_FALSE(edits.edits[0].block);
    EXPECT_EQ(edits.edits[1].block, 0U);
    const CellRectangle& area = edits.edits[1].area;
    EXPECT_EQ(std::vector<std::size_t>(
                  {area.first_row, area.first_column, area.last_row, area.last_column}),
              std::vector<std::size_t>({4, 2, 6, 3}));
    EXPECT_EQ(edits.blocks[0].row_has_value, std::vector<std::uint8_t>({1, 0, 1}));
    EXPECT_EQ(last_row_with_value(edits.blocks[0]), 6U);
    // The last row and column belong to the area.
    EXPECT_TRUE(covers(area, 6, 3));
    EXPECT_FALSE(covers(area, 7, 3));
    EXPECT_FALSE(covers(area, 4, 1));
}

// What cannot be stored is refused as it is recorded, with what was wrong.
TEST(XlsxPendingEdits, RefusesWhatNoCellCanHold) {
    const std::string outside = "The cell at row 1048577, column 1 lies outside the sheet.";
    const struct {
        const char* name;
        std::size_t top_row;
        std::size_t left_column;
        std::vector<CellValue> cells;
        std::size_t width;
        // Empty, or the sheet row that each row of the block came from: as many as the block has
        // rows, and counted from 1.
        std::vector<std::uint32_t> source_rows;
        std::string message;
    } cases[] = {
        {"no width", 1, 1, {number(1)}, 0, {}, "The block to write is not a whole number of rows."},
        {"a row cut short",
         1,
         1,
         {number(1), number(2)},
         3,
         {},
         "The block to write is not a whole number of rows."},
        {"below the last row", 1048576, 1, {number(1), number(2)}, 1, {}, outside},
        {"right of the last column",
         1,
         16384,
         {number(1), number(2)},
         2,
         {},
         "The cell at row 1, column 16385 lies outside the sheet."},
        {"source rows for some rows",
         1,
         1,
         {number(1), number(2)},
         1,
         {1},
         "The rows a block was read from are not one sheet row each."},
        {"a source row 0",
         1,
         1,
         {number(1)},
         1,
         {0},
         "The rows a block was read from are not one sheet row each."},
        {"broken UTF-8",
         1,
         1,
         {text("\xC3\x28")},
         1,
         {},
         "A text to be written is not valid UTF-8; nothing is written."},
        {"an infinite number",
         1,
         1,
         {number(-std::numeric_limits<double>::infinity())},
         1,
         {},
         "An infinite number cannot be stored in a cell; nothing is written."},
        {"32,768 characters",
         1,
         1,
         {text(std::string(32768, 'x'))},
         1,
         {},
         "A text to be written is longer than the 32,767 characters a cell can hold; nothing is "
         "written."},
        {"16,384 characters beyond the basic plane (32,768 UTF-16 units)",
         1,
         1,
         {text([] {
             // Each emoji takes two UTF-16 units, so 16384 of them make 32768, one over the limit,
             // though by count of characters they would fit.
             std::string emoji;
             for (int i = 0; i < 16384; ++i) {
                 emoji += "\xF0\x9F\x98\x80";
             }
             return emoji;
         }())},
         1,
         {},
         "A text to be written is longer than the 32,767 characters a cell can hold; nothing is "
         "written."},
        {"32,767 characters fit", 1, 1, {text(std::string(32767, 'x'))}, 1, {}, ""},
    };
    for (const auto& test_case : cases) {
        // New for each case, so the count below shows what that case alone recorded.
        PendingEdits edits;
        SharedStringIndex index;
        std::string message;
        try {
            record_write(edits, index, test_case.top_row, test_case.left_column, test_case.cells,
                         test_case.width, test_case.source_rows);
        } catch (const std::exception& error) {
            message = error.what();
        }
        EXPECT_EQ(message, test_case.message) << test_case.name;
        // A refusal leaves no half-recorded edit behind, and an accepted write leaves exactly one.
        EXPECT_EQ(edits.edits.size(), message.empty() ? 1U : 0U) << test_case.name;
    }
    PendingEdits edits;
    // A rectangle from row 3 up to row 2 is malformed in itself, which is a different error from
    // one that runs past the last row.
    EXPECT_THROW(record_clear(edits, {3, 1, 2, 1}), std::invalid_argument);
    EXPECT_THROW(record_clear(edits, {1, 1, 1048577, 1}), std::out_of_range);
    EXPECT_TRUE(edits.edits.empty());
}

}  // namespace
}  // namespace dedupe::xlsx
