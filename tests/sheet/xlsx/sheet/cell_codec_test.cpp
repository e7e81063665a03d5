/*
 * Feeds single cells to encode_cell and compares the markup it writes, character for character. A
 * value arrives as a kind with a 64-bit payload whose meaning depends on the kind: the bits of a
 * number, a tick count for a date, an index for a text. The payload, the block it points into and
 * the style table therefore have to agree with each other.
 */
#include "sheet/xlsx/sheet/cell_codec.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/cell_values.hpp"

namespace dedupe::xlsx {
namespace {

using test::date_time;

// Format 0 shows no date, format 1 does; formats 2 on are free for the dates added.
StyleTable two_formats() {
    StyleTable styles;
    styles.present = true;
    styles.xf_is_date = {0, 1};
    styles.xf_is_locked = {1, 1};
    return styles;
}

// The payload carries the bits of the double, not its value converted to an integer.
PendingValue number(double value) {
    return {PendingKind::number, std::bit_cast<std::uint64_t>(value)};
}

PendingValue date(DateTime value) {
    return {PendingKind::date_time, std::bit_cast<std::uint64_t>(value.time_since_epoch().count())};
}

// The markup encode_cell writes for the cell at row and column of a sheet whose cell elements are
// called name.
std::string encoded(std::string_view name, std::uint32_t row, std::uint32_t column,
                    std::optional<std::uint32_t> style, PendingValue value, const WriteBlock& block,
                    const OriginalCell& original = {}) {
    static const StyleTable styles = two_formats();
    CellEncoding encoding;
    encoding.styles = &styles;
    encoding.can_add_date_styles = true;
    // Has to follow the last format of the table: 0 and 1 are taken, so the first one added is 2.
    // The encoding is new for each call, so numbering starts at 2 each time.
    encoding.date_styles.first_new_xf = 2;
    CellToWrite cell;
    cell.name = name;
    cell.row = row;
    cell.column = column;
    cell.style = style;
    cell.value = value;
    cell.block = &block;
    std::string out;
    encode_cell(encoding, cell, original, out);
    return out;
}

struct EncodeCase {
    const char* name;
    PendingValue value;
    std::optional<std::uint32_t> style;
    // The cell as it was before; its last field is the number's old spelling, kept if it still
    // means the same value, as 12.50 does for 12.5.
    OriginalCell original;
    std::string markup;
};

// Each kind of value as the cell at B7 is regenerated: the exact markup written.
TEST(CellCodec, EncodesEachKindOfValue) {
    WriteBlock block;
    // Inline and error texts are found by index here, so payload 0 is the text to escape and
    // payload 1 the error.
    block.cells = {CellValue::text(" Rent & <more>"), CellValue::text("#N/A")};
    // 2024-01-05 is serial 45296, and noon adds .5. Format 0 shows no date, so that cell is given
    // the new format 2. The year 1850 lies before the first serial, so its date is written out as
    // ISO text with the type d.
    const EncodeCase cases[] = {
        {"a number", number(12.5), 3, {}, "<c r=\"B7\" s=\"3\"><v>12.5</v></c>"},
        {"an unchanged number keeps its digits",
         number(12.5),
         std::nullopt,
         {true, "", "12.50"},
         "<c r=\"B7\"><v>12.50</v></c>"},
        {"a boolean",
         {PendingKind::boolean, 1},
         std::nullopt,
         {},
         "<c r=\"B7\" t=\"b\"><v>1</v></c>"},
        {"a shared string",
         {PendingKind::shared_text, 42},
         0,
         {},
         "<c r=\"B7\" s=\"0\" t=\"s\"><v>42</v></c>"},
        {"an inline string, escaped, its spaces kept",
         {PendingKind::inline_text, 0},
         std::nullopt,
         {},
         "<c r=\"B7\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> Rent &amp; "
         "&lt;more&gt;</t></is></c>"},
        {"an error",
         {PendingKind::error_text, 1},
         std::nullopt,
         {},
         "<c r=\"B7\" t=\"e\"><v>#N/A</v></c>"},
        {"a date under a date format",
         date(date_time(2024, 1, 5)),
         1,
         {},
         "<c r=\"B7\" s=\"1\"><v>45296</v></c>"},
        {"a date under another format gets a date format",
         date(date_time(2024, 1, 5, 12)),
         0,
         {},
         "<c r=\"B7\" s=\"2\"><v>45296.5</v></c>"},
        {"a date outside the date system",
         date(date_time(1850, 1, 2, 3, 4, 5)),
         1,
         {},
         "<c r=\"B7\" s=\"1\" t=\"d\"><v>1850-01-02T03:04:05</v></c>"},
        {"an empty cell keeps its format", {}, 3, {}, "<c r=\"B7\" s=\"3\"/>"},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(encoded("c", 7, 2, c.style, c.value, block, c.original), c.markup) << c.name;
    }
}

// A sheet written with a prefix gets it on every element of the cell.
TEST(CellCodec, APrefixedCellIsPrefixedThroughout) {
    WriteBlock block;
    block.cells = {CellValue::text("Rent")};
    EXPECT_EQ(encoded("x:c", 1, 1, std::nullopt, {PendingKind::inline_text, 0}, block),
              "<x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>Rent</x:t></x:is></x:c>");
}

}  // namespace
}  // namespace dedupe::xlsx
