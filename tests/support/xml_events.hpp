#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_encoding.hpp"
#include "xml/xml_parser.hpp"
#include "xml/xml_tokenizer.hpp"

// What a parse of a document reports, as lines of text, from expat set up as the engine sets it
// up or from the tokenizer fed in pieces: the two are compared event by event.
namespace dedupe::test {

// A parse's events, or the message it ended with.
struct XmlOutcome {
    std::vector<std::string> events;
    std::string failure;
    bool foreign_encoding = false;  // the tokenizer refused the document's encoding
    const int* depth = nullptr;     // the parse's own count, recorded with each element event
};

inline constexpr const char* XML_EVENTS_PART = "xl/worksheets/sheet1.xml";

inline std::string expat_name(const XmlName& name) {
    return name.uri.empty() ? std::string(name.local)
                            : std::string(name.uri) + XML_NAME_SEPARATOR + std::string(name.local);
}

inline void add_start(XmlOutcome& outcome, const std::string& name, const char** attributes,
                      std::size_t begin, std::size_t end) {
    std::string event = "start " + name;
    for (; *attributes != nullptr; attributes += 2) {
        event += " [" + std::string(attributes[0]) + "=" + attributes[1] + "]";
    }
    outcome.events.push_back(event + " @" + std::to_string(begin) + "-" + std::to_string(end) +
                             " depth " + std::to_string(*outcome.depth));
}

inline void add_end(XmlOutcome& outcome, const std::string& name, std::size_t begin,
                    std::size_t end) {
    outcome.events.push_back("end " + name + " @" + std::to_string(begin) + "-" +
                             std::to_string(end) + " depth " + std::to_string(*outcome.depth));
}

// Text runs are compared whole: expat hands them on in pieces of its own choosing.
inline void add_text(XmlOutcome& outcome, std::string_view text) {
    if (outcome.events.empty() || !outcome.events.back().starts_with("text ")) {
        outcome.events.emplace_back("text ");
    }
    outcome.events.back().append(text);
}

struct ExpatRecorder {
    XmlOutcome outcome;
    XmlRun* run = nullptr;
};

inline void record_expat_start(ExpatRecorder& recorder, const char* name, const char** attributes) {
    add_start(recorder.outcome, name, attributes, event_begin(*recorder.run),
              event_end(*recorder.run));
}

inline void record_expat_end(ExpatRecorder& recorder, const char* name) {
    add_end(recorder.outcome, name, event_begin(*recorder.run), event_end(*recorder.run));
}

inline void record_expat_text(ExpatRecorder& recorder, std::string_view text) {
    add_text(recorder.outcome, text);
}

inline XmlOutcome by_expat(std::string_view xml) {
    ExpatRecorder recorder;
    XmlRun run;
    run.context = &recorder;
    run.part_name = XML_EVENTS_PART;
    recorder.run = &run;
    recorder.outcome.depth = &run.depth;
    const XmlParser parser = make_xml_parser(run);
    set_element_handlers<ExpatRecorder, record_expat_start, record_expat_end>(run.parser);
    set_text_handler<ExpatRecorder, record_expat_text>(run.parser);
    try {
        feed_xml(run, xml.data(), xml.size(), true);
    } catch (const std::runtime_error& error) {
        recorder.outcome.failure = error.what();
    }
    recorder.outcome.depth = nullptr;
    return recorder.outcome;
}

inline XmlTokenizerHandlers recording_handlers(XmlOutcome& outcome) {
    XmlTokenizerHandlers handlers;
    handlers.context = &outcome;
    handlers.start = [](void* context, const XmlName& name, const char** attributes,
                        std::size_t begin, std::size_t end) {
        add_start(*static_cast<XmlOutcome*>(context), expat_name(name), attributes, begin, end);
    };
    handlers.end = [](void* context, const XmlName& name, std::size_t begin, std::size_t end) {
        add_end(*static_cast<XmlOutcome*>(context), expat_name(name), begin, end);
    };
    handlers.text = [](void* context, std::string_view text) {
        add_text(*static_cast<XmlOutcome*>(context), text);
    };
    return handlers;
}

// The tokenizer fed piece bytes at a time, its window keeping what it has not read yet, as a
// streaming caller does.
inline XmlOutcome by_tokenizer(std::string_view xml, std::size_t piece) {
    XmlOutcome outcome;
    XmlTokenizer tokenizer;
    tokenizer.handlers = recording_handlers(outcome);
    tokenizer.part_name = XML_EVENTS_PART;
    outcome.depth = &tokenizer.depth;
    std::string window;
    std::size_t window_start = 0;
    try {
        for (std::size_t fed = 0;;) {
            const std::size_t count = std::min(piece, xml.size() - fed);
            window.erase(0, tokenizer.position - window_start);
            window_start = tokenizer.position;
            window.append(xml.substr(fed, count));
            fed += count;
            tokenize_xml(tokenizer, window, window_start, count == 0);
            if (count == 0) {
                break;
            }
        }
    } catch (const UnsupportedEncoding& error) {
        outcome.failure = error.what();
        outcome.foreign_encoding = true;
    } catch (const std::runtime_error& error) {
        outcome.failure = error.what();
    }
    outcome.depth = nullptr;
    return outcome;
}

}  // namespace dedupe::test
