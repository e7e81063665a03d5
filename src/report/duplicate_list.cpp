#include "report/duplicate_list.hpp"

#include <string>

#include "report/csv_field.hpp"

namespace dedupe {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view ROW_HEADING = "Sheet row";
constexpr std::string_view KEPT_ROW_HEADING = "Duplicate of sheet row";
// Pieces of about this size go to the file.
constexpr std::size_t PIECE_SIZE = 1 << 20;

void append_header(std::string& out, const TransactionTable& table) {
    append_csv_field(out, ROW_HEADING);
    for (const std::string& column : table.columns()) {
        out.push_back(',');
        append_csv_field(out, column);
    }
    out.push_back(',');
    append_csv_field(out, KEPT_ROW_HEADING);
    out.append(LINE_END);
}

void append_row(std::string& out, std::string& cell_text, const TransactionTable& table,
                std::size_t position, std::size_t sheet_row, std::size_t kept_sheet_row) {
    out.append(std::to_string(sheet_row));
    for (const CellValue& value : table.row(position)) {
        out.push_back(',');
        cell_text.clear();
        append_text_form(cell_text, value);
        append_csv_field(out, cell_text);
    }
    out.push_back(',');
    out.append(std::to_string(kept_sheet_row));
    out.append(LINE_END);
}

}  // namespace

void write_duplicate_list(const TransactionTable& table, const Duplicates& duplicates,
                          const SheetRows& sheet_rows,
                          const std::function<void(std::string_view)>& write) {
    std::string piece(BYTE_ORDER_MARK);
    append_header(piece, table);
    std::string cell_text;
    for (std::size_t index = 0; index < duplicates.delete_positions.size(); ++index) {
        append_row(piece, cell_text, table, duplicates.delete_positions[index],
                   sheet_rows.of(duplicates.delete_positions[index]),
                   sheet_rows.of(duplicates.kept_positions[index]));
        if (piece.size() >= PIECE_SIZE) {
            write(piece);
            piece.clear();
        }
    }
    write(piece);
}

}  // namespace dedupe
