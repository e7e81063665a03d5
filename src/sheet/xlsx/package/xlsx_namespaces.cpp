#include "sheet/xlsx/package/xlsx_namespaces.hpp"

#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {

bool is_spreadsheet_namespace(std::string_view uri) {
    return uri == MAIN_NAMESPACE || uri == STRICT_MAIN_NAMESPACE;
}

bool is_relationship_attribute_namespace(std::string_view uri) {
    return uri == RELATIONSHIP_ATTRIBUTE_NAMESPACE ||
           uri == STRICT_RELATIONSHIP_ATTRIBUTE_NAMESPACE;
}

bool is_spreadsheet_element(const char* name, std::string_view local) {
    const XmlName split = split_name(name);
    return split.local == local && is_spreadsheet_namespace(split.uri);
}

const char* find_relationship_attribute(const char** attributes, std::string_view local) {
    for (; *attributes != nullptr; attributes += 2) {
        const XmlName name = split_name(attributes[0]);
        if (name.local == local && is_relationship_attribute_namespace(name.uri)) {
            return attributes[1];
        }
    }
    return nullptr;
}

}  // namespace dedupe::xlsx
