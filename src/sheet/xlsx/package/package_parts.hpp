#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xlsx/package/package.hpp"

// The package's directory: content types and relationships, with the byte range of each
// element so that a rewrite can drop or add one and copy the rest unchanged.
namespace dedupe::xlsx {

struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct Relationship {
    std::string id;
    std::string type;
    std::string target;
    bool external = false;
    ByteRange element;
};

struct ContentTypeOverride {
    std::string part_name;  // normalised
    std::string content_type;
    ByteRange element;
};

struct ContentTypes {
    std::vector<std::pair<std::string, std::string>> defaults;  // lower-case extension, type
    std::vector<ContentTypeOverride> overrides;
    std::size_t root_end_tag = 0;  // where new elements go
};

ContentTypes parse_content_types(std::string_view xml, std::string_view part_name);
// Content type of a part by its Override, else by its extension's Default; empty when none.
std::string content_type_of(const ContentTypes& types, std::string_view part_name);

struct Relationships {
    std::vector<Relationship> items;
    std::size_t root_end_tag = 0;
};

Relationships parse_relationships(std::string_view xml, std::string_view part_name);

// The relationships part that belongs to a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string relationships_part_for(std::string_view part_name);
// The folder of a part, with its trailing '/': "xl/workbook.xml" -> "xl/".
std::string_view part_folder(std::string_view part_name);
// Resolves a relationship target against the folder of its source part; absolute targets start
// at the package root. Percent escapes are decoded. The result has no leading '/'.
std::string resolve_target(std::string_view source_folder, std::string_view target);
// The relationship type's last path segment ("worksheet", "officeDocument", ...), which is the
// same in the transitional and the Strict URIs.
std::string_view relationship_kind(std::string_view type);

}  // namespace dedupe::xlsx
