#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "sheet/shared_text.hpp"

namespace dedupe {

// A calendar date with a time of day to the microsecond, without time zone.
using DateTime = std::chrono::local_time<std::chrono::microseconds>;
// A calendar date alone.
using Date = std::chrono::year_month_day;

// The value one spreadsheet cell holds: empty, number, text, date-time, date or boolean.
// Texts are immutable and shared, so copying a table or a row never copies their characters
// and a workbook's shared strings are held once however many cells use them.
class CellValue {
  public:
    CellValue() = default;

    static CellValue number(double value) { return CellValue(value); }
    static CellValue text(std::string_view value);
    static CellValue text(SharedText value);
    static CellValue date_time(DateTime value) { return CellValue(value); }
    static CellValue date(Date value) { return CellValue(value); }
    static CellValue boolean(bool value) { return CellValue(value); }

    bool is_empty() const { return std::holds_alternative<std::monostate>(value_); }
    bool is_number() const { return std::holds_alternative<double>(value_); }
    bool is_text() const { return std::holds_alternative<SharedText>(value_); }
    bool is_date_time() const { return std::holds_alternative<DateTime>(value_); }
    bool is_date() const { return std::holds_alternative<Date>(value_); }
    bool is_boolean() const { return std::holds_alternative<bool>(value_); }

    // Each accessor requires the matching kind.
    double as_number() const { return std::get<double>(value_); }
    std::string_view as_text() const { return std::get<SharedText>(value_).str(); }
    const SharedText& shared_text() const { return std::get<SharedText>(value_); }
    DateTime as_date_time() const { return std::get<DateTime>(value_); }
    Date as_date() const { return std::get<Date>(value_); }
    bool as_boolean() const { return std::get<bool>(value_); }

    // Same kind and same value; texts compare by content, numbers as doubles (NaN never equal).
    friend bool operator==(const CellValue& left, const CellValue& right);

  private:
    template <typename T>
    explicit CellValue(T value) : value_(std::move(value)) {}

    std::variant<std::monostate, double, SharedText, DateTime, Date, bool> value_;
};

// Empty, NaN, or a text made only of white space.
bool is_blank(const CellValue& value);

// The text in which a value is compared and shown.
std::string text_form(const CellValue& value);
// Appends the text form to out, so hot loops can reuse one buffer.
void append_text_form(std::string& out, const CellValue& value);

// YYYY-MM-DD of a date, or of a date-time's calendar date.
std::string iso_date(Date date);
void append_iso_date(std::string& out, Date date);
std::string iso_date(DateTime date_time);

}  // namespace dedupe
