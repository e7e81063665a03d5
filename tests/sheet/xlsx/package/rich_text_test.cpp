#include "sheet/xlsx/package/rich_text.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"

namespace dedupe::xlsx {
namespace {

// The items of a table of <si> elements, each gathered as the table's reader gathers it.
struct ItemReader {
    XmlRun* run = nullptr;
    RichTextState state;
    std::vector<std::string> texts;
};

void item_start(ItemReader& reader, const char* name, const char** /*attributes*/) {
    if (reader.run->depth == 2 && is_spreadsheet_element(name, "si")) {
        begin_rich_text(reader.state, reader.run->depth);
    } else {
        rich_text_start(reader.state, split_name(name), reader.run->depth);
    }
}

void item_end(ItemReader& reader, const char* name) {
    if (reader.run->depth == reader.state.item_depth) {
        reader.texts.push_back(finish_rich_text(reader.state));
    } else {
        rich_text_end(reader.state, split_name(name), reader.run->depth);
    }
}

void item_text(ItemReader& reader, std::string_view text) {
    rich_text_characters(reader.state, text);
}

std::vector<std::string> texts_of(const std::string& items) {
    const std::string xml =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items +
        "</sst>";
    ItemReader reader;
    XmlRun run;
    run.context = &reader;
    reader.run = &run;
    const XmlParser parser = make_xml_parser(run);
    set_element_handlers<ItemReader, item_start, item_end>(run.parser);
    set_text_handler<ItemReader, item_text>(run.parser);
    feed_xml(run, xml.data(), xml.size(), true);
    return reader.texts;
}

TEST(RichText, GathersTheTextOfAnItemAsTheApplicationShowsIt) {
    const struct {
        const char* name;
        std::string item;
        std::string text;
    } cases[] = {
        {"a single text", "<si><t>Rent</t></si>", "Rent"},
        {"the runs joined, their formats left out",
         "<si><r><t>Re</t></r><r><rPr><b/><sz val=\"11\"/></rPr><t>nt</t></r></si>", "Rent"},
        {"a phonetic reading left out",
         "<si><t>\xE6\xBC\xA2\xE5\xAD\x97</t><rPh sb=\"0\" eb=\"2\"><t>\xE3\x81\x8B\xE3\x82\x93"
         "</t></rPh><phoneticPr fontId=\"1\"/></si>",
         "\xE6\xBC\xA2\xE5\xAD\x97"},
        {"escapes decoded", "<si><t>A_x000D_B &amp; C</t></si>", "A\rB & C"},
        {"a text of another namespace", "<si><x:t xmlns:x=\"urn:other\">no</x:t><t>yes</t></si>",
         "yes"},
        {"texts nested deeper",
         "<si><r><x><t>no</t></x></r><r><t>yes</t></r><extLst><ext><t>no</t></ext></extLst>"
         "</si>",
         "yes"},
        {"an empty item", "<si/>", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts_of(c.item), std::vector<std::string>{c.text}) << c.name;
    }
    EXPECT_EQ(texts_of("<si><t>a</t><rPh><t>b</t></rPh></si><si><r><t>c</t></r></si>"),
              (std::vector<std::string>{"a", "c"}))
        << "each item starts afresh";
}

TEST(RichText, ATextLongerThanACellHoldsIsRefused) {
    const std::string most(MAX_CELL_TEXT_BYTES - 1, 'x');
    EXPECT_EQ(texts_of("<si><r><t>" + most + "</t></r><r><t>y</t></r></si>"),
              std::vector<std::string>{most + "y"});
    try {
        texts_of("<si><r><t>" + most + "</t></r><r><t>yz</t></r></si>");
        ADD_FAILURE() << "a text past the limit was read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "The workbook holds a text far longer than a spreadsheet cell allows; it is "
                     "refused as damaged.");
    }
}

}  // namespace
}  // namespace dedupe::xlsx
