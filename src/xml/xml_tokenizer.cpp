#include "xml/xml_tokenizer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/utf8.hpp"
#include "xml/hex_digit.hpp"
#include "xml/plain_text.hpp"
#include "xml/raw_tag.hpp"
#include "xml/xml_characters.hpp"
#include "xml/xml_encoding.hpp"

namespace dedupe {

namespace {

using Tokenizer = XmlTokenizer;

// A token that the window ends inside of.
constexpr std::size_t INCOMPLETE = std::string_view::npos;

constexpr std::string_view XMLNS_NAMESPACE = "http://www.w3.org/2000/xmlns/";
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Bytes that stand for themselves in attribute values (quotes aside): printable ASCII but the
// markup characters (character data has PLAIN_TEXT_BYTES). ASCII name characters have tables of
// their own, since every tag goes through them.
struct ByteClasses {
    std::array<bool, 256> value{};
    std::array<bool, 256> name_start{};
    std::array<bool, 256> name{};
    constexpr ByteClasses() {
        for (int c = 0x20; c < 0x80; ++c) {
            const auto at = static_cast<std::size_t>(c);
            value[at] = c != '&' && c != '<';
            name_start[at] = is_ascii_name_start(static_cast<char>(c));
            name[at] = is_ascii_name_char(static_cast<char>(c));
        }
    }
};
constexpr ByteClasses BYTE_CLASSES;

unsigned char byte(char c) {
    return static_cast<unsigned char>(c);
}

// One call's view of the input: the window, where it lies in the part, and whether it ends the
// part.
struct Scan {
    Tokenizer& t;
    std::string_view w;
    std::size_t base = 0;
    bool is_final = false;
};

// The window's bytes [at, at + size), known to lie inside it.
std::string_view slice(const Scan& s, std::size_t at, std::size_t size) {
    return {s.w.data() + at, size};
}

// Names are short: compared byte by byte, without a call.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

void hand_on_text(const XmlTokenizerHandlers& handlers, std::string_view text) {
    if (handlers.wants_text == nullptr || *handlers.wants_text) {
        handlers.text(handlers.context, text);
    }
}

[[noreturn]] void fail(const Scan& s, XML_Error code, std::size_t at) {
    TextPosition position = s.t.counted;
    const std::size_t from = s.t.position - s.base;
    advance_text_position(position, s.w.substr(from, std::max(at, from) - from));
    throw_not_well_formed(s.t.part_name, code, position.line, position.column);
}

std::size_t skip_spaces(const Scan& s, std::size_t at) {
    while (at < s.w.size() && is_xml_space(s.w[at])) {
        ++at;
    }
    return at;
}

// --- characters ---

// The UTF-8 sequence at at, checked to be an XML character and appended to out; INCOMPLETE
// when the bytes up to end hold only its beginning.
std::size_t multibyte_char(const Scan& s, std::size_t at, std::size_t end, std::string& out) {
    std::size_t next = at;
    s.t.non_ascii_read = true;
    const char32_t c = decode_utf8(s.w.substr(0, end), next);
    if (c == INVALID_UTF8 && next == end && end - at < utf8_sequence_length(byte(s.w[at]))) {
        return INCOMPLETE;
    }
    if (c == INVALID_UTF8 || !is_xml_char(c)) {
        fail(s, XML_ERROR_INVALID_TOKEN, at);
    }
    out.append(s.w.substr(at, next - at));
    return next;
}

void append_code_point(const Scan& s, std::size_t ampersand, char32_t c, std::string& out) {
    if (!is_xml_char(c)) {
        fail(s, XML_ERROR_BAD_CHAR_REF, ampersand);
    }
    append_utf8(out, c);
}

// "&#65;" or "&#x41;" at at (the '&'), appended to out.
std::size_t character_reference(const Scan& s, std::size_t at, std::size_t end, std::string& out) {
    std::size_t i = at + 2;
    const bool hex = i < end && s.w[i] == 'x';
    i += hex ? 1U : 0U;
    const std::size_t digits_begin = i;
    std::uint32_t value = 0;
    for (; i < end; ++i) {
        const char c = s.w[i];
        const int digit = hex ? hex_digit_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) {
            break;
        }
        value = std::min<std::uint32_t>(
            value * (hex ? 16U : 10U) + static_cast<std::uint32_t>(digit), 0x110000);
    }
    if (i == end) {
        return INCOMPLETE;
    }
    if (i == digits_begin || s.w[i] != ';') {
        fail(s, XML_ERROR_INVALID_TOKEN, i);
    }
    append_code_point(s, at, value, out);
    return i + 1;
}

// The entity or character reference at at (the '&'), appended to out. An undefined entity is
// reported at undefined_at: expat names the reference in text, the tag in an attribute.
std::size_t reference(const Scan& s, std::size_t at, std::size_t end, std::string& out,
                      std::size_t undefined_at) {
    if (at + 1 >= end) {
        return INCOMPLETE;
    }
    if (s.w[at + 1] == '#') {
        return character_reference(s, at, end, out);
    }
    std::size_t i = at + 1;
    if (!is_ascii_name_start(s.w[i])) {
        fail(s, XML_ERROR_INVALID_TOKEN, i);
    }
    while (i < end && is_ascii_name_char(s.w[i])) {
        ++i;
    }
    if (i == end) {
        return INCOMPLETE;
    }
    if (byte(s.w[i]) >= 0x80) {
        fail(s, XML_ERROR_UNDEFINED_ENTITY, undefined_at);  // only the five ASCII ones are defined
    }
    if (s.w[i] != ';') {
        fail(s, XML_ERROR_INVALID_TOKEN, i);
    }
    const std::string_view name = s.w.substr(at + 1, i - at - 1);
    if (name == "lt") {
        out.push_back('<');
    } else if (name == "gt") {
        out.push_back('>');
    } else if (name == "amp") {
        out.push_back('&');
    } else if (name == "quot") {
        out.push_back('"');
    } else if (name == "apos") {
        out.push_back('\'');
    } else {
        fail(s, XML_ERROR_UNDEFINED_ENTITY, undefined_at);
    }
    return i + 1;
}

enum class CharacterData : std::uint8_t {
    content,  // text among elements: references resolved, "]]>" refused
    literal   // CDATA, comments, processing instructions: taken as written
};

// The characters of [at, end) checked and appended to out, CR LF and lone CRs as LF; INCOMPLETE
// when a reference or UTF-8 sequence runs past end, at stop_at.
std::size_t read_characters(const Scan& s, std::size_t at, std::size_t end, CharacterData kind,
                            std::string& out, std::size_t& stop_at) {
    const auto& plain = PLAIN_TEXT_BYTES;
    while (at < end) {
        const std::size_t run = at;
        while (at < end && plain[byte(s.w[at])]) {
            ++at;
        }
        out.append(s.w.substr(run, at - run));
        if (at == end) {
            break;
        }
        const char c = s.w[at];
        std::size_t next = at + 1;
        if (c == '\r') {
            out.push_back('\n');
            next += next < end && s.w[next] == '\n' ? 1U : 0U;
        } else if (byte(c) >= 0x80) {
            next = multibyte_char(s, at, end, out);
        } else if (kind == CharacterData::literal && (c == '&' || c == ']' || c == '<')) {
            out.push_back(c);
        } else if (c == '&') {
            next = reference(s, at, end, out, at);
        } else if (c == ']') {
            if (s.w.substr(at, 3) == "]]>") {
                fail(s, XML_ERROR_INVALID_TOKEN, at + 2);
            }
            out.push_back(c);
        } else {
            fail(s, XML_ERROR_INVALID_TOKEN, at);
        }
        if (next == INCOMPLETE) {
            stop_at = at;
            return INCOMPLETE;
        }
        at = next;
    }
    return at;
}

// Where the plain characters from at on end (at a markup '<' when the text is plain).
std::size_t plain_text_end(const Scan& s, std::size_t at) {
    const char* const window = s.w.data();
    return static_cast<std::size_t>(dedupe::plain_text_end(window + at, window + s.w.size()) -
                                    window);
}

// Text from at up to end, where markup starts or (final) the part ends; plain up to plain_end.
void content_text(const Scan& s, std::size_t at, std::size_t plain_end, std::size_t end) {
    const XmlTokenizerHandlers& handlers = s.t.handlers;
    if (plain_end >= end) {
        if (end > at) {
            hand_on_text(handlers, slice(s, at, end - at));
        }
        return;
    }
    std::string& text = s.t.text;
    text.assign(slice(s, at, plain_end - at));
    std::size_t stop_at = 0;
    if (read_characters(s, plain_end, end, CharacterData::content, text, stop_at) == INCOMPLETE) {
        if (end < s.w.size()) {
            fail(s, XML_ERROR_INVALID_TOKEN, end);  // cut off by markup
        }
        fail(s, s.w[stop_at] == '&' ? XML_ERROR_UNCLOSED_TOKEN : XML_ERROR_PARTIAL_CHAR, stop_at);
    }
    hand_on_text(handlers, text);
}

// --- names ---

// qualified_name beyond its common case.
std::size_t any_qualified_name(const Scan& s, std::size_t at, std::size_t& colon) {
    colon = 0;
    std::size_t i = at;
    bool start = true;
    while (i < s.w.size()) {
        const char c = s.w[i];
        if (byte(c) < 0x80) {
            if (start) {
                if (!BYTE_CLASSES.name_start[byte(c)]) {
                    fail(s, XML_ERROR_INVALID_TOKEN, i);
                }
                start = false;
                ++i;
            }
            while (i < s.w.size() && BYTE_CLASSES.name[byte(s.w[i])]) {
                ++i;
            }
            if (i < s.w.size() && s.w[i] == ':' && colon == 0) {
                colon = i++;
                start = true;
                continue;
            }
            if (i < s.w.size() && byte(s.w[i]) < 0x80) {
                return i;
            }
            continue;
        }
        std::size_t next = i;
        s.t.non_ascii_read = true;
        const char32_t code_point = decode_utf8(s.w, next);
        if (code_point == INVALID_UTF8) {
            if (next == s.w.size() && !s.is_final) {
                return INCOMPLETE;
            }
            fail(s, XML_ERROR_INVALID_TOKEN, i);
        }
        if (start ? !is_non_ascii_name_start(code_point) : !is_non_ascii_name_char(code_point)) {
            if (start) {
                fail(s, XML_ERROR_INVALID_TOKEN, i);
            }
            return i;
        }
        i = next;
        start = false;
    }
    return INCOMPLETE;
}

// The end of the name starting at at: a name without a colon, or prefix:local; colon receives
// the colon's offset (0 without one). INCOMPLETE when the window ends inside the name. Inline
// for the common case of an ASCII name without a prefix.
[[gnu::always_inline]] inline std::size_t qualified_name(const Scan& s, std::size_t at,
                                                         std::size_t& colon) {
    std::size_t i = at;
    if (i < s.w.size() && BYTE_CLASSES.name_start[byte(s.w[i])]) {
        ++i;
        while (i < s.w.size() && BYTE_CLASSES.name[byte(s.w[i])]) {
            ++i;
        }
        if (i < s.w.size() && s.w[i] != ':' && byte(s.w[i]) < 0x80) {
            colon = 0;
            return i;
        }
    }
    return any_qualified_name(s, at, colon);
}

// --- start tags ---

std::string_view binding_prefix(const Tokenizer& t, const Tokenizer::Binding& binding) {
    return std::string_view(t.binding_bytes).substr(binding.prefix_begin, binding.prefix_size);
}

std::string_view binding_uri(const Tokenizer& t, std::ptrdiff_t index) {
    if (index < 0) {
        return {};
    }
    const Tokenizer::Binding& binding = t.bindings[static_cast<std::size_t>(index)];
    return {t.binding_bytes.data() + binding.uri_begin, binding.uri_size};
}

// The innermost binding of prefix; -1 when it has none.
std::ptrdiff_t find_binding(const Tokenizer& t, std::string_view prefix) {
    if (prefix.empty()) {
        return t.default_binding;
    }
    for (std::size_t i = t.bindings.size(); i-- > 0;) {
        if (binding_prefix(t, t.bindings[i]) == prefix) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

void add_binding(Tokenizer& t, std::string_view prefix, std::string_view uri) {
    Tokenizer::Binding binding;
    binding.prefix_begin = t.binding_bytes.size();
    binding.prefix_size = prefix.size();
    t.binding_bytes.append(prefix);
    binding.uri_begin = t.binding_bytes.size();
    binding.uri_size = uri.size();
    t.binding_bytes.append(uri);
    if (prefix.empty()) {
        t.default_binding = static_cast<std::ptrdiff_t>(t.bindings.size());
    }
    t.bindings.push_back(binding);
    t.default_checked_with = nullptr;
}

void drop_bindings(Tokenizer& t, std::size_t count) {
    if (count < t.bindings.size()) {
        t.default_checked_with = nullptr;
        t.binding_bytes.resize(t.bindings[count].prefix_begin);
        t.bindings.resize(count);
        while (t.default_binding >= static_cast<std::ptrdiff_t>(count) ||
               (t.default_binding >= 0 &&
                t.bindings[static_cast<std::size_t>(t.default_binding)].prefix_size != 0)) {
            --t.default_binding;
        }
    }
}

std::string_view attribute_name(const Scan& s, const Tokenizer::TagAttribute& attribute) {
    return slice(s, attribute.name_begin, attribute.name_size);
}

std::string_view attribute_value(const Tokenizer& t, const Tokenizer::TagAttribute& attribute) {
    return std::string_view(t.attribute_bytes).substr(attribute.value_begin, attribute.value_size);
}

// Names and values are short: copies of up to this many bytes go as one fixed-size move rather
// than a call, writing past their end into room that attribute_room keeps.
constexpr std::size_t SHORT_COPY = 16;

void copy_bytes(char* out, std::string_view bytes, const char* readable_end) {
    if (bytes.size() <= SHORT_COPY &&
        static_cast<std::size_t>(readable_end - bytes.data()) >= SHORT_COPY) {
        std::memcpy(out, bytes.data(), SHORT_COPY);
    } else {
        std::memcpy(out, bytes.data(), bytes.size());
    }
}

// Room for size more bytes at the end of attribute_bytes, whose size() is only its capacity:
// the attributes are written in place rather than appended piece by piece.
char* attribute_room(Tokenizer& t, std::size_t size) {
    if (t.attribute_bytes.size() - t.attribute_size < size) {
        t.attribute_bytes.resize(2 * (t.attribute_size + size));
    }
    return t.attribute_bytes.data() + t.attribute_size;
}

// The value in [at, end) that holds more than plain characters, decoded into out as expat
// normalises it (tab, CR, LF and CR LF each one space).
void decode_value(const Scan& s, std::size_t at, std::size_t end, std::size_t tag_begin,
                  std::string& out) {
    const auto& plain = BYTE_CLASSES.value;
    while (at < end) {
        const char c = s.w[at];
        std::size_t next = at + 1;
        if (plain[byte(c)]) {
            out.push_back(c);
        } else if (c == '\t' || c == '\n') {
            out.push_back(' ');
        } else if (c == '\r') {
            out.push_back(' ');
            next += next < end && s.w[next] == '\n' ? 1U : 0U;
        } else if (c == '&') {
            next = reference(s, at, end, out, tag_begin);
        } else if (byte(c) >= 0x80) {
            next = multibyte_char(s, at, end, out);
        } else {
            fail(s, XML_ERROR_INVALID_TOKEN, at);  // '<' or a control character
        }
        if (next == INCOMPLETE) {
            fail(s, XML_ERROR_INVALID_TOKEN, end);  // cut off by the closing quote
        }
        at = next;
    }
}

// The attribute's name and its value, whose opening quote stands at at, added to
// attribute_bytes. Returns the end after the closing quote.
std::size_t attribute_value_at(const Scan& s, std::size_t at, std::size_t tag_begin,
                               Tokenizer::TagAttribute& attribute) {
    Tokenizer& t = s.t;
    const char quote = s.w[at];
    const std::size_t begin = at + 1;
    std::size_t end = begin;
    while (end < s.w.size() && BYTE_CLASSES.value[byte(s.w[end])] && s.w[end] != quote) {
        ++end;
    }
    std::string_view value = slice(s, begin, end - begin);
    if (end == s.w.size() || s.w[end] != quote) {
        // More than plain characters: the value ends at the next quote, or the window ends first.
        const void* found = std::memchr(s.w.data() + end, quote, s.w.size() - end);
        if (found == nullptr) {
            // Unclosed for good: a character that cannot stand in a value is what expat reports.
            for (std::size_t i = end; s.is_final && i < s.w.size(); ++i) {
                if (s.w[i] == '<' || (byte(s.w[i]) < 0x20 && !is_xml_space(s.w[i]))) {
                    fail(s, XML_ERROR_INVALID_TOKEN, i);
                }
            }
            return INCOMPLETE;
        }
        const std::size_t plain_end = end;
        end = static_cast<std::size_t>(static_cast<const char*>(found) - s.w.data());
        t.text.assign(value);
        decode_value(s, plain_end, end, tag_begin, t.text);
        value = t.text;
    }
    const std::string_view name = attribute_name(s, attribute);
    char* out = attribute_room(t, name.size() + value.size() + 2 + 2 * SHORT_COPY);
    copy_bytes(out, name, s.w.data() + s.w.size());
    out[name.size()] = '\0';
    copy_bytes(
        out + name.size() + 1, value,
        value.data() == t.text.data() ? t.text.data() + t.text.size() : s.w.data() + s.w.size());
    out[name.size() + 1 + value.size()] = '\0';
    attribute.value_begin = t.attribute_size + name.size() + 1;
    attribute.value_size = value.size();
    t.attribute_size += name.size() + value.size() + 2;
    return end + 1;
}

// Two attributes of the tag with the same name, as written or (resolved) as namespace URI and
// local name: the later one's index, or npos.
std::size_t duplicate_attribute(const Scan& s, bool resolved) {
    const auto& attributes = s.t.tag_attributes;
    const auto key = [&](std::size_t i) {
        const auto& attribute = attributes[i];
        const std::string_view name = attribute_name(s, attribute);
        if (!resolved) {
            return std::pair(std::string_view{}, name);
        }
        return std::pair(
            binding_uri(s.t, attribute.binding),
            attribute.colon == 0 ? name : name.substr(attribute.colon - attribute.name_begin + 1));
    };
    const auto counts = [&](std::size_t i) { return !resolved || attributes[i].binding >= 0; };
    // Raw names that differ in size or first byte differ: most pairs need no comparison call.
    const auto may_match = [&](std::size_t i, std::size_t j) {
        return resolved || (attributes[i].name_size == attributes[j].name_size &&
                            s.w[attributes[i].name_begin] == s.w[attributes[j].name_begin]);
    };
    constexpr std::size_t FEW = 16;
    if (attributes.size() <= FEW) {
        for (std::size_t i = 1; i < attributes.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (counts(i) && counts(j) && may_match(i, j) && key(i) == key(j)) {
                    return i;
                }
            }
        }
        return std::string_view::npos;
    }
    // Many attributes: sorted, so that a hostile tag costs n log n rather than n squared.
    auto& order = s.t.duplicate_check;
    order.clear();
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (counts(i)) {
            order.push_back(i);
        }
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (key(order[i]) == key(order[i - 1])) {
            return std::max(order[i], order[i - 1]);
        }
    }
    return std::string_view::npos;
}

// Reads the start tag at at ('<') into tag_attributes; returns its end, INCOMPLETE, and sets
// empty for "/>". name_end receives the end of the element's name.
std::size_t read_start_tag(const Scan& s, std::size_t at, std::size_t& name_end, std::size_t& colon,
                           bool& empty) {
    Tokenizer& t = s.t;
    t.tag_attributes.clear();
    t.attribute_size = 0;
    t.prefixed_attributes = 0;
    t.declarations = 0;
    name_end = qualified_name(s, at + 1, colon);
    if (name_end == INCOMPLETE) {
        return INCOMPLETE;
    }
    std::size_t i = name_end;
    for (;;) {
        const std::size_t before_space = i;
        i = skip_spaces(s, i);
        if (i == s.w.size()) {
            return INCOMPLETE;
        }
        if (s.w[i] == '>') {
            empty = false;
            return i + 1;
        }
        if (s.w[i] == '/') {
            if (i + 1 == s.w.size()) {
                return INCOMPLETE;
            }
            if (s.w[i + 1] != '>') {
                fail(s, XML_ERROR_INVALID_TOKEN, i + 1);
            }
            empty = true;
            return i + 2;
        }
        if (i == before_space) {
            fail(s, XML_ERROR_INVALID_TOKEN, i);
        }
        Tokenizer::TagAttribute& attribute = t.tag_attributes.emplace_back();
        attribute.name_begin = i;
        i = qualified_name(s, i, attribute.colon);
        if (i == INCOMPLETE) {
            return INCOMPLETE;
        }
        attribute.name_size = i - attribute.name_begin;
        const std::string_view name = attribute_name(s, attribute);
        attribute.declaration =
            name.size() >= 5 && name[0] == 'x' &&
            (attribute.colon == 0 ? name == "xmlns" : name.starts_with("xmlns:"));
        t.prefixed_attributes += attribute.colon != 0 && !attribute.declaration ? 1U : 0U;
        t.declarations += attribute.declaration ? 1U : 0U;
        i = skip_spaces(s, i);
        if (i == s.w.size()) {
            return INCOMPLETE;
        }
        if (s.w[i] != '=') {
            fail(s, XML_ERROR_INVALID_TOKEN, i);
        }
        i = skip_spaces(s, i + 1);
        if (i == s.w.size()) {
            return INCOMPLETE;
        }
        if (s.w[i] != '"' && s.w[i] != '\'') {
            fail(s, XML_ERROR_INVALID_TOKEN, i);
        }
        i = attribute_value_at(s, i, at, attribute);
        if (i == INCOMPLETE) {
            return INCOMPLETE;
        }
    }
}

std::string_view attribute_prefix(const Scan& s, const Tokenizer::TagAttribute& attribute) {
    return attribute.colon == 0
               ? std::string_view{}
               : s.w.substr(attribute.name_begin, attribute.colon - attribute.name_begin);
}

// The tag's xmlns attributes, checked as expat checks them and bound for the element's scope.
void declare_namespaces(const Scan& s, std::size_t at) {
    Tokenizer& t = s.t;
    for (const Tokenizer::TagAttribute& attribute : t.tag_attributes) {
        if (!attribute.declaration) {
            continue;
        }
        const std::string_view prefix =
            attribute.colon == 0
                ? std::string_view{}
                : attribute_name(s, attribute).substr(attribute.colon - attribute.name_begin + 1);
        const std::string_view uri = attribute_value(t, attribute);
        if (prefix == "xmlns") {
            fail(s, XML_ERROR_RESERVED_PREFIX_XMLNS, at);
        }
        if (prefix == "xml") {
            if (uri != XML_NAMESPACE) {
                fail(s, XML_ERROR_RESERVED_PREFIX_XML, at);
            }
            continue;
        }
        if (uri == XML_NAMESPACE || uri == XMLNS_NAMESPACE) {
            fail(s, XML_ERROR_RESERVED_NAMESPACE_URI, at);
        }
        if (uri.empty() && !prefix.empty()) {
            fail(s, XML_ERROR_UNDECLARING_PREFIX, at);
        }
        // The separator would make "URI local" ambiguous; expat refuses it in a URI.
        if (uri.find(XML_NAME_SEPARATOR) != std::string_view::npos) {
            fail(s, XML_ERROR_SYNTAX, at);
        }
        add_binding(t, prefix, uri);
    }
}

// The NUL-terminated list of the tag's attributes that the handlers receive: straight from
// attribute_bytes, unless namespaces change their names.
const char** attribute_list(const Scan& s) {
    Tokenizer& t = s.t;
    if (t.prefixed_attributes == 0 && t.declarations == 0) {
        t.attribute_pointers.resize(2 * t.tag_attributes.size() + 1);
        const char** pointer = t.attribute_pointers.data();
        for (const Tokenizer::TagAttribute& attribute : t.tag_attributes) {
            const char* value = t.attribute_bytes.data() + attribute.value_begin;
            *pointer++ = value - attribute.name_size - 1;
            *pointer++ = value;
        }
        *pointer = nullptr;
        return t.attribute_pointers.data();
    }
    t.attribute_pointers.clear();
    std::string& list = t.resolved_attribute_bytes;
    list.clear();
    t.attribute_offsets.clear();
    for (const Tokenizer::TagAttribute& attribute : t.tag_attributes) {
        if (attribute.declaration) {
            continue;
        }
        t.attribute_offsets.push_back(list.size());
        const std::string_view name = attribute_name(s, attribute);
        if (attribute.colon == 0) {
            list.append(name);
        } else {
            list.append(binding_uri(t, attribute.binding));
            list.push_back(XML_NAME_SEPARATOR);
            list.append(name.substr(attribute.colon - attribute.name_begin + 1));
        }
        list.push_back('\0');
        t.attribute_offsets.push_back(list.size());
        list.append(attribute_value(t, attribute));
        list.push_back('\0');
    }
    for (const std::size_t offset : t.attribute_offsets) {
        t.attribute_pointers.push_back(list.data() + offset);
    }
    t.attribute_pointers.push_back(nullptr);
    return t.attribute_pointers.data();
}

// The start tag at at, read completely: namespaces bound and resolved, the element opened and
// the handlers told. Returns the tag's end, or INCOMPLETE.
std::size_t start_tag(const Scan& s, std::size_t at) {
    Tokenizer& t = s.t;
    std::size_t name_end = 0;
    std::size_t colon = 0;
    bool empty = false;
    const std::size_t end = read_start_tag(s, at, name_end, colon, empty);
    if (end == INCOMPLETE) {
        return INCOMPLETE;
    }
    const std::size_t raw_duplicate =
        t.tag_attributes.size() < 2 ? std::string_view::npos : duplicate_attribute(s, false);
    if (raw_duplicate != std::string_view::npos) {
        fail(s, XML_ERROR_DUPLICATE_ATTRIBUTE, t.tag_attributes[raw_duplicate].name_begin);
    }
    const std::size_t bindings_before = t.bindings.size();
    if (t.declarations != 0) {
        declare_namespaces(s, at);
    }
    const std::string_view qualified = slice(s, at + 1, name_end - at - 1);
    const std::string_view prefix =
        colon == 0 ? std::string_view{} : qualified.substr(0, colon - at - 1);
    const std::ptrdiff_t binding = find_binding(t, prefix);
    if (binding < 0 && colon != 0) {
        fail(s, XML_ERROR_UNBOUND_PREFIX, at);
    }
    for (Tokenizer::TagAttribute& attribute : t.tag_attributes) {
        if (t.prefixed_attributes == 0) {
            break;
        }
        if (attribute.colon != 0 && !attribute.declaration) {
            attribute.binding = find_binding(t, attribute_prefix(s, attribute));
            if (attribute.binding < 0) {
                fail(s, XML_ERROR_UNBOUND_PREFIX, at);
            }
        }
    }
    if (t.prefixed_attributes >= 2 && duplicate_attribute(s, true) != std::string_view::npos) {
        fail(s, XML_ERROR_DUPLICATE_ATTRIBUTE, at);
    }
    const std::size_t local_offset = colon == 0 ? 0 : colon - at;
    const XmlName name{binding_uri(t, binding), std::string_view(qualified.data() + local_offset,
                                                                 qualified.size() - local_offset)};
    const XmlTokenizerHandlers& handlers = t.handlers;
    ++t.depth;
    handlers.start(handlers.context, name, attribute_list(s), s.base + at, s.base + end);
    if (empty) {
        handlers.end(handlers.context, name, s.base + end, s.base + end);
        --t.depth;
        drop_bindings(t, bindings_before);
        return end;
    }
    Tokenizer::OpenElement element;
    element.name_begin = t.open_names.size();
    element.name_size = qualified.size();
    element.local_offset = local_offset;
    element.bindings_before = bindings_before;
    element.binding = binding;
    t.open_names.append(qualified);
    t.open.push_back(element);
    return end;
}

// Whether the handlers are offered the element that starts here (see XmlTokenizerHandlers).
bool offers_element(Tokenizer& t) {
    const XmlTokenizerHandlers& handlers = t.handlers;
    if (handlers.element == nullptr || handlers.element_namespace == nullptr) {
        return false;
    }
    if (t.default_checked_with != handlers.element_namespace) {
        t.default_offers_elements =
            t.default_binding >= 0 && handlers.element_namespace(binding_uri(t, t.default_binding));
        t.default_checked_with = handlers.element_namespace;
    }
    return t.default_offers_elements;
}

// --- other markup ---

std::size_t end_tag(const Scan& s, std::size_t at) {
    Tokenizer& t = s.t;
    std::size_t colon = 0;
    const std::size_t name_end = qualified_name(s, at + 2, colon);
    if (name_end == INCOMPLETE) {
        return INCOMPLETE;
    }
    const std::size_t close = skip_spaces(s, name_end);
    if (close == s.w.size()) {
        return INCOMPLETE;
    }
    if (s.w[close] != '>') {
        fail(s, XML_ERROR_INVALID_TOKEN, close);
    }
    const Tokenizer::OpenElement element = t.open.back();
    const std::string_view qualified =
        std::string_view(t.open_names.data() + element.name_begin, element.name_size);
    if (!same_name(slice(s, at + 2, name_end - at - 2), qualified)) {
        fail(s, XML_ERROR_TAG_MISMATCH, at + 2);
    }
    const XmlName name{binding_uri(t, element.binding),
                       std::string_view(qualified.data() + element.local_offset,
                                        qualified.size() - element.local_offset)};
    const XmlTokenizerHandlers& handlers = t.handlers;
    handlers.end(handlers.context, name, s.base + at, s.base + close + 1);
    --t.depth;
    t.open.pop_back();
    t.open_names.resize(element.name_begin);
    drop_bindings(t, element.bindings_before);
    if (t.open.empty()) {
        t.stage = Tokenizer::Stage::epilog;
    }
    return close + 1;
}

// How much of keyword the bytes at at match: its size when whole, INCOMPLETE when the window
// ends inside it; a mismatch fails at the first differing byte.
std::size_t expect_keyword(const Scan& s, std::size_t at, std::string_view keyword,
                           XML_Error code) {
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (at + i == s.w.size()) {
            return INCOMPLETE;
        }
        if (s.w[at + i] != keyword[i]) {
            fail(s, code, at + i);
        }
    }
    return at + keyword.size();
}

