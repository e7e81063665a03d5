#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xlsx/package/package_parts.hpp"

// The cell formats of styles.xml, classified once so that the per-cell check is an index
// lookup, with the byte positions needed to append date formats when a date is written into
// a cell whose format is not a date format.
namespace dedupe::xlsx {

struct StyleTable {
    bool present = false;
    std::vector<std::uint8_t> xf_is_date;  // per cellXfs index: 1 when it shows a date or time
    // Per cellXfs index: 0 where the format unlocks its cells (a protected sheet lets the user
    // change those); cells are locked unless their format says otherwise.
    std::vector<std::uint8_t> xf_is_locked;
    std::vector<ByteRange> xf_elements;  // each cellXfs <xf> element in the part
    ByteRange cell_xfs_start_tag;        // empty when there is no <cellXfs>
    std::size_t cell_xfs_end_tag = 0;    // where new <xf> elements go
    bool cell_xfs_self_closing = false;
};

StyleTable parse_styles(std::string_view xml, std::string_view part_name);

inline bool is_date_style(const StyleTable& styles, std::uint32_t index) {
    return index < styles.xf_is_date.size() && styles.xf_is_date[index] != 0;
}

// A format the table lacks is taken as locked, as the application locks cells by default.
inline bool is_locked_style(const StyleTable& styles, std::uint32_t index) {
    return index >= styles.xf_is_locked.size() || styles.xf_is_locked[index] != 0;
}

}  // namespace dedupe::xlsx
