#include "sheet/write_back.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace dedupe {

CellRectangle rewritten_area(Worksheet& sheet, std::size_t width, std::size_t first_row,
                             std::size_t first_column) {
    const std::size_t data_row = first_row + 1;
    return {data_row, first_column, std::max(sheet.last_used_row(), data_row),
            first_column + width - 1};
}

std::size_t rows_with_notes_or_links(Worksheet& sheet, const TransactionTable& table,
                                     std::span<const std::size_t> positions, std::size_t first_row,
                                     std::size_t first_column) {
    if (positions.empty() || table.column_count() == 0) {
        return 0;
    }
    std::vector<std::size_t> rows;
    rows.reserve(positions.size());
    for (const std::size_t position : positions) {
        rows.push_back(first_row + table.origin(position));
    }
    std::sort(rows.begin(), rows.end());
    return sheet.rows_with_notes_or_links(rows, first_column,
                                          first_column + table.column_count() - 1);
}

void write_back(Worksheet& sheet, TransactionTable kept_rows, std::size_t first_row,
                std::size_t first_column) {
    const std::size_t header_width = kept_rows.column_count();
    if (header_width == 0) {
        return;
    }
    const CellRectangle area = rewritten_area(sheet, header_width, first_row, first_column);
    sheet.clear_contents(area);
    if (kept_rows.row_count() > 0) {
        std::vector<std::uint32_t> source_rows(kept_rows.row_count());
        for (std::size_t position = 0; position < source_rows.size(); ++position) {
            source_rows[position] =
                static_cast<std::uint32_t>(first_row) + kept_rows.origin(position);
        }
        sheet.move_formats_with_rows(std::move(source_rows));
        sheet.write_block(area.first_row, first_column, std::move(kept_rows).take_cells(),
                          header_width);
    }
}

}  // namespace dedupe