// A comment at at: "--" may stand only at its end.
std::size_t comment(const Scan& s, std::size_t at) {
    const std::size_t open = expect_keyword(s, at, "<!--", XML_ERROR_INVALID_TOKEN);
    if (open == INCOMPLETE) {
        return INCOMPLETE;
    }
    const std::size_t dashes = s.w.find("--", open);
    if (dashes == std::string_view::npos || dashes + 2 == s.w.size()) {
        return INCOMPLETE;
    }
    std::size_t stop_at = 0;
    s.t.text.clear();
    read_characters(s, open, dashes, CharacterData::literal, s.t.text, stop_at);
    if (s.w[dashes + 2] != '>') {
        fail(s, XML_ERROR_INVALID_TOKEN, dashes + 2);
    }
    return dashes + 3;
}

// A CDATA section at at: its characters are text.
std::size_t cdata_section(const Scan& s, std::size_t at) {
    const std::size_t open = expect_keyword(s, at, "<![CDATA[", XML_ERROR_INVALID_TOKEN);
    if (open == INCOMPLETE) {
        return INCOMPLETE;
    }
    const std::size_t close = s.w.find("]]>", open);
    if (close == std::string_view::npos) {
        return INCOMPLETE;
    }
    std::string& text = s.t.text;
    text.clear();
    std::size_t stop_at = 0;
    read_characters(s, open, close, CharacterData::literal, text, stop_at);
    if (!text.empty()) {
        hand_on_text(s.t.handlers, text);
    }
    return close + 3;
}

