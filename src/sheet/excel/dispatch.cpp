#include "sheet/excel/dispatch.hpp"

#include <chrono>
#include <cwchar>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/interrupt.hpp"
#include "platform/wide_text.hpp"
#include "sheet/excel/bstr_text.hpp"
#include "sheet/excel/com_failure.hpp"

namespace dedupe::excel {

namespace {

// Like VBA, talk to the server in US English, so that its argument parsing does not depend on
// the regional settings.
constexpr LCID CALL_LOCALE = 0x0409;
// A busy server (starting, calculating, showing a dialog) rejects calls; they are tried again
// for about a minute, then the rejection is reported.
constexpr auto REJECTED_RETRY_DELAY = std::chrono::milliseconds(250);
constexpr auto REJECTED_RETRY_LIMIT = std::chrono::seconds(60);

// What Excel answers, instead of a rejection, to a call that comes while it cannot take one
// (a cell being edited, a dialog open): "the application is busy".
constexpr HRESULT EXCEL_BUSY = static_cast<HRESULT>(0x800AC472UL);

bool is_rejection(HRESULT result) {
    return result == RPC_E_CALL_REJECTED || result == RPC_E_SERVERCALL_RETRYLATER ||
           result == EXCEL_BUSY;
}

// The member's own name, without its type.
const wchar_t* bare_name(const wchar_t* member) {
    const wchar_t* dot = std::wcsrchr(member, L'.');
    return dot == nullptr ? member : dot + 1;
}

std::string member_name(const wchar_t* member) {
    return utf8_from_wide(bare_name(member));
}

// Reads a whole-number or boolean result, whatever integer type the server chose.
OwnedVariant converted(const OwnedVariant& value, VARTYPE type, const wchar_t* member) {
    OwnedVariant result;
    const HRESULT outcome =
        VariantChangeType(result.out(), const_cast<VARIANT*>(&value.get()), 0, type);
    if (FAILED(outcome)) {
        throw std::runtime_error(
            failure_message(member_name(member), "unexpected kind of result", outcome));
    }
    return result;
}

// The object that a call returned; the reference moves from the VARIANT to the owner.
DispatchRef object_result(OwnedVariant result, const wchar_t* member) {
    VARIANT& value = *result.out();
    if (value.vt != VT_DISPATCH || value.pdispVal == nullptr) {
        throw std::runtime_error(member_name(member) + " failed: no object came back");
    }
    DispatchRef owner(value.pdispVal);
    value.vt = VT_EMPTY;
    value.pdispVal = nullptr;
    return owner;
}

}  // namespace

DispatchRef& DispatchRef::operator=(DispatchRef&& other) noexcept {
    if (this != &other) {
        reset();
        object_ = other.object_;
        other.object_ = nullptr;
    }
    return *this;
}

void DispatchRef::reset() {
    if (object_ != nullptr) {
        IDispatch* object = object_;
        object_ = nullptr;
        object->Release();
    }
}

OwnedVariant::OwnedVariant(OwnedVariant&& other) noexcept : value_(other.value_) {
    VariantInit(&other.value_);
}

OwnedVariant& OwnedVariant::operator=(OwnedVariant&& other) noexcept {
    if (this != &other) {
        VariantClear(&value_);
        value_ = other.value_;
        VariantInit(&other.value_);
    }
    return *this;
}

OwnedVariant text_argument(std::string_view text) {
    OwnedVariant argument;
    argument.out()->vt = VT_BSTR;
    argument.out()->bstrVal = bstr_from_utf8(text);
    return argument;
}

OwnedVariant wide_text_argument(std::wstring_view text) {
    OwnedVariant argument;
    BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (value == nullptr) {
        throw std::bad_alloc();
    }
    argument.out()->vt = VT_BSTR;
    argument.out()->bstrVal = value;
    return argument;
}

VARIANT long_argument(long value) {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = value;
    return argument;
}

VARIANT bool_argument(bool value) {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BOOL;
    argument.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return argument;
}

VARIANT missing_argument() {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_ERROR;
    argument.scode = DISP_E_PARAMNOTFOUND;
    return argument;
}

// Runs attempt until it gives something other than a busy rejection, until the limit, or
// until the run is interrupted.
template <typename Attempt>
HRESULT Caller::with_retries(Attempt attempt) const {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const HRESULT result = attempt();
        const auto waited = std::chrono::steady_clock::now() - start;
        if (!is_rejection(result) || interrupted_() || waited >= REJECTED_RETRY_LIMIT) {
            return result;
        }
        notice_.waited(std::chrono::duration_cast<std::chrono::milliseconds>(waited));
        std::this_thread::sleep_for(REJECTED_RETRY_DELAY);
    }
}

