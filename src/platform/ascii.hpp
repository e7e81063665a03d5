#pragma once

#include <string>
#include <string_view>

// ASCII case folding, for names that file formats compare without regard to ASCII case; other
// bytes, UTF-8 sequences included, stay as they are.
namespace dedupe {

constexpr char ascii_lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string ascii_lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = ascii_lower(c);
    }
    return lower;
}

}  // namespace dedupe
