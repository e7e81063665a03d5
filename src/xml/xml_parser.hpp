#pragma once

#include <expat.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// expat set up the one way every document is parsed: namespaces resolved (names arrive as
// "URI local"), no DTD (a document type declaration aborts the parse, which also stops entity
// expansion), no external entities, and no C++ exception ever crossing expat's C frames.
namespace dedupe {

inline constexpr char XML_NAME_SEPARATOR = ' ';

inline constexpr std::string_view XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";

struct XmlName {
    std::string_view uri;
    std::string_view local;
};

XmlName split_name(const char* name);

// The value of the attribute with that local name and namespace (empty uri: no namespace).
const char* find_attribute(const char** attributes, std::string_view local,
                           std::string_view uri = {});
// An attribute without a namespace, whose name arrives bare: one comparison per attribute, for
// the elements met most often.
inline std::optional<std::string_view> plain_attribute(const char** attributes,
                                                       std::string_view name) {
    for (; *attributes != nullptr; attributes += 2) {
        if (name == attributes[0]) {
            return std::string_view(attributes[1]);
        }
    }
    return std::nullopt;
}

// What a parse shares with its handlers: the parser, the handlers' own data and the first
// failure a handler raised.
struct XmlRun {
    XML_Parser parser = nullptr;
    void* context = nullptr;
    std::string part_name;
    std::exception_ptr failure;
    // The depth of the element being handled, the root's 1, in its start and its end handler
    // alike: kept here so that no handler counts for itself.
    int depth = 0;
};

struct XmlParserFree {
    void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};
using XmlParser = std::unique_ptr<XML_ParserStruct, XmlParserFree>;

// Where the event being handled starts and ends in the bytes fed so far (for an empty element's
// end, both are the end of its tag).
inline std::size_t event_begin(const XmlRun& run) {
    return static_cast<std::size_t>(XML_GetCurrentByteIndex(run.parser));
}
inline std::size_t event_end(const XmlRun& run) {
    return event_begin(run) + static_cast<std::size_t>(XML_GetCurrentByteCount(run.parser));
}

// A namespace-aware parser whose handlers receive &run; run.parser is set.
XmlParser make_xml_parser(XmlRun& run);

// Parses one more piece; throws the handler's failure, or an XmlFailure for malformed XML.
void feed_xml(XmlRun& run, const char* data, std::size_t size, bool is_final);

// Throws the XmlFailure of a malformed part after XML_Parse failed.
[[noreturn]] void throw_xml_error(const XmlRun& run);

// The same for a part found malformed elsewhere: expat's reason for code, at line and column as
// expat counts them.
[[noreturn]] void throw_not_well_formed(const std::string& part_name, XML_Error code,
                                        std::uint64_t line, std::uint64_t column);

// The refusal of a part that holds a document type declaration.
[[noreturn]] void throw_doctype_refused(const std::string& part_name);

// Handler adaptors: plain functions taking the context by reference, wrapped so that an
// exception stops the parser and is rethrown by feed_xml.
template <typename Context, void (*Handler)(Context&, const char*, const char**)>
void XMLCALL start_handler(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& run = *static_cast<XmlRun*>(data);
    ++run.depth;
    if (run.failure) {
        return;
    }
    try {
        Handler(*static_cast<Context*>(run.context), name, attributes);
    } catch (...) {
        run.failure = std::current_exception();
        XML_StopParser(run.parser, XML_FALSE);
    }
}

template <typename Context, void (*Handler)(Context&, const char*)>
void XMLCALL end_handler(void* data, const XML_Char* name) {
    auto& run = *static_cast<XmlRun*>(data);
    if (!run.failure) {
        try {
            Handler(*static_cast<Context*>(run.context), name);
        } catch (...) {
            run.failure = std::current_exception();
            XML_StopParser(run.parser, XML_FALSE);
        }
    }
    --run.depth;
}

template <typename Context, void (*Handler)(Context&, std::string_view)>
void XMLCALL text_handler(void* data, const XML_Char* text, int length) {
    auto& run = *static_cast<XmlRun*>(data);
    if (run.failure) {
        return;
    }
    try {
        Handler(*static_cast<Context*>(run.context),
                std::string_view(text, static_cast<std::size_t>(length)));
    } catch (...) {
        run.failure = std::current_exception();
        XML_StopParser(run.parser, XML_FALSE);
    }
}

template <typename Context, void (*Start)(Context&, const char*, const char**),
          void (*End)(Context&, const char*)>
void set_element_handlers(XML_Parser parser) {
    XML_SetElementHandler(parser, start_handler<Context, Start>, end_handler<Context, End>);
}

template <typename Context, void (*Text)(Context&, std::string_view)>
void set_text_handler(XML_Parser parser) {
    XML_SetCharacterDataHandler(parser, text_handler<Context, Text>);
}

// The end handler of a reader that looks at start tags only.
template <typename Reader>
void ignore_end(Reader& /*reader*/, const char* /*name*/) {}

// Parses a whole part held in memory with the element handlers over reader, whose run member
// (an XmlRun*) points at the parse while it lasts.
template <typename Reader, void (*Start)(Reader&, const char*, const char**),
          void (*End)(Reader&, const char*)>
void parse_xml_part(Reader& reader, std::string_view xml, std::string_view part_name) {
    XmlRun run;
    run.context = &reader;
    run.part_name = part_name;
    reader.run = &run;
    const XmlParser parser = make_xml_parser(run);
    set_element_handlers<Reader, Start, End>(run.parser);
    feed_xml(run, xml.data(), xml.size(), true);
    reader.run = nullptr;
}

}  // namespace dedupe
