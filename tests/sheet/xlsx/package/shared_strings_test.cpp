#include "sheet/xlsx/package/shared_strings.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/xlsx/workbook_failure.hpp"

namespace dedupe::xlsx {
namespace {

constexpr std::string_view TABLE =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>Groceries</t></si><si><t>Rent</t></si></sst>)";

TEST(SharedStrings, OnlyTheTableItsTextCameFromKnowsItsIndex) {
    const SharedStrings strings = parse_shared_strings(TABLE);
    const SharedStrings same_content = parse_shared_strings(TABLE);
    ASSERT_EQ(shared_string_count(strings), 2U);
    const SharedText rent = shared_text(strings, 1);
    EXPECT_EQ(rent.str(), "Rent");
    EXPECT_EQ(index_of_shared_text(strings, rent), 1U);
    EXPECT_EQ(index_of_shared_text(same_content, rent), std::nullopt);
    EXPECT_EQ(index_of_shared_text(strings, SharedText("Rent")), std::nullopt);
}

TEST(SharedStrings, ATextOutlivesItsTable) {
    SharedText kept;
    {
        const SharedStrings strings = parse_shared_strings(TABLE);
        kept = shared_text(strings, 0);
    }
    EXPECT_EQ(kept.str(), "Groceries");
}

std::vector<std::string> texts_of(const SharedStrings& strings) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < shared_string_count(strings); ++i) {
        texts.emplace_back(shared_text(strings, i).str());
    }
    return texts;
}

std::string utf16_le(std::string_view ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// The table's encoding is whatever XML allows; a table in UTF-8 is read as the sheets are.
TEST(SharedStrings, ReadInEveryEncodingXmlAllows) {
    const std::string declared_latin1 =
        std::string(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)") +
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        "<si><t>Caf\xE9</t></si><si><r><t>Re</t></r><r><t>nt</t></r></si></sst>";
    EXPECT_EQ(texts_of(parse_shared_strings(declared_latin1)),
              (std::vector<std::string>{"Caf\xC3\xA9", "Rent"}));
    const std::string utf16 =
        utf16_le(std::string(R"(<?xml version="1.0" encoding="UTF-16"?>)") + std::string(TABLE));
    EXPECT_EQ(texts_of(parse_shared_strings(utf16)),
              (std::vector<std::string>{"Groceries", "Rent"}));
    const std::string utf8_with_bom = "\xEF\xBB\xBF" + std::string(TABLE);
    EXPECT_EQ(texts_of(parse_shared_strings(utf8_with_bom)),
              (std::vector<std::string>{"Groceries", "Rent"}));
}

// What reading the table gives: its texts, one per line, or the message it fails with.
std::string read_outcome(const std::string& xml) {
    try {
        std::string out;
        for (const std::string& text : texts_of(parse_shared_strings(xml))) {
            out += text + "|\n";
        }
        return out;
    } catch (const std::runtime_error& error) {
        return "refused: " + workbook_message(error);
    }
}

// Plain items are read in one step; the table declared in Latin-1 (its bytes ASCII all the
// same) is read by expat, which must see the same texts.
TEST(SharedStrings, PlainItemsReadAsExpatReadsThem) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string tables[] = {
        "<sst xmlns=\"" + main +
            "\"><si><t>Groceries</t></si><si><t></t></si>"
            "<si><t xml:space=\"preserve\"> Rent\t\n </t></si><si><t>A_x000D_B</t></si>"
            "<si><t xml:space='preserve'> x </t></si><si><t>a</t><rPh><t>b</t></rPh></si>"
            "<si><r><t>c</t></r><r><t>d</t></r></si><si xmlns=\"urn:other\"><t>e</t></si>"
            "<si><t>f\r\ng</t></si><si><t>h &amp; i</t></si></sst>",
        // Unprefixed items outside the table's namespace are no items of it.
        "<x:sst xmlns:x=\"" + main +
            "\" xmlns=\"urn:other\"><si><t>no</t></si>"
            "<x:si><x:t>yes</x:t></x:si><x:si xmlns=\"" +
            main +
            "\"><t>in</t></x:si>"
            "<si><t>out</t></si></x:sst>",
        "<sst xmlns=\"" + main + "\"><si><t>" + std::string((1U << 20) + 1, 'x') +
            "</t></si></sst>",
    };
    for (const std::string& table : tables) {
        const std::string read = read_outcome(R"(<?xml version="1.0" encoding="UTF-8"?>)" + table);
        EXPECT_EQ(read, read_outcome(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" + table));
        EXPECT_NE(read, "") << table.substr(0, 80);
    }
}

struct DamagedTable {
    std::string xml;
    std::string message;
};

TEST(SharedStrings, ADamagedTableIsRefusedWithExpatsMessage) {
    const DamagedTable cases[] = {
        {R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         "<si><t>Rent</t></si><si><t>Food</si></sst>",
         "The workbook is damaged: its part sharedStrings.xml is not well-formed XML "
         "(mismatched tag at line 1, column 104)."},
        {R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         "\n<si><t>A &amp; B</t></si>\n<si><t>&bogus;</t></si></sst>",
         "The workbook is damaged: its part sharedStrings.xml is not well-formed XML "
         "(undefined entity at line 3, column 7)."},
        {"<!DOCTYPE sst [<!ENTITY a 'b'>]><sst/>",
         "The workbook part sharedStrings.xml contains a document type declaration, which "
         "workbooks never use; it is refused as unsafe."},
    };
    for (const DamagedTable& table : cases) {
        try {
            parse_shared_strings(table.xml);
            ADD_FAILURE() << "read: " << table.xml;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(workbook_message(error), table.message);
        }
    }
}

}  // namespace
}  // namespace dedupe::xlsx
