#include "sheet/xlsx/sheet/plain_cell.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dedupe::xlsx {
namespace {

constexpr std::size_t NOT_PLAIN = std::string_view::npos;

// What the scan made of bytes: "-" when they are no plain cell, else the fields and the end.
std::string scanned(std::string_view bytes) {
    PlainCell cell;
    const std::size_t end = scan_plain_cell(bytes, 0, cell);
    if (end == NOT_PLAIN) {
        return "-";
    }
    std::string out = cell.has_reference ? "r=" + std::string(cell.reference) : "no r";
    out += " s=" + std::string(cell.style) + " t=" + std::string(cell.type);
    out += cell.has_value ? " v=" + std::string(cell.value) : " no v";
    return out + " end=" + std::to_string(end);
}

TEST(PlainCell, TakesTheUsualShapesAndLeavesTheRest) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"(<c r="B2" s="3" t="s"><v>14</v></c><c)", "r=B2 s=3 t=s v=14 end=35"},
        {R"(<c t="n" r="A1"><v>-1.5E-3</v></c>)", "r=A1 s= t=n v=-1.5E-3 end=34"},
        {R"(<c r="A1" s="2"/>)", "r=A1 s=2 t= no v end=17"},
        {R"(<c r="A1"  ></c>)", "r=A1 s= t= no v end=16"},
        {R"(<c><v></v></c>)", "no r s= t= v= end=14"},
        {"<c r=\"A1\"><v> 1\t2\n</v></c>", "r=A1 s= t= v= 1\t2\n end=26"},
        {R"(<c r=""/>)", "r= s= t= no v end=9"},
        // Left to the tokenizer: other attributes, quotes, spaces, values and content, repeated
        // attributes, other names, and bytes cut off before the cell ends.
        {R"(<c r="A1" cm="1"><v>1</v></c>)", "-"},
        {R"(<c r='A1'><v>1</v></c>)", "-"},
        {"<c\tr=\"A1\"/>", "-"},
        {R"(<c r = "A1"/>)", "-"},
        {R"(<c r="A1"s="1"/>)", "-"},
        {R"(<c r="$A$1"/>)", "-"},
        {R"(<c r="A&#49;"/>)", "-"},
        {R"(<c r="A1" r="A1"/>)", "-"},
        {R"(<c r="A1"><v>1&amp;2</v></c>)", "-"},
        {R"(<c r="A1"><v>]]></v></c>)", "-"},
        {"<c r=\"A1\"><v>1\r</v></c>", "-"},
        {"<c r=\"A1\"><v>\xC3\xA9</v></c>", "-"},
        {R"(<c r="A1"><v>1</v> </c>)", "-"},
        {R"(<c r="A1"><f>1+1</f><v>2</v></c>)", "-"},
        {R"(<c r="A1" t="inlineStr"><is><t>x</t></is></c>)", "-"},
        {R"(<c r="A1"><v/></c>)", "-"},
        {R"(<cell r="A1"/>)", "-"},
        {R"(<x:c r="A1"/>)", "-"},
        {R"(<c r="A1"><v>1</v></c)", "-"},
        {R"(<c r="A1"/)", "-"},
        {R"(<c r="A)", "-"},
        {"<c", "-"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(scanned(bytes), expected) << bytes;
    }
}

TEST(PlainCell, ReadsFromWhereTheCellStandsAndNoFurtherThanTheBytes) {
    const std::string bytes = R"(<row r="1"><c r="A1"><v>7</v></c></row>)";
    PlainCell cell;
    EXPECT_EQ(scan_plain_cell(bytes, 11, cell), 33U);
    EXPECT_EQ(cell.value, "7");
    // The same cell with its last byte outside the view.
    EXPECT_EQ(scan_plain_cell(std::string_view(bytes).substr(0, 32), 11, cell), NOT_PLAIN);
}

}  // namespace
}  // namespace dedupe::xlsx
