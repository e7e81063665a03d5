#include <gtest/gtest.h>

#include "sheet/xlsx/sheet/sheet_reader.hpp"
#include "sheet/xlsx/sheet/sheet_rewriter.hpp"
#include "sheet/xlsx/workbook_state.hpp"
#include "sheet/xlsx/xml/fast_xml_scanner.hpp"
#include "support/real_file_system.hpp"
#include "xlsx_test_package.hpp"

namespace dedupe::xlsx {
namespace {

namespace fs = std::filesystem;

std::string rewritten(const RewriteInput& input) {
    SheetRewriteHandle rewrite = start_sheet_rewrite(input);
    std::string out;
    while (continue_sheet_rewrite(*rewrite, out)) {
    }
    return out;
}

// The run's edit: the data rows cleared and written back without the second one.
PendingEdits run_edits(const WorkbookState& state, zip_uint64_t entry) {
    const SheetSource source{state.package.zip.get(), entry, &state.styles, &state.strings,
                             state.info.date1904};
    const SheetContents contents = read_sheet(source, true);
    PendingEdits edits;
    const auto rows = test::rows_of(contents.range);
    if (rows.empty()) {
        return edits;
    }
    const std::size_t width = rows.front().size();
    const std::size_t top = contents.range.first_row;
    const std::size_t left = contents.range.first_column;
    record_clear(edits, {top + 1, left, std::max<std::size_t>(contents.bounds.last_row, top + 1),
                         left + width - 1});
    std::vector<CellValue> cells;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (i != 2) {
            cells.insert(cells.end(), rows[i].begin(), rows[i].end());
        }
    }
    SharedStringIndex index;
    index.strings = &state.strings;
    record_write(edits, index, top + 1, left, cells, width);
    return edits;
}

TEST(XlsxFastScan, RewritesExactlyAsTheExpatPass) {
    int compared = 0;
    for (const auto& file : fs::directory_iterator(test::FIXTURES)) {
        WorkbookState state;
        try {
            state = load_workbook(real_files(), file.path());
        } catch (const std::runtime_error&) {
            continue;  // refused inputs
        }
        for (const SheetEntry& sheet : state.info.sheets) {
            const auto entry = find_part(state.package, sheet.part);
            if (sheet.kind != SheetKind::worksheet || !entry) {
                continue;
            }
            PendingEdits edits;
            try {
                edits = run_edits(state, *entry);
            } catch (const std::runtime_error&) {
                continue;  // a damaged sheet
            }
            RewriteInput input;
            input.archive = state.package.zip.get();
            input.entry = *entry;
            input.edits = &edits;
            input.styles = &state.styles;
            input.date1904 = state.info.date1904;
            input.can_add_date_styles = true;
            input.first_new_xf = static_cast<std::uint32_t>(state.styles.xf_elements.size());
            const std::string by_expat = rewritten(input);
            input.validated = true;
            try {
                EXPECT_EQ(rewritten(input), by_expat)
                    << file.path().filename() << " " << sheet.name;
                ++compared;
            } catch (const FastScanUnsupported&) {
                ADD_FAILURE() << "left to expat: " << file.path().filename() << " " << sheet.name;
            }
        }
    }
    EXPECT_GE(compared, 77) << "every worksheet of the readable fixtures";
}

TEST(XlsxFastScan, LeavesUnusualMarkupToExpat) {
    const std::string plain = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    const std::string cases[] = {
        test::sheet_xml("<!-- note -->" + plain),
        test::sheet_xml("<row r=\"1\"><c r=\"A1\"><v><![CDATA[1]]></v></c></row>"),
        test::sheet_xml("<row r=\"1\"><c r=\"&#65;1\"><v>1</v></c></row>"),
        test::sheet_xml("<row r=\"1\"><y:c r=\"A1\"><v>1</v></y:c></row>"),
    };
    for (const std::string& sheet : cases) {
        FastScanner scanner;
        scanner.handlers.context = nullptr;
        scanner.handlers.inspects = [](void*, int) { return true; };
        scanner.handlers.start = [](void*, const XmlName&, const char**, std::size_t, std::size_t) {
        };
        scanner.handlers.end = [](void*, std::size_t, std::size_t) {};
        scanner.handlers.wants_text = [](void*) { return true; };
        scanner.handlers.text = [](void*, std::string_view) {};
        EXPECT_THROW(fast_scan(scanner, sheet, 0, true), FastScanUnsupported) << sheet;
    }
}

}  // namespace
}  // namespace dedupe::xlsx
