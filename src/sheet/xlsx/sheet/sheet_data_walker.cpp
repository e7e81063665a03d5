#include "sheet/xlsx/sheet/sheet_data_walker.hpp"

#include <stdexcept>
#include <string_view>

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/xlsx_namespaces.hpp"
#include "sheet/xlsx/sheet/cell_reference.hpp"

namespace dedupe::xlsx {

namespace {

// The r attribute (no namespace, so its name arrives bare), or null.
const char* reference_of(const char** attributes) {
    for (; *attributes != nullptr; attributes += 2) {
        if (attributes[0][0] == 'r' && attributes[0][1] == '\0') {
            return attributes[1];
        }
    }
    return nullptr;
}

void enter_row(SheetDataWalker& walker, const char** attributes) {
    const char* reference = reference_of(attributes);
    std::uint32_t number = walker.row + 1;
    if (reference != nullptr && !parse_index(reference, MAX_ROWS, number)) {
        throw_damaged_sheet("a row has the invalid number '" + std::string(reference) + "'");
    }
    if (number <= walker.row || number > MAX_ROWS) {
        throw_damaged_sheet("its rows are out of order (row " + std::to_string(number) +
                            " after row " + std::to_string(walker.row) + ")");
    }
    walker.row = number;
    walker.column = 0;
    walker.in_row = true;
    walker.row_has_reference = reference != nullptr;
}

// reference: null for a cell without an r attribute. (Passed by pointer: an optional view
// handed by value is copied through memory in halves, which stalls the hottest loop.)
void enter_cell(SheetDataWalker& walker, const std::string_view* reference) {
    std::uint32_t column = walker.column + 1;
    if (reference != nullptr) {
        CellPosition position;
        if (!parse_cell_reference(*reference, position)) {
            throw_damaged_sheet("a cell has the invalid reference '" + std::string(*reference) +
                                "'");
        }
        if (position.row != walker.row) {
            throw_damaged_sheet("cell " + std::string(*reference) + " stands in row " +
                                std::to_string(walker.row));
        }
        column = position.column;
    }
    if (column <= walker.column || column > MAX_COLUMNS) {
        throw_damaged_sheet("the cells of row " + std::to_string(walker.row) + " are out of order");
    }
    walker.column = column;
    walker.in_cell = true;
    walker.cell_has_reference = reference != nullptr;
}

bool is_main(const XmlName& element, std::string_view local) {
    return element.local == local && is_spreadsheet_namespace(element.uri);
}

SheetPlace place_of_start(SheetDataWalker& walker, const XmlName& element,
                          const char** attributes) {
    if (!in_sheet_data(walker)) {
        if (walker.depth == 2 && !walker.sheet_data_seen && is_main(element, "sheetData")) {
            walker.sheet_data_depth = walker.depth;
            walker.sheet_data_seen = true;
            return SheetPlace::sheet_data;
        }
        return SheetPlace::outside;
    }
    const int relative = walker.depth - walker.sheet_data_depth;
    if (relative == 1) {
        if (!is_main(element, "row")) {
            return SheetPlace::other;
        }
        enter_row(walker, attributes);
        return SheetPlace::row;
    }
    if (relative == 2) {
        if (!walker.in_row || !is_main(element, "c")) {
            return SheetPlace::other;
        }
        const char* reference = reference_of(attributes);
        const std::string_view text = reference == nullptr ? std::string_view{} : reference;
        enter_cell(walker, reference == nullptr ? nullptr : &text);
        return SheetPlace::cell;
    }
    if (!walker.in_cell) {
        return SheetPlace::other;
    }
    return relative == 3 && is_spreadsheet_namespace(element.uri) ? SheetPlace::cell_part
                                                                  : SheetPlace::cell_inner;
}

SheetPlace place_of_end(SheetDataWalker& walker) {
    if (!in_sheet_data(walker)) {
        return SheetPlace::outside;
    }
    const int relative = walker.depth - walker.sheet_data_depth;
    if (relative == 0) {
        walker.sheet_data_depth = 0;
        return SheetPlace::sheet_data;
    }
    // Only a row opens rows' cells, and only a cell its parts, so the depth tells what ends.
    if (relative == 1 && walker.in_row) {
        walker.in_row = false;
        return SheetPlace::row;
    }
    if (relative == 2 && walker.in_cell) {
        walker.in_cell = false;
        return SheetPlace::cell;
    }
    if (relative >= 3 && walker.in_cell) {
        return relative == 3 ? SheetPlace::cell_part : SheetPlace::cell_inner;
    }
    return SheetPlace::other;
}

}  // namespace

void throw_damaged_sheet(const std::string& what) {
    throw std::runtime_error("The worksheet is damaged: " + what + ".");
}

SheetStep walk_start(SheetDataWalker& walker, const XmlName& element, const char** attributes) {
    ++walker.depth;
    return {place_of_start(walker, element, attributes), walker.depth};
}

// The column of the usual reference, capital letters and then the row's number as written
// without leading zeros: a cell past the last one in this very row. 0 for anything else, which
// enter_cell then checks (and refuses, when it is damage).
std::uint32_t column_in_row(std::string_view reference, std::uint32_t row) {
    std::size_t at = 0;
    std::uint32_t column = 0;
    for (; at < reference.size() && at < 3 && reference[at] >= 'A' && reference[at] <= 'Z'; ++at) {
        column = column * 26 + static_cast<std::uint32_t>(reference[at] - 'A' + 1);
    }
    if (at == 0 || column > MAX_COLUMNS || at == reference.size() || reference[at] == '0' ||
        reference.size() - at > 7) {
        return 0;
    }
    std::uint32_t number = 0;
    for (; at < reference.size(); ++at) {
        const char c = reference[at];
        if (c < '0' || c > '9') {
            return 0;
        }
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return number == row ? column : 0;
}

void walk_plain_cell(SheetDataWalker& walker, bool has_reference, std::string_view reference) {
    const std::uint32_t column = has_reference ? column_in_row(reference, walker.row) : 0;
    if (column > walker.column) {
        walker.column = column;
        walker.cell_has_reference = true;
        return;
    }
    enter_cell(walker, has_reference ? &reference : nullptr);
    walker.in_cell = false;
}

SheetStep walk_end(SheetDataWalker& walker) {
    const SheetStep step{place_of_end(walker), walker.depth};
    --walker.depth;
    return step;
}

}  // namespace dedupe::xlsx
