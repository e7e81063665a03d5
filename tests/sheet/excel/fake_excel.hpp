#pragma once

// An in-process imitation of the part of Excel's object model that the automation engine uses
// (Application, Workbooks, Workbook, Worksheets, Worksheet, Range), reached through IDispatch
// exactly as the real one is. It checks how each member is called (property or method, argument
// count, the named argument of a property put), keeps the sheets' cells, reinterprets assigned
// texts the way typed input is read, counts its live objects and logs the calls.

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sheet/excel/windows_com.hpp"

namespace dedupe::testing {

struct FakeCell {
    // VT_R8, VT_BSTR, VT_BOOL, VT_DATE, VT_CY or VT_ERROR; a formula is kept as its text. Kinds
    // that Excel's cells rarely or never hand out: other numeric types (given number) and
    // VT_DISPATCH, an object as a rich value might come.
    VARTYPE kind = VT_EMPTY;
    // The number of VT_R8, VT_DATE (its serial) and VT_CY (unrounded, as Value2 gives it).
    double number = 0.0;
    std::wstring text;
    bool boolean = false;
    SCODE error = 0;
    bool formula = false;
    bool quote_prefix = false;
    // A linked data type (a stock, a place) or a picture in the cell, which Value reads as
    // the text it shows.
    bool rich = false;
};

using FakeCells = std::map<std::pair<long, long>, FakeCell>;

using FakeFormats = std::map<std::pair<long, long>, std::wstring>;

struct FakeExcel {
    std::map<std::wstring, FakeCells> sheets;
    // Number formats by sheet and cell, "General" where none is given; "@" is Text, whose
    // cells keep typed input as typed, a leading apostrophe included (which only the real
    // application can tell for sure).
    std::map<std::wstring, FakeFormats> number_formats;

    // Behaviour.
    std::wstring open_failure;        // when not empty, Open fails with this description
    bool password_protected = false;  // to open or to modify
    std::wstring clear_failure;       // when not empty, ClearContents fails with this description
    std::wstring write_failure;       // when not empty, a Value put fails with this description
    long formatted_to_row = 0;        // formatting takes the used range down to this row
    long most_cells_per_read = 0;     // when not 0, a larger Value or Value2 read fails
    // A call ("Workbooks.Open") that waits until Ctrl+C cancels it: ctrl_c runs, as the
    // console's handler would, and the call returns RPC_E_CALL_CANCELED.
    std::string cancelled_call;
    std::function<void()> ctrl_c;
    // Application.Hwnd: the main window, whose process stands for Excel's.
    long window = 0;
    // A call that never returns while Excel lives: on_stuck runs, then the call waits until
    // the process stuck_until ends; from then on every call fails as with a dead server.
    std::string stuck_call;
    std::function<void()> on_stuck;
    HANDLE stuck_until = nullptr;
    bool dead = false;
    bool quit_fails = false;
    bool read_only = false;
    bool save_fails = false;
    int rejections = 0;    // so many coming calls are rejected as busy
    int busy_answers = 0;  // so many coming calls fail with Excel's "busy" exception
    // Excel's option "Transition navigation keys": ^ " and \ are prefixes, like '.
    bool transition_navigation_keys = false;

