#include "sheet/excel/grid_array.hpp"

#include <array>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sheet/excel/variant_cell.hpp"

namespace dedupe::excel {

namespace {

// The array of a VT_ARRAY|VT_VARIANT value, or null for a scalar.
SAFEARRAY* variant_array(const VARIANT& value) {
    if ((value.vt & VT_ARRAY) == 0) {
        return nullptr;
    }
    if ((value.vt & VT_TYPEMASK) != VT_VARIANT) {
        throw std::runtime_error("the spreadsheet application returned an array of unknown kind");
    }
    SAFEARRAY* array = (value.vt & VT_BYREF) != 0 ? *value.pparray : value.parray;
    if (array == nullptr) {
        throw std::runtime_error("the spreadsheet application returned no array");
    }
    return array;
}

std::size_t dimension_size(SAFEARRAY* array, UINT dimension) {
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(array, dimension, &lower)) ||
        FAILED(SafeArrayGetUBound(array, dimension, &upper))) {
        throw std::runtime_error("the spreadsheet application returned a malformed array");
    }
    return upper < lower ? 0 : static_cast<std::size_t>(upper - lower) + 1;
}

struct Shape {
    std::size_t rows = 0;
    std::size_t columns = 0;
};

// A one-dimensional array is taken as one row.
Shape array_shape(SAFEARRAY* array) {
    const UINT dimensions = SafeArrayGetDim(array);
    if (dimensions == 1) {
        return {1, dimension_size(array, 1)};
    }
    if (dimensions != 2) {
        throw std::runtime_error("the spreadsheet application returned an array of " +
                                 std::to_string(dimensions) + " dimensions");
    }
    return {dimension_size(array, 1), dimension_size(array, 2)};
}

// Direct access to an array's elements, held for as long as the object lives.
class ArrayAccess {
  public:
    explicit ArrayAccess(SAFEARRAY* array) : array_(array) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(array_, &data))) {
            throw std::runtime_error("the spreadsheet application's array cannot be read");
        }
        elements_ = static_cast<VARIANT*>(data);
    }
    ArrayAccess(const ArrayAccess&) = delete;
    ArrayAccess& operator=(const ArrayAccess&) = delete;
    ~ArrayAccess() { SafeArrayUnaccessData(array_); }

    // Elements lie column after column: the row index runs fastest.
    VARIANT& at(std::size_t row, std::size_t column, std::size_t rows) const {
        return elements_[row + column * rows];
    }

  private:
    SAFEARRAY* array_;
    VARIANT* elements_ = nullptr;
};

// Whether value is a text that is text, unit for unit; a null BSTR is the empty text.
bool same_text(std::wstring_view text, const VARIANT& value) {
    return value.vt == VT_BSTR &&
           std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)) == text;
}

CellValue cell_of(const VARIANT& value, const VARIANT* plain_value) {
    if (value.vt == VT_CY && plain_value != nullptr && plain_value->vt == VT_R8) {
        return CellValue::number(plain_value->dblVal);
    }
    return cell_from_variant(value);
}

}  // namespace

bool holds_currency(const VARIANT& values) {
    SAFEARRAY* array = variant_array(values);
    if (array == nullptr) {
        return values.vt == VT_CY;
    }
    const Shape shape = array_shape(array);
    const ArrayAccess access(array);
    for (std::size_t column = 0; column < shape.columns; ++column) {
        for (std::size_t row = 0; row < shape.rows; ++row) {
            if (access.at(row, column, shape.rows).vt == VT_CY) {
                return true;
            }
        }
    }
    return false;
}

