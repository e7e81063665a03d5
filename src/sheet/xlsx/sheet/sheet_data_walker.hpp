#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xml/xml_parser.hpp"

// The walk through a worksheet's cell table (<sheetData>, its <row>s and their <c>ells) that
// reading and rewriting share: where each element stands, and the checks that rows and cells
// come in order and inside their row. Both passes see a damaged sheet the same way.
namespace dedupe::xlsx {

[[noreturn]] void throw_damaged_sheet(const std::string& what);

enum class SheetPlace : std::uint8_t {
    outside,     // not within the cell table
    sheet_data,  // the cell table itself
    row,
    cell,
    cell_part,   // a SpreadsheetML element right inside a cell: <v>, <f>, <is>
    cell_inner,  // anything deeper inside a cell, or foreign right inside it
    other        // within the cell table, but no row or cell of it
};

struct SheetDataWalker {
    int depth = 0;  // of the innermost open element
    int sheet_data_depth = 0;
    bool sheet_data_seen = false;
    bool in_row = false;
    bool in_cell = false;
    std::uint32_t row = 0;
    std::uint32_t column = 0;  // of the current cell, or the last one of the row
    bool row_has_reference = false;
    bool cell_has_reference = false;
};

inline bool in_sheet_data(const SheetDataWalker& walker) {
    return walker.sheet_data_depth != 0;
}

// Right inside the cell table, between two of its rows.
inline bool between_rows(const SheetDataWalker& walker) {
    return in_sheet_data(walker) && walker.depth == walker.sheet_data_depth && !walker.in_row;
}

// Where an element stands, and its depth (the root's is 1).
struct SheetStep {
    SheetPlace place = SheetPlace::outside;
    int depth = 0;
};

// An element starts. A row or cell is entered, its r attribute checked against the rows and
// cells before it (throws for a damaged sheet); row and column then name it.
SheetStep walk_start(SheetDataWalker& walker, const XmlName& element, const char** attributes);

// Right inside a row of the cell table, where its cells stand.
inline bool among_cells(const SheetDataWalker& walker) {
    return walker.in_row && walker.depth == walker.sheet_data_depth + 1;
}

// A cell of the table's namespace starts and ends right inside the current row (among_cells),
// with its r attribute if it has one: checked as walk_start and walk_end check it; column then
// names it.
void walk_plain_cell(SheetDataWalker& walker, bool has_reference, std::string_view reference);

// An element ends: where it stood. row and column still name the row or cell that ends.
SheetStep walk_end(SheetDataWalker& walker);

}  // namespace dedupe::xlsx
