#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "support/cell_description.hpp"
#include "support/cell_values.hpp"
#include "support/error_text.hpp"
#include "support/file_bytes.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"
#include "support/used_range_cells.hpp"
#include "support/zip_writer.hpp"

// Small packages written from XML strings, and helpers to look inside saved ones.
namespace dedupe::xlsx::test {

using dedupe::test::error_text;

inline const std::filesystem::path FIXTURES = std::filesystem::path(DEDUPE_FIXTURES_DIR) / "real";

using Parts = std::vector<std::pair<std::string, std::string>>;

using dedupe::describe;
using dedupe::test::date_time;
using dedupe::test::date_time_cell;
using dedupe::test::number;
using dedupe::test::rows_of;
using dedupe::test::TemporaryFolder;
using dedupe::test::text;
using dedupe::test::write_zip;
using dedupe::test::zip_path;

inline constexpr const char* MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// A relationship's Type is this followed by its kind ("worksheet", "styles", ...).
inline constexpr const char* RELATIONSHIP_TYPE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

inline std::string default_styles() {
    return std::string("<styleSheet xmlns=\"") + MAIN_NS +
           "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd hh:mm\"/>"
           "</numFmts><fonts count=\"1\"><font><sz val=\"11\"/></font></fonts><fills "
           "count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
           "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\"/>"
           "<xf numFmtId=\"14\" fontId=\"0\" applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"1\">"
           "<alignment horizontal=\"right\"/></xf>"
           "<xf numFmtId=\"164\" fontId=\"0\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
}

// Style indices of default_styles(): 0 general, 1 short date, 2 number with alignment,
// 3 custom date-time.
inline constexpr std::size_t GENERAL_STYLE = 0;
inline constexpr std::size_t DATE_STYLE = 1;
inline constexpr std::size_t NUMBER_STYLE = 2;

struct WorkbookLayout {
    std::vector<std::pair<std::string, std::string>> sheets;  // name, sheet XML
    std::vector<std::string> shared_strings;
    std::string styles = default_styles();
    bool date1904 = false;
    std::string calc_chain;  // empty: none
    Parts extra;
    std::string after_sheets;            // workbook children after <sheets>
    std::string workbook_relationships;  // more <Relationship> elements of the workbook
};

inline std::string sheet_xml(const std::string& rows, const std::string& before = "",
                             const std::string& after = "") {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
               "xmlns=\"") +
           MAIN_NS + "\">" + before + "<sheetData>" + rows + "</sheetData>" + after +
           "</worksheet>";
}

inline std::string escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else {
            out += c;
        }
    }
    return out;
}

inline Parts workbook_parts(const WorkbookLayout& layout) {
    std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
        "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd."
        "openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    std::string workbook = std::string("<workbook xmlns=\"") + MAIN_NS +
                           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships\">" +
                           (layout.date1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets>";
    std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string type = RELATIONSHIP_TYPE;
    Parts sheets;
    for (std::size_t i = 0; i < layout.sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        workbook += "<sheet name=\"" + escape(layout.sheets[i].first) + "\" sheetId=\"" + n +
                    "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + type +
                "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
                 "spreadsheetml.worksheet+xml\"/>";
        sheets.emplace_back("xl/worksheets/sheet" + n + ".xml", layout.sheets[i].second);
    }
    workbook += "</sheets>" + layout.after_sheets + "</workbook>";
    rels += layout.workbook_relationships;
    rels += "<Relationship Id=\"rIdS\" Type=\"" + type + "styles\" Target=\"styles.xml\"/>";
    rels += "<Relationship Id=\"rIdT\" Type=\"" + type +
            "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!layout.calc_chain.empty()) {
        rels +=
            "<Relationship Id=\"rIdC\" Type=\"" + type + "calcChain\" Target=\"calcChain.xml\"/>";
        types +=
            "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd."
            "openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>";
    }
    rels += "</Relationships>";
    types += "</Types>";
    std::string sst = std::string("<sst xmlns=\"") + MAIN_NS + "\">";
    for (const auto& text : layout.shared_strings) {
        sst += "<si><t xml:space=\"preserve\">" + escape(text) + "</t></si>";
    }
    sst += "</sst>";
    Parts parts{{"[Content_Types].xml", types},
                {"_rels/.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                 "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                 "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"xl/workbook.xml\"/></Relationships>"},
                {"xl/workbook.xml", workbook},
                {"xl/_rels/workbook.xml.rels", rels},
                {"xl/styles.xml", layout.styles},
                {"xl/sharedStrings.xml", sst}};
    parts.insert(parts.end(), sheets.begin(), sheets.end());
    if (!layout.calc_chain.empty()) {
        parts.emplace_back("xl/calcChain.xml", layout.calc_chain);
    }
    parts.insert(parts.end(), layout.extra.begin(), layout.extra.end());
    return parts;
}