UsedRange range_from_values(const VARIANT& values, const VARIANT* plain_values) {
    UsedRange range;
    SAFEARRAY* array = variant_array(values);
    if (array == nullptr) {
        range.width = 1;
        range.cells.push_back(cell_of(values, plain_values));
        return range;
    }
    const Shape shape = array_shape(array);
    SAFEARRAY* plain_array = plain_values != nullptr ? variant_array(*plain_values) : nullptr;
    if (plain_array != nullptr) {
        const Shape plain_shape = array_shape(plain_array);
        if (plain_shape.rows != shape.rows || plain_shape.columns != shape.columns) {
            throw std::runtime_error("the spreadsheet application returned arrays that differ");
        }
    }
    const ArrayAccess access(array);
    std::optional<ArrayAccess> plain_access;
    if (plain_array != nullptr) {
        plain_access.emplace(plain_array);
    }
    range.width = shape.columns;
    range.cells.reserve(shape.rows * shape.columns);
    for (std::size_t row = 0; row < shape.rows; ++row) {
        for (std::size_t column = 0; column < shape.columns; ++column) {
            const VARIANT* plain =
                plain_access ? &plain_access->at(row, column, shape.rows) : nullptr;
            range.cells.push_back(cell_of(access.at(row, column, shape.rows), plain));
        }
    }
    return range;
}

OwnedVariant array_from_cells(std::span<const CellValue> cells, std::size_t width,
                              const std::vector<bool>& quoted) {
    if (width == 0 || cells.size() % width != 0 || quoted.size() != cells.size()) {
        throw std::invalid_argument("a block of cells must fill whole rows");
    }
    const std::size_t rows = cells.size() / width;
    constexpr std::size_t LIMIT = std::numeric_limits<LONG>::max();
    if (rows > LIMIT || width > LIMIT) {
        throw std::runtime_error("the block of cells is too large for the spreadsheet");
    }
    std::array<SAFEARRAYBOUND, 2> bounds{};
    bounds[0] = {static_cast<ULONG>(rows), 1};
    bounds[1] = {static_cast<ULONG>(width), 1};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds.data());
    if (array == nullptr) {
        throw std::bad_alloc();
    }
    OwnedVariant result;
    result.out()->vt = VT_ARRAY | VT_VARIANT;
    result.out()->parray = array;
    // Released before result, so that a failure frees the array and every text put in so far.
    const ArrayAccess access(array);
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            const std::size_t index = row * width + column;
            set_variant_from_cell(access.at(row, column, rows), cells[index], quoted[index]);
        }
    }
    return result;
}

std::vector<bool> texts_read_otherwise(const VARIANT& written, const VARIANT& stored,
                                       const std::vector<bool>& quoted) {
    SAFEARRAY* const written_array = variant_array(written);
    if (written_array == nullptr) {
        throw std::invalid_argument("a written block is an array");
    }
    const Shape shape = array_shape(written_array);
    SAFEARRAY* const stored_array = variant_array(stored);
    // One cell reads back as a scalar.
    const bool one_cell = shape.rows == 1 && shape.columns == 1;
    if (stored_array == nullptr ? !one_cell
                                : array_shape(stored_array).rows != shape.rows ||
                                      array_shape(stored_array).columns != shape.columns) {
        throw std::runtime_error("the spreadsheet application read back a block of another size");
    }
    const ArrayAccess sent(written_array);
    std::optional<ArrayAccess> kept;
    if (stored_array != nullptr) {
        kept.emplace(stored_array);
    }
    std::vector<bool> result(shape.rows * shape.columns, false);
    for (std::size_t row = 0; row < shape.rows; ++row) {
        for (std::size_t column = 0; column < shape.columns; ++column) {
            const VARIANT& text = sent.at(row, column, shape.rows);
            if (text.vt != VT_BSTR) {
                continue;
            }
            const std::size_t index = row * shape.columns + column;
            const std::wstring_view sent_text(text.bstrVal, SysStringLen(text.bstrVal));
            const VARIANT& value = kept ? kept->at(row, column, shape.rows) : stored;
            result[index] = !same_text(quoted[index] ? sent_text.substr(1) : sent_text, value);
        }
    }
    return result;
}

}  // namespace dedupe::excel
