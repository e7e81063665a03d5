#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sheet/read_transactions.hpp"
#include "sheet/write_back.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "support/real_file_system.hpp"
#include "support/used_range_cells.hpp"

// The run's own write-back, without its dialogue, for tests that rewrite sheets.
namespace dedupe::test {

// rows as the table the run writes back over range: as wide as the range, each row padded with
// empty cells to that width (a wider row is a mistake of the test). Blank rows stay where they are
// (the run would have dropped them on reading), so that rows written back unchanged keep their
// places. origins, when given, says where each row was read from (1 for the row under the
// header), so that its formats, notes and links move with it as the run's rows do.
inline TransactionTable table_over(const UsedRange& range, std::vector<GridRow> rows,
                                   std::vector<std::uint32_t> origins = {}) {
    const std::size_t width = range.width;
    std::vector<std::string> columns;
    for (std::size_t column = 0; column < width; ++column) {
        columns.push_back("column " + std::to_string(column + 1));
    }
    for (GridRow& row : rows) {
        if (row.size() > width) {
            throw std::logic_error("a row to write back is wider than the range");
        }
        row.resize(width);
    }
    TransactionTable table(std::move(columns), std::move(rows));
    if (!origins.empty()) {
        table.set_origins(std::move(origins));
    }
    return table;
}

// Writes rows below the header of range, which was read from sheet, through the run's
// write_back: the data rows cleared down to the sheet's last used row, rows written from the
// row under the header at the range's own origin. Not saved.
inline void write_rows_back(Worksheet& sheet, const UsedRange& range, std::vector<GridRow> rows,
                            std::vector<std::uint32_t> origins = {}) {
    write_back(sheet, table_over(range, std::move(rows), std::move(origins)), range.first_row,
               range.first_column);
}

// The data rows of range, below its header.
inline std::vector<GridRow> data_rows_of(const UsedRange& range) {
    std::vector<GridRow> rows = rows_of(range);
    if (!rows.empty()) {
        rows.erase(rows.begin());
    }
    return rows;
}

// The whole run's write-back through the built-in engine: reads the sheet into the table, drops
// the given data-row positions and saves the kept rows.
inline void rewrite_sheet(const std::filesystem::path& workbook_path, const std::string& sheet_name,
                          const std::vector<std::size_t>& drop_positions = {}) {
    auto engine = start_builtin_engine(real_files());
    auto workbook = engine->open(workbook_path);
    Worksheet& sheet = workbook->sheet(sheet_name);
    UsedRange range = sheet.read_used_range();
    std::ostringstream warnings;
    TransactionTable table = read_transactions(std::move(range.cells), range.width, warnings);
    write_back(sheet, std::move(table).drop_rows(drop_positions), range.first_row,
               range.first_column);
    workbook->save();
    workbook->close();
}

}  // namespace dedupe::test
