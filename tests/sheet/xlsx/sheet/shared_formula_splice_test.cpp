/*
 * Feeds a SharedFormulaSplice one formula after another: a start, the text in pieces, then an end
 * that names the cell. Replacing a shared master leaves its text in the splice, and a later
 * follower with the same index is given that text with its relative references moved. The splice
 * carries this state between formulas, so a master has to be replaced before its followers are
 * copied.
 */
#include "sheet/xlsx/sheet/shared_formula_splice.hpp"

#include <gtest/gtest.h>

#include <string>

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/error_text.hpp"

namespace dedupe::xlsx {
namespace {

using test::error_text;

const FormulaAttributes MASTER{.type = "shared", .shared_index = "0", .ref = "B1:B3"};
const FormulaAttributes FOLLOWER{.type = "shared", .shared_index = "0", .ref = std::nullopt};

// The master at B1 replaced, its formula text given in pieces as character data comes.
SharedFormulaSplice after_removed_master(std::string_view first, std::string_view second) {
    SharedFormulaSplice splice;
    std::string out;
    start_replaced_formula(splice, MASTER);
    add_formula_text(splice, first);
    add_formula_text(splice, second);
    EXPECT_FALSE(end_formula(splice, 1, 2, "", out));
    EXPECT_EQ(out, "") << "the master's own cell is written by the rewrite";
    return splice;
}

// What a follower copied at row and column gets in place of its <f>, or "kept".
std::string follower_formula(SharedFormulaSplice& splice, const FormulaAttributes& formula,
                             std::uint32_t row, std::uint32_t column,
                             std::string_view prefix = "") {
    std::string out;
    // A false return means the formula can stay as it is. The end is called all the same and must
    // then write nothing; if it did, the answer would no longer be plain "kept".
    if (!start_kept_formula(splice, formula)) {
        end_formula(splice, row, column, prefix, out);
        return out.empty() ? "kept" : "kept, but wrote " + out;
    }
    add_formula_text(splice, "ignored");
    EXPECT_TRUE(end_formula(splice, row, column, prefix, out));
    return out;
}

TEST(XlsxSharedFormulaSplice, FollowersOfARemovedMasterGetItsFormulaMoved) {
    SharedFormulaSplice splice = after_removed_master("A1*2+", "$C$1");
    // The master stood at B1, so B2 is one row down: A1 becomes A2, while the absolute $C$1 stays.
    // The next follower, at C3, is two rows down and one column right, which turns A1 into B3.
    EXPECT_EQ(follower_formula(splice, FOLLOWER, 2, 2), "<f>A2*2+$C$1</f>");
    EXPECT_EQ(follower_formula(splice, FOLLOWER, 3, 3, "x:"), "<x:f>B3*2+$C$1</x:f>");
    const FormulaAttributes other{.type = "shared", .shared_index = "1", .ref = std::nullopt};
    EXPECT_EQ(follower_formula(splice, other, 2, 2), "kept") << "another master's follower";
    const FormulaAttributes plain{};
    EXPECT_EQ(follower_formula(splice, plain, 2, 2), "kept");
    EXPECT_EQ(follower_formula(splice, MASTER, 2, 2), "kept") << "a master of its own";
}

TEST(XlsxSharedFormulaSplice, AMovedFormulaIsEscapedAsCharacterData) {
    SharedFormulaSplice splice = after_removed_master("IF(A1<>\"a&b\",", "A1>1)");
    EXPECT_EQ(follower_formula(splice, FOLLOWER, 2, 2), "<f>IF(A2&lt;&gt;\"a&amp;b\",A2&gt;1)</f>");
}

TEST(XlsxSharedFormulaSplice, OnlyAReplacedSharedMasterIsRemembered) {
    SharedFormulaSplice splice;
    std::string out;
    // With a type and an index but no ref this is a follower, so replacing it leaves nothing for
    // others to take over.
    start_replaced_formula(
        splice, FormulaAttributes{.type = "shared", .shared_index = "0", .ref = std::nullopt});
    add_formula_text(splice, "A1");
    end_formula(splice, 1, 2, "", out);
    start_replaced_formula(splice, FormulaAttributes{});
    add_formula_text(splice, "A1");
    end_formula(splice, 1, 2, "", out);
    EXPECT_TRUE(splice.removed_masters.empty());
    EXPECT_EQ(out, "");
}

TEST(XlsxSharedFormulaSplice, RefusesAMasterFormulaLongerThanACellHolds) {
    SharedFormulaSplice splice;
    start_replaced_formula(splice, MASTER);
    // Text of exactly the limit is accepted. The next byte is refused as it is added, before the
    // formula ends.
    add_formula_text(splice, std::string(MAX_CELL_TEXT_BYTES, 'A'));
    EXPECT_NE(error_text([&] {
                  add_formula_text(splice, "1");
              }).find("a formula is longer than a cell can hold"),
              std::string::npos);
}

}  // namespace
}  // namespace dedupe::xlsx
