#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// Small parts are edited as UTF-8 text. A part stored as UTF-16 (allowed by XML, and met in
// the field) is turned into the same document in UTF-8 before an edit, so that byte positions
// and inserted markup mean what they say.
namespace dedupe {

// The part's XML in UTF-8: UTF-8 input comes back unchanged; UTF-16 (either byte order, with
// or without a byte-order mark) is decoded and its declaration's encoding becomes "UTF-8".
std::string as_utf8_xml(std::string bytes, const std::string& part_name);

// What the tokenizer of UTF-8 throws for a part in another encoding.
struct UnsupportedEncoding : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A worksheet is read and rewritten as it streams, by a tokenizer of UTF-8, and the rewrite copies
// its bytes and inserts among them: throws UnsupportedEncoding unless its first bytes (head) show
// UTF-8 or ASCII.
void require_utf8_sheet_encoding(std::string_view head);

}  // namespace dedupe