    // What the engine did.
    long live_objects = 0;
    long id_lookups = 0;  // GetIDsOfNames calls
    std::vector<std::string> calls;
    bool visible = true;
    bool display_alerts = true;
    long automation_security = 1;
    std::wstring opened_path;
    long update_links = -1;
    bool opened_read_only = true;
    bool ignore_read_only_recommended = false;
    bool saved = false;
    bool closed = false;
    bool close_save_changes = true;
    bool quit = false;
};

namespace fake_detail {

inline std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

inline bool same_name(const std::wstring& left, const std::wstring& right) {
    return _wcsicmp(left.c_str(), right.c_str()) == 0;
}

// What a call to a server whose process has ended returns (RPC server unavailable).
constexpr HRESULT SERVER_GONE = static_cast<HRESULT>(0x800706BAUL);

inline HRESULT fail_with(EXCEPINFO* info, const wchar_t* description,
                         SCODE code = static_cast<SCODE>(0x800A03ECUL)) {
    if (info != nullptr) {
        *info = EXCEPINFO{};
        info->bstrSource = SysAllocString(L"Microsoft Excel");
        info->bstrDescription = SysAllocString(description);
        info->scode = code;
    }
    return DISP_E_EXCEPTION;
}

struct Area {
    long first_row = 1;
    long first_column = 1;
    long last_row = 1;
    long last_column = 1;
    long rows() const { return last_row - first_row + 1; }
    long columns() const { return last_column - first_column + 1; }
};

// "B7" or "A2:F100"; false for anything else.
inline bool parse_cell(const std::wstring& text, std::size_t& at, long& row, long& column) {
    column = 0;
    row = 0;
    const std::size_t start = at;
    while (at < text.size() && text[at] >= L'A' && text[at] <= L'Z') {
        column = column * 26 + (text[at] - L'A' + 1);
        ++at;
    }
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
        row = row * 10 + (text[at] - L'0');
        ++at;
    }
    return at > digits && digits > start && row > 0;
}

inline bool parse_area(const std::wstring& text, Area& area) {
    std::size_t at = 0;
    if (!parse_cell(text, at, area.first_row, area.first_column)) {
        return false;
    }
    area.last_row = area.first_row;
    area.last_column = area.first_column;
    if (at < text.size()) {
        if (text[at] != L':') {
            return false;
        }
        ++at;
        if (!parse_cell(text, at, area.last_row, area.last_column)) {
            return false;
        }
    }
    return at == text.size() && area.last_row >= area.first_row &&
           area.last_column >= area.first_column;
}

// Excel's reading of typed input in US English, as far as the tests need it: the shapes that
// become something other than the text typed.
class TypedInput {
  public:
    explicit TypedInput(std::wstring text) : text_(std::move(text)) {}

    bool is_number() const {
        std::size_t at = skip_spaces(0);
        bool parenthesised = false;
        if (at < text_.size() && text_[at] == L'(') {
            parenthesised = true;
            ++at;
        } else if (at < text_.size() && (text_[at] == L'+' || text_[at] == L'-')) {
            ++at;
        }
        if (at < text_.size() && text_[at] == L'$') {
            ++at;
        }
        if (!digits_with_groups(at)) {
            return false;
        }
        if (at < text_.size() && (text_[at] == L'e' || text_[at] == L'E')) {
            std::size_t exponent = at + 1;
            if (exponent < text_.size() && (text_[exponent] == L'+' || text_[exponent] == L'-')) {
                ++exponent;
            }
            const std::size_t digits = exponent;
            while (exponent < text_.size() && std::iswdigit(text_[exponent])) {
                ++exponent;
            }
            if (exponent == digits) {
                return false;
            }
            at = exponent;
        }
        if (at < text_.size() && text_[at] == L'%') {
            ++at;
        }
        if (parenthesised) {
            if (at >= text_.size() || text_[at] != L')') {
                return false;
            }
            ++at;
        }
        return skip_spaces(at) == text_.size();
    }

    // 1 1/2, 0 3/4.
    bool is_fraction() const {
        std::size_t at = skip_spaces(0);
        return whole(at) && at < text_.size() && text_[at] == L' ' && whole(++at) &&
               at < text_.size() && text_[at] == L'/' && whole(++at) &&
               skip_spaces(at) == text_.size();
    }

    // 1/2, 1/2/24, 2024-01-05, 5-Jan, Jan-5, Jan 5, 5 Jan 2024, Jan 5, 2024, January 2024.
    bool is_date() const {
        std::vector<std::wstring> parts;
        std::wstring part;
        std::vector<wchar_t> separators;
        for (const wchar_t c : text_) {
            if (c == L'/' || c == L'-' || c == L' ' || c == L',') {
                if (!part.empty()) {
                    parts.push_back(part);
                    part.clear();
                    separators.push_back(c);
                } else if (c != L' ') {
                    return false;
                }
            } else {
                part += c;
            }
        }
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (parts.size() < 2 || parts.size() > 3) {
            return false;
        }
        int months = 0;
        for (const std::wstring& piece : parts) {
            if (is_month_name(piece)) {
                ++months;
            } else if (piece.empty() || piece.size() > 4 ||
                       !std::all_of(piece.begin(), piece.end(),
                                    [](wchar_t c) { return std::iswdigit(c) != 0; })) {
                return false;
            }
        }
        if (months == 0) {
            const bool joined =
                std::find(separators.begin(), separators.end(), L' ') == separators.end() &&
                std::find(separators.begin(), separators.end(), L',') == separators.end();
            return joined && plausible_date(parts);
        }
        return months == 1;
    }

