#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xlsx/package/package.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/row_move.hpp"

// Notes (the comments part and the shapes of the legacy drawing that show them) and threaded
// comments, which go with the rows their cells move with.
namespace dedupe::xlsx {

// The parts a sheet's relationships name for its notes; empty names where it has none.
struct NoteParts {
    std::string comments;
    std::string drawing;  // the legacy (VML) drawing
    std::vector<std::string> threaded;
};

NoteParts note_parts_of_sheet(const Package& package, const std::string& sheet_part);

// The cells the sheet's notes and threaded comments are anchored to.
std::vector<CellPosition> note_cells(const Package& package, const NoteParts& parts);

enum class NoteKind : std::uint8_t { notes, threaded_comments, shapes };

// The cells a part's notes, threaded comments or note shapes (a legacy drawing) stand for, in
// the part's order.
std::vector<CellPosition> anchored_cells(std::string_view xml, std::string_view part_name,
                                         NoteKind kind);

// Where cells are after move: moved, kept, or left out when their row goes; in order.
std::vector<CellPosition> cells_after(const std::vector<CellPosition>& cells, const RowMove& move);

// xml with the ref of each element called element moved as move says, or the element left out
// when its row goes; changed tells whether anything changed.
std::string move_anchored_refs(std::string_view xml, std::string_view part_name,
                               std::string_view element, const RowMove& move, bool& changed);

// A legacy drawing with each note's shape anchored where its cell moves (its row and the rows
// of its box), or left out when the row goes.
std::string move_note_shapes(std::string_view vml, std::string_view part_name, const RowMove& move,
                             bool& changed);

}  // namespace dedupe::xlsx
