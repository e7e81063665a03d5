/*
 * Texts that must be quoted before they are written are picked by how they start, first one text
 * at a time and then over a list of cells, which gives one flag per cell in the same order.
 */
#include "sheet/excel/text_protection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dedupe::excel {
namespace {

TEST(ExcelTextProtection, OnlyAnApostropheOrAFormulaStartIsQuotedUpFront) {
    struct Case {
        std::string text;
        bool quoted;
    };
    // Leading blanks, including tabs and no-break spaces, are skipped before the first character
    // is judged, so "  =x" is quoted while "   " is not. The sign has to come first: "x=y" stays
    // unquoted.
    const std::vector<Case> cases = {
        {"'quoted", true},
        {"'", true},
        {"=SUM(A1:A2)", true},
        {"+1", true},
        {"-5", true},
        {"@x", true},
        {"  =x", true},
        {"\u00a0\t+x", true},
        {"\u22125", true},  // minus sign
        {"\uff1dx", true},  // full-width =
        {"\uff0b1", true},  // full-width +
        {"\uff0d1", true},  // full-width -
        {"\uff20x", true},  // full-width @
        {"", false},
        {"   ", false},
        {"Groceries", false},
        {"x=y", false},
        // Left to the read back: only the application knows what it takes these for.
        {"00123", false},
        {"1/2", false},
        {"#N/A", false},
        {"TRUE", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(always_quoted(c.text), c.quoted) << c.text;
    }
}

TEST(ExcelTextProtection, OnlyTextCellsAreQuoted) {
    const std::vector<CellValue> cells = {
        CellValue::text("=x"), CellValue::number(-1.0),  CellValue::text("Food"),
        CellValue(),           CellValue::boolean(true), CellValue::text("'x"),
    };
    // The number -1.0 would be written with a leading minus, but it is not a text and so gets no
    // flag.
    EXPECT_EQ(always_quoted_texts(cells),
              (std::vector<bool>{true, false, false, false, false, true}));
}

}  // namespace
}  // namespace dedupe::excel
