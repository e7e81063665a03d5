#include "sheet/xlsx/sheet/row_cuts.hpp"

#include <algorithm>

namespace dedupe::xlsx {

namespace {

constexpr std::size_t CUT_READ_BYTES = std::size_t{64} << 10;

void make_room(std::string& bytes, std::size_t size) {
    if (bytes.size() < size) {
        bytes.resize(std::max(size, bytes.size() * 2));
    }
}

}  // namespace

std::size_t find_row_tag(std::string_view bytes, std::size_t from) {
    constexpr std::string_view TAG = "<row";
    for (;;) {
        const std::size_t at = bytes.find(TAG, from);
        if (at == std::string_view::npos || at + TAG.size() >= bytes.size()) {
            return std::string_view::npos;
        }
        const char next = bytes[at + TAG.size()];
        if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' ||
            next == '\r') {
            return at;
        }
        from = at + 1;
    }
}

bool PieceCutter::next(std::size_t smallest, std::size_t largest, PartPiece& piece) {
    return cut(smallest, largest, piece, false);
}

void PieceCutter::next_cut_anywhere(std::size_t smallest, std::size_t largest, PartPiece& piece) {
    cut(smallest, largest, piece, true);
}

bool PieceCutter::cut(std::size_t smallest, std::size_t largest, PartPiece& piece, bool anywhere) {
    piece.start = offset_;
    piece.at_row_tag = true;
    std::string& bytes = piece.bytes;
    std::size_t filled = rest_.size();
    make_room(bytes, std::max(smallest, filled) + 2 * CUT_READ_BYTES);
    rest_.copy(bytes.data(), filled);
    std::size_t searched = 0;  // no cut before this offset
    for (;;) {
        const std::string_view read(bytes.data(), filled);
        const std::size_t at = find_row_tag(read, std::max(searched, smallest));
        if (at != std::string_view::npos) {
            rest_.assign(read.substr(at));
            finish(piece, at, false);
            return true;
        }
        if (ended_) {
            rest_.clear();
            finish(piece, filled, true);
            return true;
        }
        if (filled > largest) {
            if (!anywhere) {
                return false;
            }
            rest_.clear();
            piece.at_row_tag = false;
            finish(piece, filled, false);
            return true;
        }
        // A tag may begin in the last bytes and end in the next read.
        searched = filled < 4 ? 0 : filled - 4;
        make_room(bytes, filled + CUT_READ_BYTES);
        const std::size_t count =
            read_zip_entry_stream(stream_, bytes.data() + filled, CUT_READ_BYTES);
        filled += count;
        ended_ = count == 0;
    }
}

void PieceCutter::finish(PartPiece& piece, std::size_t size, bool is_last) {
    piece.size = size;
    piece.is_last = is_last;
    offset_ += size;
}

}  // namespace dedupe::xlsx
