#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// What the XML layer throws for a document it refuses. It knows nothing of what the document is
// part of, so it names the fault and leaves the wording to the format built on it, with the part
// and expat's reason and place beside; what() is a plain technical account, for whoever meets the
// failure without such words.
namespace dedupe {

enum class XmlFault : std::uint8_t {
    malformed,             // not well-formed: reason, at line and column as expat counts them
    doctype_refused,       // holds a document type declaration
    malformed_utf16,       // declared or marked UTF-16, but not well-formed in it
    utf16_unsupported,     // UTF-16, where only UTF-8 is read
    encoding_unsupported,  // declared in another encoding (reason: its name) than UTF-8
};

class XmlFailure : public std::runtime_error {
  public:
    explicit XmlFailure(XmlFault of, std::string part_name = {}, std::string why = {},
                        std::uint64_t at_line = 0, std::uint64_t at_column = 0);

    XmlFault fault;
    std::string part;
    std::string reason;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

}  // namespace dedupe
