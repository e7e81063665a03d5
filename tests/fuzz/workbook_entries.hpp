#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "sheet/cell_value.hpp"
#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "sheet/xlsx/sheet/serial_date.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "support/cell_description.hpp"
#include "support/file_bytes.hpp"
#include "support/real_file_system.hpp"
#include "support/used_range_cells.hpp"

// The workbook reader end to end over arbitrary files: open, find the sheet, read the used range,
// then make the two edits of the tool's write-back (clear below the header, write a block there)
// on a small fixed rectangle, and save. Beyond not crashing: a refusal is a std::runtime_error
// with a message; a failed save leaves the file exactly as it was; a successful save leaves no
// temporary file and reads back with the written block in place and every other cell as before.
namespace dedupe::fuzz {

namespace fs = std::filesystem;

inline constexpr std::string_view FUZZ_WORKBOOK_NAME = "fuzz.xlsx";

using test::value_at;

inline void check_grid_shape(const UsedRange& range, std::size_t last_row) {
    fuzz_check(range.width == 0 ? range.cells.empty() : range.cells.size() % range.width == 0,
               "the grid's cells are no whole number of rows");
    fuzz_check(range.is_empty() || last_row >= range.first_row + range.height() - 1,
               "the last used row lies above the grid's last row");
}

// The name of the sheet to fuzz: Transactions when there is one, else the first worksheet.
inline std::optional<std::string> fuzz_sheet_name(Workbook& workbook, const fs::path& path) {
    try {
        workbook.sheet("Transactions");
        return std::string("Transactions");
    } catch (const std::runtime_error&) {
    }
    try {
        const xlsx::WorkbookState state = xlsx::load_workbook(real_files(), path);
        for (const xlsx::SheetEntry& entry : state.info.sheets) {
            if (entry.kind == xlsx::SheetKind::worksheet) {
                workbook.sheet(entry.name);
                return entry.name;
            }
        }
    } catch (const std::runtime_error&) {
    }
    return std::nullopt;
}

struct FuzzEdit {
    CellRectangle cleared;
    std::size_t top_row = 0;
    std::size_t left_column = 0;
    std::size_t width = 0;
    std::vector<CellValue> cells;
};

inline DateTime fuzz_date_time() {
    using namespace std::chrono;
    return DateTime{local_days{year{2024} / February / 29} + hours{13} + minutes{45} + seconds{10}};
}

// Below the header: a clear one column and one row wider than the block written into it, with
// every kind of value the write-back produces, texts that need escaping, and one text taken
// from the sheet so that its shared string is reused.
inline std::optional<FuzzEdit> plan_edit(const UsedRange& range) {
    FuzzEdit edit;
    edit.top_row = range.first_row + 1;
    edit.left_column = range.first_column;
    edit.width = 4;
    if (edit.top_row + 2 > 1'048'576 || edit.left_column + 4 > 16'384) {
        return std::nullopt;
    }
    edit.cleared = {edit.top_row, edit.left_column, edit.top_row + 2, edit.left_column + 4};
    CellValue reused = CellValue::text(" kept\ttext ");
    for (std::size_t column = range.first_column; column < range.first_column + 4; ++column) {
        const CellValue candidate = value_at(range, range.first_row, column);
        if (candidate.is_text() && !candidate.as_text().empty()) {
            reused = candidate;
            break;
        }
    }
    using namespace std::chrono;
    edit.cells = {CellValue::date_time(fuzz_date_time()),
                  CellValue::text("Z\xC3\xBCrich _x0041_ <&> \"q\"\r\nline"),
                  reused,
                  CellValue::number(-1234.56),
                  CellValue::date(year{1999} / December / 31),
                  CellValue(),
                  CellValue::boolean(true),
                  CellValue::number(0.1 + 0.2)};
    return edit;
}

// What a written value reads back as: a date becomes the date-time of its midnight.
inline CellValue as_read_back(const CellValue& written) {
    if (written.is_date()) {
        return CellValue::date_time(DateTime{std::chrono::local_days{written.as_date()}});
    }
    return written;
}

inline CellValue expected_after(const UsedRange& before, const FuzzEdit& edit, std::size_t row,
                                std::size_t column) {
    if (row >= edit.top_row && row < edit.top_row + edit.cells.size() / edit.width &&
        column >= edit.left_column && column < edit.left_column + edit.width) {
        return as_read_back(
            edit.cells[(row - edit.top_row) * edit.width + (column - edit.left_column)]);
    }
    const CellRectangle& cleared = edit.cleared;
    if (row >= cleared.first_row && row <= cleared.last_row && column >= cleared.first_column &&
        column <= cleared.last_column) {
        return {};
    }
    return value_at(before, row, column);
}

// A value written reads back as itself, with one exception that keeps the serial number: a
// number written into a cell whose format shows dates reads back as that serial's date-time (the
// cell keeps its style, as in the spreadsheet application). Where the styles part cannot take a
// date format, writing a date into a plain cell makes the save fail instead.
inline bool same_serial(double serial, DateTime date_time) {
    for (const bool date1904 : {false, true}) {
        const auto shown = xlsx::serial_to_date_time(serial, date1904);
        if (shown && *shown == date_time) {
            return true;
        }
    }
    return false;
}

inline bool reads_as(const CellValue& expected, const CellValue& actual) {
    if (expected.is_number() && actual.is_date_time()) {
        return same_serial(expected.as_number(), actual.as_date_time());
    }
    return expected == actual;
}

inline void check_saved(const fs::path& path, const std::string& sheet_name,
                        const UsedRange& before, const FuzzEdit& edit) {
    UsedRange after;
    try {
        auto engine = start_builtin_engine(real_files());
        auto workbook = engine->open(path);
        after = workbook->sheet(sheet_name).read_used_range();
        workbook->close();
    } catch (const std::runtime_error& error) {
        throw FuzzFinding(std::string("the saved workbook cannot be read back: ") + error.what());
    }
    const std::size_t last_row =
        std::max(before.first_row + before.height(),
                 std::max(after.first_row + after.height(), edit.cleared.last_row + 1));
    const std::size_t first_column =
        std::min({before.first_column, after.first_column, edit.cleared.first_column});
    const std::size_t last_column =
        std::max({before.first_column + before.width, after.first_column + after.width,
                  edit.cleared.last_column + 1});
    const std::size_t first_row = std::min({before.first_row, after.first_row});
    for (std::size_t row = first_row; row < last_row; ++row) {
        for (std::size_t column = first_column; column < last_column; ++column) {
            const CellValue expected = expected_after(before, edit, row, column);
            const CellValue actual = value_at(after, row, column);
            fuzz_check(reads_as(expected, actual), "after the save, row " + std::to_string(row) +
                                                       " column " + std::to_string(column) +
                                                       " reads " + describe(actual) +
                                                       " instead of " + describe(expected));
        }
    }
}

inline void check_folder_clean(const fs::path& folder) {
    for (const auto& item : fs::directory_iterator(folder)) {
        fuzz_check(item.path().filename() == FUZZ_WORKBOOK_NAME,
                   "a file was left next to the workbook: " + item.path().filename().string());
    }
}

inline void check_message(const std::runtime_error& error) {
    fuzz_check(error.what()[0] != '\0', "a failure came with an empty message");
}

// Runs the whole read, edit and save over the workbook at path, alone in its folder.
inline void exercise_workbook(const fs::path& path) {
    const std::string original = read_file_bytes(path);
    auto engine = start_builtin_engine(real_files());
    std::unique_ptr<Workbook> workbook;
    try {
        workbook = engine->open(path);
    } catch (const std::runtime_error& error) {
        return check_message(error);
    }
    const std::optional<std::string> name = fuzz_sheet_name(*workbook, path);
    if (!name) {
        return;
    }
    Worksheet& sheet = workbook->sheet(*name);
    UsedRange before;
    try {
        before = sheet.read_used_range();
        check_grid_shape(before, sheet.last_used_row());
    } catch (const std::runtime_error& error) {
        return check_message(error);
    }
    const std::optional<FuzzEdit> edit = plan_edit(before);
    if (!edit) {
        return;
    }
    try {
        sheet.clear_contents(edit->cleared);
        sheet.write_block(edit->top_row, edit->left_column, edit->cells, edit->width);
        workbook->save();
    } catch (const std::runtime_error& error) {
        check_message(error);
        fuzz_check(read_file_bytes(path) == original,
                   std::string("a failed save changed the workbook: ") + error.what());
        check_folder_clean(path.parent_path());
        return;
    }
    workbook->close();
    check_folder_clean(path.parent_path());
    check_saved(path, *name, before, *edit);
}

// The fuzz input is the workbook file itself.
inline void workbook_entry(std::string_view bytes, const fs::path& scratch_folder) {
    fs::remove_all(scratch_folder);
    fs::create_directories(scratch_folder);
    const fs::path path = scratch_folder / FUZZ_WORKBOOK_NAME;
    write_file_bytes(path, bytes);
    exercise_workbook(path);
}

}  // namespace dedupe::fuzz
