#pragma once

#include <string_view>

// The XML namespaces of the Office Open XML package and its SpreadsheetML parts, transitional
// and Strict, and the tests the part readers make against them.
namespace dedupe::xlsx {

inline constexpr std::string_view MAIN_NAMESPACE =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view STRICT_MAIN_NAMESPACE =
    "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr std::string_view RELATIONSHIP_ATTRIBUTE_NAMESPACE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view STRICT_RELATIONSHIP_ATTRIBUTE_NAMESPACE =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";
inline constexpr std::string_view PACKAGE_RELATIONSHIPS_NAMESPACE =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view CONTENT_TYPES_NAMESPACE =
    "http://schemas.openxmlformats.org/package/2006/content-types";
bool is_spreadsheet_namespace(std::string_view uri);
bool is_relationship_attribute_namespace(std::string_view uri);
// True for an element of the SpreadsheetML namespace (transitional or Strict) called local.
bool is_spreadsheet_element(const char* name, std::string_view local);
// The value of the attribute with that local name in either relationships namespace (r:id).
const char* find_relationship_attribute(const char** attributes, std::string_view local);

}  // namespace dedupe::xlsx
