#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Start tags as they stand in the file ("<x:row r="2" spans="1:3">"), edited without
// re-serialising: untouched attributes keep their bytes, quoting and order.
namespace dedupe {

// The pieces below are inline: the sheet rewrite uses them on every tag it edits.

inline bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The index of the '>' that ends the tag starting at text[begin], quotes respected; npos when
// the text ends first.
inline std::size_t tag_end(std::string_view text, std::size_t begin) {
    char quote = 0;
    for (std::size_t i = begin + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

// Where the element name of tag ("<x:row ...") ends.
inline std::size_t raw_name_end(std::string_view tag) {
    std::size_t at = 1;
    while (at < tag.size() && !is_xml_space(tag[at]) && tag[at] != '/' && tag[at] != '>') {
        ++at;
    }
    return at;
}

struct RawAttribute {
    std::string_view name;
    std::string_view value;  // as written, entities not decoded
    std::size_t begin = 0;   // the whitespace before the name
    std::size_t end = 0;     // after the closing quote
};

// Reads the attribute of tag at or after at; false at the end of the tag.
inline bool next_raw_attribute(std::string_view tag, std::size_t& at, RawAttribute& attribute) {
    attribute.begin = at;
    while (at < tag.size() && is_xml_space(tag[at])) {
        ++at;
    }
    if (at >= tag.size() || tag[at] == '/' || tag[at] == '>') {
        at = attribute.begin;
        return false;
    }
    const std::size_t name_start = at;
    while (at < tag.size() && tag[at] != '=' && !is_xml_space(tag[at])) {
        ++at;
    }
    attribute.name = tag.substr(name_start, at - name_start);
    while (at < tag.size() && (is_xml_space(tag[at]) || tag[at] == '=')) {
        ++at;
    }
    if (at >= tag.size()) {
        return false;
    }
    const char quote = tag[at];
    const std::size_t value_start = ++at;
    while (at < tag.size() && tag[at] != quote) {
        ++at;
    }
    attribute.value = tag.substr(value_start, at - value_start);
    if (at < tag.size()) {
        ++at;
    }
    attribute.end = at;
    return true;
}

std::string_view raw_tag_name(std::string_view tag);
// "x:" for "x:row", empty without a prefix.
std::string_view name_prefix(std::string_view qualified_name);
bool is_self_closing(std::string_view tag);
// The attribute's value as written (entities not decoded); nullopt when absent.
std::optional<std::string_view> raw_attribute(std::string_view tag, std::string_view name);

// Appends ` name="value"`, value already escaped.
void append_attribute(std::string& out, std::string_view name, std::string_view value);

struct AttributeEdit {
    std::string_view name;
    std::optional<std::string_view> value;  // nullopt removes; a value (already escaped) sets
};

// keep: the tag ends as it did; open: an empty element's tag becomes a start tag.
enum class TagEnding { keep, open };

// Appends tag with the edits applied: a present attribute is replaced in place or removed, an
// absent one with a value is added after the others.
void append_edited_tag(std::string& out, std::string_view tag, std::span<const AttributeEdit> edits,
                       TagEnding ending = TagEnding::keep);

}  // namespace dedupe
