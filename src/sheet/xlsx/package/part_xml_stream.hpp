#pragma once

#include <cstdint>

#include "xml/xml_parser.hpp"
#include "xml/xml_tokenizer.hpp"
#include "zip/zip_reader.hpp"

// A part's zip entry streamed as it inflates into the XML layer, without holding the whole part.
namespace dedupe::xlsx {

// Streams an entry straight into an XML parse (reading into expat's own buffer).
void parse_zip_entry(zip_t* archive, zip_uint64_t index, std::uint64_t max_bytes, XmlRun& run);

// Streams an entry through the tokenizer, in a window that keeps only what the tokenizer has not
// read yet; the tokenizer is given the entry's name.
void tokenize_zip_entry(zip_t* archive, zip_uint64_t index, std::uint64_t max_bytes,
                        XmlTokenizer& tokenizer);

}  // namespace dedupe::xlsx
