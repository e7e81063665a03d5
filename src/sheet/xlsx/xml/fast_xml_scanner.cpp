#include "sheet/xlsx/xml/fast_xml_scanner.hpp"

#include <cstring>

#include "platform/utf8.hpp"
#include "sheet/xlsx/xml/hex_digit.hpp"
#include "sheet/xlsx/xml/raw_tag.hpp"

namespace dedupe::xlsx {

namespace {

constexpr std::string_view OTHER_NAMESPACE = "urn:not-spreadsheetml";

bool is_spreadsheet_prefix(const FastScanner& scanner, std::string_view prefix, bool& known) {
    for (auto it = scanner.prefixes.rbegin(); it != scanner.prefixes.rend(); ++it) {
        if (it->name == prefix) {
            known = true;
            return it->spreadsheet;
        }
    }
    known = false;
    return false;
}

void end_scope(FastScanner& scanner) {
    while (!scanner.prefixes.empty() && scanner.prefixes.back().depth == scanner.depth) {
        scanner.prefixes.pop_back();
    }
    --scanner.depth;
}

// Parses the attributes of tag (from after its name) into the scanner's NUL-terminated list.
void parse_attributes(FastScanner& scanner, std::string_view tag, std::size_t at, int depth) {
    scanner.attribute_bytes.clear();
    scanner.attribute_offsets.clear();
    RawAttribute attribute;
    while (next_raw_attribute(tag, at, attribute)) {
        const std::string_view name = attribute.name;
        const std::string_view value = attribute.value;
        if (value.find('&') != std::string_view::npos ||
            value.find('<') != std::string_view::npos) {
            throw FastScanUnsupported();
        }
        if (name == "xmlns" || name.starts_with("xmlns:")) {
            const std::string prefix =
                name == "xmlns" ? std::string() : std::string(name.substr(6));
            scanner.prefixes.push_back({prefix, is_spreadsheet_namespace(value), depth});
            continue;
        }
        if (name.find(':') != std::string_view::npos) {
            continue;  // attributes of other namespaces are never looked at
        }
        scanner.attribute_offsets.push_back(scanner.attribute_bytes.size());
        scanner.attribute_bytes.append(name);
        scanner.attribute_bytes.push_back('\0');
        scanner.attribute_offsets.push_back(scanner.attribute_bytes.size());
        scanner.attribute_bytes.append(value);
        scanner.attribute_bytes.push_back('\0');
    }
    scanner.attributes.clear();
    for (const std::size_t offset : scanner.attribute_offsets) {
        scanner.attributes.push_back(scanner.attribute_bytes.data() + offset);
    }
    scanner.attributes.push_back(nullptr);
}

void append_code_point(std::string& out, std::string_view digits, int base) {
    unsigned long value = 0;
    for (const char c : digits) {
        const int digit = hex_digit_value(c);
        if (digit < 0 || digit >= base || value > 0x10FFFF) {
            throw FastScanUnsupported();
        }
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    }
    if (digits.empty() || value > 0x10FFFF) {
        throw FastScanUnsupported();
    }
    append_utf8(out, static_cast<char32_t>(value));
}

// Character data as expat reports it: references resolved, line ends as LF.
void decode_text(std::string& out, std::string_view raw) {
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            out.push_back('\n');
            if (i + 1 < raw.size() && raw[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '&') {
            const std::size_t semicolon = raw.find(';', i);
            if (semicolon == std::string_view::npos) {
                throw FastScanUnsupported();
            }
            const std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
            if (entity == "lt") {
                out.push_back('<');
            } else if (entity == "gt") {
                out.push_back('>');
            } else if (entity == "amp") {
                out.push_back('&');
            } else if (entity == "quot") {
                out.push_back('"');
            } else if (entity == "apos") {
                out.push_back('\'');
            } else if (entity.starts_with("#x")) {
                append_code_point(out, entity.substr(2), 16);
            } else if (entity.starts_with("#")) {
                append_code_point(out, entity.substr(1), 10);
            } else {
                throw FastScanUnsupported();
            }
            i = semicolon;
        } else {
            out.push_back(c);
        }
    }
}

// Comments, processing instructions and CDATA are copied along unless they stand in the
// cells, where their content would matter.
bool skip_special(FastScanner& scanner, std::string_view window, std::size_t& at) {
    std::string_view closing;
    if (window.compare(at, 4, "<!--") == 0) {
        closing = "-->";
    } else if (window.compare(at, 9, "<![CDATA[") == 0) {
        closing = "]]>";
    } else if (window.compare(at, 2, "<?") == 0) {
        closing = "?>";
    } else if (window.size() - at < 9) {
        return false;  // wait for the rest of it
    } else {
        throw FastScanUnsupported();  // a document type declaration
    }
    if (scanner.depth >= 2) {
        throw FastScanUnsupported();
    }
    const std::size_t close = window.find(closing, at + 2);
    if (close == std::string_view::npos) {
        return false;
    }
    at = close + closing.size();
    return true;
}

void start_element(FastScanner& scanner, std::string_view tag, std::size_t begin) {
    const FastScanHandlers& handlers = scanner.handlers;
    const std::size_t name_end = raw_name_end(tag);
    const std::string_view qualified = tag.substr(1, name_end - 1);
    const int depth = scanner.depth + 1;
    const bool self_closing = is_self_closing(tag);
    const bool inspected = depth == 1 || handlers.inspects(handlers.context, depth);
    static const char* const NO_ATTRIBUTES[] = {nullptr};
    const char* const* attributes = NO_ATTRIBUTES;
    XmlName name{OTHER_NAMESPACE, qualified};
    if (inspected) {
        parse_attributes(scanner, tag, name_end, depth);
        attributes = scanner.attributes.data();
        const std::size_t colon = qualified.find(':');
        const std::string_view prefix =
            colon == std::string_view::npos ? std::string_view{} : qualified.substr(0, colon);
        bool known = false;
        if (is_spreadsheet_prefix(scanner, prefix, known)) {
            name.uri = MAIN_NAMESPACE;
        } else if (!known && !prefix.empty()) {
            throw FastScanUnsupported();  // undeclared: expat reports the damage
        }
        name.local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    }
    const std::size_t end = begin + tag.size();
    scanner.depth = depth;
    handlers.start(handlers.context, name, const_cast<const char**>(attributes), begin, end);
    if (self_closing) {
        handlers.end(handlers.context, end, end);
        end_scope(scanner);
    }
}

}  // namespace

void fast_scan(FastScanner& scanner, std::string_view window, std::size_t window_start,
               bool is_final) {
    const FastScanHandlers& handlers = scanner.handlers;
    std::size_t at = scanner.position - window_start;
    for (;;) {
        const void* found =
            at < window.size() ? std::memchr(window.data() + at, '<', window.size() - at) : nullptr;
        if (found == nullptr) {
            break;
        }
        const auto less_than =
            static_cast<std::size_t>(static_cast<const char*>(found) - window.data());
        if (less_than > at && handlers.wants_text(handlers.context)) {
            decode_text(scanner.text, window.substr(at, less_than - at));
            handlers.text(handlers.context, scanner.text);
        }
        at = less_than;
        if (window.size() - at < 2) {
            break;
        }
        const char next = window[at + 1];
        if (next == '!' || next == '?') {
            if (!skip_special(scanner, window, at)) {
                break;
            }
            continue;
        }
        const std::size_t close = tag_end(window, at);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view tag = window.substr(at, close + 1 - at);
        if (next == '/') {
            handlers.end(handlers.context, window_start + at, window_start + close + 1);
            end_scope(scanner);
        } else {
            start_element(scanner, tag, window_start + at);
        }
        at = close + 1;
    }
    scanner.position = window_start + at;
    if (is_final && scanner.depth != 0) {
        throw FastScanUnsupported();
    }
}

}  // namespace dedupe::xlsx
