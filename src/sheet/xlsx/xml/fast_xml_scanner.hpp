#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/xlsx/xml/xml_parser.hpp"

// A tokenizer for worksheet XML that expat has already accepted in this session: it reports
// elements, their byte positions and text as expat does, at a fraction of expat's cost, and
// checks nothing that expat checked. Anything beyond the plain markup spreadsheet
// applications write (comments, CDATA or processing instructions among the cells, entity
// references in attributes) makes it give up with FastScanUnsupported, and the caller starts
// over with expat.
namespace dedupe::xlsx {

struct FastScanUnsupported : std::exception {
    const char* what() const noexcept override { return "markup left to expat"; }
};

struct FastScanHandlers {
    void* context = nullptr;
    // Whether an element starting at depth is looked at (its attributes are parsed).
    bool (*inspects)(void* context, int depth) = nullptr;
    void (*start)(void* context, const XmlName& name, const char** attributes, std::size_t begin,
                  std::size_t end) = nullptr;
    void (*end)(void* context, std::size_t begin, std::size_t end) = nullptr;
    // Whether character data is wanted now.
    bool (*wants_text)(void* context) = nullptr;
    void (*text)(void* context, std::string_view text) = nullptr;
};

struct FastScanner {
    FastScanHandlers handlers;
    std::size_t position = 0;  // absolute offset of the next byte to scan
    int depth = 0;
    // Namespace prefixes in scope: the prefix, whether it names SpreadsheetML, and the depth
    // of the element that declared it.
    struct Prefix {
        std::string name;
        bool spreadsheet = false;
        int depth = 0;
    };
    std::vector<Prefix> prefixes;
    std::string attribute_bytes;
    std::vector<std::size_t> attribute_offsets;
    std::vector<const char*> attributes;
    std::string text;
};

// Scans the complete tokens of window (whose first byte lies at absolute offset window_start)
// from scanner.position on; an incomplete token at the end waits for more input, unless
// is_final, when it is an error.
void fast_scan(FastScanner& scanner, std::string_view window, std::size_t window_start,
               bool is_final);

}  // namespace dedupe::xlsx
