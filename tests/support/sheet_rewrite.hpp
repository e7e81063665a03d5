#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sheet/read_transactions.hpp"
#include "sheet/write_back.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "support/real_file_system.hpp"

// The run's own write-back through the built-in engine, without its dialogue: reads the sheet
// into the table, drops the given data-row positions and saves the kept rows.
namespace dedupe::test {

inline void rewrite_sheet(const std::filesystem::path& workbook_path, const std::string& sheet_name,
                          const std::vector<std::size_t>& drop_positions = {}) {
    auto engine = start_builtin_engine(real_files());
    auto workbook = engine->open(workbook_path);
    Worksheet& sheet = workbook->sheet(sheet_name);
    UsedRange range = sheet.read_used_range();
    std::ostringstream warnings;
    TransactionTable table = read_transactions(std::move(range.grid), warnings);
    write_back(sheet, std::move(table).drop_rows(drop_positions), range.first_row,
               range.first_column);
    workbook->save();
    workbook->close();
}

}  // namespace dedupe::test
