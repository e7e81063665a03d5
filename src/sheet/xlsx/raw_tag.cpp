#include "sheet/xlsx/raw_tag.hpp"

namespace dedupe::xlsx {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct RawAttribute {
    std::string_view name;
    std::string_view value;
    std::size_t begin = 0;  // the whitespace before the name
    std::size_t end = 0;    // after the closing quote
};

std::size_t name_end(std::string_view tag) {
    std::size_t at = 1;
    while (at < tag.size() && !is_space(tag[at]) && tag[at] != '/' && tag[at] != '>') {
        ++at;
    }
    return at;
}

// Reads the attribute at or after at; false at the end of the tag.
bool next_attribute(std::string_view tag, std::size_t& at, RawAttribute& attribute) {
    attribute.begin = at;
    while (at < tag.size() && is_space(tag[at])) {
        ++at;
    }
    if (at >= tag.size() || tag[at] == '/' || tag[at] == '>') {
        at = attribute.begin;
        return false;
    }
    const std::size_t name_start = at;
    while (at < tag.size() && tag[at] != '=' && !is_space(tag[at])) {
        ++at;
    }
    attribute.name = tag.substr(name_start, at - name_start);
    while (at < tag.size() && (is_space(tag[at]) || tag[at] == '=')) {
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

// Where the attributes end: the whitespace before "/>" or ">".
std::size_t attributes_end(std::string_view tag) {
    std::size_t at = name_end(tag);
    RawAttribute attribute;
    while (next_attribute(tag, at, attribute)) {
    }
    return at;
}

void append_attribute(std::string& out, std::string_view name, std::string_view value) {
    out.push_back(' ');
    out.append(name);
    out.append("=\"");
    out.append(value);
    out.push_back('"');
}

}  // namespace

std::string_view raw_tag_name(std::string_view tag) {
    return tag.substr(1, name_end(tag) - 1);
}

std::string_view name_prefix(std::string_view qualified_name) {
    const std::size_t colon = qualified_name.find(':');
    return colon == std::string_view::npos ? std::string_view{}
                                           : qualified_name.substr(0, colon + 1);
}

bool is_self_closing(std::string_view tag) {
    return tag.size() >= 2 && tag[tag.size() - 2] == '/' && tag.back() == '>';
}

std::optional<std::string_view> raw_attribute(std::string_view tag, std::string_view name) {
    std::size_t at = name_end(tag);
    RawAttribute attribute;
    while (next_attribute(tag, at, attribute)) {
        if (attribute.name == name) {
            return attribute.value;
        }
    }
    return std::nullopt;
}

void append_edited_tag(std::string& out, std::string_view tag, std::span<const AttributeEdit> edits,
                       TagEnding ending) {
    const std::size_t after_name = name_end(tag);
    out.append(tag.substr(0, after_name));
    std::size_t at = after_name;
    RawAttribute attribute;
    while (next_attribute(tag, at, attribute)) {
        const AttributeEdit* match = nullptr;
        for (const AttributeEdit& edit : edits) {
            if (edit.name == attribute.name) {
                match = &edit;
            }
        }
        if (match == nullptr) {
            out.append(tag.substr(attribute.begin, attribute.end - attribute.begin));
        } else if (match->value) {
            append_attribute(out, attribute.name, *match->value);
        }
    }
    // Attributes that the tag lacks go after its own.
    for (const AttributeEdit& edit : edits) {
        if (edit.value && !raw_attribute(tag, edit.name)) {
            append_attribute(out, edit.name, *edit.value);
        }
    }
    const std::string_view rest = tag.substr(attributes_end(tag));
    switch (ending) {
        case TagEnding::keep:
            out.append(rest);
            break;
        case TagEnding::open:
            out.push_back('>');
            break;
        case TagEnding::self_close:
            out.append("/>");
            break;
    }
}

}  // namespace dedupe::xlsx