    // 12:30, 9:05:10, 1:30 PM, 5 am.
    bool is_time() const {
        std::size_t at = skip_spaces(0);
        if (!whole(at)) {
            return false;
        }
        bool colon = false;
        while (at < text_.size() && text_[at] == L':') {
            colon = true;
            if (!whole(++at)) {
                return false;
            }
        }
        at = skip_spaces(at);
        if (at + 2 <= text_.size()) {
            const std::wstring suffix = text_.substr(at, 2);
            if (same_name(suffix, L"AM") || same_name(suffix, L"PM")) {
                at += 2;
                colon = true;
            }
        }
        return colon && skip_spaces(at) == text_.size();
    }

  private:
    std::size_t skip_spaces(std::size_t at) const {
        while (at < text_.size() && text_[at] == L' ') {
            ++at;
        }
        return at;
    }

    bool whole(std::size_t& at) const {
        const std::size_t start = at;
        while (at < text_.size() && std::iswdigit(text_[at])) {
            ++at;
        }
        return at > start;
    }

    // 1234, 1,234,567.89, .5
    bool digits_with_groups(std::size_t& at) const {
        const std::size_t start = at;
        std::size_t group = 0;
        bool grouped = false;
        while (at < text_.size() && (std::iswdigit(text_[at]) || text_[at] == L',')) {
            if (text_[at] == L',') {
                if (at == start || (grouped && group != 3)) {
                    return false;
                }
                grouped = true;
                group = 0;
            } else {
                ++group;
            }
            ++at;
        }
        if (grouped && group != 3) {
            return false;
        }
        bool any = at > start;
        if (at < text_.size() && text_[at] == L'.') {
            ++at;
            const std::size_t fraction = at;
            while (at < text_.size() && std::iswdigit(text_[at])) {
                ++at;
            }
            any = any || at > fraction;
        }
        return any;
    }

    // Month and day, month, day and year, or year, month and day (or month and a year of four
    // digits).
    static bool plausible_date(const std::vector<std::wstring>& parts) {
        const auto number = [&](std::size_t index) { return std::stol(parts[index]); };
        const auto month = [&](std::size_t index) {
            return number(index) >= 1 && number(index) <= 12;
        };
        const auto day = [&](std::size_t index) {
            return number(index) >= 1 && number(index) <= 31;
        };
        if (parts.size() == 2) {
            return month(0) && (day(1) || parts[1].size() == 4);
        }
        return (month(0) && day(1) && parts[2].size() != 3) ||
               (parts[0].size() == 4 && month(1) && day(2));
    }

    static bool is_month_name(const std::wstring& piece) {
        static const wchar_t* const MONTHS[] = {
            L"January", L"February", L"March",     L"April",   L"May",      L"June",
            L"July",    L"August",   L"September", L"October", L"November", L"December"};
        for (const wchar_t* month : MONTHS) {
            const std::wstring name(month);
            if (same_name(piece, name) ||
                (piece.size() == 3 && same_name(piece, name.substr(0, 3)))) {
                return true;
            }
        }
        return false;
    }

