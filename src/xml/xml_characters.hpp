#pragma once

// Which code points XML allows in a document and in names. Beyond ASCII, names take only the
// letters that every edition of XML 1.0, and expat's tables with them, count as name characters:
// Latin-1 and the first Latin Extended-A block, Greek, Cyrillic, Hebrew and Arabic letters, kana,
// CJK ideographs and Hangul syllables. The editions disagree on rarer characters; a name holding
// one is refused as damage, which the documents read here never meet (their names are ASCII).
// The ASCII cases are inline, since every tag goes through them.
namespace dedupe {

constexpr bool is_xml_char(char32_t c) {
    return (c >= 0x20 && c <= 0xD7FF) || c == 0x9 || c == 0xA || c == 0xD ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool is_non_ascii_name_start(char32_t c);
bool is_non_ascii_name_char(char32_t c);

// Start and following characters of a name without its colon (namespaces give the colon its
// own meaning).
constexpr bool is_ascii_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_ascii_name_char(char c) {
    return is_ascii_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace dedupe
