/*
 * Deflates generated worksheet rows through deflate_in_parallel and inflates the joined chunks
 * with zlib as a single raw stream, which must give back the text. The rows are cut into pieces of
 * various sizes, and a callback hands them over one by one. Further tests hold the compressed size
 * against that of one zlib stream and throw from the callback to see the exception arrive at the
 * caller.
 */
#include "zip/parallel_deflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace dedupe {
namespace {

// Rows as a worksheet holds them: numbers, and descriptions drawn from a few dozen texts, as
// a bank feed repeats its payees, so that matches reach far back.
std::string sheet_rows(std::size_t bytes) {
    // Starts from a fixed state, so repeated calls with one size give the same text. The
    // arithmetic wraps modulo 2^32.
    std::uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1664525U + 1013904223U; };
    std::vector<std::string> payees(40);
    for (std::string& payee : payees) {
        for (int i = 0; i < 120; ++i) {
            // Takes the top eight bits, as the low bits of such a generator repeat after short
            // periods.
            payee += static_cast<char>('a' + (next() >> 24) % 26);
        }
    }
    std::string text;
    for (std::uint32_t row = 1; text.size() < bytes; ++row) {
        text += "<row r=\"" + std::to_string(row) + "\"><c><v>" + std::to_string(next() % 100000) +
                "</v></c><c t=\"inlineStr\"><is><t>" + payees[next() % payees.size()] +
                "</t></is></c></row>";
    }
    // Cuts the last row off wherever the size falls: the text serves as input for deflate, not as
    // well-formed XML.
    text.resize(bytes);
    return text;
}

// The last piece holds what is left: 3,000,000 bytes cut at 1,048,576 give two full pieces and one
// of 902,848. An empty text gives no pieces.
std::vector<std::string> cut(const std::string& text, std::size_t piece_bytes) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += piece_bytes) {
        pieces.push_back(text.substr(at, piece_bytes));
    }
    return pieces;
}

DeflatedText deflate_pieces(const std::vector<std::string>& pieces, int level = 6) {
    const DeflateEffort effort{.level = level};
    std::size_t next = 0;
    return deflate_in_parallel(
        [&](std::string& out) {
            // With no pieces at all, the callback adds nothing and reports the end at once;
            // without this check it would index an empty vector.
            if (next < pieces.size()) {
                out += pieces[next++];
            }
            // The end is reported together with the last piece, not by a further call: two pieces
            // give true, then false.
            return next < pieces.size();
        },
        effort);
}

std::string joined(const std::vector<std::string>& chunks) {
    std::string bytes;
    for (const std::string& chunk : chunks) {
        bytes += chunk;
    }
    return bytes;
}

std::string inflate_raw(const std::string& bytes, std::size_t size) {
    // The spare byte gives zlib room to write even when no text is expected, and lets a text that
    // is too long show up in total_out.
    std::string text(size + 1, '\0');
    z_stream stream{};
    // Negative window bits select raw deflate, without zlib's header and checksum, as zip entries
    // hold it; 15 stands for a window of 2^15 bytes, 32 KiB.
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = static_cast<uInt>(text.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << "not one complete deflate stream";
    // A final block ending an earlier chunk would stop inflate there and leave the later chunks
    // unread, so this checks that only the end of the joined data closes the stream.
    EXPECT_EQ(stream.avail_in, 0U) << "bytes after the end of the stream";
    text.resize(stream.total_out);
    inflateEnd(&stream);
    return text;
}

std::uint32_t crc_of(const std::string& text) {
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
}

// The name becomes part of the test's name unchanged, so it may hold only letters, digits and
// underscores.
struct PieceLayout {
    const char* name;
    std::vector<std::string> pieces;
};

class DeflateInParallel : public testing::TestWithParam<PieceLayout> {};

TEST_P(DeflateInParallel, InflatesToTheJoinedPiecesWithTheirCrc) {
    const std::vector<std::string>& pieces = GetParam().pieces;
    std::string text;
    for (const std::string& piece : pieces) {
        text += piece;
    }
    const DeflatedText deflated = deflate_pieces(pieces);
    EXPECT_EQ(deflated.size, text.size());
    EXPECT_EQ(deflated.crc, crc_of(text));
    EXPECT_EQ(deflated.compressed_size, joined(deflated.chunks).size());
    EXPECT_EQ(inflate_raw(joined(deflated.chunks), text.size()), text);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DeflateInParallel,
    testing::Values(PieceLayout{"no_text", {}}, PieceLayout{"empty_pieces", {"", "<row/>", ""}},
                    PieceLayout{"one_piece", {sheet_rows(100000)}},
                    // Pieces shorter than the 32 KiB a match may reach back.
                    PieceLayout{"small_pieces", cut(sheet_rows(200000), 5000)},
                    PieceLayout{"large_pieces", cut(sheet_rows(3000000), 1 << 20)}),
    [](const testing::TestParamInfo<PieceLayout>& layout) {
        return std::string(layout.param.name);
    });

TEST(DeflateInParallel, PrimedPiecesCompressNearlyAsWellAsOneStream) {
    const std::string text = sheet_rows(1 << 20);
    // 1 MiB in pieces of 16 KiB makes 64 pieces, each shorter than the window. Payees repeat
    // across pieces, so compressing each piece without the text before it would lose those matches
    // and enlarge the result.
    const DeflatedText deflated = deflate_pieces(cut(text, 16 << 10), 5);
    // Goes into compress2 as the room available and comes back as the size used, so it must be
    // read only after the call.
    uLongf whole_size = compressBound(static_cast<uLong>(text.size()));
    std::string whole(whole_size, '\0');
    ASSERT_EQ(
        compress2(reinterpret_cast<Bytef*>(whole.data()), &whole_size,
                  reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 5),
        Z_OK);
    EXPECT_LT(static_cast<double>(deflated.compressed_size),
              1.03 * static_cast<double>(whole_size));
}

TEST(DeflateInParallel, AFailureOfThePiecesReachesTheCaller) {
    int calls = 0;
    EXPECT_THROW(deflate_in_parallel(
                     [&](std::string& out) {
                         // Three pieces have been handed over by the fourth call, and since the
                         // callback otherwise returns true, only the exception ends the input. Its
                         // type must survive the way back to the caller; its message is not
                         // compared.
                         if (++calls == 4) {
                             throw std::runtime_error("The worksheet is damaged.");
                         }
                         out += sheet_rows(50000);
                         return true;
                     },
                     DeflateEffort{}),
                 std::runtime_error);
}

}  // namespace
}  // namespace dedupe
