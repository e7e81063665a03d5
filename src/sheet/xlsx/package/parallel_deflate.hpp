#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Deflates a text that arrives in pieces on every core, as pigz does: each piece is compressed
// on its own thread, primed with the 32 KiB of text before it as its dictionary and ended on a
// byte boundary (a sync flush), so the pieces joined in order are one standard deflate stream,
// barely larger than one thread's.
namespace dedupe::xlsx {

struct DeflatedText {
    std::string bytes;  // raw deflate, as a zip entry holds it
    std::uint32_t crc = 0;
    std::uint64_t size = 0;  // of the text
};

// next_piece appends the next piece of the text to its argument and returns false once the
// text is complete; it is called on the calling thread, so it may run alongside the deflating.
DeflatedText deflate_in_parallel(const std::function<bool(std::string&)>& next_piece, int level);

}  // namespace dedupe::xlsx
