#pragma once

#include <array>
#include <cstddef>

// Character data that stands for itself: printable ASCII (DEL too) but '<', '&' and ']' (which
// may begin "]]>"), and tabs and line feeds. A run of such bytes needs no check, no decoding
// and no change of line ends, which lets a read take common markup in one step.
namespace dedupe {

inline constexpr std::array<bool, 256> PLAIN_TEXT_BYTES = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[static_cast<std::size_t>(c)] = c != '<' && c != '&' && c != ']';
    }
    plain['\t'] = true;
    plain['\n'] = true;
    return plain;
}();

// The end of the run of plain text from p on, at most end.
inline const char* plain_text_end(const char* p, const char* end) {
    while (p < end && PLAIN_TEXT_BYTES[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    return p;
}

}  // namespace dedupe