bool is_xml_ignoring_case(std::string_view name) {
    return name.size() == 3 && (name[0] == 'x' || name[0] == 'X') &&
           (name[1] == 'm' || name[1] == 'M') && (name[2] == 'l' || name[2] == 'L');
}

// The pseudo-attributes of the XML declaration, from after "<?xml": version, then encoding and
// standalone, each optional, in that order.
std::size_t declaration(const Scan& s, std::size_t at) {
    static constexpr std::string_view NAMES[] = {"version", "encoding", "standalone"};
    std::size_t next_name = 0;
    std::size_t i = at;
    for (;;) {
        const std::size_t before_space = i;
        i = skip_spaces(s, i);
        if (i == s.w.size()) {
            return INCOMPLETE;
        }
        if (s.w[i] == '?' && next_name > 0) {
            if (i + 1 == s.w.size()) {
                return INCOMPLETE;
            }
            if (s.w[i + 1] != '>') {
                fail(s, XML_ERROR_XML_DECL, i + 1);
            }
            return i + 2;
        }
        if (i == before_space) {
            fail(s, XML_ERROR_XML_DECL, i);
        }
        const std::size_t name_begin = i;
        while (i < s.w.size() && s.w[i] >= 'a' && s.w[i] <= 'z') {
            ++i;
        }
        if (i == s.w.size()) {
            return INCOMPLETE;
        }
        const std::string_view name = s.w.substr(name_begin, i - name_begin);
        std::size_t index = next_name;
        while (index < 3 && NAMES[index] != name) {
            ++index;
        }
        if (index == 3 || (next_name == 0 && index != 0)) {
            fail(s, XML_ERROR_XML_DECL, name_begin);
        }
        next_name = index + 1;
        i = skip_spaces(s, i);
        if (i < s.w.size() && s.w[i] != '=') {
            fail(s, XML_ERROR_XML_DECL, i);
        }
        i = skip_spaces(s, i + 1);
        if (i >= s.w.size()) {
            return INCOMPLETE;
        }
        const char quote = s.w[i];
        if (quote != '"' && quote != '\'') {
            fail(s, XML_ERROR_XML_DECL, i);
        }
        const std::size_t value_begin = i + 1;
        const std::size_t value_end = s.w.find(quote, value_begin);
        if (value_end == std::string_view::npos) {
            return INCOMPLETE;
        }
        const std::string_view value = s.w.substr(value_begin, value_end - value_begin);
        // expat points at the first wrong character of a version or encoding, at the start of
        // a wrong standalone.
        std::size_t wrong = value.empty() ? 0 : std::string_view::npos;
        for (std::size_t k = 0; k < value.size() && index < 2 && wrong == std::string_view::npos;
             ++k) {
            const char c = value[k];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool other = (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
            if (!(letter || (other && (index == 0 || k > 0)))) {
                wrong = k;
            }
        }
        if (index == 2 && value != "yes" && value != "no") {
            wrong = 0;
        }
        if (wrong != std::string_view::npos) {
            fail(s, XML_ERROR_XML_DECL, value_begin + wrong);
        }
        i = value_end + 1;
    }
}

// A processing instruction at at, or the XML declaration where one may stand.
std::size_t processing_instruction(const Scan& s, std::size_t at) {
    std::size_t colon = 0;
    const std::size_t target_end = qualified_name(s, at + 2, colon);
    if (target_end == INCOMPLETE) {
        return INCOMPLETE;
    }
    if (colon != 0) {
        fail(s, XML_ERROR_INVALID_TOKEN, colon);
    }
    const std::string_view target = s.w.substr(at + 2, target_end - at - 2);
    if (target == "xml") {
        if (s.base + at != s.t.declaration_at || s.t.stage != Tokenizer::Stage::prolog) {
            fail(s, XML_ERROR_MISPLACED_XML_PI, at);
        }
        const std::size_t end = declaration(s, target_end);
        if (end != INCOMPLETE) {
            require_utf8_encoding(s.w.substr(at, end - at));
        }
        return end;
    }
    if (is_xml_ignoring_case(target)) {
        fail(s, XML_ERROR_INVALID_TOKEN, target_end);
    }
    if (target_end == s.w.size()) {
        return INCOMPLETE;
    }
    if (s.w[target_end] == '?') {  // no content: "?>" right after the target
        if (target_end + 1 == s.w.size()) {
            return INCOMPLETE;
        }
        if (s.w[target_end + 1] != '>') {
            fail(s, XML_ERROR_INVALID_TOKEN, target_end + 1);
        }
        return target_end + 2;
    }
    if (!is_xml_space(s.w[target_end])) {
        fail(s, XML_ERROR_INVALID_TOKEN, target_end);
    }
    const std::size_t close = s.w.find("?>", target_end);
    if (close == std::string_view::npos) {
        return INCOMPLETE;
    }
    std::size_t stop_at = 0;
    s.t.text.clear();
    read_characters(s, target_end, close, CharacterData::literal, s.t.text, stop_at);
    return close + 2;
}

// Markup at at ('<') inside the root.
std::size_t content_markup(const Scan& s, std::size_t at) {
    if (at + 1 == s.w.size()) {
        return INCOMPLETE;
    }
    switch (s.w[at + 1]) {
        case '/':
            return end_tag(s, at);
        case '?':
            return processing_instruction(s, at);
        case '!':
            if (at + 2 == s.w.size()) {
                return INCOMPLETE;
            }
            if (s.w[at + 2] == '[') {
                return cdata_section(s, at);
            }
            return comment(s, at);
        default:
            if (offers_element(s.t)) {
                const XmlTokenizerHandlers& handlers = s.t.handlers;
                const std::size_t end = handlers.element(handlers.context, s.w, at);
                if (end != INCOMPLETE) {
                    return end;
                }
            }
            return start_tag(s, at);
    }
}

// Markup at at ('<') before or after the root.
std::size_t outer_markup(const Scan& s, std::size_t at) {
    const bool before_root = s.t.stage == Tokenizer::Stage::prolog;
    if (at + 2 >= s.w.size()) {
        return INCOMPLETE;
    }
    const char next = s.w[at + 1];
    if (next == '?') {
        return processing_instruction(s, at);
    }
    if (next == '!' && s.w[at + 2] == '-') {
        return comment(s, at);
    }
    if (next == '/') {
        fail(s, XML_ERROR_INVALID_TOKEN, at + 1);
    }
    if (!before_root) {
        fail(s, XML_ERROR_JUNK_AFTER_DOC_ELEMENT, at);
    }
    if (next == '!') {
        if (s.w[at + 2] == '[') {
            fail(s, XML_ERROR_SYNTAX, at);
        }
        if (expect_keyword(s, at, "<!DOCTYPE", XML_ERROR_INVALID_TOKEN) == INCOMPLETE) {
            return INCOMPLETE;
        }
        throw_doctype_refused(s.t.part_name);
    }
    const std::size_t end = start_tag(s, at);
    if (end != INCOMPLETE) {
        s.t.stage = s.t.open.empty() ? Tokenizer::Stage::epilog : Tokenizer::Stage::content;
    }
    return end;
}

// The first bytes: a UTF-16 or otherwise foreign encoding is refused, a UTF-8 BOM passed.
bool begin_document(const Scan& s, std::size_t& at) {
    if (s.w.size() - at < 5 && !s.is_final) {
        return false;
    }
    require_utf8_encoding(s.w.substr(at, 5));
    if (s.w.substr(at).starts_with(UTF8_BOM)) {
        at += UTF8_BOM.size();
        s.t.non_ascii_read = true;
    }
    s.t.declaration_at = s.base + at;
    s.t.stage = Tokenizer::Stage::prolog;
    add_binding(s.t, "xml", XML_NAMESPACE);  // bound in every document
    return true;
}

// Fails for the characters at at before the root, as expat does: it reads a run of name
// characters as a token out of place (or one cut off by what follows). Returns only when the
// window ends inside the run.
void fail_text_before_root(const Scan& s, std::size_t at) {
    std::size_t i = at;
    while (i < s.w.size()) {
        std::size_t next = i + 1;
        if (byte(s.w[i]) < 0x80) {
            if (!is_ascii_name_char(s.w[i]) && s.w[i] != ':') {
                break;
            }
        } else {
            next = i;
            const char32_t c = decode_utf8(s.w, next);
            if (c == INVALID_UTF8 && next == s.w.size() && !s.is_final) {
                return;  // a character the window cuts
            }
            if (c == INVALID_UTF8 || !is_non_ascii_name_char(c)) {
                break;
            }
        }
        i = next;
    }
    if (i == s.w.size() && !s.is_final) {
        return;
    }
    if (i == at) {
        fail(s, XML_ERROR_INVALID_TOKEN, at);
    }
    if (i == s.w.size() || is_xml_space(s.w[i])) {
        fail(s, XML_ERROR_SYNTAX, at);
    }
    fail(s, XML_ERROR_INVALID_TOKEN, i);
}

// Final input ends with the token at at unfinished.
[[noreturn]] void fail_unfinished(const Scan& s, std::size_t at) {
    if (s.t.stage == Tokenizer::Stage::content && s.w.substr(at).starts_with("<![CDATA[")) {
        fail(s, XML_ERROR_UNCLOSED_CDATA_SECTION, s.w.size());
    }
    fail(s, XML_ERROR_UNCLOSED_TOKEN, at);
}

// Reads tokens from at on; returns where reading stopped (the start of an unfinished token or
// text, or the window's end).
std::size_t read_tokens(const Scan& s, std::size_t at) {
    Tokenizer& t = s.t;
    for (;;) {
        std::size_t markup = at;
        if (t.stage == Tokenizer::Stage::content) {
            // Text among cells is short and mostly plain: one pass finds its end; otherwise the
            // markup after it is searched for.
            const std::size_t plain_end = plain_text_end(s, at);
            markup = plain_end;
            if (plain_end < s.w.size() && s.w[plain_end] == '<') {
                if (markup > at) {
                    hand_on_text(t.handlers, slice(s, at, markup - at));
                }
            } else {
                const void* found =
                    plain_end < s.w.size()
                        ? std::memchr(s.w.data() + plain_end, '<', s.w.size() - plain_end)
                        : nullptr;
                if (found == nullptr) {
                    return at;
                }
                markup = static_cast<std::size_t>(static_cast<const char*>(found) - s.w.data());
                content_text(s, at, plain_end, markup);
            }
        } else {
            markup = skip_spaces(s, at);
            if (markup == s.w.size()) {
                return markup;
            }
            if (s.w[markup] != '<') {
                if (t.stage == Tokenizer::Stage::epilog) {
                    fail(s, XML_ERROR_JUNK_AFTER_DOC_ELEMENT, markup);
                }
                fail_text_before_root(s, markup);
                return markup;
            }
        }
        const std::size_t end = t.stage == Tokenizer::Stage::content ? content_markup(s, markup)
                                                                     : outer_markup(s, markup);
        if (end == INCOMPLETE) {
            if (s.is_final) {
                fail_unfinished(s, markup);
            }
            return markup;
        }
        at = end;
    }
}

// The checks once the part has ended at stop (where reading stopped).
void finish_document(const Scan& s, std::size_t stop) {
    if (s.t.stage == Tokenizer::Stage::content && stop < s.w.size()) {
        content_text(s, stop, plain_text_end(s, stop), s.w.size());
    }
    if (s.t.stage != Tokenizer::Stage::epilog) {
        fail(s, XML_ERROR_NO_ELEMENTS, s.w.size());
    }
}

}  // namespace

void tokenize_xml(XmlTokenizer& tokenizer, std::string_view window, std::size_t window_start,
                  bool is_final) {
    const std::size_t window_end = window_start + window.size();
    if (!is_final && window_end < tokenizer.wait_until) {
        return;
    }
    const Scan s{tokenizer, window, window_start, is_final};
    std::size_t at = tokenizer.position - window_start;
    if (tokenizer.stage == Tokenizer::Stage::start && !begin_document(s, at)) {
        return;
    }
    const std::size_t stop = read_tokens(s, at);
    if (is_final) {
        finish_document(s, stop);
    }
    const std::size_t from = tokenizer.position - window_start;
    // Every byte above 0x7F goes through the checks of UTF-8, which note it: most pieces of a
    // sheet are ASCII, and their columns are their bytes.
    advance_text_position(tokenizer.counted, window.substr(from, stop - from),
                          !tokenizer.non_ascii_read);
    tokenizer.non_ascii_read = false;
    tokenizer.position = window_start + stop;
    // An unfinished token is read again from its start: waiting until the window has grown by
    // its size keeps a huge token from being read once per piece of input.
    tokenizer.wait_until = window_end + (window.size() - stop);
}

}  // namespace dedupe