    std::wstring text_;
};

inline bool is_error_name(const std::wstring& text) {
    for (const wchar_t* error : {L"#N/A", L"#DIV/0!", L"#VALUE!", L"#REF!", L"#NAME?", L"#NUM!",
                                 L"#NULL!", L"#SPILL!", L"#CALC!"}) {
        if (same_name(text, error)) {
            return true;
        }
    }
    return false;
}

// A text read as typed input: an apostrophe (or, with the transition navigation keys on, a
// caret, a double quote or a backslash) keeps the rest as text; otherwise a formula, a number,
// a boolean, an error, a date or a time is made of what looks like one.
inline FakeCell typed_input(const std::wstring& text, bool transition_navigation_keys) {
    FakeCell cell;
    const std::wstring prefixes = transition_navigation_keys ? L"'^\"\\" : L"'";
    if (!text.empty() && prefixes.find(text[0]) != std::wstring::npos) {
        cell.kind = VT_BSTR;
        cell.text = text.substr(1);
        cell.quote_prefix = true;
        return cell;
    }
    const TypedInput input(text);
    if (input.is_number() || input.is_fraction()) {
        cell.kind = VT_R8;
        cell.number = std::wcstod(text.c_str(), nullptr);
        return cell;
    }
    if (!text.empty() && std::wstring(L"=+-@").find(text[0]) != std::wstring::npos) {
        cell.kind = VT_BSTR;
        cell.text = text;
        cell.formula = true;
        return cell;
    }
    if (same_name(text, L"TRUE") || same_name(text, L"FALSE")) {
        cell.kind = VT_BOOL;
        cell.boolean = same_name(text, L"TRUE");
        return cell;
    }
    if (is_error_name(text)) {
        cell.kind = VT_ERROR;
        cell.error = static_cast<SCODE>(0x800A07FAUL);
        return cell;
    }
    if (input.is_date() || input.is_time()) {
        cell.kind = VT_DATE;
        cell.number = 45000.0;
        return cell;
    }
    cell.kind = VT_BSTR;
    cell.text = text;
    return cell;
}

inline void put_variant(VARIANT& out, const FakeCell& cell, bool plain) {
    VariantInit(&out);
    switch (cell.kind) {
        case VT_R8:
            out.vt = VT_R8;
            out.dblVal = cell.number;
            break;
        case VT_BSTR:
            out.vt = VT_BSTR;
            out.bstrVal = SysAllocStringLen(cell.text.data(), static_cast<UINT>(cell.text.size()));
            break;
        case VT_BOOL:
            out.vt = VT_BOOL;
            out.boolVal = cell.boolean ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_DATE:
            out.vt = plain ? VT_R8 : VT_DATE;
            out.dblVal = cell.number;
            break;
        case VT_CY:
            if (plain) {
                out.vt = VT_R8;
                out.dblVal = cell.number;
            } else {
                out.vt = VT_CY;
                out.cyVal.int64 = static_cast<LONGLONG>(std::llround(cell.number * 10000.0));
            }
            break;
        case VT_ERROR:
            out.vt = VT_ERROR;
            out.scode = cell.error;
            break;
        case VT_EMPTY:
            break;
        default:
            out.vt = VT_R8;
            out.dblVal = cell.number;
            VariantChangeType(&out, &out, 0, cell.kind);
            break;
    }
}

class FakeObject : public IDispatch {
  public:
    FakeObject(FakeExcel& excel, std::string type, std::vector<std::wstring> members)
        : excel_(excel), type_(std::move(type)), members_(std::move(members)) {
        ++excel_.live_objects;
    }
    FakeObject(const FakeObject&) = delete;
    FakeObject& operator=(const FakeObject&) = delete;
    virtual ~FakeObject() { --excel_.live_objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (rejected()) {
            return RPC_E_CALL_REJECTED;
        }
        if (count != 1) {
            return E_INVALIDARG;
        }
        ++excel_.id_lookups;
        for (std::size_t index = 0; index < members_.size(); ++index) {
            if (same_name(members_[index], names[0])) {
                ids[0] = static_cast<DISPID>(index + 1);
                return S_OK;
            }
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* info, UINT*) override {
        if (rejected()) {
            return RPC_E_CALL_REJECTED;
        }
        if (id < 1 || static_cast<std::size_t>(id) > members_.size() || parameters == nullptr) {
            return DISP_E_MEMBERNOTFOUND;
        }
        const bool put = flags == DISPATCH_PROPERTYPUT;
        if (put != (parameters->cNamedArgs == 1) ||
            (put && parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) ||
            parameters->cNamedArgs > 1) {
            return DISP_E_PARAMNOTFOUND;
        }
        // Back into the member's own order.
        const std::vector<VARIANT> arguments(
            std::make_reverse_iterator(parameters->rgvarg + parameters->cArgs),
            std::make_reverse_iterator(parameters->rgvarg));
        const std::wstring& member = members_[static_cast<std::size_t>(id - 1)];
        excel_.calls.push_back(type_ + "." + narrow(member) + (put ? "=" : ""));
        if (result != nullptr) {
            VariantInit(result);
        }
        if (!excel_.stuck_call.empty() && excel_.calls.back() == excel_.stuck_call) {
            excel_.stuck_call.clear();
            excel_.on_stuck();
            WaitForSingleObject(excel_.stuck_until, 20'000);
            excel_.dead = true;
        }
        if (excel_.dead) {
            return SERVER_GONE;
        }
        if (excel_.busy_answers > 0) {
            --excel_.busy_answers;
            return fail_with(info, L"The application is busy.", static_cast<SCODE>(0x800AC472UL));
        }
        if (!excel_.cancelled_call.empty() && excel_.calls.back() == excel_.cancelled_call) {
            excel_.cancelled_call.clear();
            excel_.ctrl_c();
            return RPC_E_CALL_CANCELED;
        }
        return call(member, flags, arguments, result, info);
    }

  protected:
    virtual HRESULT call(const std::wstring& member, WORD flags,
                         const std::vector<VARIANT>& arguments, VARIANT* result,
                         EXCEPINFO* info) = 0;

    static bool is_get(WORD flags) { return (flags & DISPATCH_PROPERTYGET) != 0; }
    static bool is_method(WORD flags) { return (flags & DISPATCH_METHOD) != 0; }
    static bool is_put(WORD flags) { return flags == DISPATCH_PROPERTYPUT; }

    // Hands value to the caller as the call's result; without a place for one it is freed
    // (an object released) and the call fails.
    static HRESULT give_value(VARIANT* result, VARIANT value) {
        if (result == nullptr) {
            VariantClear(&value);
            return E_INVALIDARG;
        }
        *result = value;
        return S_OK;
    }
    static HRESULT give(VARIANT* result, IDispatch* object) {
        VARIANT value{};
        value.vt = VT_DISPATCH;
        value.pdispVal = object;
        return give_value(result, value);
    }
    static HRESULT give_long(VARIANT* result, long value) {
        VARIANT number{};
        number.vt = VT_I4;
        number.lVal = value;
        return give_value(result, number);
    }
    static HRESULT give_bool(VARIANT* result, bool value) {
        VARIANT flag{};
        flag.vt = VT_BOOL;
        flag.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return give_value(result, flag);
    }
    static bool read_bool(const VARIANT& value, bool& out) {
        if (value.vt != VT_BOOL) {
            return false;
        }
        out = value.boolVal != VARIANT_FALSE;
        return true;
    }
    static bool read_long(const VARIANT& value, long& out) {
        if (value.vt == VT_I4) {
            out = value.lVal;
            return true;
        }
        if (value.vt == VT_I2) {
            out = value.iVal;
            return true;
        }
        return false;
    }

    FakeExcel& excel_;

  private:
    bool rejected() {
        if (excel_.rejections > 0) {
            --excel_.rejections;
            return true;
        }
        return false;
    }

    std::string type_;
    std::vector<std::wstring> members_;
    ULONG references_ = 1;
};

class FakeRange final : public FakeObject {
  public:
    // counting: 'r' for a Rows collection, 'c' for Columns, anything else for cells.
    FakeRange(FakeExcel& excel, std::wstring sheet, Area area, char counting = ' ')
        : FakeObject(excel, "Range",
                     {L"Row", L"Column", L"Rows", L"Columns", L"Count", L"Value", L"Value2",
                      L"ClearContents", L"NumberFormat", L"HasRichDataType"}),
          sheet_(std::move(sheet)),
          area_(area),
          counting_(counting) {}

  protected:
    HRESULT call(const std::wstring& member, WORD flags, const std::vector<VARIANT>& arguments,
                 VARIANT* result, EXCEPINFO* info) override {
        if (member == L"ClearContents") {
            if (!is_method(flags) || !arguments.empty()) {
                return DISP_E_MEMBERNOTFOUND;
            }
            if (!excel_.clear_failure.empty()) {
                return fail_with(info, excel_.clear_failure.c_str());
            }
            clear();
            return S_OK;
        }
        if ((member == L"Value" || member == L"Value2") && is_put(flags)) {
            if (member != L"Value" || arguments.size() != 1) {
                return DISP_E_BADPARAMCOUNT;
            }
            if (!excel_.write_failure.empty()) {
                return fail_with(info, excel_.write_failure.c_str());
            }
            return assign(arguments[0]);
        }
        if (!is_get(flags) || !arguments.empty()) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (member == L"Row") {
            return give_long(result, area_.first_row);
        }
        if (member == L"Column") {
            return give_long(result, area_.first_column);
        }
        if (member == L"Rows" || member == L"Columns") {
            return give(result,
                        new FakeRange(excel_, sheet_, area_, member == L"Rows" ? 'r' : 'c'));
        }
        if (member == L"Count") {
            const long count = counting_ == 'r'   ? area_.rows()
                               : counting_ == 'c' ? area_.columns()
                                                  : area_.rows() * area_.columns();
            return give_long(result, count);
        }
        if (member == L"NumberFormat") {
            return number_format(result);
        }
        if (member == L"HasRichDataType") {
            return has_rich_data_type(result);
        }
        return values(result, member == L"Value2");
    }

  private:
    FakeCells& cells() { return excel_.sheets[sheet_]; }

    std::wstring format_at(long row, long column) {
        const FakeFormats& formats = excel_.number_formats[sheet_];
        const auto found = formats.find({row, column});
        return found == formats.end() ? L"General" : found->second;
    }

    // True when every cell holds a rich value, false when none does, else Null.
    HRESULT has_rich_data_type(VARIANT* result) {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        long rich = 0;
        for (long row = area_.first_row; row <= area_.last_row; ++row) {
            for (long column = area_.first_column; column <= area_.last_column; ++column) {
                rich += cell_at(row, column).rich ? 1 : 0;
            }
        }
        if (rich > 0 && rich < area_.rows() * area_.columns()) {
            result->vt = VT_NULL;
            return S_OK;
        }
        return give_bool(result, rich > 0);
    }

    // The cells' shared format, or Null when they differ.
    HRESULT number_format(VARIANT* result) {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        const std::wstring first = format_at(area_.first_row, area_.first_column);
        for (long row = area_.first_row; row <= area_.last_row; ++row) {
            for (long column = area_.first_column; column <= area_.last_column; ++column) {
                if (format_at(row, column) != first) {
                    result->vt = VT_NULL;
                    return S_OK;
                }
            }
        }
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(first.data(), static_cast<UINT>(first.size()));
        return S_OK;
    }

    FakeCell cell_at(long row, long column) {
        const auto found = cells().find({row, column});
        return found == cells().end() ? FakeCell{} : found->second;
    }

    void put_cell(VARIANT& out, long row, long column, bool plain) {
        const FakeCell cell = cell_at(row, column);
        if (cell.kind == VT_DISPATCH) {
            VariantInit(&out);
            out.vt = VT_DISPATCH;
            out.pdispVal = new FakeRange(excel_, sheet_, Area{});
            return;
        }
        put_variant(out, cell, plain);
    }

    HRESULT values(VARIANT* result, bool plain) {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        if (excel_.most_cells_per_read > 0 &&
            area_.rows() * area_.columns() > excel_.most_cells_per_read) {
            return E_OUTOFMEMORY;  // "Not enough storage is available to complete this operation."
        }
        if (area_.rows() == 1 && area_.columns() == 1) {
            put_cell(*result, area_.first_row, area_.first_column, plain);
            return S_OK;
        }
        SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(area_.rows()), 1},
                                    {static_cast<ULONG>(area_.columns()), 1}};
        SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
        void* data = nullptr;
        SafeArrayAccessData(array, &data);
        VARIANT* elements = static_cast<VARIANT*>(data);
        // Column after column, the row index running fastest.
        for (long column = 0; column < area_.columns(); ++column) {
            for (long row = 0; row < area_.rows(); ++row) {
                put_cell(elements[row + column * area_.rows()], area_.first_row + row,
                         area_.first_column + column, plain);
            }
        }
        SafeArrayUnaccessData(array);
        result->vt = VT_ARRAY | VT_VARIANT;
        result->parray = array;
        return S_OK;
    }

