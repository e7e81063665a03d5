#pragma once

#include <cstddef>
#include <vector>

#include "sheet/spreadsheet.hpp"

// A used range is read in blocks of whole rows. One Range.Value call over millions of cells
// fails ("Not enough storage is available"), and a sheet formatted down to its last row has a
// used range of a million rows however few hold values; a table of ordinary size is one block.
namespace dedupe::excel {

// The most cells that one read asks for.
constexpr std::size_t CELLS_PER_READ = std::size_t{1} << 19;

// range split into blocks of whole rows, top to bottom, each of at most cells_per_block cells
// (but at least one row).
std::vector<CellRectangle> row_blocks(const CellRectangle& range, std::size_t cells_per_block);

// Collects the rows of the blocks as they are read, without the rows at the end that hold
// nothing: a row stands for nothing until a later row holds a value, so formatting down to the
// sheet's end costs no memory.
class RowCollector {
  public:
    explicit RowCollector(std::size_t width) : width_(width) {}
    // The cells of a block of whole rows, row after row.
    void add(std::vector<CellValue> block);
    // The cells of the rows so far; a range without any value gives none.
    std::vector<CellValue> take() &&;

  private:
    std::size_t width_;
    std::vector<CellValue> cells_;
    std::size_t pending_empty_rows_ = 0;
};

}  // namespace dedupe::excel
