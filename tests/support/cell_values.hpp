#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "sheet/cell_value.hpp"

// Short builders of the cells tests put into tables and sheets.
namespace dedupe::test {

inline CellValue number(double value) {
    return CellValue::number(value);
}

inline CellValue text(std::string value) {
    return CellValue::text(std::move(value));
}

inline DateTime date_time(int year, unsigned month, unsigned day, int hours = 0, int minutes = 0,
                          int seconds = 0, long micros = 0) {
    using namespace std::chrono;
    return DateTime(
        time_point_cast<microseconds>(local_days(
            std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day})) +
        hours * 1h + minutes * 1min + seconds * 1s + microseconds(micros));
}

// A date-time cell.
inline CellValue date_time_cell(int year, unsigned month, unsigned day, int hours = 0,
                                int minutes = 0, int seconds = 0, long micros = 0) {
    return CellValue::date_time(date_time(year, month, day, hours, minutes, seconds, micros));
}

}  // namespace dedupe::test