    HRESULT assign(const VARIANT& value) {
        if (value.vt != (VT_ARRAY | VT_VARIANT) || SafeArrayGetDim(value.parray) != 2) {
            return DISP_E_TYPEMISMATCH;
        }
        LONG rows = 0;
        LONG columns = 0;
        SafeArrayGetUBound(value.parray, 1, &rows);
        SafeArrayGetUBound(value.parray, 2, &columns);
        if (rows != area_.rows() || columns != area_.columns()) {
            return E_INVALIDARG;
        }
        for (LONG row = 1; row <= rows; ++row) {
            for (LONG column = 1; column <= columns; ++column) {
                LONG index[2] = {row, column};
                VARIANT element;
                VariantInit(&element);
                SafeArrayGetElement(value.parray, index, &element);
                const std::pair<long, long> at{area_.first_row + row - 1,
                                               area_.first_column + column - 1};
                const HRESULT stored = store(at, element);
                VariantClear(&element);
                if (FAILED(stored)) {
                    return stored;
                }
            }
        }
        return S_OK;
    }

    HRESULT store(std::pair<long, long> at, const VARIANT& element) {
        FakeCell cell;
        switch (element.vt) {
            case VT_EMPTY:
                cells().erase(at);
                return S_OK;
            case VT_R8:
                cell.kind = VT_R8;
                cell.number = element.dblVal;
                break;
            case VT_BOOL:
                if (element.boolVal != VARIANT_TRUE && element.boolVal != VARIANT_FALSE) {
                    return DISP_E_TYPEMISMATCH;
                }
                cell.kind = VT_BOOL;
                cell.boolean = element.boolVal == VARIANT_TRUE;
                break;
            case VT_DATE:
                cell.kind = VT_DATE;
                cell.number = element.date;
                break;
            case VT_BSTR: {
                const std::wstring text(element.bstrVal, SysStringLen(element.bstrVal));
                if (text.empty()) {
                    cells().erase(at);
                    return S_OK;
                }
                if (format_at(at.first, at.second) == L"@") {
                    cell.kind = VT_BSTR;
                    cell.text = text;
                } else {
                    cell = typed_input(text, excel_.transition_navigation_keys);
                }
                break;
            }
            default:
                return DISP_E_TYPEMISMATCH;
        }
        cells()[at] = cell;
        return S_OK;
    }

