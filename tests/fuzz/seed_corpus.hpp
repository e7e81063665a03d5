#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/package_entries.hpp"
#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "support/real_file_system.hpp"

// The seed inputs of each fuzz target: the fixture workbooks themselves for the targets that
// take whole files, their parts for the part-level targets, and a few hand-picked texts for
// the small functions. The fixtures stay where they are; only these derived seeds are written
// out by the seed builder, and the unit tests replay the same list.
namespace dedupe::fuzz {

struct Seed {
    std::string name;
    std::string bytes;
};

inline std::vector<fs::path> fixture_files(const fs::path& fixtures_folder) {
    std::vector<fs::path> files;
    for (const char* sub : {"real", "transactions"}) {
        const fs::path folder = fixtures_folder / sub;
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const auto& item : fs::directory_iterator(folder)) {
            if (item.is_regular_file() && item.path().extension() != ".md") {
                files.push_back(item.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The parts of a fixture the part-level targets start from, empty where the fixture has none.
struct FixtureParts {
    std::string sheet;
    std::string shared_strings;
    std::string styles;
    std::string content_types;
    std::string workbook_relationships;
};

inline std::string part_text(const xlsx::WorkbookState& state, const std::string& part) {
    if (part.empty()) {
        return {};
    }
    const auto entry = xlsx::find_part(state.package, part);
    return entry ? read_zip_entry_text(state.package.zip.get(), *entry, xlsx::MAX_SMALL_PART_BYTES)
                 : std::string();
}

inline std::optional<FixtureParts> fixture_parts(const fs::path& file) {
    try {
        const xlsx::WorkbookState state = xlsx::load_workbook(real_files(), file);
        FixtureParts parts;
        for (const xlsx::SheetEntry& entry : state.info.sheets) {
            if (entry.kind == xlsx::SheetKind::worksheet && !entry.part.empty()) {
                parts.sheet = part_text(state, entry.part);
                break;
            }
        }
        parts.shared_strings = part_text(state, state.info.shared_strings_part);
        parts.styles = part_text(state, state.info.styles_part);
        parts.content_types = part_text(state, state.info.content_types_part);
        parts.workbook_relationships = part_text(state, state.info.workbook_relationships_part);
        return parts;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

inline std::string double_bytes(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::string bytes(sizeof bits, '\0');
    std::memcpy(bytes.data(), &bits, sizeof bits);
    return bytes;
}

inline std::string selected(char selector, std::string_view rest) {
    return std::string(1, selector) + std::string(rest);
}

inline std::vector<std::string> hand_seeds(std::string_view target) {
    if (target == "xlsx_fields") {
        return {selected(0, "A1"),
                selected(0, "$XFD$1048576"),
                selected(0, "B2:C3"),
                selected(1, double_bytes(45351.573032407407) + "\x01"),
                selected(1, double_bytes(60.0)),
                selected(2, "2024-02-29T13:45:10.123456Z"),
                selected(2, "13:45"),
                selected(3, "a_x0041_\r\n<&>\xEF\xBF\xBE_x005F_"),
                selected(4, "[$-409]dd/mm/yyyy;[Red]\"m\"0"),
                selected(5, "Transactions \xC3\x84\xC3\x96 \xCE\xA3")};
    }
    if (target == "utf8" || target == "upper_case") {
        return {
            "Stra\xC3\x9F"
            "e \xEF\xAC\x81 \xC5\x89 \xE1\xBE\x80",
            "\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82", "plain ascii 123"};
    }
    if (target == "clean_path") {
        return {"& 'C:\\It''s.xlsx'", "\"C:\\a b.xlsx\"", "  /tmp/x.xlsx \t\xE3\x80\x80", "''"};
    }
    if (target == "amount") {
        return {"-12.50",
                " +1e3 ",
                "\x1c"
                "12",
                ".5",
                "1e999",
                "\xC2\xA0"
                "42\xE2\x80\x83"};
    }
    if (target == "text_form") {
        return {double_bytes(0.1),          double_bytes(-0.0),   double_bytes(1e16),
                double_bytes(1e-5),         double_bytes(5e-324), double_bytes(DBL_MAX),
                double_bytes(123456789.125)};
    }
    return {};
}

inline std::vector<Seed> seeds_for(std::string_view target, const fs::path& fixtures_folder) {
    std::vector<Seed> seeds;
    if (target == "workbook" || target == "zip") {
        for (const fs::path& file : fixture_files(fixtures_folder)) {
            seeds.push_back({file.filename().string(), read_file_bytes(file)});
        }
        return seeds;
    }
    if (target == "package" || target == "xml_parts") {
        std::vector<std::string> template_texts;
        for (const TemplatePart& part : template_parts()) {
            template_texts.emplace_back(part.xml);
        }
        if (target == "package") {
            seeds.push_back({"template", sections_from_parts(template_texts)});
        } else {
            seeds.push_back({"template-strings", selected(0, template_texts[1])});
            seeds.push_back({"template-styles", selected(1, template_texts[2])});
            seeds.push_back({"template-types", selected(2, template_texts[5])});
            seeds.push_back({"template-rels", selected(3, template_texts[4])});
        }
        for (const fs::path& file : fixture_files(fixtures_folder)) {
            const auto parts = fixture_parts(file);
            if (!parts) {
                continue;
            }
            const std::string stem = file.stem().string();
            if (target == "package") {
                seeds.push_back({stem, sections_from_parts(
                                           {parts->sheet, parts->shared_strings, parts->styles})});
                continue;
            }
            const std::pair<char, const std::string*> kinds[] = {
                {0, &parts->shared_strings},
                {1, &parts->styles},
                {2, &parts->content_types},
                {3, &parts->workbook_relationships}};
            for (const auto& [selector, text] : kinds) {
                if (!text->empty()) {
                    seeds.push_back(
                        {stem + "-" + std::to_string(selector), selected(selector, *text)});
                }
            }
        }
        return seeds;
    }
    if (target == "sheet_xml") {
        for (const fs::path& file : fixture_files(fixtures_folder)) {
            const auto parts = fixture_parts(file);
            if (parts && !parts->sheet.empty()) {
                seeds.push_back({file.stem().string(), selected(7, parts->sheet)});
            }
        }
        return seeds;
    }
    std::size_t number = 0;
    for (std::string& bytes : hand_seeds(target)) {
        seeds.push_back({"seed-" + std::to_string(number++), std::move(bytes)});
    }
    return seeds;
}

}  // namespace dedupe::fuzz
