/*
 * Cells are packed row by row into a two-dimensional SAFEARRAY of VARIANTs, read back through a
 * range, and compared with what went in. A list of flags, parallel to the cells, says which texts
 * are sent with an apostrophe. The same flags are needed again when a sent array is compared with
 * the one read back, to tell which texts changed on the way. The last test covers currency values,
 * whose digits come from a second, plain value.
 */
#include "sheet/excel/grid_array.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "support/cell_values.hpp"
#include "support/used_range_cells.hpp"

namespace dedupe::excel {
namespace {

using test::date_time;

TEST(ExcelArrays, CellsGoInRowsFirstAndComeBackTheSame) {
    const std::vector<CellValue> cells = {
        CellValue::text("Date"),
        CellValue::text("00123"),
        CellValue::text("=1+1"),
        CellValue::date_time(date_time(2024, 1, 5, 14, 30, 12, 500)),
        CellValue::number(-12.5),
        CellValue::boolean(true),
        CellValue(),
        CellValue::number(std::nan("")),
        CellValue::date(std::chrono::year{2024} / 3 / 1),
    };
    // Only "00123" is flagged. "=1+1" is left unflagged on purpose: it must go as it is, which
    // shows that the packing follows the flags and not the look of a text.
    std::vector<bool> quoted(cells.size(), false);
    quoted[1] = true;
    const OwnedVariant array = array_from_cells(cells, 3, quoted);
    ASSERT_EQ(array.get().vt, VT_ARRAY | VT_VARIANT);
    LONG rows = 0;
    LONG columns = 0;
    // Dimension 1 counts the rows and dimension 2 the columns: nine cells in three columns give an
    // upper bound of 3 for both.
    SafeArrayGetUBound(array.get().parray, 1, &rows);
    SafeArrayGetUBound(array.get().parray, 2, &columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 3);
    // Indexes start at 1, so row 2, column 1 is the fourth cell, cells[3], the date with a time.
    // Counting from 0 would reach the NaN, and filling by columns would reach "00123", so the
    // VT_DATE check below settles both base and order.
    LONG index[2] = {2, 1};  // row 2, column 1
    VARIANT element;
    VariantInit(&element);
    SafeArrayGetElement(array.get().parray, index, &element);
    EXPECT_EQ(element.vt, VT_DATE);
    // SafeArrayGetElement hands out a copy that the caller has to clear; the array keeps its own
    // element.
    VariantClear(&element);

    const std::vector<GridRow> grid = test::rows_of(range_from_values(array.get(), nullptr));
    ASSERT_EQ(grid.size(), 3u);
    // Two cells change type on the way: the NaN comes back as an empty cell, and the plain date as
    // a date-time, since VT_DATE has no form for a day alone.
    const std::vector<CellValue> expected_rows[3] = {
        // A quoted text carries the apostrophe that keeps it a text (the application drops
        // it); the others go as they are.
        {CellValue::text("Date"), CellValue::text("'00123"), CellValue::text("=1+1")},
        {cells[3], cells[4], cells[5]},
        {CellValue(), CellValue(), CellValue::date_time(date_time(2024, 3, 1))},
    };
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(grid[row], expected_rows[row]) << row;
    }
}

TEST(ExcelArrays, TellsWhichWrittenTextsDidNotComeBackAsThemselves) {
    const std::vector<CellValue> written = {
        CellValue::text("Food"), CellValue::text("00123"),  //
        CellValue::text("=x"),   CellValue::number(1.5),    //
        CellValue::text("'y"),   CellValue::text("1/2"),
    };
    const std::vector<bool> quoted = {false, false, true, false, true, false};
    // As a cell formatted as Text keeps it, the apostrophe of "'y" is a character there.
    const std::vector<CellValue> stored = {
        CellValue::text("Food"), CellValue::number(123.0),  //
        CellValue::text("=x"),   CellValue::number(1.5),    //
        CellValue::text("''y"),  CellValue::number(0.5),
    };
    // The flags add an apostrophe to the third and fifth texts, so they are sent as "'=x" and
    // "''y".
    const OwnedVariant sent = array_from_cells(written, 2, quoted);
    const OwnedVariant back = array_from_cells(stored, 2, std::vector<bool>(stored.size()));
    // "00123" and "1/2" came back as numbers, and "''y" is not the written "'y", so these three
    // are reported. "=x" came back without its added apostrophe, which counts as unchanged.
    EXPECT_EQ(texts_read_otherwise(sent.get(), back.get(), quoted),
              (std::vector<bool>{false, true, false, false, true, true}));

    // One cell reads back as a scalar.
    const std::vector<CellValue> one = {CellValue::text("00123")};
    const OwnedVariant one_sent = array_from_cells(one, 1, {false});
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_R8;
    number.dblVal = 123.0;
    EXPECT_EQ(texts_read_otherwise(one_sent.get(), number, {false}), std::vector<bool>{true});
    EXPECT_EQ(texts_read_otherwise(one_sent.get(), one_sent.get(), {false}),
              std::vector<bool>{false});
    // A scalar can stand only for a single cell; against an array of six it is an error, not a
    // difference.
    EXPECT_THROW(texts_read_otherwise(sent.get(), number, quoted), std::runtime_error);
}

TEST(ExcelArrays, CurrencyCellsTakeTheUnroundedNumber) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_CY;
    // VT_CY is an integer in ten-thousandths, so 123457 means 12.3457 and the later digits of
    // 12.345678 are already lost. The second argument supplies them.
    value.cyVal.int64 = 123457;
    VARIANT plain;
    VariantInit(&plain);
    plain.vt = VT_R8;
    plain.dblVal = 12.345678;
    EXPECT_TRUE(holds_currency(value));
    EXPECT_EQ(test::rows_of(range_from_values(value, &plain)),
              std::vector<GridRow>{{CellValue::number(12.345678)}});
}

}  // namespace
}  // namespace dedupe::excel
