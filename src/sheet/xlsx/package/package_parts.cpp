#include "sheet/xlsx/package/package_parts.hpp"

#include <stdexcept>

#include "platform/ascii.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "xml/hex_digit.hpp"
#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {

namespace {

struct ContentTypesReader {
    XmlRun* run = nullptr;
    ContentTypes types;
};

void content_types_start(ContentTypesReader& reader, const char* name, const char** attributes) {
    const XmlName element = split_name(name);
    if (reader.run->depth != 2 || element.uri != CONTENT_TYPES_NAMESPACE) {
        return;
    }
    const char* type = find_attribute(attributes, "ContentType");
    if (element.local == "Default") {
        const char* extension = find_attribute(attributes, "Extension");
        if (extension != nullptr && type != nullptr) {
            reader.types.defaults.emplace_back(ascii_lowered(extension), type);
        }
    } else if (element.local == "Override") {
        const char* part = find_attribute(attributes, "PartName");
        if (part != nullptr && type != nullptr) {
            reader.types.overrides.push_back({normalize_part_name(resolve_target("", part)),
                                              type,
                                              {event_begin(*reader.run), 0}});
        }
    }
}

void content_types_end(ContentTypesReader& reader, const char* name) {
    if (reader.run->depth == 2 && !reader.types.overrides.empty() &&
        reader.types.overrides.back().element.end == 0 && split_name(name).local == "Override") {
        reader.types.overrides.back().element.end = event_end(*reader.run);
    }
    if (reader.run->depth == 1) {
        reader.types.root_end_tag = event_begin(*reader.run);
    }
}

struct RelationshipsReader {
    XmlRun* run = nullptr;
    Relationships relationships;
};

void relationships_start(RelationshipsReader& reader, const char* name, const char** attributes) {
    const XmlName element = split_name(name);
    if (reader.run->depth == 1 &&
        (element.local != "Relationships" || element.uri != PACKAGE_RELATIONSHIPS_NAMESPACE)) {
        throw std::runtime_error("The workbook is damaged: its part " + reader.run->part_name +
                                 " is not a relationships part.");
    }
    if (reader.run->depth != 2 || element.local != "Relationship" ||
        element.uri != PACKAGE_RELATIONSHIPS_NAMESPACE) {
        return;
    }
    Relationship relationship;
    const char* id = find_attribute(attributes, "Id");
    const char* type = find_attribute(attributes, "Type");
    const char* target = find_attribute(attributes, "Target");
    const char* mode = find_attribute(attributes, "TargetMode");
    relationship.id = id != nullptr ? id : "";
    relationship.type = type != nullptr ? type : "";
    relationship.target = target != nullptr ? target : "";
    relationship.external = mode != nullptr && std::string_view(mode) == "External";
    relationship.element.begin = event_begin(*reader.run);
    reader.relationships.items.push_back(std::move(relationship));
}

void relationships_end(RelationshipsReader& reader, const char* name) {
    if (reader.run->depth == 2 && split_name(name).local == "Relationship" &&
        !reader.relationships.items.empty() && reader.relationships.items.back().element.end == 0) {
        reader.relationships.items.back().element.end = event_end(*reader.run);
    }
    if (reader.run->depth == 1) {
        reader.relationships.root_end_tag = event_begin(*reader.run);
    }
}

std::string percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
            hex_digit_value(text[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(hex_digit_value(text[i + 1]) * 16 +
                                                hex_digit_value(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

}  // namespace

ContentTypes parse_content_types(std::string_view xml, std::string_view part_name) {
    ContentTypesReader reader;
    parse_xml_part<ContentTypesReader, content_types_start, content_types_end>(reader, xml,
                                                                               part_name);
    return std::move(reader.types);
}

std::string content_type_of(const ContentTypes& types, std::string_view part_name) {
    const std::string normalized = normalize_part_name(part_name);
    for (const auto& override_entry : types.overrides) {
        if (override_entry.part_name == normalized) {
            return override_entry.content_type;
        }
    }
    const std::size_t dot = normalized.rfind('.');
    const std::size_t slash = normalized.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    const std::string extension = normalized.substr(dot + 1);
    for (const auto& [default_extension, type] : types.defaults) {
        if (default_extension == extension) {
            return type;
        }
    }
    return {};
}

Relationships parse_relationships(std::string_view xml, std::string_view part_name) {
    RelationshipsReader reader;
    parse_xml_part<RelationshipsReader, relationships_start, relationships_end>(reader, xml,
                                                                                part_name);
    return std::move(reader.relationships);
}

std::string relationships_part_for(std::string_view part_name) {
    const std::string_view folder = part_folder(part_name);
    return std::string(folder) + "_rels/" + std::string(part_name.substr(folder.size())) + ".rels";
}

std::string_view part_folder(std::string_view part_name) {
    const std::size_t slash = part_name.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : part_name.substr(0, slash + 1);
}

std::string resolve_target(std::string_view source_folder, std::string_view target) {
    std::string decoded = percent_decode(target);
    for (char& c : decoded) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::string combined = !decoded.empty() && decoded.front() == '/'
                               ? decoded.substr(1)
                               : std::string(source_folder) + decoded;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= combined.size()) {
        const std::size_t slash = std::min(combined.find('/', start), combined.size());
        const std::string segment = combined.substr(start, slash - start);
        if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    std::string resolved;
    for (const auto& segment : segments) {
        if (!resolved.empty()) {
            resolved.push_back('/');
        }
        resolved += segment;
    }
    return resolved;
}

std::string_view relationship_kind(std::string_view type) {
    const std::size_t slash = type.rfind('/');
    return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

}  // namespace dedupe::xlsx
