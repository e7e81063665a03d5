/*
 * Checks that element and attribute names are recognised in the Transitional and in the Strict
 * namespace alike, and in no foreign one, given names in the joined form that the parser hands on.
 */
#include "sheet/xlsx/package/xlsx_namespaces.hpp"

#include <gtest/gtest.h>

#include <string>

#include "xml/xml_parser.hpp"

namespace dedupe::xlsx {
namespace {

// Names as the parser hands them on: "URI local".
std::string expat_name(std::string_view uri, std::string_view local) {
    return std::string(uri) + XML_NAME_SEPARATOR + std::string(local);
}

TEST(XlsxNamespaces, TransitionalAndStrictNamesAlike) {
    EXPECT_TRUE(is_spreadsheet_element(expat_name(MAIN_NAMESPACE, "sheet").c_str(), "sheet"));
    EXPECT_TRUE(
        is_spreadsheet_element(expat_name(STRICT_MAIN_NAMESPACE, "sheet").c_str(), "sheet"));
    EXPECT_FALSE(is_spreadsheet_element(expat_name(MAIN_NAMESPACE, "sheets").c_str(), "sheet"));
    EXPECT_FALSE(is_spreadsheet_element(expat_name("urn:other", "sheet").c_str(), "sheet"));
    // A name without any namespace does not match, even when its local part does.
    EXPECT_FALSE(is_spreadsheet_element("sheet", "sheet"));

    const std::string other = expat_name("urn:other", "id");
    const std::string transitional = expat_name(RELATIONSHIP_ATTRIBUTE_NAMESPACE, "id");
    const std::string strict = expat_name(STRICT_RELATIONSHIP_ATTRIBUTE_NAMESPACE, "id");
    // Attributes come as names and values in turn, closed by a null pointer. Neither the plain id
    // nor the foreign one may be taken.
    const char* plain_only[] = {"id", "rId9", other.c_str(), "rId8", nullptr};
    EXPECT_EQ(find_relationship_attribute(plain_only, "id"), nullptr);
    for (const std::string& name : {transitional, strict}) {
        // The right attribute stands last, so the search must pass over two others named id and
        // return the value rId1.
        const char* attributes[] = {"id",         "rId9", other.c_str(), "rId8",
                                    name.c_str(), "rId1", nullptr};
        EXPECT_STREQ(find_relationship_attribute(attributes, "id"), "rId1") << name;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
