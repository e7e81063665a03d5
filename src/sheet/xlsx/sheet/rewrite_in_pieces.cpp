#include "sheet/xlsx/sheet/rewrite_in_pieces.hpp"

#include <algorithm>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/usable_cores.hpp"
#include "platform/worker_pool.hpp"
#include "sheet/xlsx/sheet/edited_cells.hpp"
#include "sheet/xlsx/sheet/row_cuts.hpp"

namespace dedupe::xlsx {

namespace {

// What a rewrite carries from row to row, taken where it stood between two rows.
struct RowCarry {
    SheetDataWalker walker;
    SheetDataRewrite sheet_data;
    SharedFormulaSplice splice;
    DateStyles date_styles;
    XmlTokenizer tokenizer;
};

// One piece of the part and, where it starts at a row tag, its rewrite on another thread.
struct PieceRewrite {
    PartPiece piece;
    std::shared_ptr<const RowCarry> start;  // shared by the pieces cut while it was the latest
    SheetRewriteHandle rewrite;             // none: the piece goes through the whole rewrite
    std::string out;
    bool fits = false;  // rewritten without a fault, ending between rows as it began
    std::future<void> done;

    PieceRewrite() = default;
    PieceRewrite(const PieceRewrite&) = delete;
    PieceRewrite& operator=(const PieceRewrite&) = delete;
    // A piece is dropped only once its rewrite is done (or was never started).
    ~PieceRewrite() {
        if (done.valid()) {
            done.wait();
        }
    }
};

}  // namespace

struct RewritePieces {
    RewritePieces(ZipEntryStream& stream, std::size_t threads)
        : cutter(stream), parallel(threads), workers(threads) {}

