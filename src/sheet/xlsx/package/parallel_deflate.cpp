#include "sheet/xlsx/package/parallel_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <deque>
#include <future>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace dedupe::xlsx {

namespace {

constexpr std::size_t DICTIONARY_BYTES = std::size_t{32} << 10;
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;
constexpr int MEMORY_LEVEL = 8;

struct DeflatedPiece {
    std::string bytes;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

[[noreturn]] void throw_deflate_failure() {
    throw std::runtime_error("The worksheet cannot be compressed (out of memory?).");
}

class Deflater {
  public:
    explicit Deflater(int level) {
        if (deflateInit2(&stream_, level, Z_DEFLATED, RAW_DEFLATE_WINDOW_BITS, MEMORY_LEVEL,
                         Z_DEFAULT_STRATEGY) != Z_OK) {
            throw_deflate_failure();
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() { deflateEnd(&stream_); }

    void prime(std::string_view dictionary) {
        if (!dictionary.empty() &&
            deflateSetDictionary(&stream_, reinterpret_cast<const Bytef*>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size())) != Z_OK) {
            throw_deflate_failure();
        }
    }

    // All of text, ended by a sync flush or, for the last piece, by the end of the stream.
    std::string deflate(std::string_view text, bool last) {
        std::string out;
        out.resize(deflateBound(&stream_, static_cast<uLong>(text.size())) + 16);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream_.avail_in = static_cast<uInt>(text.size());
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());
        stream_.avail_out = static_cast<uInt>(out.size());
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        int status = ::deflate(&stream_, flush);
        while (status == Z_OK && (stream_.avail_out == 0 || flush == Z_FINISH)) {
            const std::size_t written = out.size() - stream_.avail_out;
            out.resize(out.size() * 2);
            stream_.next_out = reinterpret_cast<Bytef*>(out.data() + written);
            stream_.avail_out = static_cast<uInt>(out.size() - written);
            status = ::deflate(&stream_, flush);
        }
        if (status != (last ? Z_STREAM_END : Z_OK)) {
            throw_deflate_failure();
        }
        out.resize(out.size() - stream_.avail_out);
        return out;
    }

  private:
    z_stream stream_{};
};

DeflatedPiece deflate_piece(const std::string& text, const std::string& dictionary, int level,
                            bool last) {
    Deflater deflater(level);
    deflater.prime(dictionary);
    DeflatedPiece piece;
    piece.bytes = deflater.deflate(text, last);
    piece.crc = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    piece.size = text.size();
    return piece;
}

void append_piece(DeflatedText& text, const DeflatedPiece& piece) {
    text.bytes += piece.bytes;
    text.crc = static_cast<std::uint32_t>(
        crc32_combine(text.crc, piece.crc, static_cast<z_off_t>(piece.size)));
    text.size += piece.size;
}

// Skips empty pieces, so that an empty next piece means the text is complete.
class PieceReader {
  public:
    explicit PieceReader(const std::function<bool(std::string&)>& next_piece)
        : next_piece_(next_piece) {}

    std::string next() {
        std::string piece;
        while (more_ && piece.empty()) {
            more_ = next_piece_(piece);
        }
        return piece;
    }

  private:
    const std::function<bool(std::string&)>& next_piece_;
    bool more_ = true;
};

// The last 32 KiB of the text so far, which the next piece's matches may reach back into.
std::string dictionary_after(const std::string& dictionary, const std::string& piece) {
    if (piece.size() >= DICTIONARY_BYTES) {
        return piece.substr(piece.size() - DICTIONARY_BYTES);
    }
    std::string joined = dictionary + piece;
    return joined.substr(joined.size() - std::min(joined.size(), DICTIONARY_BYTES));
}

}  // namespace

DeflatedText deflate_in_parallel(const std::function<bool(std::string&)>& next_piece, int level) {
    // Pieces larger than zlib's counters are never made; the text is cut well below that.
    static_assert(sizeof(uInt) >= 4);
    const std::size_t workers = std::max(2U, std::thread::hardware_concurrency());
    DeflatedText text;
    std::deque<std::future<DeflatedPiece>> running;
    PieceReader reader(next_piece);
    std::string dictionary;
    std::string piece = reader.next();
    bool last = false;
    while (!last) {
        std::string following = reader.next();
        last = following.empty();
        if (piece.size() > std::numeric_limits<uInt>::max() / 2) {
            throw std::runtime_error("The worksheet cannot be compressed (a piece is too large).");
        }
        std::string next_dictionary = dictionary_after(dictionary, piece);
        if (running.size() == workers) {
            append_piece(text, running.front().get());
            running.pop_front();
        }
        running.push_back(std::async(std::launch::async, deflate_piece, std::move(piece),
                                     std::move(dictionary), level, last));
        dictionary = std::move(next_dictionary);
        piece = std::move(following);
    }
    for (auto& result : running) {
        append_piece(text, result.get());
    }
    return text;
}

}  // namespace dedupe::xlsx
