/*
 * Feeds argument lists to parse_arguments and compares the Options it returns, or the text of the
 * UsageError it throws, with tables of cases. Good lists go through same, which compares the two
 * Options field by field, while bad ones must throw and match the whole message. The --excel tests
 * ask excel_engine_built which of two behaviours to expect, so they hold in either build. The last
 * test looks for each option and exit status in usage_text.
 */
#include "app/arguments.hpp"

#include "app/program_system.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace dedupe {
namespace {

// A case names just the Options fields its arguments change. The rest keep their defaults, so the
// comparison also shows that parsing left them alone.
struct ParseCase {
    std::vector<std::string> arguments;
    Options expected;
};

// A field added to Options has to be added here too, or no case in this table can notice a wrong
// value in it.
bool same(const Options& left, const Options& right) {
    return left.help == right.help && left.version == right.version && left.excel == right.excel &&
           left.mode == right.mode && left.workbook_path == right.workbook_path &&
           left.list_path == right.list_path;
}

TEST(ParseArguments, EveryOptionInEitherSpelling) {
    // --list takes the next argument whatever it looks like, so "--list", "-n" gives the list path
    // "-n" and leaves the mode at its default. After "--" everything is a path, and a lone "-" is
    // one too.
    const ParseCase cases[] = {
        {{}, {}},
        {{"Budget.xlsx"}, {.workbook_path = "Budget.xlsx"}},
        {{"--dry-run", "Budget.xlsx"}, {.mode = RunMode::dry_run, .workbook_path = "Budget.xlsx"}},
        {{"-n"}, {.mode = RunMode::dry_run}},
        {{"Budget.xlsx", "--yes"}, {.mode = RunMode::yes, .workbook_path = "Budget.xlsx"}},
        {{"-y", "-y"}, {.mode = RunMode::yes}},
        {{"--list", "all.csv", "Budget.xlsx"},
         {.workbook_path = "Budget.xlsx", .list_path = "all.csv"}},
        {{"--list=all.csv"}, {.list_path = "all.csv"}},
        {{"--list", "-n"}, {.list_path = "-n"}},
        {{"-h"}, {.help = true}},
        {{"--help", "--version"}, {.help = true, .version = true}},
        {{"--", "-y"}, {.workbook_path = "-y"}},
        {{"-"}, {.workbook_path = "-"}},
    };
    for (const ParseCase& test_case : cases) {
        SCOPED_TRACE(testing::PrintToString(test_case.arguments));
        EXPECT_TRUE(same(parse_arguments(test_case.arguments), test_case.expected));
    }
}

TEST(ParseArguments, BadUsageSaysWhy) {
    // Short options are not bundled: "-ny" is one unknown option, not -n with -y. Repeating -y is
    // accepted in the table above, but a second --list is refused even in its other spelling.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"-ny"}, "unknown option -ny"},
        {{"a.xlsx", "b.xlsx"}, "only one workbook path can be given"},
        {{"--dry-run", "--yes"}, "--dry-run and --yes cannot be given together"},
        {{"-y", "-n"}, "--dry-run and --yes cannot be given together"},
        {{"--list"}, "--list needs a file name"},
        {{"--list="}, "--list needs a file name"},
        {{"--list", "a.csv", "--list=b.csv"}, "only one --list can be given"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(testing::PrintToString(test_case.arguments));
        try {
            parse_arguments(test_case.arguments);
            ADD_FAILURE() << "no usage error";
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), test_case.message);
        }
    }
}

// --excel, and its line in the help, exist only in the build that has the Excel engine.
TEST(ParseArguments, ExcelOptionOnlyWhereTheEngineIsBuilt) {
    const bool help_names_it = usage_text().find("--excel") != std::string::npos;
    EXPECT_EQ(help_names_it, excel_engine_built());
    if (excel_engine_built()) {
        EXPECT_TRUE(parse_arguments(std::vector<std::string>{"--excel"}).excel);
        return;
    }
    try {
        parse_arguments(std::vector<std::string>{"--excel"});
        ADD_FAILURE() << "no usage error";
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), "unknown option --excel");
    }
}

// The help names every option and every exit status.
TEST(UsageText, ListsEveryOptionAndExitStatus) {
    // The comma after a short option keeps "-n" from being found inside a longer word. The line
    // break and two spaces before a status tie it to the start of its own help line, so a digit
    // elsewhere does not count.
    for (const char* text : {"--dry-run", "-n,", "--yes", "-y,", "--list FILE", "--help", "-h,",
                             "--version", "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  130 "}) {
        EXPECT_NE(usage_text().find(text), std::string_view::npos) << text;
    }
}

}  // namespace
}  // namespace dedupe
