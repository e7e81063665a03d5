#include "sheet/write_back.hpp"

#include <algorithm>
#include <utility>

namespace dedupe {

void write_back(Worksheet& sheet, TransactionTable kept_rows, std::size_t first_row,
                std::size_t first_column) {
    const std::size_t header_width = kept_rows.column_count();
    if (header_width == 0) {
        return;
    }
    const std::size_t data_row = first_row + 1;
    const std::size_t last_row = std::max(sheet.last_used_row(), data_row);
    sheet.clear_contents({data_row, first_column, last_row, first_column + header_width - 1});
    if (kept_rows.row_count() > 0) {
        sheet.write_block(data_row, first_column, std::move(kept_rows).take_cells(), header_width);
    }
}

}  // namespace dedupe
