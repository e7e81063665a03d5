#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "sheet/excel/busy_notice.hpp"
#include "sheet/excel/windows_com.hpp"

// Late-bound calls into an automation server, and owners for what they hand back, so that
// every reference is released on every path (an unreleased one keeps the server running).
namespace dedupe::excel {

// Owns one IDispatch reference.
class DispatchRef {
  public:
    DispatchRef() = default;
    explicit DispatchRef(IDispatch* owned) : object_(owned) {}
    DispatchRef(const DispatchRef&) = delete;
    DispatchRef& operator=(const DispatchRef&) = delete;
    DispatchRef(DispatchRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    DispatchRef& operator=(DispatchRef&& other) noexcept;
    ~DispatchRef() { reset(); }

    IDispatch* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset();

  private:
    IDispatch* object_ = nullptr;
};

// Owns one VARIANT and whatever it holds.
class OwnedVariant {
  public:
    OwnedVariant() { VariantInit(&value_); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
    OwnedVariant(OwnedVariant&& other) noexcept;
    OwnedVariant& operator=(OwnedVariant&& other) noexcept;
    ~OwnedVariant() { VariantClear(&value_); }

    const VARIANT& get() const { return value_; }
    VARIANT* out() { return &value_; }

  private:
    VARIANT value_;
};

// Arguments passed by value; texts as BSTRs that the argument owns.
OwnedVariant text_argument(std::string_view text);
OwnedVariant wide_text_argument(std::wstring_view text);
VARIANT long_argument(long value);
VARIANT bool_argument(bool value);
// The marker for an optional argument left out before one that is given.
VARIANT missing_argument();

// Calls named members. A member is named with its object's type, "Range.Value": the type
// keeps apart members of one name in different interfaces, so that the member's id, asked of
// the server once, serves every later call on an object of that type. Arguments are given in
// the member's own order. A call that the server rejects as busy (or answers with Excel's
// "busy" code) is retried for a while, told to the user through notice once it lasts, but not
// once the user has interrupted the run; a call that fails after the interrupt (Ctrl+C cancels
// one that is waiting) throws Interrupted; any other failure throws std::runtime_error with
// the server's description and the code, naming the member.
class Caller {
  public:
    // interrupted tells whether the user has interrupted the run.
    Caller(std::function<bool()> interrupted, BusyNotice& notice)
        : interrupted_(std::move(interrupted)), notice_(notice) {}

    OwnedVariant get_property(IDispatch* object, const wchar_t* member,
                              std::initializer_list<VARIANT> arguments = {}) const;
    DispatchRef get_object(IDispatch* object, const wchar_t* member,
                           std::initializer_list<VARIANT> arguments = {}) const;
    long get_long(IDispatch* object, const wchar_t* member) const;
    bool get_bool(IDispatch* object, const wchar_t* member) const;
    void put_property(IDispatch* object, const wchar_t* member, const VARIANT& value) const;
    OwnedVariant call_method(IDispatch* object, const wchar_t* member,
                             std::initializer_list<VARIANT> arguments = {}) const;
    // A method whose result is an object (Workbooks.Open).
    DispatchRef call_object_method(IDispatch* object, const wchar_t* member,
                                   std::initializer_list<VARIANT> arguments = {}) const;

  private:
    template <typename Attempt>
    HRESULT with_retries(Attempt attempt) const;
    DISPID member_id(IDispatch* object, const wchar_t* member) const;
    HRESULT invoke_once(IDispatch* object, DISPID id, WORD kind, DISPPARAMS& parameters,
                        OwnedVariant& result, EXCEPINFO& info) const;
    OwnedVariant invoke(IDispatch* object, const wchar_t* member, WORD kind,
                        std::initializer_list<VARIANT> arguments) const;
    [[noreturn]] void fail(std::string message) const;

    std::function<bool()> interrupted_;
    BusyNotice& notice_;
    // The ids of the members called so far, by "Type.Member".
    mutable std::map<std::wstring, DISPID, std::less<>> member_ids_;
};

}  // namespace dedupe::excel