    void clear() {
        for (auto it = cells().begin(); it != cells().end();) {
            const auto [row, column] = it->first;
            const bool inside = row >= area_.first_row && row <= area_.last_row &&
                                column >= area_.first_column && column <= area_.last_column;
            it = inside ? cells().erase(it) : std::next(it);
        }
    }

    std::wstring sheet_;
    Area area_;
    char counting_;
};

class FakeWorksheet final : public FakeObject {
  public:
    FakeWorksheet(FakeExcel& excel, std::wstring name)
        : FakeObject(excel, "Worksheet", {L"UsedRange", L"Range"}), name_(std::move(name)) {}

  protected:
    HRESULT call(const std::wstring& member, WORD flags, const std::vector<VARIANT>& arguments,
                 VARIANT* result, EXCEPINFO*) override {
        if (!is_get(flags)) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (member == L"UsedRange") {
            return arguments.empty() ? give(result, new FakeRange(excel_, name_, used_area()))
                                     : DISP_E_BADPARAMCOUNT;
        }
        Area area;
        if (arguments.size() != 1 || arguments[0].vt != VT_BSTR ||
            !parse_area(arguments[0].bstrVal, area)) {
            return DISP_E_BADPARAMCOUNT;
        }
        excel_.calls.back() += " " + narrow(arguments[0].bstrVal);
        return give(result, new FakeRange(excel_, name_, area));
    }

