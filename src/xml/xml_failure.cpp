/*
 * Builds the exception for a refused document: one function words the message from the fault, and
 * the constructor hands that to runtime_error and keeps the same details as fields.
 */
#include "xml/xml_failure.hpp"

#include <utility>

namespace dedupe {

namespace {

std::string account(XmlFault fault, const std::string& part_name, const std::string& reason,
                    std::uint64_t line, std::uint64_t column) {
    const std::string part = part_name.empty() ? "" : " (" + part_name + ")";
    switch (fault) {
        case XmlFault::malformed:
            return "XML not well-formed" + part + ": " + reason + " at line " +
                   std::to_string(line) + ", column " + std::to_string(column);
        case XmlFault::doctype_refused:
            return "XML document type declaration refused" + part;
        case XmlFault::malformed_utf16:
            return "XML not well-formed UTF-16" + part;
        case XmlFault::utf16_unsupported:
            return "XML in UTF-16, where UTF-8 is read" + part;
        case XmlFault::encoding_unsupported:
            return "XML in the " + reason + " encoding, where UTF-8 is read" + part;
    }
    // Reached only by a value that is none of the enumerators.
    return "XML failure" + part;
}

}  // namespace

// The base class is initialised before the members, so account reads part_name and why before they
// are moved from; moving first could empty the message.
XmlFailure::XmlFailure(XmlFault of, std::string part_name, std::string why, std::uint64_t at_line,
                       std::uint64_t at_column)
    : std::runtime_error(account(of, part_name, why, at_line, at_column)),
      fault(of),
      part(std::move(part_name)),
      reason(std::move(why)),
      line(at_line),
      column(at_column) {}

}  // namespace dedupe
