#include "sheet/xlsx/package/package_parts.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/xlsx/xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

constexpr const char* TYPES_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* RELATIONSHIPS_NS =
    "http://schemas.openxmlformats.org/package/2006/relationships";

std::string text_of(std::string_view xml, const ByteRange& range) {
    return std::string(xml.substr(range.begin, range.end - range.begin));
}

TEST(PackageParts, ResolvesTargetsAsPackageReadersDo) {
    const struct {
        const char* folder;
        const char* target;
        const char* resolved;
    } cases[] = {
        {"xl/", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/worksheets/", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
        {"xl/worksheets/", "/xl/styles.xml", "xl/styles.xml"},
        {"xl/", "../../../outside.xml", "outside.xml"},
        {"xl/", "./tables//table1.xml", "xl/tables/table1.xml"},
        {"", "xl\\workbook.xml", "xl/workbook.xml"},
        {"xl/", "Sheet%201%25.xml", "xl/Sheet 1%.xml"},
        {"xl/", "bad%zz%2", "xl/bad%zz%2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_target(c.folder, c.target), c.resolved) << c.folder << " " << c.target;
    }
}

TEST(PackageParts, NamesTheFolderTheRelationshipsAndTheKindOfAPart) {
    EXPECT_EQ(part_folder("xl/worksheets/sheet1.xml"), "xl/worksheets/");
    EXPECT_EQ(part_folder("workbook.xml"), "");
    EXPECT_EQ(relationships_part_for("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(relationships_part_for("workbook.xml"), "_rels/workbook.xml.rels");
    EXPECT_EQ(relationship_kind(std::string(test::RELATIONSHIP_TYPE) + "worksheet"), "worksheet");
    EXPECT_EQ(relationship_kind("http://purl.oclc.org/ooxml/officeDocument/relationships/styles"),
              "styles");
    EXPECT_EQ(relationship_kind("calcChain"), "calcChain");
}

// Each element's bytes are known, so that a rewrite can drop one and copy the rest.
TEST(PackageParts, RelationshipsWithTheBytesOfTheirElements) {
    const std::string first = std::string("<Relationship Id=\"rId1\" Type=\"") +
                              test::RELATIONSHIP_TYPE +
                              "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    const std::string second = std::string("<Relationship Id=\"rId2\" Type=\"") +
                               test::RELATIONSHIP_TYPE +
                               "hyperlink\" Target=\"https://example.com/\" "
                               "TargetMode=\"External\"></Relationship>";
    const std::string xml = std::string("<Relationships xmlns=\"") + RELATIONSHIPS_NS + "\">" +
                            first + "<Other/>" + second +
                            "<x:Relationship xmlns:x=\"urn:other\" Id=\"rId3\"/></Relationships>";
    const Relationships read = parse_relationships(xml, "xl/_rels/workbook.xml.rels");
    ASSERT_EQ(read.items.size(), 2U);
    EXPECT_EQ(read.items[0].id, "rId1");
    EXPECT_EQ(read.items[0].type, std::string(test::RELATIONSHIP_TYPE) + "worksheet");
    EXPECT_EQ(read.items[0].target, "worksheets/sheet1.xml");
    EXPECT_FALSE(read.items[0].external);
    EXPECT_EQ(text_of(xml, read.items[0].element), first);
    EXPECT_EQ(read.items[1].target, "https://example.com/");
    EXPECT_TRUE(read.items[1].external);
    EXPECT_EQ(text_of(xml, read.items[1].element), second);
    EXPECT_EQ(xml.substr(read.root_end_tag), "</Relationships>");
}

TEST(PackageParts, APartThatIsNoRelationshipsPartIsRefused) {
    for (const std::string& xml :
         {std::string("<Types xmlns=\"") + TYPES_NS + "\"/>", std::string("<Relationships/>")}) {
        try {
            parse_relationships(xml, "_rels/.rels");
            ADD_FAILURE() << "read: " << xml;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(),
                         "The workbook is damaged: its part _rels/.rels is not a relationships "
                         "part.");
        }
    }
}

// Defaults by extension (any case), overrides by normalised part name, the Override elements'
// bytes for a rewrite; elements lacking what they must say are passed over.
TEST(PackageParts, ContentTypesByOverrideElseByExtension) {
    const std::string override_element =
        "<Override PartName=\"/XL/Workbook.xml\" ContentType=\"application/"
        "vnd.ms-excel.sheet.macroEnabled.main+xml\"/>";
    const std::string xml =
        std::string("<Types xmlns=\"") + TYPES_NS +
        "\"><Default Extension=\"XML\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"bin\"/>" +
        override_element + "<Override PartName=\"/xl/styles.xml\"/></Types>";
    const ContentTypes types = parse_content_types(xml, "[Content_Types].xml");
    EXPECT_EQ(types.defaults, (std::vector<std::pair<std::string, std::string>>{
                                  {"xml", "application/xml"}, {"png", "image/png"}}));
    ASSERT_EQ(types.overrides.size(), 1U);
    EXPECT_EQ(types.overrides[0].part_name, "xl/workbook.xml");
    EXPECT_EQ(text_of(xml, types.overrides[0].element), override_element);
    EXPECT_EQ(xml.substr(types.root_end_tag), "</Types>");
    const struct {
        const char* part;
        const char* type;
    } cases[] = {
        {"xl/workbook.xml", "application/vnd.ms-excel.sheet.macroEnabled.main+xml"},
        {"/xl/WORKBOOK.xml", "application/vnd.ms-excel.sheet.macroEnabled.main+xml"},
        {"xl/styles.xml", "application/xml"},
        {"xl/media/IMAGE1.PNG", "image/png"},
        {"xl/media/image1.jpeg", ""},
        {"xl.folder/noextension", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(content_type_of(types, c.part), c.type) << c.part;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
