/*
 * Runs recorded clears against one array formula, B2:D5, in two ways: shrink_array cuts the array
 * back in place or throws, while inside_one_edit and refuse_partial_array_change judge the edits
 * and leave the corners alone. Refusals are compared as text, with an empty string for none.
 */
#include "sheet/xlsx/sheet/array_formulas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/error_text.hpp"

namespace dedupe::xlsx {
namespace {

using test::error_text;

PendingEdits clears(const std::vector<CellRectangle>& areas) {
    PendingEdits edits;
    for (const CellRectangle& area : areas) {
        record_clear(edits, area);
    }
    return edits;
}

std::string box_text(const CellPosition& first, const CellPosition& last) {
    return cell_reference(first.row, first.column) + ":" + cell_reference(last.row, last.column);
}

constexpr const char* B2_PARTLY_CHANGED =
    "The array formula at B2 would be changed in part, which the spreadsheet application does "
    "not allow either; nothing was saved.";

// The array B2:D5 under clears: it loses whole rows or columns at its far end, or the change is
// refused.
TEST(XlsxArrayFormulas, ShrinksByWholeRowsOrColumnsAtItsFarEnd) {
    // Clears count against what is left of the array: once row 5 is gone it is B2:D4, so a clear
    // of D2:D4 takes a whole column and leaves B2:C4. Against B2:D5 the same clear would be only
    // part of a column.
    const struct {
        const char* name;
        std::vector<CellRectangle> clears;
        std::string outcome;  // the array left, or the refusal
    } cases[] = {
        {"nothing near", {{7, 1, 9, 9}}, "B2:D5"},
        {"its last two rows", {{4, 1, 9, 9}}, "B2:D3"},
        {"its last column", {{1, 4, 9, 9}}, "B2:C5"},
        {"rows, then a column of what is left", {{5, 2, 5, 4}, {2, 4, 4, 4}}, "B2:C4"},
        {"part of a row", {{5, 3, 5, 4}}, B2_PARTLY_CHANGED},
        {"a row in the middle", {{3, 1, 3, 9}}, B2_PARTLY_CHANGED},
        {"the anchor's row", {{2, 1, 9, 9}}, B2_PARTLY_CHANGED},
    };
    for (const auto& test_case : cases) {
        // Set afresh for each case, since shrink_array moves these corners.
        CellPosition first{2, 2};
        CellPosition last{5, 4};
        const std::string refusal =
            error_text([&] { shrink_array(clears(test_case.clears), first, last); });
        EXPECT_EQ(refusal.empty() ? box_text(first, last) : refusal, test_case.outcome)
            << test_case.name;
    }
}

// Checked on what a read found: an array whose anchor is rewritten must go whole, in one edit.
TEST(XlsxArrayFormulas, ARewrittenAnchorTakesTheWholeArrayWithIt) {
    // The two answers can differ: clearing the last rows is not refused, yet no single edit holds
    // the array. Two clears that cover B2:D5 between them are still refused, because neither holds
    // all of it.
    const struct {
        const char* name;
        std::vector<CellRectangle> clears;
        bool inside_one;
        std::string refusal;
    } cases[] = {
        {"one clear over it all", {{1, 1, 9, 9}}, true, ""},
        {"its last rows", {{4, 1, 9, 9}}, false, ""},
        {"two clears that cover it between them",
         {{2, 2, 3, 4}, {4, 2, 5, 4}},
         false,
         B2_PARTLY_CHANGED},
        {"the anchor alone", {{2, 2, 2, 2}}, false, B2_PARTLY_CHANGED},
        {"a cell in the middle", {{3, 3, 3, 3}}, false, B2_PARTLY_CHANGED},
    };
    const CellPosition first{2, 2};
    const CellPosition last{5, 4};
    for (const auto& test_case : cases) {
        const PendingEdits edits = clears(test_case.clears);
        EXPECT_EQ(inside_one_edit(edits, first, last), test_case.inside_one) << test_case.name;
        EXPECT_EQ(error_text([&] { refuse_partial_array_change(edits, first, last); }),
                  test_case.refusal)
            << test_case.name;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
