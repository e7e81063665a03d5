#pragma once

#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "sheet/xlsx/package/package_parts.hpp"
#include "sheet/xlsx/package/shared_strings.hpp"
#include "sheet/xlsx/package/styles.hpp"

// Entries for the parsers of the small XML parts. The first byte picks the parser, the rest is
// the part. A malformed part must end in std::runtime_error; a parsed one must hand back byte
// ranges that lie inside the part, since the rewrite copies the part around them.
namespace dedupe::fuzz {

inline void check_range(const xlsx::ByteRange& range, std::size_t size, const char* what) {
    fuzz_check(range.begin <= range.end && range.end <= size,
               std::string(what) + " has a byte range outside its part");
}

inline void shared_strings_entry(std::string_view xml) {
    const xlsx::SharedStrings strings = xlsx::parse_shared_strings(xml);
    for (std::size_t i = 0; i < xlsx::shared_string_count(strings); ++i) {
        const auto text = xlsx::shared_text(strings, i);
        fuzz_check(xlsx::index_of_shared_text(strings, text) == i,
                   "a shared string does not trace back to its index");
    }
}

inline void styles_entry(std::string_view xml) {
    const xlsx::StyleTable styles = xlsx::parse_styles(xml, "xl/styles.xml");
    for (const auto& range : styles.xf_elements) {
        check_range(range, xml.size(), "a cell format");
    }
    check_range(styles.cell_xfs_start_tag, xml.size(), "the cellXfs start tag");
    fuzz_check(styles.cell_xfs_end_tag <= xml.size(), "the cellXfs end lies outside the part");
}

inline void content_types_entry(std::string_view xml) {
    const xlsx::ContentTypes types = xlsx::parse_content_types(xml, "[Content_Types].xml");
    for (const auto& entry : types.overrides) {
        check_range(entry.element, xml.size(), "an Override");
        (void)xlsx::content_type_of(types, entry.part_name);
    }
    fuzz_check(types.root_end_tag <= xml.size(), "the Types end lies outside the part");
}

inline void relationships_entry(std::string_view xml) {
    const xlsx::Relationships relationships =
        xlsx::parse_relationships(xml, "xl/_rels/workbook.xml.rels");
    for (const auto& item : relationships.items) {
        check_range(item.element, xml.size(), "a Relationship");
        const std::string resolved = xlsx::resolve_target("xl/", item.target);
        fuzz_check(resolved.empty() || resolved.front() != '/',
                   "a resolved target starts with '/'");
        (void)xlsx::relationship_kind(item.type);
    }
    fuzz_check(relationships.root_end_tag <= xml.size(), "the Relationships end lies outside");
}

inline void xml_parts_entry(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    const std::string_view xml = bytes.substr(1);
    try {
        switch (static_cast<unsigned char>(bytes[0]) % 4) {
            case 0:
                return shared_strings_entry(xml);
            case 1:
                return styles_entry(xml);
            case 2:
                return content_types_entry(xml);
            default:
                return relationships_entry(xml);
        }
    } catch (const FuzzFinding&) {
        throw;
    } catch (const std::runtime_error& error) {
        fuzz_check(error.what()[0] != '\0', "a part was refused with an empty message");
    }
}

}  // namespace dedupe::fuzz
