#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "support/cell_description.hpp"
#include "support/file_bytes.hpp"
#include "support/real_file_system.hpp"
#include "support/sheet_rewrite.hpp"
#include "support/temporary_folder.hpp"
#include "support/used_range_cells.hpp"

// What every fault test does around its fault: a real budgeting workbook, a rewrite of its
// Transactions sheet as the tool's write-back does it (clear below the header, write the kept
// rows from the row under the header), and the verdict afterwards: the file is exactly the
// original, or it reads back as completely rewritten; anything else is damage.
namespace dedupe::faults {

namespace fs = std::filesystem;

inline const fs::path BUDGET_WORKBOOK =
    fs::path(DEDUPE_FIXTURES_DIR) / "transactions" / "budget-300-excel-style.xlsx";
inline constexpr std::string_view SHEET = "Transactions";

inline UsedRange read_range(const fs::path& path) {
    auto engine = start_builtin_engine(real_files());
    auto workbook = engine->open(path);
    UsedRange range = workbook->sheet(SHEET).read_used_range();
    workbook->close();
    return range;
}

using test::TemporaryFolder;
using test::value_at;

// The range with every third data row dropped, as the write-back leaves it.
inline UsedRange without_every_third_row(const UsedRange& before) {
    UsedRange after;
    after.first_row = before.first_row;
    after.first_column = before.first_column;
    after.width = before.width;
    for (std::size_t i = 0; i < before.height(); ++i) {
        if (i == 0 || i % 3 != 1) {
            const auto row = before.row(i);
            after.cells.insert(after.cells.end(), row.begin(), row.end());
        }
    }
    return after;
}

// Records the rewrite on sheet through the run's write-back (not saved yet) and returns the
// range it should read as.
inline UsedRange record_rewrite(Worksheet& sheet, const UsedRange& before) {
    UsedRange after = without_every_third_row(before);
    test::write_rows_back(sheet, before, test::data_rows_of(after));
    return after;
}

// Empty when actual holds the same values as expected, else the first difference.
inline std::string range_difference(const UsedRange& expected, const UsedRange& actual) {
    const std::size_t rows =
        std::max(expected.first_row + expected.height(), actual.first_row + actual.height());
    const std::size_t columns =
        std::max(expected.first_column + expected.width, actual.first_column + actual.width);
    for (std::size_t row = std::min(expected.first_row, actual.first_row); row < rows; ++row) {
        for (std::size_t column = std::min(expected.first_column, actual.first_column);
             column < columns; ++column) {
            const CellValue want = value_at(expected, row, column);
            const CellValue have = value_at(actual, row, column);
            if (!(want == have)) {
                return "row " + std::to_string(row) + " column " + std::to_string(column) +
                       " reads " + describe(have) + " instead of " + describe(want);
            }
        }
    }
    return "";
}

enum class Verdict { original, rewritten, damaged };

inline const char* verdict_name(Verdict verdict) {
    return verdict == Verdict::original    ? "original"
           : verdict == Verdict::rewritten ? "rewritten"
                                           : "damaged";
}

// The file is byte for byte the original, or reads back as expected; detail says why not.
inline Verdict judge(const fs::path& path, const std::string& original, const UsedRange& expected,
                     std::string* detail = nullptr) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        if (detail != nullptr) {
            *detail = "the workbook is gone";
        }
        return Verdict::damaged;
    }
    if (read_file_bytes(path) == original) {
        return Verdict::original;
    }
    try {
        const std::string difference = range_difference(expected, read_range(path));
        if (difference.empty()) {
            return Verdict::rewritten;
        }
        if (detail != nullptr) {
            *detail = difference;
        }
    } catch (const std::runtime_error& failure) {
        if (detail != nullptr) {
            *detail = std::string("it cannot be read: ") + failure.what();
        }
    }
    return Verdict::damaged;
}

// Names in folder other than the expected ones.
inline std::vector<std::string> stray_files(const fs::path& folder,
                                            const std::set<std::string>& expected) {
    std::vector<std::string> strays;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        if (expected.count(name) == 0) {
            strays.push_back(name);
        }
    }
    return strays;
}

}  // namespace dedupe::faults
