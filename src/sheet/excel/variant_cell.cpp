#include "sheet/excel/variant_cell.hpp"

#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/wide_text.hpp"
#include "sheet/excel/bstr_text.hpp"
#include "sheet/excel/dispatch.hpp"
#include "sheet/excel/variant_date.hpp"

namespace dedupe::excel {

namespace {

// Excel's cell error numbers (XlCVError) and their texts.
constexpr std::array<std::pair<long, const char*>, 14> ERROR_TEXTS{{
    {2000, "#NULL!"},
    {2007, "#DIV/0!"},
    {2015, "#VALUE!"},
    {2023, "#REF!"},
    {2029, "#NAME?"},
    {2036, "#NUM!"},
    {2042, "#N/A"},
    {2043, "#GETTING_DATA"},
    {2045, "#SPILL!"},
    {2046, "#CONNECT!"},
    {2047, "#BLOCKED!"},
    {2048, "#UNKNOWN!"},
    {2049, "#FIELD!"},
    {2050, "#CALC!"},
}};

constexpr unsigned long CELL_ERROR_BASE = 0x800A0000UL;
constexpr double CURRENCY_SCALE = 10'000.0;

// A kind that cells rarely or never hand out: other numeric types (VT_I4, VT_R4, VT_DECIMAL,
// ...) are numbers; what only converts to text is text. Anything else (an object, as a rich
// value might come) is refused: read as empty, it would be erased when its row is written
// back. Objects are not asked for their values: that would be a call into the application
// from the middle of a conversion.
CellValue unusual_kind(const VARIANT& value) {
    OwnedVariant converted;
    VARIANT* source = const_cast<VARIANT*>(&value);
    if (SUCCEEDED(VariantChangeType(converted.out(), source, VARIANT_NOVALUEPROP, VT_R8))) {
        return CellValue::number(converted.get().dblVal);
    }
    if (SUCCEEDED(VariantChangeType(converted.out(), source, VARIANT_NOVALUEPROP, VT_BSTR))) {
        return CellValue::text(utf8_from_bstr(converted.get().bstrVal));
    }
    throw std::runtime_error(
        "a cell holds a value that is neither a number nor a text (such as a linked data type), "
        "which this tool cannot write back unchanged; convert such cells to values first");
}

}  // namespace

std::string error_text(SCODE code) {
    const long number = static_cast<long>(static_cast<unsigned long>(code) - CELL_ERROR_BASE);
    for (const auto& [error_number, text] : ERROR_TEXTS) {
        if (error_number == number) {
            return text;
        }
    }
    return "#UNKNOWN!";
}

CellValue cell_from_variant(const VARIANT& value) {
    switch (value.vt) {
        case VT_EMPTY:
        case VT_NULL:
            return CellValue();
        case VT_R8:
            return CellValue::number(value.dblVal);
        case VT_BSTR:
            return CellValue::text(utf8_from_bstr(value.bstrVal));
        case VT_BOOL:
            return CellValue::boolean(value.boolVal != VARIANT_FALSE);
        case VT_DATE:
            return CellValue::date_time(date_time_from_variant_date(value.date));
        case VT_CY:
            return CellValue::number(static_cast<double>(value.cyVal.int64) / CURRENCY_SCALE);
        case VT_ERROR:
            return CellValue::text(error_text(value.scode));
        default:
            return unusual_kind(value);
    }
}

void set_variant_from_cell(VARIANT& out, const CellValue& value, bool quoted) {
    VariantInit(&out);
    if (value.is_number()) {
        if (!std::isnan(value.as_number())) {
            out.vt = VT_R8;
            out.dblVal = value.as_number();
        }
    } else if (value.is_text()) {
        out.bstrVal = bstr_from_utf8(value.as_text(), quoted ? L'\'' : 0);
        out.vt = VT_BSTR;
    } else if (value.is_boolean()) {
        out.vt = VT_BOOL;
        out.boolVal = value.as_boolean() ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (value.is_date_time()) {
        out.date = variant_date_from_date_time(value.as_date_time());
        out.vt = VT_DATE;
    } else if (value.is_date()) {
        out.date = variant_date_from_date_time(DateTime(std::chrono::local_days(value.as_date())));
        out.vt = VT_DATE;
    }
}

}  // namespace dedupe::excel