  private:
    Area used_area() {
        const FakeCells& cells = excel_.sheets[name_];
        if (cells.empty()) {
            return Area{1, 1, std::max(1L, excel_.formatted_to_row), 1};
        }
        Area area{cells.begin()->first.first, cells.begin()->first.second, 0, 0};
        for (const auto& [at, cell] : cells) {
            area.first_row = std::min(area.first_row, at.first);
            area.first_column = std::min(area.first_column, at.second);
            area.last_row = std::max(area.last_row, at.first);
            area.last_column = std::max(area.last_column, at.second);
        }
        area.last_row = std::max(area.last_row, excel_.formatted_to_row);
        return area;
    }

    std::wstring name_;
};

class FakeWorksheets final : public FakeObject {
  public:
    explicit FakeWorksheets(FakeExcel& excel) : FakeObject(excel, "Worksheets", {L"Item"}) {}

  protected:
    HRESULT call(const std::wstring&, WORD flags, const std::vector<VARIANT>& arguments,
                 VARIANT* result, EXCEPINFO*) override {
        if (!is_get(flags) || arguments.size() != 1 || arguments[0].vt != VT_BSTR) {
            return DISP_E_BADPARAMCOUNT;
        }
        for (const auto& [name, cells] : excel_.sheets) {
            if (same_name(name, arguments[0].bstrVal)) {
                return give(result, new FakeWorksheet(excel_, name));
            }
        }
        return DISP_E_BADINDEX;
    }
};

class FakeWorkbook final : public FakeObject {
  public:
    explicit FakeWorkbook(FakeExcel& excel)
        : FakeObject(excel, "Workbook", {L"Worksheets", L"ReadOnly", L"Save", L"Close"}) {}

