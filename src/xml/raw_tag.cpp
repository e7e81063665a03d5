#include "xml/raw_tag.hpp"

namespace dedupe {

namespace {

// Where the attributes end: the whitespace before "/>" or ">".
std::size_t attributes_end(std::string_view tag) {
    std::size_t at = raw_name_end(tag);
    RawAttribute attribute;
    while (next_raw_attribute(tag, at, attribute)) {
    }
    return at;
}

}  // namespace

void append_attribute(std::string& out, std::string_view name, std::string_view value) {
    out.push_back(' ');
    out.append(name);
    out.append("=\"");
    out.append(value);
    out.push_back('"');
}

std::string_view raw_tag_name(std::string_view tag) {
    return tag.substr(1, raw_name_end(tag) - 1);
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
    std::size_t at = raw_name_end(tag);
    RawAttribute attribute;
    while (next_raw_attribute(tag, at, attribute)) {
        if (attribute.name == name) {
            return attribute.value;
        }
    }
    return std::nullopt;
}

void append_edited_tag(std::string& out, std::string_view tag, std::span<const AttributeEdit> edits,
                       TagEnding ending) {
    const std::size_t after_name = raw_name_end(tag);
    out.append(tag.substr(0, after_name));
    std::size_t at = after_name;
    RawAttribute attribute;
    while (next_raw_attribute(tag, at, attribute)) {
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
    }
}

}  // namespace dedupe
