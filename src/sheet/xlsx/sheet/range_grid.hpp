#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sheet/cell_value.hpp"
#include "sheet/xlsx/package/shared_strings.hpp"
#include "sheet/xlsx/sheet/sheet_reader.hpp"

// The used range's block of cells, filled while the sheet is read: the valued cells arrive in
// sheet order, some at a time, and go straight to their places. Gathering them first and
// spreading them out once the range's shape was known took a pass over every cell, alone on one
// core, after the read, and kept each cell's column and each row's start besides.
namespace dedupe::xlsx {

// Where the valued cells of one row start among the cells of a batch.
struct RowStart {
    std::uint32_t row = 0;
    std::size_t first_value = 0;
};

// Valued cells in sheet order, with their 0-based columns and where each row's cells start.
// string_positions (ascending) marks the values that still hold a shared string's number; box
// holds every cell the batch has seen, valued or only styled (its last_value_* are not used).
struct CellBatch {
    std::span<CellValue> values;
    std::span<const std::uint16_t> columns;
    std::span<const RowStart> rows;
    std::span<const std::size_t> string_positions;
    SheetBounds box;
};

// Where a read hands its batches of valued cells, in sheet order, on the calling thread.
class CellBatchSink {
  public:
    virtual void place(const CellBatch& batch, const SharedStrings* strings) = 0;
    // Forgets the batches so far: the read starts over in one pass.
    virtual void restart() = 0;

  protected:
    ~CellBatchSink() = default;
};

class RangeGrid final : public CellBatchSink {
  public:
    // Room for this many cells, taken as a hint (a sheet states its extent, rightly or not).
    void reserve(std::size_t cells);

    // Moves the batch's values to their places, making the texts of shared strings from
    // strings. The first batch that sees a cell fixes the block's first row; its columns cover
    // every batch's box, and when a later box reaches further the cells placed so far move to
    // the wider rows (rare: a sheet's first rows usually span its columns).
    void place(const CellBatch& batch, const SharedStrings* strings) override;
    void restart() override;

    // The block of the range whose box is given, height rows of it. A box past the batches'
    // (a later cell without a batch) widens the block first. Requires height * the box's
    // width <= MAX_GRID_CELLS, which the placing never exceeds: once a block would, nothing
    // more is placed, since the range it belongs to can only be larger.
    std::vector<CellValue> take(const SheetBounds& box, std::size_t height);

  private:
    bool has_room(std::size_t rows, std::size_t width);
    void cover(const SheetBounds& box);
    bool make_rows(std::size_t rows);

    std::vector<CellValue> cells_;
    std::uint32_t first_row_ = 0;  // 0 until a batch sees a cell
    std::uint32_t first_column_ = 0;
    std::size_t width_ = 0;
    std::size_t rows_ = 0;
    bool too_large_ = false;
};

}  // namespace dedupe::xlsx
