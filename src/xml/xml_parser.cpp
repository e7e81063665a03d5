/*
 * Sets up expat and turns its errors into C++ exceptions. The caller's XmlRun is the user data: a
 * handler stores its exception there and stops the parser, and feeding a piece rethrows it once
 * XML_Parse has returned. The parser must be made first, since feeding and error reporting use the
 * run.parser it sets. Names are split at their last separator, also when looking up attributes.
 */
#include "xml/xml_parser.hpp"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "xml/xml_failure.hpp"

namespace dedupe {

namespace {

void XMLCALL refuse_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& run = *static_cast<XmlRun*>(data);
    if (!run.failure) {
        try {
            throw_doctype_refused(run.part_name);
        } catch (...) {
            run.failure = std::current_exception();
        }
    }
    XML_StopParser(run.parser, XML_FALSE);
}

// Stopping the parser makes XML_Parse report an abort, so a stored exception must win; otherwise
// the caller would see expat's abort error instead of the cause.
void rethrow_or_fail(const XmlRun& run) {
    if (run.failure) {
        std::rethrow_exception(run.failure);
    }
    throw_xml_error(run);
}

}  // namespace

XmlName split_name(const char* name) {
    const std::string_view full(name);
    const std::size_t separator = full.rfind(XML_NAME_SEPARATOR);
    if (separator == std::string_view::npos) {
        return {{}, full};
    }
    return {full.substr(0, separator), full.substr(separator + 1)};
}

const char* find_attribute(const char** attributes, std::string_view local, std::string_view uri) {
    for (; *attributes != nullptr; attributes += 2) {
        const XmlName name = split_name(attributes[0]);
        if (name.local == local && name.uri == uri) {
            return attributes[1];
        }
    }
    return nullptr;
}

XmlParser make_xml_parser(XmlRun& run) {
    XmlParser parser(XML_ParserCreateNS(nullptr, XML_NAME_SEPARATOR));
    if (!parser) {
        throw std::runtime_error("Out of memory while starting the XML parser.");
    }
    // run holds a plain pointer and the parser holds run's address, so run must stay in place
    // while the parser is in use.
    run.parser = parser.get();
    XML_SetUserData(parser.get(), &run);
    XML_SetStartDoctypeDeclHandler(parser.get(), refuse_doctype);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    return parser;
}

void feed_xml(XmlRun& run, const char* data, std::size_t size, bool is_final) {
    // XML_Parse takes its size as an int, so the cast below would change a larger one.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::logic_error("XML piece too large");
    }
    if (XML_Parse(run.parser, data, static_cast<int>(size), is_final ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK ||
        run.failure) {
        rethrow_or_fail(run);
    }
}

void throw_xml_error(const XmlRun& run) {
    throw_not_well_formed(run.part_name, XML_GetErrorCode(run.parser),
                          XML_GetCurrentLineNumber(run.parser),
                          XML_GetCurrentColumnNumber(run.parser));
}

void throw_not_well_formed(const std::string& part_name, XML_Error code, std::uint64_t line,
                           std::uint64_t column) {
    // expat returns null for a code it has no text for.
    const char* reason = XML_ErrorString(code);
    throw XmlFailure(XmlFault::malformed, part_name, reason != nullptr ? reason : "error", line,
                     column);
}

void throw_doctype_refused(const std::string& part_name) {
    throw XmlFailure(XmlFault::doctype_refused, part_name);
}

}  // namespace dedupe
