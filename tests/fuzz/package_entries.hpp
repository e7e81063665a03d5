#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/workbook_entries.hpp"
#include "support/zip_writer.hpp"

// The workbook reader over arbitrary part contents inside a well-formed zip, so that mutations
// reach the XML handlers instead of dying in the inflater. The input holds the parts' texts in
// FUZZ_PARTS order separated by NUL bytes (which XML never contains); a missing or empty
// section takes the template part, a small valid Transactions workbook.
namespace dedupe::fuzz {

struct TemplatePart {
    std::string_view name;
    std::string_view xml;
};

inline constexpr std::string_view MAIN_NS =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

inline const std::array<TemplatePart, 7>& template_parts() {
    static const std::array<TemplatePart, 7> parts = {{
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         R"(<dimension ref="A1:D4"/><sheetData>)"
         R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
         R"(<c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>)"
         R"(<row r="2"><c r="A2" s="1"><v>45292</v></c><c r="B2" t="s"><v>4</v></c>)"
         R"(<c r="D2"><v>-4.5</v></c></row>)"
         R"(<row r="3"><c r="A3" s="2"><v>45293.5</v></c><c r="B3" t="s"><v>5</v></c>)"
         R"(<c r="C3" t="inlineStr"><is><t>Housing</t></is></c>)"
         R"(<c r="D3"><f>-1000-200</f><v>-1200</v></c></row>)"
         R"(<row r="4"><c r="A4" t="d"><v>2024-01-05T00:00:00</v></c>)"
         R"(<c r="B4" t="str"><f>"x"</f><v>x_x000D_y</v></c><c r="C4" t="b"><v>1</v></c>)"
         R"(<c r="D4" t="e"><v>#N/A</v></c><c r="E4" s="2"/></row>)"
         R"(</sheetData></worksheet>)"},
        {"xl/sharedStrings.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="6" )"
         R"(uniqueCount="6"><si><t>Date</t></si><si><t>Description</t></si>)"
         R"(<si><t>Category</t></si><si><t>Amount</t></si>)"
         R"(<si><r><t>Coffee </t></r><r><rPr><b/></rPr><t>shop</t></r><rPh><t>x</t></rPh></si>)"
         R"(<si><t xml:space="preserve"> Rent </t></si></sst>)"},
        {"xl/styles.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/></numFmts>)"
         R"(<fonts count="1"><font/></fonts><fills count="1"><fill/></fills>)"
         R"(<borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs>)"
         R"(<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/>)"
         R"(<xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<workbookPr/><sheets><sheet name="Transactions" sheetId="1" r:id="rId1"/>)"
         R"(</sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/)"
         R"(2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/)"
         R"(2006/relationships/styles" Target="styles.xml"/>)"
         R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/)"
         R"(2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
         R"(</Relationships>)"},
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" )"
         R"(ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/)"
         R"(vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/)"
         R"(vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(<Override PartName="/xl/styles.xml" ContentType="application/)"
         R"(vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
         R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/)"
         R"(vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
         R"(</Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/)"
         R"(2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
    }};
    return parts;
}

// The sections of an input, each part's own text or the template's.
inline std::vector<std::pair<std::string, std::string>> package_from_sections(
    std::string_view bytes) {
    std::vector<std::pair<std::string, std::string>> parts;
    for (const TemplatePart& part : template_parts()) {
        const std::size_t end = std::min(bytes.find('\0'), bytes.size());
        const std::string_view section = bytes.substr(0, end);
        parts.emplace_back(part.name, section.empty() ? part.xml : section);
        bytes = end < bytes.size() ? bytes.substr(end + 1) : std::string_view{};
    }
    return parts;
}

// The inverse: an input holding these parts' texts in template order.
inline std::string sections_from_parts(const std::vector<std::string>& texts) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) {
            joined.push_back('\0');
        }
        joined += texts[i];
    }
    return joined;
}

inline void package_entry(std::string_view bytes, const fs::path& scratch_folder) {
    fs::remove_all(scratch_folder);
    fs::create_directories(scratch_folder);
    const fs::path path = scratch_folder / FUZZ_WORKBOOK_NAME;
    test::write_zip(path, package_from_sections(bytes), test::ZipNames::utf8);
    exercise_workbook(path);
}

}  // namespace dedupe::fuzz
