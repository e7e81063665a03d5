#include "sheet/xlsx/package/part_text.hpp"

#include "sheet/xlsx/limits.hpp"
#include "xml/xml_encoding.hpp"
#include "zip/zip_reader.hpp"

namespace dedupe::xlsx {

std::string entry_name(const Package& package, std::string_view part_name) {
    const auto index = find_part(package, part_name);
    if (!index) {
        return std::string(part_name);
    }
    return zip_entry_name(package.zip.get(), *index).value_or(std::string(part_name));
}

std::string read_part_xml(const Package& package, std::string_view part_name) {
    return as_utf8_xml(read_zip_entry_text(package.zip.get(), require_part(package, part_name),
                                           MAX_SMALL_PART_BYTES),
                       entry_name(package, part_name));
}

}  // namespace dedupe::xlsx
