#include "xml/xml_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dedupe {
namespace {

struct DepthLog {
    XmlRun* run = nullptr;
    std::vector<std::string> events;
};

void log_start(DepthLog& log, const char* name, const char** /*attributes*/) {
    log.events.push_back(std::string("<") + name + " " + std::to_string(log.run->depth));
}

void log_end(DepthLog& log, const char* name) {
    log.events.push_back(std::string("</") + name + " " + std::to_string(log.run->depth));
}

// The readers of small parts rely on it: an element's start and end see the same depth, the
// root's being 1.
TEST(XmlParser, TheRunKnowsTheDepthOfTheElementBeingHandled) {
    DepthLog log;
    parse_xml_part<DepthLog, log_start, log_end>(log, "<a><b/><c><d/></c></a>", "part.xml");
    const std::vector<std::string> expected = {"<a 1", "<b 2",  "</b 2", "<c 2",
                                               "<d 3", "</d 3", "</c 2", "</a 1"};
    EXPECT_EQ(log.events, expected);
}

}  // namespace
}  // namespace dedupe
