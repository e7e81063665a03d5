#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/package/package_parts.hpp"
#include "sheet/xlsx/package/styles.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"
#include "sheet/xlsx/sheet/sheet_rewriter.hpp"

// Edits of the small parts that a write-back may have to touch. Each splices the original
// bytes, so everything it does not change stays as it was.
namespace dedupe::xlsx {

// styles.xml with the requested date formats appended to cellXfs: each a copy of its base
// format (font, fill, border and the rest kept) with the date number format.
std::string add_date_styles(std::string_view xml, const StyleTable& styles,
                            const std::vector<DateStyleRequest>& requests);

// A styles part for a package that has none: the default format, then the requested ones.
std::string minimal_styles(bool strict, const std::vector<DateStyleRequest>& requests);

// calcChain.xml without the entries of sheet sheet_id that lie in the edited areas, whose
// cells hold no formula after the rewrite (an entry without i belongs to the sheet of the
// entry before it). nullopt when no entry remains, since the part must then go.
std::optional<std::string> remove_calc_chain_entries(std::string_view xml,
                                                     std::string_view part_name,
                                                     std::uint32_t sheet_id,
                                                     const std::vector<CellRectangle>& areas,
                                                     bool& changed);

// xml with the boolean attribute flag set to "1" on the start tag at start_tag; unchanged when
// the flag is on already.
std::string with_flag_on(std::string_view xml, const ByteRange& start_tag, std::string_view flag);

// One change of a part's original bytes: range replaced by text, an insertion when the range
// is empty. Edits planned against the ranges the part was parsed with apply together, so the
// part is parsed once however many edits it gets.
struct Splice {
    ByteRange range;
    std::string text;
};

// xml with every splice applied; the ranges refer to xml and must not overlap.
std::string with_splices(std::string_view xml, std::vector<Splice> splices);

// The prefix ("x:" or empty) of the root element whose end tag starts at end_tag.
std::string_view end_tag_prefix(std::string_view xml, std::size_t end_tag);

}  // namespace dedupe::xlsx
