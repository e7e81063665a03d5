/*
 * Moves formulas, as text, by a number of rows and columns and compares the result.
 */
#include "sheet/xlsx/sheet/formula_shift.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace dedupe::xlsx {
namespace {

TEST(XlsxFormulaShift, MovesRelativeReferencesOnly) {
    // Formula, rows down, columns right, result. Moved by 2 and 3, $A1 becomes $A3 and A$1 becomes
    // D$1: the $ holds its half of the reference. LOG10 before a bracket is a function and not a
    // cell, and a reference pushed below row 1048576 turns into #REF!.
    const std::tuple<const char*, int, int, const char*> cases[] = {
        {"A1+B2", 1, 0, "A2+B3"},
        {"$A$1+$A1+A$1", 2, 3, "$A$1+$A3+D$1"},
        {"SUM(A1:B2)*LOG10(C3)", 1, 1, "SUM(B2:C3)*LOG10(D4)"},
        {"Sheet2!A1+'My Sheet'!B1", 0, 1, "Sheet2!B1+'My Sheet'!C1"},
        {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},
        {"SUM(A:A)+SUM(1:1)", 1, 1, "SUM(B:B)+SUM(2:2)"},
        {"Table1[Amount]+_xlfn.XLOOKUP(A1,B:B,C:C)", 1, 0,
         "Table1[Amount]+_xlfn.XLOOKUP(A2,B:B,C:C)"},
        {"A1+1E5+TRUE", 0, 1, "B1+1E5+TRUE"},
        {"A1048576", 1, 0, "#REF!"},
        {"IF(ROW()>5,\"한글\",\"영어\")", 1, 0, "IF(ROW()>5,\"한글\",\"영어\")"},
    };
    for (const auto& [formula, rows, columns, expected] : cases) {
        EXPECT_EQ(shift_formula(formula, rows, columns), expected) << formula;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
