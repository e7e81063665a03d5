#include "app/clean_path.hpp"

#include <gtest/gtest.h>

namespace dedupe {
namespace {

TEST(CleanPathTest, UnwrapsTheFormsAConsoleGivesAPath) {
    const struct {
        std::string_view raw;
        std::string_view path;
    } cases[] = {
        {"& 'C:\\My Budget.xlsx'", "C:\\My Budget.xlsx"},
        {"\"C:\\My Budget.xlsx\"", "C:\\My Budget.xlsx"},
        {"  & 'C:\\My Budget.xlsx'\r", "C:\\My Budget.xlsx"},
        {"&'C:\\x.xlsx'", "C:\\x.xlsx"},
        {"'C:\\Bob''s Budget.xlsx'", "C:\\Bob's Budget.xlsx"},
        {"'a'''b'", "a''b"},
        {"'a''''b'", "a''b"},
        {"'a'''", "a'"},
        {"\"C:\\say \"\"hi\"\".xlsx\"", "C:\\say \"\"hi\"\".xlsx"},
        {"\"it''s\"", "it''s"},
        {"  C:\\My Budget.xlsx \t", "C:\\My Budget.xlsx"},
        {"' C:\\lead.xlsx'", " C:\\lead.xlsx"},
        {"\" C:\\lead.xlsx \"", " C:\\lead.xlsx "},
        {"&", ""},
        {" & ", ""},
        {"", ""},
        {"\"C:\\x.xlsx'", "\"C:\\x.xlsx'"},
        {"'", "'"},
        {"\"", "\""},
        {"''", ""},
        {"\u00a0\u3000/home/b.xlsx\u2028", "/home/b.xlsx"},
        {"\u200b/home/b.xlsx", "\u200b/home/b.xlsx"},
        {"&& 'x'", "& 'x'"},
        {"C:\\R&D.xlsx", "C:\\R&D.xlsx"},
        {"/caf\u00e9/r\u00e9sum\u00e9.xlsx", "/caf\u00e9/r\u00e9sum\u00e9.xlsx"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(clean_path(test_case.raw), test_case.path) << test_case.raw;
    }
}

}  // namespace
}  // namespace dedupe
