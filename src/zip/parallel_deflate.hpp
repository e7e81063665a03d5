#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Deflates a text that arrives in pieces on every core, as pigz does: each piece is compressed
// by one of a few worker threads, primed with the 32 KiB of text before it as its dictionary and
// ended on a byte boundary (a sync flush), so the pieces joined in order are one standard
// deflate stream, barely larger than one thread's.
namespace dedupe {

// zlib's compression level and, where not zero, its search limits (see zlib's deflateTune).
struct DeflateEffort {
    int level = 6;
    int good_length = 0;
    int max_lazy = 0;
    int nice_length = 0;
    int max_chain = 0;
};

// Raw deflate, as a zip entry holds it, in the pieces it was made in: one string would be
// copied as it grows and hold up to twice its size.
struct DeflatedText {
    std::vector<std::string> chunks;
    std::uint64_t compressed_size = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;  // of the text
};

// next_piece appends the next piece of the text to its (empty) argument and returns false once
// the text is complete; it is called on the calling thread, alongside the deflating.
DeflatedText deflate_in_parallel(const std::function<bool(std::string&)>& next_piece,
                                 const DeflateEffort& effort);

}  // namespace dedupe
