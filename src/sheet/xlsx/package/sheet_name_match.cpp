#include "sheet/xlsx/package/sheet_name_match.hpp"

#include "platform/ascii.hpp"
#include "platform/utf8.hpp"

namespace dedupe::xlsx {

namespace {

// Pairs where the upper-case letter is even and its lower case follows it.
bool is_even_odd_pair(char32_t c) {
    return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) ||
           (c >= 0x014A && c <= 0x0177) || (c >= 0x0460 && c <= 0x0481) ||
           (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F) ||
           (c >= 0x03D8 && c <= 0x03EF);
}

// Pairs where the upper-case letter is odd.
bool is_odd_even_pair(char32_t c) {
    return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E) ||
           (c >= 0x04C1 && c <= 0x04CE);
}

char32_t fold_code_point(char32_t c) {
    if (c < 0x80) {
        return static_cast<unsigned char>(ascii_lower(static_cast<char>(c)));
    }
    if (c < 0xC0) {
        return c;
    }
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) ||
        (c >= 0x0410 && c <= 0x042F) || (c >= 0xFF21 && c <= 0xFF3A)) {
        return c + 0x20;
    }
    if (c >= 0x0400 && c <= 0x040F) {
        return c + 0x50;
    }
    if (is_even_odd_pair(c)) {
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (is_odd_even_pair(c)) {
        return (c % 2 == 1) ? c + 1 : c;
    }
    switch (c) {
        case 0x0178:
            return 0xFF;
        case 0x0130:
            return 'i';
        case 0x0386:
            return 0x03AC;
        case 0x0388:
        case 0x0389:
        case 0x038A:
            return c + 0x25;
        case 0x038C:
            return 0x03CC;
        case 0x038E:
        case 0x038F:
            return c + 0x3F;
        case 0x03C2:
            return 0x03C3;  // final sigma matches sigma
        default:
            return c;
    }
}

}  // namespace

std::string fold_case(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    std::size_t position = 0;
    while (position < utf8.size()) {
        const std::size_t start = position;
        const char32_t c = decode_utf8(utf8, position);
        if (c == INVALID_UTF8) {
            folded.append(utf8.substr(start, position - start));
        } else {
            append_utf8(folded, fold_code_point(c));
        }
    }
    return folded;
}

std::optional<std::size_t> find_worksheet(const std::vector<SheetEntry>& sheets,
                                          std::string_view name) {
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].kind == SheetKind::worksheet && sheets[i].name == name) {
            return i;
        }
    }
    const std::string folded = fold_case(name);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].kind == SheetKind::worksheet && fold_case(sheets[i].name) == folded) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace dedupe::xlsx
