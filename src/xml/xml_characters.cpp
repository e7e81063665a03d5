/*
 * Tests non-ASCII code points against fixed ranges; the test for following characters builds on
 * the one for starting characters.
 */
#include "xml/xml_characters.hpp"

namespace dedupe {

bool is_non_ascii_name_start(char32_t c) {
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x131) ||
           (c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3A9) || (c >= 0x3B1 && c <= 0x3C9) ||
           (c >= 0x410 && c <= 0x44F) || (c >= 0x5D0 && c <= 0x5EA) || (c >= 0x621 && c <= 0x63A) ||
           (c >= 0x3041 && c <= 0x3094) || (c >= 0x30A1 && c <= 0x30FA) ||
           (c >= 0x4E00 && c <= 0x9FA5) || (c >= 0xAC00 && c <= 0xD7A3);
}

// 0xB7 and 0x30FC to 0x30FE may continue a name but not begin one.
bool is_non_ascii_name_char(char32_t c) {
    return is_non_ascii_name_start(c) || c == 0xB7 || (c >= 0x30FC && c <= 0x30FE);
}

}  // namespace dedupe
