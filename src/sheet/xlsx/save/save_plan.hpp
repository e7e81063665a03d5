#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sheet/xlsx/save/part_edits.hpp"
#include "zip/parallel_deflate.hpp"
#include "zip/zip_reader.hpp"

// What a save writes: the sheets rewritten and deflated, the small parts edited or added, the
// entries that go. Every other entry is copied with its compressed bytes as they are.
namespace dedupe::xlsx {

struct NewPart {
    std::string name;  // zip entry name
    std::string content;
    bool existing = false;
    zip_uint64_t index = 0;
};

struct SavePlan {
    std::vector<std::pair<zip_uint64_t, DeflatedText>> sheets;
    std::vector<NewPart> parts;
    std::vector<zip_uint64_t> deleted;
    // Against the bytes the workbook was loaded with, whose element ranges the load recorded.
    std::vector<Splice> content_types_edits;
    std::vector<Splice> workbook_relationships_edits;
    // The cell formats added for dates the sheets' cells were given: their indices, from first.
    std::uint32_t first_date_style = 0;
    std::uint32_t date_styles_added = 0;
};

}  // namespace dedupe::xlsx
