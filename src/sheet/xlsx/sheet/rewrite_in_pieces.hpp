#pragma once

#include <string>

#include "sheet/xlsx/sheet/sheet_rewrite_state.hpp"

// A big sheet rewritten on every core. The part is cut as it streams in at row start tags
// (row_cuts.hpp); each piece is rewritten on its own thread from what the whole rewrite carried
// from row to row when the piece was cut (the walk, the formulas whose master went, the date
// formats added), and the pieces are taken in order. A piece is taken only where the whole
// rewrite, having come to its first byte between two rows, carries what the piece started from
// (the last row's number aside, where the piece numbers its first row and no row is to be added
// between them), and where the piece itself ended between two rows: then its bytes are the ones
// the one pass would make. Any other piece, and one that failed, goes through the whole rewrite
// as the one pass reads it, which then makes its bytes or its refusal itself.
namespace dedupe::xlsx {

// Sets rw, whose part is open for reading, to go on in pieces of rw.input.split's size.
void start_rewrite_in_pieces(SheetRewrite& rw);

// As continue_sheet_rewrite, for a rewrite in pieces.
bool continue_rewrite_in_pieces(SheetRewrite& rw, std::string& out);

}  // namespace dedupe::xlsx
