#pragma once

#include <zip.h>

#include "zip/parallel_deflate.hpp"

// A libzip source that hands libzip a text deflated already, with its size and CRC known, so
// the entry is written as it stands: no second compression, and no ZIP64 headers (which an
// unknown size forces and Excel rejects).
namespace dedupe {

// text must outlive the archive's close; libzip frees the source, never text.
zip_source_t* make_deflated_entry_source(zip_t* archive, const DeflatedText& text);

}  // namespace dedupe
