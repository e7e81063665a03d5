#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xml/text_position.hpp"
#include "xml/xml_parser.hpp"

// A streaming tokenizer of UTF-8 XML, for the parts too big for expat's pace, read and rewritten
// alike. It checks well-formedness as the expat set-up of xml_parser.hpp does (nesting, names,
// attributes and their uniqueness, references, UTF-8 and XML characters, namespaces, the
// declaration, one root, a complete document), refuses a document type declaration, and reports
// what expat's handlers would see: elements with their namespace resolved and their attributes as
// expat lists them, element ends, character data with references resolved and line ends as LF,
// and the bytes each tag spans in the document. A malformed document gets expat's reason, at
// expat's line and column.
//
// It reads windows of the document as they stream in, and keeps nothing of the bytes it has
// passed. The document must be UTF-8 (or ASCII); another encoding is refused as such.
namespace dedupe {

struct XmlTokenizerHandlers {
    void* context = nullptr;
    // An element starts: its tag spans [begin, end) of the part. attributes as expat gives them
    // (name, value, ..., null; a prefixed name as "URI local", xmlns declarations left out).
    void (*start)(void* context, const XmlName& name, const char** attributes, std::size_t begin,
                  std::size_t end) = nullptr;
    // An element ends: its end tag spans [begin, end); for an empty element both are the end of
    // its tag.
    void (*end)(void* context, const XmlName& name, std::size_t begin, std::size_t end) = nullptr;
    // Character data inside the root; one run of text may arrive in several pieces.
    void (*text)(void* context, std::string_view text) = nullptr;
    // When set, text is handed on only while it points at true (it is checked all the same): the
    // handlers say after each element what they want, which spares a call on most texts.
    const bool* wants_text = nullptr;
    // When set: offered the window from each start tag inside the root on (at is its '<'),
    // where names without a prefix lie in a namespace that element_namespace accepts. It may
    // take the whole element itself, where its bytes are well-formed on their own and declare
    // or use no prefix, by doing what the calls for its tags and text would do; it returns
    // where the element ends in the window, or npos to leave it to the tokenizer.
    std::size_t (*element)(void* context, std::string_view window, std::size_t at) = nullptr;
    bool (*element_namespace)(std::string_view uri) = nullptr;
};

struct XmlTokenizer {
    XmlTokenizerHandlers handlers;
    std::string part_name;
    // The depth of the element being handled, the root's 1, in its start and its end handler
    // alike (as XmlRun's); between elements, that of the innermost open one.
    int depth = 0;

    // What follows is the tokenizer's own state.
    enum class Stage : std::uint8_t { start, prolog, content, epilog };
    Stage stage = Stage::start;
    std::size_t position = 0;        // the absolute offset of the next byte to read
    std::size_t wait_until = 0;      // an unfinished token is tried again once this much is in
    std::size_t declaration_at = 0;  // where an XML declaration may stand (after a BOM)
    TextPosition counted;            // line and column at position
    bool non_ascii_read = false;     // since position: a byte above 0x7F went by
    // Namespace bindings in scope, innermost last; their prefixes and URIs lie in binding_bytes.
    struct Binding {
        std::size_t prefix_begin = 0;
        std::size_t prefix_size = 0;
        std::size_t uri_begin = 0;
        std::size_t uri_size = 0;
    };
    std::vector<Binding> bindings;
    std::string binding_bytes;
    std::ptrdiff_t default_binding = -1;  // the innermost binding of no prefix
    // What handlers.element_namespace said of the default binding's URI, and the test asked:
    // asked again once the bindings or the test change.
    bool (*default_checked_with)(std::string_view uri) = nullptr;
    bool default_offers_elements = false;
    // Open elements, innermost last; their qualified names lie in open_names.
    struct OpenElement {
        std::size_t name_begin = 0;
        std::size_t name_size = 0;
        std::size_t local_offset = 0;
        std::size_t bindings_before = 0;
        std::ptrdiff_t binding = -1;  // of its namespace; -1 for none
    };
    std::vector<OpenElement> open;
    std::string open_names;
    // The start tag being read: its attributes' names (offsets in the window) and values, each
    // attribute in attribute_bytes as its name, NUL, decoded value, NUL (attribute_size bytes).
    struct TagAttribute {
        std::size_t name_begin = 0;
        std::size_t name_size = 0;
        std::size_t colon = 0;        // offset of the colon in the name; 0 for none
        std::size_t value_begin = 0;  // in attribute_bytes
        std::size_t value_size = 0;
        std::ptrdiff_t binding = -1;
        bool declaration = false;  // xmlns or xmlns:prefix
    };
    std::vector<TagAttribute> tag_attributes;
    std::size_t prefixed_attributes = 0;  // of the tag's attributes, declarations aside
    std::size_t declarations = 0;
    std::string attribute_bytes;
    std::size_t attribute_size = 0;
    std::string resolved_attribute_bytes;  // when namespaces change the names handed on
    std::vector<std::size_t> attribute_offsets;
    std::vector<const char*> attribute_pointers;
    std::vector<std::size_t> duplicate_check;
    std::string text;
};

// Reads the complete tokens of window, whose first byte lies at absolute offset window_start,
// from tokenizer.position on (which the window must hold). A token cut off by the window's end
// waits for more input, unless is_final: then the document is complete or malformed.
void tokenize_xml(XmlTokenizer& tokenizer, std::string_view window, std::size_t window_start,
                  bool is_final);

// A tokenizer standing between two tokens goes on at position, as for a piece of a part read
// apart from the bytes before it: its lines and columns are counted from there.
inline void resume_tokenizer_at(XmlTokenizer& tokenizer, std::size_t position) {
    tokenizer.position = position;
    tokenizer.wait_until = 0;
    tokenizer.counted = TextPosition{};
    tokenizer.non_ascii_read = false;
}

}  // namespace dedupe
