#include "report/date_text.hpp"

#include <cstddef>

#include "platform/utf8.hpp"
#include "platform/visible_text.hpp"

namespace dedupe {

namespace {

// Escaped so that no run of question marks reads as a trigraph.
constexpr std::string_view BLANK_DATE_TEXT = "?\?\?\?-?\?-?\?";
constexpr std::string_view UNKNOWN_BUCKET = "unknown";
// YYYY-MM, the part of an ISO date that names its month.
constexpr std::size_t BUCKET_LENGTH = 7;

}  // namespace

std::string format_date(const CellValue& value) {
    if (value.is_date_time()) {
        return iso_date(value.as_date_time());
    }
    if (value.is_date()) {
        return iso_date(value.as_date());
    }
    if (is_blank(value)) {
        return std::string(BLANK_DATE_TEXT);
    }
    return visible_text(text_form(value));
}

std::string_view month_bucket_of_date_text(std::string_view date_text) {
    const std::string_view bucket = first_code_points(date_text, BUCKET_LENGTH);
    return code_point_count(bucket) < BUCKET_LENGTH ? UNKNOWN_BUCKET : bucket;
}

std::string month_bucket(const CellValue& value) {
    return std::string(month_bucket_of_date_text(format_date(value)));
}

}  // namespace dedupe
