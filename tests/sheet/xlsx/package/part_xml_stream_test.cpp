#include "sheet/xlsx/package/part_xml_stream.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/xlsx/package/package.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/opened_package.hpp"
#include "support/xml_events.hpp"

namespace dedupe::xlsx {
namespace {

constexpr std::uint64_t NO_CAP = std::uint64_t{1} << 30;

// Far more than one read of the stream, with a text and an attribute each longer than a read, so
// that tokens straddle reads and the window has to grow.
std::string long_sheet() {
    std::string rows;
    for (int row = 1; row <= 6000; ++row) {
        const std::string r = std::to_string(row);
        rows.append("<row r=\"").append(r).append("\"><c r=\"A").append(r).append("\"><v>");
        rows.append(r).append("</v></c><c r=\"B").append(r).append("\" t=\"inlineStr\"><is><t>");
        rows.append("caf\xC3\xA9 ").append(r).append("</t></is></c></row>");
        if (row == 3000) {
            rows.append("<row r=\"3001\" x=\"").append(300000, 'a').append("\">");
            rows.append("<c r=\"A3001\" t=\"inlineStr\"><is><t>").append(600000, 'b');
            rows.append("</t></is></c></row>");
            row = 3001;
        }
    }
    return test::sheet_xml(rows);
}

struct StreamedPart {
    Package package;
    zip_uint64_t index = 0;
};

StreamedPart package_with(const std::string& name, const std::string& xml) {
    StreamedPart part{
        dedupe::test::opened_package(
            {{"[Content_Types].xml",
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
             {name, xml}}),
        0};
    part.index = require_part(part.package, name);
    return part;
}

dedupe::test::XmlOutcome parsed(const StreamedPart& part) {
    dedupe::test::ExpatRecorder recorder;
    XmlRun run;
    run.context = &recorder;
    recorder.run = &run;
    recorder.outcome.depth = &run.depth;
    const XmlParser parser = make_xml_parser(run);
    set_element_handlers<dedupe::test::ExpatRecorder, dedupe::test::record_expat_start,
                         dedupe::test::record_expat_end>(run.parser);
    set_text_handler<dedupe::test::ExpatRecorder, dedupe::test::record_expat_text>(run.parser);
    parse_zip_entry(part.package.zip.get(), part.index, NO_CAP, run);
    recorder.outcome.depth = nullptr;
    return recorder.outcome;
}

dedupe::test::XmlOutcome tokenized(const StreamedPart& part) {
    dedupe::test::XmlOutcome outcome;
    XmlTokenizer tokenizer;
    tokenizer.handlers = dedupe::test::recording_handlers(outcome);
    outcome.depth = &tokenizer.depth;
    tokenize_zip_entry(part.package.zip.get(), part.index, NO_CAP, tokenizer);
    outcome.depth = nullptr;
    return outcome;
}

TEST(PartXmlStream, AStreamedPartReadsAsTheWholePart) {
    const std::string xml = long_sheet();
    ASSERT_GT(xml.size(), std::size_t{1} << 20);
    const StreamedPart part = package_with("xl/worksheets/sheet1.xml", xml);
    const dedupe::test::XmlOutcome whole = dedupe::test::by_expat(xml);
    ASSERT_EQ(whole.failure, "");
    EXPECT_TRUE(parsed(part).events == whole.events);
    EXPECT_TRUE(tokenized(part).events == whole.events);
}

// The entry's name as the zip stores it is the one a failure names.
TEST(PartXmlStream, AFailureNamesTheEntry) {
    const char* name = "XL/Worksheets/Sheet1.xml";
    const StreamedPart part = package_with(name, test::sheet_xml("<row r=\"1\"><c></row>"));
    for (const auto& read : {parsed, tokenized}) {
        try {
            read(part);
            ADD_FAILURE() << "a malformed part was read";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace dedupe::xlsx
