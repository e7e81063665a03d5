#include "xml/text_position.hpp"

#include <cstring>

namespace dedupe {

namespace {

// UTF-8 continuation bytes (10xxxxxx) in bytes, eight at a time: a sheet is mostly one long
// line, so every byte of it is counted.
std::uint64_t continuation_bytes(std::string_view bytes) {
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;
    std::uint64_t count = 0;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        // One bit per continuation byte, moved to the byte's lowest place and summed by the
        // multiplication into the top byte (popcount is a library call without -mpopcnt).
        const std::uint64_t marks = (word & ~(word << 1U) & HIGH_BITS) >> 7U;
        count += (marks * 0x0101010101010101ULL) >> 56U;
    }
    for (; at < bytes.size(); ++at) {
        count += (static_cast<unsigned char>(bytes[at]) & 0xC0U) == 0x80U ? 1U : 0U;
    }
    return count;
}

// The first CR or LF from from on, npos when none; next_lf caches the LF search, so that a run of
// lone CRs does not search the rest of the bytes for an LF once each.
std::size_t next_line_break(std::string_view bytes, std::size_t from, std::size_t& next_lf) {
    if (next_lf != std::string_view::npos && next_lf < from) {
        next_lf = bytes.find('\n', from);
    }
    const std::size_t limit = next_lf == std::string_view::npos ? bytes.size() : next_lf;
    if (from >= limit) {
        return next_lf;
    }
    const void* cr = std::memchr(bytes.data() + from, '\r', limit - from);
    return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data())
                         : next_lf;
}

}  // namespace

void advance_text_position(TextPosition& position, std::string_view bytes, bool ascii) {
    std::size_t at = 0;
    std::size_t next_lf = bytes.find('\n');
    for (;;) {
        const std::size_t brk = next_line_break(bytes, at, next_lf);
        const std::string_view run =
            bytes.substr(at, brk == std::string_view::npos ? std::string_view::npos : brk - at);
        if (!run.empty()) {
            position.column += run.size() - (ascii ? 0 : continuation_bytes(run));
            position.after_cr = false;
        }
        if (brk == std::string_view::npos) {
            return;
        }
        if (bytes[brk] == '\r' || !position.after_cr) {
            ++position.line;
        }
        position.column = 0;
        position.after_cr = bytes[brk] == '\r';
        at = brk + 1;
    }
}

}  // namespace dedupe
