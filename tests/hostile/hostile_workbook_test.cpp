// Hostile workbooks, generated here so that none needs to live in the repository: bombs,
// entities, absurd dimensions, disorder, bad encodings, oversized texts and tables, deep
// nesting. Each must be refused with a clear one-line message or read correctly, within bounded
// memory and time. Each runs in a child process whose peak memory and time are printed (under
// the sanitizers they are inflated); only a generous memory bound is asserted.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/package_entries.hpp"
#include "hostile/hostile_zip.hpp"
#include "hostile/measured_child.hpp"
#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/builtin_engine.hpp"
#include "support/real_file_system.hpp"
#include "support/temporary_folder.hpp"

namespace dedupe::hostile {
namespace {

constexpr std::string_view SHEET_PART = "xl/worksheets/sheet1.xml";
constexpr std::string_view STRINGS_PART = "xl/sharedStrings.xml";
constexpr std::string_view WORKBOOK_PART = "xl/workbook.xml";
constexpr long MEMORY_BOUND_KB = 1L << 20;  // 1 GiB above the test process itself

constexpr const char* WORKSHEET_OPEN =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
constexpr const char* HEADER_ROW = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Date</t></is></c>)"
                                   R"(<c r="B1" t="inlineStr"><is><t>Amount</t></is></c></row>)";

std::string sheet(const std::string& rows, const std::string& before = "") {
    return WORKSHEET_OPEN + before + "<sheetData>" + HEADER_ROW + rows + "</sheetData></worksheet>";
}

std::string inline_cell(const std::string& reference, const std::string& text) {
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string number_cell(const std::string& reference, const std::string& value) {
    return "<c r=\"" + reference + "\"><v>" + value + "</v></c>";
}

std::string shared_strings(const std::string& items, const std::string& counts = "") {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")" +
           counts + ">" + items + "</sst>";
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

std::string nested(std::size_t depth, const std::string& inside = "") {
    return repeated("<x>", depth) + inside + repeated("</x>", depth);
}

constexpr const char* LAUGHS =
    R"(<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY l1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">)"
    R"(<!ENTITY l2 "&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;"><!ENTITY l3 "&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;">)"
    R"(<!ENTITY l4 "&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;"><!ENTITY l5 "&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;">)"
    R"(<!ENTITY l6 "&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;"><!ENTITY l7 "&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;">)"
    R"(<!ENTITY l8 "&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;"><!ENTITY l9 "&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;">]>)";

// Inserts a document type declaration after the XML declaration of a template part.
std::string with_doctype(std::string_view xml, const std::string& doctype) {
    const std::size_t end = xml.find("?>") + 2;
    return std::string(xml.substr(0, end)) + doctype + std::string(xml.substr(end));
}

std::string template_part(std::string_view name) {
    for (const auto& part : fuzz::template_parts()) {
        if (part.name == name) {
            return std::string(part.xml);
        }
    }
    return {};
}

// The template workbook with some parts replaced (streamed parts for the big ones).
std::vector<ZipPart> package(std::map<std::string_view, ZipPart> replaced) {
    std::vector<ZipPart> parts;
    for (const auto& part : fuzz::template_parts()) {
        const auto found = replaced.find(part.name);
        if (found == replaced.end()) {
            parts.push_back({std::string(part.name), std::string(part.xml), nullptr});
        } else {
            ZipPart replacement = found->second;
            replacement.name = part.name;
            parts.push_back(std::move(replacement));
        }
    }
    return parts;
}

ZipPart text_part(std::string text) {
    return {"", std::move(text), nullptr};
}
ZipPart streamed_part(std::shared_ptr<StreamedPart> part) {
    return {"", "", std::move(part)};
}

CellValue value_at(const UsedRange& range, std::size_t row, std::size_t column) {
    return fuzz::value_at(range, row, column);
}

// What a case must come to: refused with a message holding the text, or read and checked
// (the check returns what is wrong, empty when all is right).
struct Refused {
    std::string message_part;
};
using Check = std::function<std::string(const UsedRange&, Worksheet&)>;
struct Reads {
    Check check;
};

struct HostileCase {
    std::string name;
    std::function<void(const fs::path&)> build;
    std::variant<Refused, Reads> expected;
    long memory_bound_kb = MEMORY_BOUND_KB;
};

std::function<void(const fs::path&)> writes(const std::map<std::string_view, ZipPart>& replaced) {
    return [replaced](const fs::path& path) { write_zip(path, package(replaced)); };
}

std::function<void(const fs::path&)> writes_sheet(std::string xml) {
    return writes({{SHEET_PART, text_part(std::move(xml))}});
}

Check text_at(std::size_t row, std::size_t column, const std::string& expected) {
    return [=](const UsedRange& range, Worksheet&) -> std::string {
        const CellValue value = value_at(range, row, column);
        if (!value.is_text() || value.as_text() != expected) {
            return "cell " + std::to_string(row) + "," + std::to_string(column) + " reads '" +
                   text_form(value).substr(0, 80) + "'";
        }
        return "";
    };
}

Check size_is(std::size_t rows, std::size_t columns, const Check& more = {}) {
    return [=](const UsedRange& range, Worksheet& sheet) -> std::string {
        if (range.height() != rows || range.width != columns) {
            return "the used range is " + std::to_string(range.height()) + " by " +
                   std::to_string(range.width);
        }
        return more ? more(range, sheet) : "";
    };
}

std::vector<HostileCase> hostile_cases() {
    const std::string spaces(64, ' ');
    constexpr std::uint64_t BOMB_RECORDS = (std::uint64_t{160} << 20) / 64;
    const std::string one_row =
        "<row r=\"2\">" + number_cell("A2", "45292") + number_cell("B2", "-4.5") + "</row>";
    std::vector<HostileCase> cases = {
        {"sheet part inflating to 160 MiB",
         writes({{SHEET_PART, streamed_part(records_part(std::string(WORKSHEET_OPEN) + "<sheetData>",
                                                         BOMB_RECORDS, spaces,
                                                         "</sheetData></worksheet>"))}}),
         Refused{"decompression bomb"}},
        {"shared strings inflating to 160 MiB",
         writes({{STRINGS_PART, streamed_part(records_part(
                                    shared_strings("").substr(0, shared_strings("").size() - 6),
                                    BOMB_RECORDS, spaces, "</sst>"))}}),
         Refused{"decompression bomb"}},
        {"sheet part declaring 3.9 GB",
         [](const fs::path& path) {
             write_zip(path, package({}));
             patch_declared_size(path, std::string(SHEET_PART), 3'900'000'000U);
         },
         Refused{"too large"}},
        {"stored parts, written by hand",
         [](const fs::path& path) {
             std::vector<std::pair<std::string, std::string>> entries;
             for (const auto& part : fuzz::template_parts()) {
                 entries.emplace_back(part.name, part.xml);
             }
             write_stored_zip(path, entries);
         },
         Reads{size_is(4, 5, text_at(4, 2, "x\ry"))}},  // E4 holds only a style
        {"sheet part declaring fewer bytes than it holds",
         [](const fs::path& path) {
             write_zip(path, package({}));
             patch_declared_size(path, std::string(SHEET_PART), 100);
         },
         Refused{"damaged"}},
        {"sheet part declaring more bytes than it holds",
         [](const fs::path& path) {
             write_zip(path, package({}));
             patch_declared_size(path, std::string(SHEET_PART),
                                 static_cast<std::uint32_t>(template_part(SHEET_PART).size() + 999));
         },
         Refused{"damaged"}},
        {"entity expansion in the sheet",
         writes_sheet(with_doctype(sheet("<row r=\"2\">" + inline_cell("A2", "&l9;") + "</row>"),
                                   LAUGHS)),
         Refused{"document type declaration"}},
        {"entity expansion in the shared strings",
         writes({{STRINGS_PART, text_part(with_doctype(
                                    shared_strings("<si><t>&l9;</t></si>"), LAUGHS))}}),
         Refused{"document type declaration"}},
        {"entity expansion in the workbook part",
         writes({{WORKBOOK_PART, text_part(with_doctype(template_part(WORKBOOK_PART), LAUGHS))}}),
         Refused{"document type declaration"}},
        {"external entity in the shared strings",
         writes({{STRINGS_PART,
                  text_part(with_doctype(shared_strings("<si><t>&xxe;</t></si>"),
                                         "<!DOCTYPE sst [<!ENTITY xxe SYSTEM "
                                         "\"file:///etc/passwd\">]>"))}}),
         Refused{"document type declaration"}},
        {"external parameter entity in the sheet",
         writes_sheet(with_doctype(sheet(one_row),
                                   "<!DOCTYPE w [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]>")),
         Refused{"document type declaration"}},
        {"undeclared entity in the sheet",
         writes_sheet(sheet("<row r=\"2\">" + inline_cell("A2", "&xxe;") + "</row>")),
         Refused{"not well-formed"}},
        {"dimension claiming every row and column",
         writes_sheet(sheet(one_row, R"(<dimension ref="A1:XFD1048576"/>)")),
         Reads{size_is(2, 2, text_at(1, 2, "Amount"))}},
        {"valued cells at A1 and XFD1048576",
         writes_sheet(sheet(R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)")),
         Refused{"too large"}},
        // Two cells a sheet apart would make a grid of 50 million cells; the engine's cap
        // (MAX_GRID_CELLS, 20 million) refuses it before any of it is built.
        {"valued cells at A1 and XFD3051 (50 million grid cells)",
         writes_sheet(sheet(R"(<row r="3051"><c r="XFD3051"><v>1</v></c></row>)")),
         Refused{"too large to read"}},
        {"style-only cell at XFD1048576",
         writes_sheet(sheet(one_row + R"(<row r="1048576"><c r="XFD1048576" s="1"/></row>)")),
         Reads{size_is(2, 16'384, [](const UsedRange&, Worksheet& sheet) -> std::string {
             return sheet.last_used_row() == 1'048'576 ? "" : "the last used row is wrong";
         })}},
        {"rows out of order",
         writes_sheet(sheet(R"(<row r="3"><c r="A3"><v>1</v></c></row>)" + one_row)),
         Refused{"out of order"}},
        {"row repeated", writes_sheet(sheet(one_row + one_row)), Refused{"out of order"}},
        {"cells out of order",
         writes_sheet(sheet("<row r=\"2\">" + number_cell("B2", "1") + number_cell("A2", "2") +
                            "</row>")),
         Refused{"out of order"}},
        {"cell repeated",
         writes_sheet(sheet("<row r=\"2\">" + number_cell("A2", "1") + number_cell("A2", "2") +
                            "</row>")),
         Refused{"out of order"}},
        {"cell standing in another row",
         writes_sheet(sheet("<row r=\"2\">" + number_cell("A3", "1") + "</row>")),
         Refused{"damaged"}},
        {"row wider than a sheet",
         writes_sheet(sheet("<row r=\"2\">" + repeated("<c><v>1</v></c>", 16'385) + "</row>")),
         Refused{"out of order"}},
        {"invalid UTF-8 in a shared string",
         writes({{STRINGS_PART, text_part(shared_strings("<si><t>ab\xFF\xFE</t></si>"))}}),
         Refused{"not well-formed"}},
        {"overlong UTF-8 in an inline string",
         writes_sheet(sheet("<row r=\"2\">" + inline_cell("A2", "a\xC0\xAF") + "</row>")),
         Refused{"not well-formed"}},
        {"lone surrogate escape",
         writes_sheet(sheet("<row r=\"2\">" + inline_cell("A2", "x_xD800_y") + "</row>")),
         Reads{text_at(2, 1, "x_xD800_y")}},
        {"inline text of 40,000 characters",
         writes_sheet(sheet("<row r=\"2\">" + inline_cell("A2", repeated("\xC3\xA9", 40'000)) +
                            "</row>")),
         Reads{text_at(2, 1, repeated("\xC3\xA9", 40'000))}},
        {"shared text of 40,000 characters",
         writes({{STRINGS_PART,
                  text_part(shared_strings("<si><t>" + repeated("\xE2\x82\xAC", 40'000) +
                                           "</t></si>"))},
                 {SHEET_PART, text_part(sheet(R"(<row r="2"><c r="A2" t="s"><v>0</v></c></row>)"))}}),
         Reads{text_at(2, 1, repeated("\xE2\x82\xAC", 40'000))}},
        {"cell text of 1.5 MB",
         writes_sheet(sheet("<row r=\"2\">" + inline_cell("A2", std::string(1'500'000, 'x')) +
                            "</row>")),
         Refused{"longer than a spreadsheet cell allows"}},
        {"a million shared strings",
         writes({{STRINGS_PART,
                  streamed_part(records_part(
                      shared_strings("").substr(0, shared_strings("").size() - 6), 1'000'000,
                      std::string(24, ' '), "</sst>",
                      [](std::uint64_t i, std::string& out) {
                          char text[32];
                          std::snprintf(text, sizeof text, "<si><t>s%07llu</t></si>",
                                        static_cast<unsigned long long>(i));
                          out = text;
                      }))},
                 {SHEET_PART,
                  text_part(sheet(R"(<row r="2"><c r="A2" t="s"><v>999999</v></c></row>)"))}}),
         Reads{text_at(2, 1, "s0999999")}},
        {"shared-string count claiming 4 billion",
         writes({{STRINGS_PART, text_part(shared_strings("<si><t>a</t></si><si><t>b</t></si>",
                                                         R"( count="4294967295" )"
                                                         R"(uniqueCount="4294967295")"))},
                 {SHEET_PART, text_part(sheet(R"(<row r="2"><c r="A2" t="s"><v>1</v></c></row>)"))}}),
         Reads{text_at(2, 1, "b")}},
        {"cell index past the shared strings",
         writes_sheet(sheet(R"(<row r="2"><c r="A2" t="s"><v>4294967296</v></c></row>)")),
         Refused{"shared string"}},
        {"elements nested 100,000 deep before the sheet data",
         writes_sheet(sheet(one_row, nested(100'000))),
         Reads{size_is(2, 2, text_at(1, 1, "Date"))}},
        {"elements nested 100,000 deep inside a cell",
         writes_sheet(sheet("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>kept</t>" +
                            nested(100'000) + "</is></c></row>")),
         Reads{text_at(2, 1, "kept")}},
        {"elements nested 100,000 deep in a shared string",
         writes({{STRINGS_PART, text_part(shared_strings("<si><t>ok</t>" + nested(100'000) +
                                                         "</si>"))},
                 {SHEET_PART, text_part(sheet(R"(<row r="2"><c r="A2" t="s"><v>0</v></c></row>)"))}}),
         Reads{text_at(2, 1, "ok")}},
        {"elements nested 100,000 deep in the workbook part",
         writes({{WORKBOOK_PART,
                  text_part(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                            R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/)"
                            R"(2006/main" xmlns:r="http://schemas.openxmlformats.org/)"
                            R"(officeDocument/2006/relationships">)" +
                            nested(100'000) +
                            R"(<sheets><sheet name="Transactions" sheetId="1" r:id="rId1"/>)"
                            R"(</sheets></workbook>)")}}),
         Reads{text_at(1, 2, "Description")}},
        {"100,001 zip entries",
         [](const fs::path& path) {
             std::vector<std::pair<std::string, std::string>> entries;
             for (const auto& part : fuzz::template_parts()) {
                 entries.emplace_back(part.name, part.xml);
             }
             for (int i = 0; i < 100'001; ++i) {
                 entries.emplace_back("xl/media/e" + std::to_string(i), "");
             }
             write_stored_zip(path, entries);
         },
         Refused{"too many zip entries"}},
    };
    return cases;
}

std::string read_case(const fs::path& path, const Check& check) {
    auto engine = start_builtin_engine(real_files());
    auto workbook = engine->open(path);
    Worksheet& sheet = workbook->sheet("Transactions");
    const UsedRange range = sheet.read_used_range();
    const std::string wrong = check ? check(range, sheet) : "";
    return wrong.empty() ? "read " + std::to_string(range.height()) + " rows" : "wrong: " + wrong;
}

class Hostile : public ::testing::Test {
  protected:
    test::TemporaryFolder folder_{"hostile"};
};

TEST_F(Hostile, EachIsRefusedClearlyOrReadCorrectlyWithinBoundedMemory) {
    std::printf("%-52s %8s %8s %9s %8s  %s\n", "hostile workbook", "build s", "file KB", "peak MB",
                "read s", "outcome");
    for (const HostileCase& hostile : hostile_cases()) {
        SCOPED_TRACE(hostile.name);
        const fs::path path = folder_.path() / "hostile.xlsx";
        const auto built = std::chrono::steady_clock::now();
        hostile.build(path);
        const double build_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
        const auto file_kb = fs::file_size(path) / 1024;
        const Check check = std::holds_alternative<Reads>(hostile.expected)
                                ? std::get<Reads>(hostile.expected).check
                                : Check{};
        const ChildOutcome baseline = run_measured([] { return std::string(); });
        const ChildOutcome outcome = run_measured([&] { return read_case(path, check); });
        const long extra_kb = outcome.peak_rss_kb - baseline.peak_rss_kb;
        std::printf("%-52s %8.2f %8ju %9.1f %8.2f  %s\n", hostile.name.c_str(), build_seconds,
                    file_kb, static_cast<double>(extra_kb) / 1024.0, outcome.seconds,
                    outcome.result.substr(0, 110).c_str());
        ASSERT_TRUE(outcome.exited) << "the reader died of signal " << outcome.signal;
        EXPECT_LT(extra_kb, hostile.memory_bound_kb);
        if (const auto* refused = std::get_if<Refused>(&hostile.expected)) {
            EXPECT_TRUE(outcome.result.starts_with("refused: ")) << outcome.result.substr(0, 200);
            EXPECT_NE(outcome.result.find(refused->message_part), std::string::npos)
                << outcome.result.substr(0, 300);
            EXPECT_EQ(outcome.result.find('\n'), std::string::npos) << "not one line";
        } else {
            EXPECT_TRUE(outcome.result.starts_with("read ")) << outcome.result.substr(0, 300);
        }
        fs::remove(path);
    }
}

}  // namespace
}  // namespace dedupe::hostile