// A Transactions sheet of a header and two amounts.
inline void write_small_book(const std::filesystem::path& path) {
    WorkbookLayout layout;
    layout.shared_strings = {"Amount"};
    layout.sheets = {
        {"Transactions", sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                   "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"
                                   "<row r=\"3\"><c r=\"A3\"><v>2</v></c></row>")}};
    write_zip(path, workbook_parts(layout));
}

// write_small_book's sheet once its two amounts are cleared, as describe gives it.
inline std::vector<std::string> small_book_header_only() {
    return describe(std::vector<GridRow>{{CellValue::text(std::string("Amount"))}});
}

// The names in folder, sorted: what a save leaves beside the workbook.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A lock file, as a spreadsheet application leaves one, written at lock (inside folder) before
// the workbook at path is opened: the message the open gives, the workbook's bytes and the lock
// file checked untouched. path may be a link.
inline std::string open_beside_lock(const std::filesystem::path& path,
                                    const std::filesystem::path& lock) {
    write_file_bytes(lock, "someone");
    const std::string bytes = read_file_bytes(path);
    const std::string message =
        error_text([&] { start_builtin_engine(real_files())->open(path)->sheet("Transactions"); });
    EXPECT_EQ(read_file_bytes(path), bytes);
    EXPECT_TRUE(std::filesystem::exists(lock));
    return message;
}

struct ZipEntry {
    std::string raw;  // compressed bytes as stored
    std::uint32_t crc = 0;
    std::uint16_t method = 0;
};

// Every entry's stored (compressed) bytes, by name, plus the names in order.
inline std::pair<std::map<std::string, ZipEntry>, std::vector<std::string>> zip_entries(
    const std::filesystem::path& path) {
    int error = 0;
    zip_t* archive = zip_open(zip_path(path).c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot open zip");
    }
    std::map<std::string, ZipEntry> entries;
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        ZipEntry entry;
        entry.crc = stat.crc;
        entry.method = stat.comp_method;
        entry.raw.resize(stat.comp_size);
        zip_file_t* file =
            zip_fopen_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
        if (file != nullptr) {
            zip_fread(file, entry.raw.data(), entry.raw.size());
            zip_fclose(file);
        }
        names.emplace_back(stat.name);
        entries.emplace(stat.name, std::move(entry));
    }
    zip_discard(archive);
    return {std::move(entries), std::move(names)};
}

// The inflated text of one entry ("" when absent).
inline std::string zip_text(const std::filesystem::path& path, const std::string& name) {
    int error = 0;
    zip_t* archive = zip_open(zip_path(path).c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot open zip");
    }
    std::string text;
    zip_stat_t stat;
    if (zip_stat(archive, name.c_str(), 0, &stat) == 0) {
        text.resize(stat.size);
        zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
        zip_fread(file, text.data(), text.size());
        zip_fclose(file);
    }
    zip_discard(archive);
    return text;
}

// Without trailing rows and columns that hold nothing: formulas without a cached result read
// as empty but keep their place in the used range until they become empty constants.
inline std::vector<GridRow> without_empty_margins(std::vector<GridRow> rows) {
    const auto empty_row = [](const GridRow& row) {
        return std::all_of(row.begin(), row.end(), [](const CellValue& v) { return v.is_empty(); });
    };
    while (!rows.empty() && empty_row(rows.back())) {
        rows.pop_back();
    }
    std::size_t width = 0;
    for (const GridRow& row : rows) {
        for (std::size_t c = row.size(); c > width; --c) {
            if (!row[c - 1].is_empty()) {
                width = c;
                break;
            }
        }
    }
    for (GridRow& row : rows) {
        row.resize(width);
    }
    return rows;
}

}  // namespace dedupe::xlsx::test
