#pragma once

#include <string>
#include <string_view>

#include "xml/xml_failure.hpp"

// Small parts are edited as UTF-8 text. A part stored as UTF-16 (allowed by XML, and met in
// the field) is turned into the same document in UTF-8 before an edit, so that byte positions
// and inserted markup mean what they say.
namespace dedupe {

// The part's XML in UTF-8: UTF-8 input comes back unchanged; UTF-16 (either byte order, with
// or without a byte-order mark) is decoded and its declaration's encoding becomes "UTF-8".
std::string as_utf8_xml(std::string bytes, const std::string& part_name);

// What the tokenizer of UTF-8 throws for a document in another encoding.
class UnsupportedEncoding : public XmlFailure {
  public:
    using XmlFailure::XmlFailure;
};

// A document read and rewritten as it streams goes through a tokenizer of UTF-8, and the rewrite
// copies its bytes and inserts among them: throws UnsupportedEncoding unless its first bytes
// (head) show UTF-8 or ASCII.
void require_utf8_encoding(std::string_view head);

}  // namespace dedupe
