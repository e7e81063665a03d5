#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/pending_edits.hpp"

// Where a write-back that moves rows up takes what is anchored to a cell (a note, a threaded
// comment, a link): a kept row's go with it to the row where it lands, a row that is not kept
// loses them, and cells outside the rows and columns written keep theirs.
namespace dedupe::xlsx {

struct RowMove {
    std::uint32_t top_row = 0;  // where the first kept row lands
    std::uint32_t first_column = 0;
    std::uint32_t last_column = 0;
    std::uint32_t last_data_row = 0;                      // the last row that was read with a value
    const std::vector<std::uint32_t>* sources = nullptr;  // ascending: kept rows, as read
};

enum class CellFate : std::uint8_t { stays, moves, goes };

struct MovedCell {
    CellFate fate = CellFate::stays;
    std::uint32_t row = 0;  // where it moves to
};

// The move of the block that says where its rows were read from, if any row moves.
std::optional<RowMove> row_move_of(const PendingEdits& edits);

MovedCell move_of(const RowMove& move, const CellPosition& cell);

// For a box of cells (a link's or a note's reference): a box within one row moves or goes with
// it; a box across rows stays unless a corner's row goes, when it goes.
struct MovedBox {
    CellFate fate = CellFate::stays;
    CellPosition first;
    CellPosition last;
};

MovedBox move_of(const RowMove& move, const CellPosition& first, const CellPosition& last);

}  // namespace dedupe::xlsx
