#pragma once

#include <cstddef>
#include <vector>

namespace dedupe {

// The sheet row number of each table row, for the user to find it by: the table leaves blank
// rows out, so a row's position and its place in the sheet part where one was left out.
class SheetRows {
  public:
    SheetRows() = default;
    // header_row: the sheet row of the header; blank_rows: the data rows left out, ascending,
    // counted from 0 at the row below the header.
    SheetRows(std::size_t header_row, std::vector<std::size_t> blank_rows);

    std::size_t of(std::size_t position) const;

  private:
    std::size_t header_row_ = 1;
    std::vector<std::size_t> blank_rows_;
};

}  // namespace dedupe
