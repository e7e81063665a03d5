#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/xlsx/sheet/sheet_data_walker.hpp"
#include "zip/zip_reader.hpp"

// A worksheet part cut, as it streams in, into pieces that each start at a row's start tag, for
// reading the pieces on several threads. A cut is only a guess (the tag may stand in a comment
// or a CDATA section): the reading of the piece before it tells whether it really fell between
// two rows of the cell table.
namespace dedupe::xlsx {

// How a big part is read, or rewritten, on every core: cut as it streams in into pieces that
// each start at a row's start tag, the pieces worked on at once, joined in order. Where a cut
// proves not to stand between two rows of the cell table (or a piece fails), the work is done
// in one pass instead, which then gives exactly what that pass gives, messages included.
struct SplitReading {
    std::uint64_t smallest_part = std::uint64_t{4} << 20;  // one pass below this
    std::size_t piece_bytes = std::size_t{256} << 10;
};

// A piece of the part: its bytes from offset start on. All but the last end right before a
// row's start tag (unless cut anywhere, see below) and hold one byte more, that tag's '<', so
// that the text before it ends. bytes may be longer still (a buffer used again keeps its size:
// growing it would clear it).
struct PartPiece {
    std::string bytes;
    std::size_t start = 0;
    std::size_t size = 0;  // without the extra byte
    bool is_last = false;
    bool at_row_tag = true;  // false: cut where no row tag was found, without an extra byte

    std::string_view window() const {
        return {bytes.data(), is_last || !at_row_tag ? size : size + 1};
    }
};

// Whether a pass over the piece, started between rows of the cell table at depth, ended as it
// began (walker where it stands, read_to the offset its tokenizer read to): then the next piece
// starts where this one left off. The last piece ends the part, wherever.
inline bool ends_between_rows(const SheetDataWalker& walker, std::size_t read_to,
                              const PartPiece& piece, int depth) {
    return piece.is_last ||
           (read_to == piece.start + piece.size && between_rows(walker) && walker.depth == depth);
}

// Where a row's start tag ("<row" and a byte that ends the name) begins at or after from, or
// npos; a tag whose name the bytes cut off is not found yet.
std::size_t find_row_tag(std::string_view bytes, std::size_t from);

// Cuts the part into pieces, each at the first row tag at least smallest bytes into it.
class PieceCutter {
  public:
    explicit PieceCutter(ZipEntryStream& stream) : stream_(stream) {}

    // The next piece, into piece's buffer; false, when it grows past largest bytes without a
    // place to cut (a sheet whose rows carry a prefix, a huge row), so that a part never ends
    // up held whole.
    bool next(std::size_t smallest, std::size_t largest, PartPiece& piece);
    // The same, but a piece that grows past largest is cut there, wherever that falls.
    void next_cut_anywhere(std::size_t smallest, std::size_t largest, PartPiece& piece);

  private:
    bool cut(std::size_t smallest, std::size_t largest, PartPiece& piece, bool anywhere);
    void finish(PartPiece& piece, std::size_t size, bool is_last);

    ZipEntryStream& stream_;
    std::string rest_;  // read past the last cut
    std::size_t offset_ = 0;
    bool ended_ = false;
};

}  // namespace dedupe::xlsx
