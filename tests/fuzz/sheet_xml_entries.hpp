#pragma once

#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "platform/utf8.hpp"
#include "support/xml_events.hpp"
#include "xml/xml_characters.hpp"

// The tokenizer against expat on any bytes: both must accept or refuse alike and report the
// same events for what they accept, and the tokenizer fed in small pieces must report what it
// reports fed at once; only a name with a rare letter may be refused by the tokenizer alone. The
// first byte picks the size of the pieces, the rest is the document.
namespace dedupe::fuzz {

// Whether xml holds a non-ASCII character that names may not hold here (see xml_characters.hpp).
inline bool has_rare_letter(std::string_view xml) {
    for (std::size_t at = 0; at < xml.size();) {
        const char32_t c = decode_utf8(xml, at);
        if (c >= 0x80 && c != INVALID_UTF8 && !is_non_ascii_name_char(c)) {
            return true;
        }
    }
    return false;
}

inline void sheet_xml_entry(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    const std::size_t piece = 1 + static_cast<unsigned char>(bytes[0]) % 64;
    const std::string_view xml = bytes.substr(1);
    const test::XmlOutcome whole = test::by_tokenizer(xml, xml.size() + 1);
    if (whole.foreign_encoding) {
        return;
    }
    const test::XmlOutcome expected = test::by_expat(xml);
    if (!whole.failure.empty() && expected.failure.empty() && has_rare_letter(xml)) {
        return;  // a name with a letter the tokenizer refuses on purpose
    }
    fuzz_check(whole.failure.empty() == expected.failure.empty(),
               "the tokenizer and expat disagree on accepting the document (tokenizer: " +
                   whole.failure + "; expat: " + expected.failure + ")");
    fuzz_check(!whole.failure.empty() || whole.events == expected.events,
               "the tokenizer and expat report different events");
    const test::XmlOutcome streamed = test::by_tokenizer(xml, piece);
    fuzz_check(streamed.events == whole.events && streamed.failure == whole.failure,
               "the tokenizer reports otherwise when fed in pieces of " + std::to_string(piece));
}

}  // namespace dedupe::fuzz
