#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sheet/excel/a1_address.hpp"
#include "sheet/excel/grid_array.hpp"
#include "sheet/excel/variant_cell.hpp"
#include "sheet/excel/variant_date.hpp"
#include "support/used_range_cells.hpp"

namespace dedupe::excel {
namespace {

using namespace std::chrono;

DateTime at(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0, long us = 0) {
    return DateTime(local_days(year{y} / month{m} / day{d})) + hours(hh) + minutes(mm) +
           seconds(ss) + microseconds(us);
}

TEST(ExcelVariantDate, ReadsDaysAndTimeOfDayToTheMicrosecond) {
    struct Case {
        double value;
        DateTime expected;
    };
    const std::vector<Case> cases = {
        {0.0, at(1899, 12, 30)},
        {1.5, at(1899, 12, 31, 12)},
        {45000.0, at(2023, 3, 15)},
        // Below zero the fraction still adds time to the day.
        {-1.25, at(1899, 12, 29, 6)},
        {-0.25, at(1899, 12, 30, 6)},
        {45000.0 + (14 * 3600 + 30 * 60 + 12.5) / 86400.0, at(2023, 3, 15, 14, 30, 12, 500000)},
        {45000.0 + (14 * 3600 + 30 * 60 + 12.0005) / 86400.0, at(2023, 3, 15, 14, 30, 12, 500)},
        // A hair below midnight is midnight of the next day, not 23:59:59.999999x.
        {std::nextafter(2.0, 0.0), at(1900, 1, 1)},
        {2958465.0, at(9999, 12, 31)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(date_time_from_variant_date(c.value), c.expected) << c.value;
    }
}

TEST(ExcelVariantDate, WritesWhatReadsBackExactly) {
    const std::vector<DateTime> values = {
        at(2024, 1, 5, 14, 30, 12),
        at(2024, 1, 5, 14, 30, 12, 500),
        at(2024, 2, 29, 23, 59, 59, 999999),
        at(1899, 12, 29, 6),
        at(1899, 12, 30, 6),
        at(1900, 1, 1),
        at(1776, 7, 4, 12),
    };
    for (const DateTime& value : values) {
        EXPECT_EQ(date_time_from_variant_date(variant_date_from_date_time(value)), value);
    }
    EXPECT_DOUBLE_EQ(variant_date_from_date_time(at(1899, 12, 29, 6)), -1.25);
}

TEST(ExcelVariantDate, RefusesWhatNoDateCanHold) {
    EXPECT_THROW(date_time_from_variant_date(std::numeric_limits<double>::quiet_NaN()),
                 std::runtime_error);
    EXPECT_THROW(date_time_from_variant_date(3.0e6), std::runtime_error);
    EXPECT_THROW(variant_date_from_date_time(at(10000, 1, 1)), std::runtime_error);
}

TEST(ExcelCellErrors, ReadAsTheirErrorTexts) {
    const std::vector<std::pair<unsigned long, std::string>> cases = {
        {0x800A07D0, "#NULL!"}, {0x800A07D7, "#DIV/0!"}, {0x800A07DF, "#VALUE!"},
        {0x800A07E7, "#REF!"},  {0x800A07ED, "#NAME?"},  {0x800A07F4, "#NUM!"},
        {0x800A07FA, "#N/A"},   {0x800A07FD, "#SPILL!"}, {0x800A0802, "#CALC!"},
    };
    for (const auto& [code, text] : cases) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_ERROR;
        value.scode = static_cast<SCODE>(code);
        EXPECT_EQ(cell_from_variant(value), CellValue::text(text)) << text;
    }
}

TEST(ExcelCellValues, OtherNumberTypesAndNullTextsAreRead) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = -42;
    EXPECT_EQ(cell_from_variant(value), CellValue::number(-42.0));
    value.vt = VT_BSTR;
    value.bstrVal = nullptr;
    EXPECT_EQ(cell_from_variant(value), CellValue::text(""));
    value.vt = VT_CY;
    value.cyVal.int64 = 123450;
    EXPECT_EQ(cell_from_variant(value), CellValue::number(12.345));
}

TEST(ExcelArrays, CellsGoInRowsFirstAndComeBackTheSame) {
    const std::vector<CellValue> cells = {
        CellValue::text("Date"),
        CellValue::text("00123"),
        CellValue::text("=1+1"),
        CellValue::date_time(at(2024, 1, 5, 14, 30, 12, 500)),
        CellValue::number(-12.5),
        CellValue::boolean(true),
        CellValue(),
        CellValue::number(std::nan("")),
        CellValue::date(year{2024} / 3 / 1),
    };
    std::vector<bool> quoted(cells.size(), false);
    quoted[1] = true;
    const OwnedVariant array = array_from_cells(cells, 3, quoted);
    ASSERT_EQ(array.get().vt, VT_ARRAY | VT_VARIANT);
    LONG rows = 0;
    LONG columns = 0;
    SafeArrayGetUBound(array.get().parray, 1, &rows);
    SafeArrayGetUBound(array.get().parray, 2, &columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 3);
    LONG index[2] = {2, 1};  // row 2, column 1
    VARIANT element;
    VariantInit(&element);
    SafeArrayGetElement(array.get().parray, index, &element);
    EXPECT_EQ(element.vt, VT_DATE);
    VariantClear(&element);

    const std::vector<GridRow> grid = test::rows_of(range_from_values(array.get(), nullptr));
    ASSERT_EQ(grid.size(), 3u);
    const std::vector<CellValue> expected_rows[3] = {
        // A quoted text carries the apostrophe that keeps it a text (the application drops
        // it); the others go as they are.
        {CellValue::text("Date"), CellValue::text("'00123"), CellValue::text("=1+1")},
        {cells[3], cells[4], cells[5]},
        {CellValue(), CellValue(), CellValue::date_time(at(2024, 3, 1))},
    };
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(grid[row], expected_rows[row]) << row;
    }
}

TEST(ExcelArrays, CurrencyCellsTakeTheUnroundedNumber) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_CY;
    value.cyVal.int64 = 123457;
    VARIANT plain;
    VariantInit(&plain);
    plain.vt = VT_R8;
    plain.dblVal = 12.345678;
    EXPECT_TRUE(holds_currency(value));
    EXPECT_EQ(test::rows_of(range_from_values(value, &plain)),
              std::vector<GridRow>{{CellValue::number(12.345678)}});
}

TEST(ExcelAddresses, AreA1References) {
    EXPECT_EQ(a1_cell(2, 1), "A2");
    EXPECT_EQ(a1_cell(7, 26), "Z7");
    EXPECT_EQ(a1_cell(1, 27), "AA1");
    EXPECT_EQ(a1_cell(1048576, 16384), "XFD1048576");
    EXPECT_EQ(a1_range({2, 1, 11, 6}), "A2:F11");
}

}  // namespace
}  // namespace dedupe::excel