  protected:
    HRESULT call(const std::wstring& member, WORD flags, const std::vector<VARIANT>& arguments,
                 VARIANT* result, EXCEPINFO* info) override {
        if (member == L"Worksheets" && is_get(flags) && arguments.empty()) {
            return give(result, new FakeWorksheets(excel_));
        }
        if (member == L"ReadOnly" && is_get(flags) && arguments.empty()) {
            return give_bool(result, excel_.read_only);
        }
        if (member == L"Save" && is_method(flags) && arguments.empty()) {
            if (excel_.save_fails) {
                return fail_with(info, L"Document not saved.");
            }
            excel_.saved = true;
            return S_OK;
        }
        if (member == L"Close" && is_method(flags) && arguments.size() <= 1) {
            excel_.closed = true;
            if (arguments.size() == 1 && !read_bool(arguments[0], excel_.close_save_changes)) {
                return DISP_E_TYPEMISMATCH;
            }
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

class FakeWorkbooks final : public FakeObject {
  public:
    explicit FakeWorkbooks(FakeExcel& excel) : FakeObject(excel, "Workbooks", {L"Open"}) {}

  protected:
    // FileName, UpdateLinks, ReadOnly, Format, Password, WriteResPassword,
    // IgnoreReadOnlyRecommended, ...
    HRESULT call(const std::wstring&, WORD flags, const std::vector<VARIANT>& arguments,
                 VARIANT* result, EXCEPINFO* info) override {
        if (!is_method(flags) || arguments.empty() || arguments[0].vt != VT_BSTR) {
            return DISP_E_BADPARAMCOUNT;
        }
        excel_.opened_path = arguments[0].bstrVal;
        if (arguments.size() > 1 && !read_long(arguments[1], excel_.update_links)) {
            return DISP_E_TYPEMISMATCH;
        }
        excel_.opened_read_only = false;
        if (arguments.size() > 2 && !read_bool(arguments[2], excel_.opened_read_only)) {
            return DISP_E_TYPEMISMATCH;
        }
        if (arguments.size() > 3 && !is_missing(arguments[3])) {
            return DISP_E_TYPEMISMATCH;
        }
        for (std::size_t index = 4; index < 6 && index < arguments.size(); ++index) {
            if (!is_missing(arguments[index]) && arguments[index].vt != VT_BSTR) {
                return DISP_E_TYPEMISMATCH;
            }
        }
        if (arguments.size() > 6 && !read_bool(arguments[6], excel_.ignore_read_only_recommended)) {
            return DISP_E_TYPEMISMATCH;
        }
        if (!excel_.open_failure.empty()) {
            return fail_with(info, excel_.open_failure.c_str());
        }
        if (excel_.password_protected) {
            return check_password(arguments, info);
        }
        return give(result, new FakeWorkbook(excel_));
    }

  private:
    static bool is_missing(const VARIANT& value) {
        return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
    }

    // Excel asks for a password left out, in its window; the fake cannot show one, so it fails
    // in a way no caller would take for Excel's answer.
    HRESULT check_password(const std::vector<VARIANT>& arguments, EXCEPINFO* info) {
        for (std::size_t index = 4; index < 6; ++index) {
            if (index >= arguments.size() || is_missing(arguments[index])) {
                return fail_with(info, L"(the fake would now show a password prompt and hang)");
            }
        }
        return fail_with(info,
                         L"The password you supplied is not correct. Verify that the CAPS LOCK key "
                         L"is off and be sure to use the correct capitalization.");
    }
};

class FakeApplication final : public FakeObject {
  public:
    explicit FakeApplication(FakeExcel& excel)
        : FakeObject(excel, "Application",
                     {L"Visible", L"DisplayAlerts", L"AutomationSecurity", L"Workbooks", L"Quit",
                      L"Hwnd"}) {}

  protected:
    HRESULT call(const std::wstring& member, WORD flags, const std::vector<VARIANT>& arguments,
                 VARIANT* result, EXCEPINFO*) override {
        if (member == L"Workbooks" && is_get(flags) && arguments.empty()) {
            return give(result, new FakeWorkbooks(excel_));
        }
        if (member == L"Hwnd" && is_get(flags) && arguments.empty()) {
            return give_long(result, excel_.window);
        }
        if (member == L"Quit" && is_method(flags) && arguments.empty()) {
            if (excel_.quit_fails) {
                return E_FAIL;
            }
            excel_.quit = true;
            return S_OK;
        }
        if (!is_put(flags) || arguments.size() != 1) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (member == L"Visible") {
            return read_bool(arguments[0], excel_.visible) ? S_OK : DISP_E_TYPEMISMATCH;
        }
        if (member == L"DisplayAlerts") {
            return read_bool(arguments[0], excel_.display_alerts) ? S_OK : DISP_E_TYPEMISMATCH;
        }
        return read_long(arguments[0], excel_.automation_security) ? S_OK : DISP_E_TYPEMISMATCH;
    }
};

}  // namespace fake_detail

// A new Application object of the fake (one reference, which the caller owns).
inline IDispatch* new_fake_excel(FakeExcel& excel) {
    return new fake_detail::FakeApplication(excel);
}

}  // namespace dedupe::testing
