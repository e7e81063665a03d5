#include "report/compact_line.hpp"

#include <cstddef>

#include "matching/amount.hpp"
#include "report/amount_format.hpp"
#include "report/date_text.hpp"
#include "report/text_field.hpp"
#include "sheet/fixed_names.hpp"

namespace dedupe {

namespace {

constexpr std::size_t DESCRIPTION_WIDTH = 38;
constexpr std::size_t ACCOUNT_WIDTH = 22;
constexpr std::string_view SEPARATOR = "  ";

// Empty cells, zero and false say nothing in a listing, so they show as nothing.
bool shows_nothing(const CellValue& value) {
    return value.is_empty() || (value.is_number() && value.as_number() == 0.0) ||
           (value.is_boolean() && !value.as_boolean());
}

void append_amount_field(std::string& out, const CellValue& value) {
    if (const auto number = amount_number(value)) {
        out.append(format_amount(*number));
    } else {
        append_right_aligned(out, text_form(value), AMOUNT_FIELD_WIDTH);
    }
}

void append_description_field(std::string& out, const Record& record,
                              std::optional<std::string_view> description_column) {
    if (!description_column) {
        out.append(DESCRIPTION_WIDTH, ' ');
        return;
    }
    const CellValue& value = record_value(record, *description_column);
    append_cut_and_padded(out, shows_nothing(value) ? std::string() : text_form(value),
                          DESCRIPTION_WIDTH);
}

void append_account_field(std::string& out, const CellValue& value) {
    if (!shows_nothing(value)) {
        append_cut(out, text_form(value), ACCOUNT_WIDTH);
    }
}

}  // namespace

std::string compact_line(const Record& record, std::optional<std::string_view> description_column) {
    std::string line;
    line.append(SEPARATOR);
    line.append(format_date(record_value(record, DATE_COLUMN)));
    line.append(SEPARATOR);
    append_amount_field(line, record_value(record, AMOUNT_COLUMN));
    line.append(SEPARATOR);
    append_description_field(line, record, description_column);
    line.append(SEPARATOR);
    append_account_field(line, record_value(record, ACCOUNT_COLUMN));
    return line;
}

}  // namespace dedupe
