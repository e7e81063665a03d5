/*
 * Single VARIANTs are turned into cell values: error codes become the text that a sheet shows for
 * them, and integers, currency and null strings become plain numbers and texts.
 */
#include "sheet/excel/variant_cell.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dedupe::excel {
namespace {

TEST(ExcelCellErrors, ReadAsTheirErrorTexts) {
    // The low 16 bits hold the error number, for example 0x07FA, or 2042, for "#N/A". A number
    // outside the known ones still gives a text and not a failure.
    const std::vector<std::pair<unsigned long, std::string>> cases = {
        {0x800A07D0, "#NULL!"},
        {0x800A07D7, "#DIV/0!"},
        {0x800A07DF, "#VALUE!"},
        {0x800A07E7, "#REF!"},
        {0x800A07ED, "#NAME?"},
        {0x800A07F4, "#NUM!"},
        {0x800A07FA, "#N/A"},
        {0x800A07FD, "#SPILL!"},
        {0x800A0802, "#CALC!"},
        {0x800A07FB, "#GETTING_DATA"},
        {0x800A07FE, "#CONNECT!"},
        {0x800A0801, "#FIELD!"},
        // A number that this version does not know.
        {0x800A0803, "#UNKNOWN!"},
    };
    for (const auto& [code, text] : cases) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_ERROR;
        // SCODE is signed, so these codes become negative with the same bits.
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
    // By COM convention a null BSTR is the same as an empty string, so it has to read as an empty
    // text, not as an empty cell.
    value.bstrVal = nullptr;
    EXPECT_EQ(cell_from_variant(value), CellValue::text(""));
    value.vt = VT_CY;
    // Currency counts ten-thousandths: 123450 / 10000 = 12.345.
    value.cyVal.int64 = 123450;
    EXPECT_EQ(cell_from_variant(value), CellValue::number(12.345));
}

}  // namespace
}  // namespace dedupe::excel