// Once the run is interrupted a failure is its ending, not an error to report.
void Caller::fail(std::string message) const {
    if (interrupted_()) {
        throw Interrupted();
    }
    throw std::runtime_error(std::move(message));
}

DISPID Caller::member_id(IDispatch* object, const wchar_t* member) const {
    const auto known = member_ids_.find(std::wstring_view(member));
    if (known != member_ids_.end()) {
        return known->second;
    }
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(bare_name(member));
    const HRESULT result =
        with_retries([&] { return object->GetIDsOfNames(IID_NULL, &name, 1, CALL_LOCALE, &id); });
    if (FAILED(result)) {
        fail(failure_message(member_name(member), system_text(result), result));
    }
    member_ids_.emplace(member, id);
    return id;
}

// One try of a call; Excel's "busy" answer, which comes as an exception, is given as its code
// so that the call is tried again.
HRESULT Caller::invoke_once(IDispatch* object, DISPID id, WORD kind, DISPPARAMS& parameters,
                            OwnedVariant& result, EXCEPINFO& info) const {
    VariantClear(result.out());
    info = EXCEPINFO{};
    UINT argument_error = 0;
    const HRESULT outcome = object->Invoke(id, IID_NULL, CALL_LOCALE, kind, &parameters,
                                           kind == DISPATCH_PROPERTYPUT ? nullptr : result.out(),
                                           &info, &argument_error);
    if (outcome == DISP_E_EXCEPTION && info.scode == EXCEL_BUSY) {
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        info = EXCEPINFO{};
        return EXCEL_BUSY;
    }
    return outcome;
}

OwnedVariant Caller::invoke(IDispatch* object, const wchar_t* member, WORD kind,
                            std::initializer_list<VARIANT> arguments) const {
    if (object == nullptr) {
        throw std::runtime_error(member_name(member) + " failed: no object to call it on");
    }
    const DISPID id = member_id(object, member);
    // Invoke takes the arguments last first.
    std::vector<VARIANT> reversed(std::rbegin(arguments), std::rend(arguments));
    DISPID put_name = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{};
    parameters.rgvarg = reversed.empty() ? nullptr : reversed.data();
    parameters.cArgs = static_cast<UINT>(reversed.size());
    if (kind == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &put_name;
        parameters.cNamedArgs = 1;
    }
    OwnedVariant result;
    EXCEPINFO info{};
    const HRESULT outcome =
        with_retries([&] { return invoke_once(object, id, kind, parameters, result, info); });
    if (FAILED(outcome)) {
        fail(invoke_failure_message(member_name(member), outcome, info));
    }
    return result;
}

OwnedVariant Caller::get_property(IDispatch* object, const wchar_t* member,
                                  std::initializer_list<VARIANT> arguments) const {
    // Members with arguments (Item, Range) are methods as well as properties to some servers.
    const WORD kind = arguments.size() == 0 ? WORD{DISPATCH_PROPERTYGET}
                                            : WORD{DISPATCH_METHOD | DISPATCH_PROPERTYGET};
    return invoke(object, member, kind, arguments);
}

DispatchRef Caller::get_object(IDispatch* object, const wchar_t* member,
                               std::initializer_list<VARIANT> arguments) const {
    return object_result(get_property(object, member, arguments), member);
}

DispatchRef Caller::call_object_method(IDispatch* object, const wchar_t* member,
                                       std::initializer_list<VARIANT> arguments) const {
    return object_result(call_method(object, member, arguments), member);
}

long Caller::get_long(IDispatch* object, const wchar_t* member) const {
    return converted(get_property(object, member), VT_I4, member).get().lVal;
}

bool Caller::get_bool(IDispatch* object, const wchar_t* member) const {
    return converted(get_property(object, member), VT_BOOL, member).get().boolVal != VARIANT_FALSE;
}

void Caller::put_property(IDispatch* object, const wchar_t* member, const VARIANT& value) const {
    invoke(object, member, DISPATCH_PROPERTYPUT, {value});
}

OwnedVariant Caller::call_method(IDispatch* object, const wchar_t* member,
                                 std::initializer_list<VARIANT> arguments) const {
    return invoke(object, member, DISPATCH_METHOD, arguments);
}

}  // namespace dedupe::excel
