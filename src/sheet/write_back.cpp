#include "sheet/write_back.hpp"

#include <algorithm>
#include <utility>

namespace dedupe {

CellRectangle rewritten_area(Worksheet& sheet, std::size_t width, std::size_t first_row,
                             std::size_t first_column) {
    const std::size_t data_row = first_row + 1;
    return {data_row, first_column, std::max(sheet.last_used_row(), data_row),
            first_column + width - 1};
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
        sheet.write_block(area.first_row, first_column, std::move(kept_rows).take_cells(),
                          header_width);
    }
}

}  // namespace dedupe
