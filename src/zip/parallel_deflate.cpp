#include "zip/parallel_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/usable_cores.hpp"
#include "platform/worker_pool.hpp"
#include "zip/zip_failure.hpp"

namespace dedupe {

namespace {

constexpr std::size_t DICTIONARY_BYTES = std::size_t{32} << 10;
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;
constexpr int MEMORY_LEVEL = 8;

[[noreturn]] void throw_deflate_failure() {
    throw ZipFailure(ZipFault::deflate_failed);
}

// One zlib stream, set up once and reset for every piece.
class Deflater {
  public:
    explicit Deflater(const DeflateEffort& effort) : effort_(effort) {
        if (deflateInit2(&stream_, effort.level, Z_DEFLATED, RAW_DEFLATE_WINDOW_BITS, MEMORY_LEVEL,
                         Z_DEFAULT_STRATEGY) != Z_OK) {
            throw_deflate_failure();
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() { deflateEnd(&stream_); }

    // All of text into out (whose room is reused; its size is not the output's), primed with
    // dictionary, ended by a sync flush or, for the last piece, by the end of the stream.
    // Returns the output's length.
    std::size_t deflate(std::string_view text, std::string_view dictionary, bool last,
                        std::string& out) {
        // A reset puts back the level's own search limits, so the tuning follows it.
        if (deflateReset(&stream_) != Z_OK ||
            (effort_.max_chain != 0 &&
             deflateTune(&stream_, effort_.good_length, effort_.max_lazy, effort_.nice_length,
                         effort_.max_chain) != Z_OK) ||
            (!dictionary.empty() &&
             deflateSetDictionary(&stream_, reinterpret_cast<const Bytef*>(dictionary.data()),
                                  static_cast<uInt>(dictionary.size())) != Z_OK)) {
            throw_deflate_failure();
        }
        const std::size_t bound = deflateBound(&stream_, static_cast<uLong>(text.size())) + 16;
        if (out.size() < bound) {
            out.resize(bound);
        }
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream_.avail_in = static_cast<uInt>(text.size());
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        std::size_t written = 0;
        for (;;) {
            stream_.next_out = reinterpret_cast<Bytef*>(out.data() + written);
            stream_.avail_out = static_cast<uInt>(out.size() - written);
            const int status = ::deflate(&stream_, flush);
            written = out.size() - stream_.avail_out;
            const bool done =
                last ? status == Z_STREAM_END : status == Z_OK && stream_.avail_out != 0;
            if (done) {
                break;
            }
            if (status != Z_OK && status != Z_BUF_ERROR) {
                throw_deflate_failure();
            }
            out.resize(out.size() * 2);
        }
        return written;
    }

  private:
    DeflateEffort effort_;
    z_stream stream_{};
};

struct Job {
    std::string text;
    std::string dictionary;
    bool last = false;
};

// Both strings are handed back for their room: fresh ones of a piece's size would be mapped
// anew by the allocator every time, and page faults are costly.
struct DeflatedPiece {
    std::string bytes;  // the first length bytes
    std::size_t length = 0;
    std::uint32_t crc = 0;
    std::string text;
};

// Deflates numbered pieces on a few threads and hands them back in their order. A deflater (its
// window and tables) is made once for each thread at work and used again for later pieces.
class DeflatePool {
  public:
    DeflatePool(const DeflateEffort& effort, std::size_t workers)
        : effort_(effort), workers_(workers) {}

    // Pieces are numbered by the caller, from 0 on.
    void submit(std::size_t number, Job job) {
        pending_.emplace(
            number, workers_.run([this, job = std::move(job)]() mutable { return deflate(job); }));
    }

    void give_back(std::string buffer) {
        const std::lock_guard lock(mutex_);
        spare_buffers_.push_back(std::move(buffer));
    }

    // Waits for piece number; its deflating's failure is rethrown here.
    DeflatedPiece take(std::size_t number) {
        auto done = pending_.extract(number);
        return done.mapped().get();
    }

  private:
    DeflatedPiece deflate(Job& job) {
        DeflatedPiece piece;
        std::unique_ptr<Deflater> deflater;
        {
            const std::lock_guard lock(mutex_);
            if (!spare_buffers_.empty()) {
                piece.bytes = std::move(spare_buffers_.back());
                spare_buffers_.pop_back();
            }
            if (!idle_deflaters_.empty()) {
                deflater = std::move(idle_deflaters_.back());
                idle_deflaters_.pop_back();
            }
        }
        if (!deflater) {
            deflater = std::make_unique<Deflater>(effort_);
        }
        piece.length = deflater->deflate(job.text, job.dictionary, job.last, piece.bytes);
        piece.crc = static_cast<std::uint32_t>(
            crc32_z(0, reinterpret_cast<const Bytef*>(job.text.data()), job.text.size()));
        piece.text = std::move(job.text);
        // A deflater that failed is dropped with its piece: only one that finished goes back.
        const std::lock_guard lock(mutex_);
        idle_deflaters_.push_back(std::move(deflater));
        return piece;
    }

    DeflateEffort effort_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Deflater>> idle_deflaters_;
    std::vector<std::string> spare_buffers_;
    std::map<std::size_t, std::future<DeflatedPiece>> pending_;
    // Last: stopped first, while what its jobs use is still there.
    WorkerPool workers_;
};

// The last 32 KiB of the text so far, which the next piece's matches may reach back into.
std::string dictionary_after(const std::string& dictionary, const std::string& piece) {
    if (piece.size() >= DICTIONARY_BYTES) {
        return piece.substr(piece.size() - DICTIONARY_BYTES);
    }
    std::string joined = dictionary + piece;
    return joined.substr(joined.size() - std::min(joined.size(), DICTIONARY_BYTES));
}

// Skips empty pieces, so that an empty next piece means the text is complete.
class PieceReader {
  public:
    explicit PieceReader(const std::function<bool(std::string&)>& next_piece)
        : next_piece_(next_piece) {}

    void next(std::string& piece) {
        piece.clear();
        while (more_ && piece.empty()) {
            more_ = next_piece_(piece);
        }
        if (piece.size() > std::numeric_limits<uInt>::max() / 2) {
            throw ZipFailure(ZipFault::piece_too_large);
        }
    }

  private:
    const std::function<bool(std::string&)>& next_piece_;
    bool more_ = true;
};

}  // namespace

DeflatedText deflate_in_parallel(const std::function<bool(std::string&)>& next_piece,
                                 const DeflateEffort& effort) {
    const std::size_t workers = usable_cores();
    // Enough queued that no worker waits on the next piece; each costs about a piece's size.
    const std::size_t most_outstanding = 2 * workers;
    DeflatedText text;
    std::vector<std::string> spare_texts;
    std::size_t taken = 0;
    std::size_t submitted = 0;
    DeflatePool pool(effort, workers);
    const auto take_next = [&] {
        DeflatedPiece piece = pool.take(taken++);
        text.chunks.emplace_back(piece.bytes, 0, piece.length);
        text.compressed_size += piece.length;
        pool.give_back(std::move(piece.bytes));
        text.crc = static_cast<std::uint32_t>(
            crc32_combine(text.crc, piece.crc, static_cast<z_off_t>(piece.text.size())));
        text.size += piece.text.size();
        spare_texts.push_back(std::move(piece.text));
    };
    PieceReader reader(next_piece);
    std::string dictionary;
    std::string piece;
    reader.next(piece);
    bool last = false;
    while (!last) {
        std::string following;
        if (!spare_texts.empty()) {
            following = std::move(spare_texts.back());
            spare_texts.pop_back();
        }
        reader.next(following);
        last = following.empty();
        std::string next_dictionary = dictionary_after(dictionary, piece);
        if (submitted - taken == most_outstanding) {
            take_next();
        }
        pool.submit(submitted++, {std::move(piece), std::move(dictionary), last});
        dictionary = std::move(next_dictionary);
        piece = std::move(following);
    }
    while (taken < submitted) {
        take_next();
    }
    return text;
}

}  // namespace dedupe