    PieceCutter cutter;
    std::size_t piece_bytes = 0;
    std::size_t parallel = 0;
    // The whole rewrite's carry where it last stood between rows: new pieces start from it.
    std::shared_ptr<const RowCarry> latest;
    bool next_at_row_tag = false;  // the first piece, the part's head, starts before any row
    bool all_cut = false;
    std::exception_ptr cut_failure;  // met ahead: raised once the rewrite comes to it
    std::deque<std::unique_ptr<PieceRewrite>> queue;
    // Buffers of pieces taken, for the pieces to come: fresh ones would be faulted in anew,
    // and freed ones stay with the allocator of the thread that filled them.
    std::vector<std::string> spare_bytes;
    std::vector<std::string> spare_outputs;
    // After the queue: stopped first, so that no piece is dropped while it is being rewritten.
    WorkerPool workers;
};

void RewritePiecesDelete::operator()(RewritePieces* pieces) const noexcept {
    delete pieces;
}

namespace {

void note_carry(RewritePieces& pieces, const SheetRewrite& rw) {
    if (between_rows(rw.walker) && can_flush(rw)) {
        pieces.latest = std::make_shared<const RowCarry>(RowCarry{
            rw.walker, rw.sheet_data, rw.splice, rw.encoding.date_styles, rw.reading.tokenizer});
    }
}

std::unique_ptr<PieceRewrite> new_piece_rewrite(const SheetRewrite& whole,
                                                std::shared_ptr<const RowCarry> carry) {
    auto piece = std::make_unique<PieceRewrite>();
    piece->start = std::move(carry);
    const RowCarry& start = *piece->start;
    piece->rewrite = new_sheet_rewrite(whole.input);
    SheetRewrite& rw = *piece->rewrite;
    rw.walker = start.walker;
    rw.sheet_data = start.sheet_data;
    rw.sheet_data.next_new_row = 0;  // the rows before the first are the whole rewrite's to add
    rw.splice = start.splice;
    rw.encoding.date_styles = start.date_styles;
    const XmlTokenizerHandlers handlers = rw.reading.tokenizer.handlers;
    rw.reading.tokenizer = start.tokenizer;
    rw.reading.tokenizer.handlers = handlers;
    return piece;
}

// On its own thread: the piece rewritten into its own output. A fault only means the piece is
// not taken; the whole rewrite then meets it again and tells what it is.
void rewrite_piece(PieceRewrite& piece) noexcept {
    SheetRewrite& rw = *piece.rewrite;
    PartPiece& part = piece.piece;
    // The piece's bytes are the window while it is rewritten, and handed back after.
    const std::size_t window_size = part.window().size();
    rw.window.bytes.swap(part.bytes);
    rw.window.bytes.resize(window_size);
    try {
        rw.window.start = part.start;
        rw.window.copied = part.start;
        piece.out.reserve(part.size + part.size / 8);
        rw.window.out = &piece.out;
        XmlTokenizer& tokenizer = rw.reading.tokenizer;
        resume_tokenizer_at(tokenizer, part.start);
        tokenize_xml(tokenizer, rw.window.bytes, part.start, part.is_last);
        piece.fits =
            ends_between_rows(rw.walker, tokenizer.position, part, piece.start->walker.depth) &&
            can_flush(rw);
        if (piece.fits) {
            copy_to(rw.window, part.is_last ? window_end(rw.window) : part.start + part.size);
        }
    } catch (...) {
        piece.fits = false;
    }
    part.bytes.swap(rw.window.bytes);
}

// A spare buffer as it was left (the cutter uses its bytes as they stand), or a new one.
std::string spare(std::vector<std::string>& buffers) {
    if (buffers.empty()) {
        return {};
    }
    std::string buffer = std::move(buffers.back());
    buffers.pop_back();
    return buffer;
}

void cut_next(const SheetRewrite& whole, RewritePieces& pieces) {
    const bool apart = pieces.next_at_row_tag && pieces.latest != nullptr;
    auto piece = apart ? new_piece_rewrite(whole, pieces.latest) : std::make_unique<PieceRewrite>();
    piece->piece.bytes = spare(pieces.spare_bytes);
    piece->out = spare(pieces.spare_outputs);
    piece->out.clear();
    try {
        pieces.cutter.next_cut_anywhere(pieces.next_at_row_tag ? pieces.piece_bytes : 0,
                                        8 * pieces.piece_bytes, piece->piece);
    } catch (const std::exception&) {
        pieces.cut_failure = std::current_exception();
        pieces.all_cut = true;
        return;
    }
    pieces.all_cut = piece->piece.is_last;
    pieces.next_at_row_tag = piece->piece.at_row_tag;
    if (apart) {
        PieceRewrite* started = piece.get();
        piece->done = pieces.workers.run([started] { rewrite_piece(*started); });
    }
    pieces.queue.push_back(std::move(piece));
}

// No row that the whole rewrite would add before the piece's first row, which the piece
// leaves out: the writes fill none between the rows either side of the cut.
bool adds_no_row_before(const SheetRewrite& whole, std::uint32_t first_row) {
    const std::uint32_t added = next_written_row(*whole.input.edits, whole.sheet_data.next_new_row);
    return added == 0 || added >= first_row;
}

// Whether the piece's bytes are the ones the whole rewrite would make from where it stands.
bool can_take(const SheetRewrite& whole, const PieceRewrite& piece) {
    const RowCarry& start = *piece.start;
    const SheetDataWalker& walker = whole.walker;
    if (!piece.fits || whole.reading.tokenizer.position != piece.piece.start ||
        !between_rows(walker) || !can_flush(whole) || walker.depth != start.walker.depth ||
        walker.sheet_data_depth != start.walker.sheet_data_depth ||
        walker.sheet_data_seen != start.walker.sheet_data_seen) {
        return false;
    }
    const SheetDataRewrite& sheet_data = whole.sheet_data;
    if (sheet_data.name != start.sheet_data.name || sheet_data.opened != start.sheet_data.opened ||
        sheet_data.column_styles != start.sheet_data.column_styles ||
        whole.splice.removed_masters != start.splice.removed_masters ||
        whole.encoding.date_styles != start.date_styles) {
        return false;
    }
    // A piece without a row of its own did not start at one (it would add rows from row 0).
    // An unnumbered first row took the number after the row the piece started from, which is
    // at most the whole rewrite's last row: it follows that row only when they are the same.
    const std::uint32_t first_row = piece.rewrite->row.first;
    return first_row != 0 && first_row > walker.row && adds_no_row_before(whole, first_row);
}

// position moved on by bytes whose own count, from a line's start, is after.
void move_on(TextPosition& position, const TextPosition& after) {
    if (after.line > 1) {
        position.line += after.line - 1;
        position.column = after.column;
    } else {
        position.column += after.column;
    }
    position.after_cr = after.after_cr;
}

void take(SheetRewrite& whole, PieceRewrite& piece, std::string& out) {
    copy_to(whole.window, piece.piece.start);
    if (out.empty()) {
        out.swap(piece.out);
    } else {
        out.append(piece.out);
    }
    SheetRewrite& done = *piece.rewrite;
    whole.walker = done.walker;
    whole.sheet_data = std::move(done.sheet_data);
    whole.splice = std::move(done.splice);
    whole.encoding.date_styles = std::move(done.encoding.date_styles);
    XmlTokenizer& tokenizer = whole.reading.tokenizer;
    tokenizer.position = done.reading.tokenizer.position;
    tokenizer.stage = done.reading.tokenizer.stage;
    tokenizer.wait_until = 0;
    move_on(tokenizer.counted, done.reading.tokenizer.counted);
    whole.window.bytes.clear();
    whole.window.start = done.window.copied;
    whole.window.copied = done.window.copied;
    ++whole.result.pieces_in_parallel;
}

// The piece read by the whole rewrite, as the one pass reads its bytes.
void feed(SheetRewrite& whole, const PartPiece& piece) {
    RewriteWindow& window = whole.window;
    XmlTokenizer& tokenizer = whole.reading.tokenizer;
    if (window_end(window) != piece.start) {
        throw std::logic_error("a sheet piece does not follow the bytes before it");
    }
    const std::string_view bytes = piece.window();
    slide_window(window, bytes);
    tokenize_xml(tokenizer, window.bytes, window.start, piece.is_last);
    if (bytes.size() > piece.size) {
        // The next piece's first byte, there only to end the text before it.
        if (tokenizer.position > piece.start + piece.size) {
            throw std::logic_error("a sheet piece was read past its end");
        }
        window.bytes.pop_back();
    }
}

}  // namespace

void start_rewrite_in_pieces(SheetRewrite& rw) {
    rw.pieces.reset(new RewritePieces(*rw.reading.stream, usable_cores()));
    rw.pieces->piece_bytes = std::max<std::size_t>(rw.input.split.piece_bytes, 1);
}

bool continue_rewrite_in_pieces(SheetRewrite& rw, std::string& out) {
    RewritePieces& pieces = *rw.pieces;
    rw.window.out = &out;
    // The head is read before any piece is cut to start from where it ends.
    while (!pieces.all_cut && pieces.queue.size() <= pieces.parallel &&
           (pieces.queue.empty() || pieces.latest)) {
        cut_next(rw, pieces);
    }
    if (pieces.queue.empty()) {
        if (!pieces.cut_failure) {
            throw std::logic_error("a sheet rewrite in pieces ran out of pieces");
        }
        std::rethrow_exception(pieces.cut_failure);
    }
    const std::unique_ptr<PieceRewrite> next = std::move(pieces.queue.front());
    pieces.queue.pop_front();
    if (next->done.valid()) {
        next->done.wait();
    }
    if (next->rewrite && can_take(rw, *next)) {
        take(rw, *next, out);
    } else {
        feed(rw, next->piece);
    }
    if (next->piece.is_last) {
        finish_rewrite(rw);
    } else {
        note_carry(pieces, rw);
    }
    pieces.spare_bytes.push_back(std::move(next->piece.bytes));
    pieces.spare_outputs.push_back(std::move(next->out));
    return true;
}

}  // namespace dedupe::xlsx
