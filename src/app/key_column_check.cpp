/*
 * Decides whether the key columns found in the sheet are enough to match duplicates on, and words
 * the refusal or the note when they are not. The start of the header row is captured first as
 * short printable texts, so that the refusal can still quote it after the cells have moved on to
 * the table. An empty result means there is nothing to tell the user.
 */
#include "app/key_column_check.hpp"

#include <algorithm>
#include <string_view>

#include "platform/utf8.hpp"
#include "platform/visible_text.hpp"
#include "sheet/cell_value.hpp"
#include "sheet/fixed_names.hpp"

namespace dedupe {

namespace {

constexpr std::size_t SHOWN_HEADER_CELLS = 6;
constexpr std::size_t SHOWN_CELL_CODE_POINTS = 24;

bool has(const std::vector<std::string>& key_columns, std::string_view name) {
    return std::find(key_columns.begin(), key_columns.end(), name) != key_columns.end();
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    // "none" appears when the header held no key column at all; the list of missing columns is not
    // empty by the time it is joined.
    return text.empty() ? "none" : text;
}

std::string quoted_cells(const HeaderRow& header) {
    std::string text;
    for (const std::string& cell : header.first_cells) {
        // The opening quote comes with the separator, so two cells a and b read "a", "b".
        text += (text.empty() ? "\"" : ", \"") + cell + "\"";
    }
    return text + (header.has_more_cells ? ", ..." : "");
}

}  // namespace

HeaderRow header_row_of(const UsedRange& range) {
    HeaderRow header;
    header.row = range.first_row;
    // An empty range has no row 0 to read; the header then keeps its row number and no cells.
    if (range.is_empty()) {
        return header;
    }
    const auto cells = range.row(0);
    const std::size_t shown = std::min(cells.size(), SHOWN_HEADER_CELLS);
    for (std::size_t index = 0; index < shown; ++index) {
        const std::string text = visible_text(text_form(cells[index]));
        // The cut is made by code points, not bytes, so a multi-byte character is not split. It
        // comes after visible_text, so the limit applies to the text as it will be shown: 30 code
        // points become the first 24 and "...", while exactly 24 stay whole.
        const std::string_view cut = first_code_points(text, SHOWN_CELL_CODE_POINTS);
        header.first_cells.emplace_back(cut.size() < text.size() ? std::string(cut) + "..."
                                                                 : std::string(cut));
    }
    header.has_more_cells = cells.size() > shown;
    return header;
}

std::optional<std::string> missing_key_columns_message(const std::vector<std::string>& key_columns,
                                                       const HeaderRow& header) {
    std::vector<std::string> missing;
    for (const std::string_view name : {DATE_COLUMN, AMOUNT_COLUMN}) {
        if (!has(key_columns, name)) {
            missing.emplace_back(name);
        }
    }
    // Either description column is enough, so this is one entry that names both, added only when
    // neither is there.
    if (!has(key_columns, FULL_DESCRIPTION_COLUMN) && !has(key_columns, DESCRIPTION_COLUMN)) {
        missing.push_back(std::string(FULL_DESCRIPTION_COLUMN) + " (or " +
                          std::string(DESCRIPTION_COLUMN) + ")");
    }
    if (missing.empty()) {
        return std::nullopt;
    }
    return "Key columns found: " + joined(key_columns) +
           "\nKey columns missing: " + joined(missing) + "\nThe header was read from row " +
           std::to_string(header.row) + ", which begins: " + quoted_cells(header) +
           "\nDuplicates can't be matched without those columns, so nothing was changed. The "
           "header must be the sheet's first row, each key column named exactly as above.\n";
}

std::optional<std::string> missing_account_note(const std::vector<std::string>& key_columns) {
    if (has(key_columns, ACCOUNT_COLUMN)) {
        return std::nullopt;
    }
    return "No '" + std::string(ACCOUNT_COLUMN) +
           "' column found, so rows of different accounts can match.\n";
}

}  // namespace dedupe
