#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/package_entries.hpp"
#include "fuzz/sheet_xml_entries.hpp"
#include "fuzz/text_entries.hpp"
#include "fuzz/workbook_entries.hpp"
#include "fuzz/xlsx_field_entries.hpp"
#include "fuzz/xml_part_entries.hpp"
#include "fuzz/zip_entries.hpp"

// Every fuzz target by name, so that the libFuzzer binaries, the seed builder and the replay in
// the unit tests run the very same functions. Entries that touch files get a scratch folder
// they own.
namespace dedupe::fuzz {

struct FuzzTarget {
    std::string_view name;
    void (*run)(std::string_view bytes, const std::filesystem::path& scratch_folder);
};

inline const std::array<FuzzTarget, 11>& fuzz_targets() {
    using Path = const std::filesystem::path&;
    static const std::array<FuzzTarget, 11> targets = {{
        {"workbook", workbook_entry},
        {"package", package_entry},
        {"zip", [](std::string_view bytes, Path) { zip_entry(bytes); }},
        {"xml_parts", [](std::string_view bytes, Path) { xml_parts_entry(bytes); }},
        {"sheet_xml", [](std::string_view bytes, Path) { sheet_xml_entry(bytes); }},
        {"xlsx_fields", [](std::string_view bytes, Path) { xlsx_fields_entry(bytes); }},
        {"utf8", [](std::string_view bytes, Path) { utf8_entry(bytes); }},
        {"upper_case", [](std::string_view bytes, Path) { upper_case_entry(bytes); }},
        {"clean_path", [](std::string_view bytes, Path) { clean_path_entry(bytes); }},
        {"amount", [](std::string_view bytes, Path) { amount_entry(bytes); }},
        {"text_form", [](std::string_view bytes, Path) { text_form_entry(bytes); }},
    }};
    return targets;
}

inline const FuzzTarget& find_fuzz_target(std::string_view name) {
    for (const FuzzTarget& target : fuzz_targets()) {
        if (target.name == name) {
            return target;
        }
    }
    throw std::logic_error("no fuzz target named " + std::string(name));
}

}  // namespace dedupe::fuzz
