#include "sheet/excel/variant_date.hpp"

#include <cmath>
#include <stdexcept>

namespace dedupe::excel {

namespace {

using std::chrono::days;
using std::chrono::local_days;
using std::chrono::microseconds;

constexpr long long MICROSECONDS_PER_DAY = 86'400'000'000LL;
constexpr local_days EPOCH{std::chrono::year{1899} / std::chrono::December / 30};
// DATE's range: 0100-01-01 to 9999-12-31 23:59:59.
constexpr double FIRST_DATE = -657'434.0;
constexpr double LAST_DATE = 2'958'466.0;

// The coarsest of microsecond, millisecond and second that the double still resolves.
long long rounding_step(double value) {
    const double magnitude = std::fabs(value);
    const double resolution =
        (std::nextafter(magnitude, LAST_DATE * 2) - magnitude) * double(MICROSECONDS_PER_DAY);
    if (resolution <= 1.0) {
        return 1;
    }
    if (resolution <= 1000.0) {
        return 1'000;
    }
    return 1'000'000;
}

}  // namespace

DateTime date_time_from_variant_date(double value) {
    if (!(value > FIRST_DATE - 1.0 && value < LAST_DATE)) {
        throw std::runtime_error("a date cell holds a value outside the calendar's range");
    }
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    const long long step = rounding_step(value);
    long long time = std::llround(fraction * double(MICROSECONDS_PER_DAY) / double(step)) * step;
    long long day = static_cast<long long>(whole);
    if (time >= MICROSECONDS_PER_DAY) {
        time -= MICROSECONDS_PER_DAY;
        ++day;
    }
    return DateTime(EPOCH + days(day)) + microseconds(time);
}

double variant_date_from_date_time(DateTime value) {
    const local_days day = std::chrono::floor<days>(value);
    const long long count = (day - EPOCH).count();
    const long long time = (value - day).count();
    if (double(count) < FIRST_DATE || double(count) >= LAST_DATE) {
        throw std::runtime_error("a date lies outside the years that the spreadsheet can hold");
    }
    const double fraction = double(time) / double(MICROSECONDS_PER_DAY);
    return count < 0 ? double(count) - fraction : double(count) + fraction;
}

}  // namespace dedupe::excel
