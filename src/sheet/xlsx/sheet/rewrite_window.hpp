#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes of the original sheet that a rewrite still needs: from the first one not yet
// copied or skipped to the end of what was read. Events name bytes by their absolute offset in
// the part; the output receives the original bytes up to an offset (copy_to), or the rewrite
// writes its own and leaves the original's out (skip_to).
namespace dedupe::xlsx {

struct RewriteWindow {
    std::string bytes;
    std::size_t start = 0;   // the absolute offset of bytes[0]
    std::size_t copied = 0;  // the absolute offset up to which the output is complete
    std::string* out = nullptr;
};

// The original bytes from begin to end, which lie in the window.
inline std::string_view window_bytes(const RewriteWindow& window, std::size_t begin,
                                     std::size_t end) {
    return std::string_view(window.bytes).substr(begin - window.start, end - begin);
}

inline void copy_to(RewriteWindow& window, std::size_t offset) {
    if (offset > window.copied) {
        window.out->append(window_bytes(window, window.copied, offset));
        window.copied = offset;
    }
}

inline void skip_to(RewriteWindow& window, std::size_t offset) {
    if (offset > window.copied) {
        window.copied = offset;
    }
}

// Drops the bytes already handed on and appends the next ones read.
void slide_window(RewriteWindow& window, std::string_view read);

inline std::size_t window_end(const RewriteWindow& window) {
    return window.start + window.bytes.size();
}

}  // namespace dedupe::xlsx
