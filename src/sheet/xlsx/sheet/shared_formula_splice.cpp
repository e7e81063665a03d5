#include "sheet/xlsx/sheet/shared_formula_splice.hpp"

#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/sheet/formula_shift.hpp"
#include "sheet/xlsx/sheet/sheet_data_walker.hpp"
#include "xml/markup_text.hpp"

namespace dedupe::xlsx {

namespace {

bool is_shared(const FormulaAttributes& formula) {
    return formula.type && *formula.type == "shared" && formula.shared_index;
}

}  // namespace

void start_replaced_formula(SharedFormulaSplice& splice, const FormulaAttributes& formula) {
    splice.in_formula = true;
    splice.formula_text.clear();
    splice.capturing = is_shared(formula) && formula.ref;
    if (splice.capturing) {
        splice.shared_index = std::string(*formula.shared_index);
    }
}

bool start_kept_formula(SharedFormulaSplice& splice, const FormulaAttributes& formula) {
    splice.in_formula = true;
    splice.formula_text.clear();
    splice.capturing = false;
    if (!is_shared(formula) || formula.ref ||
        splice.removed_masters.count(std::string(*formula.shared_index)) == 0) {
        return false;
    }
    splice.splicing = true;
    splice.shared_index = std::string(*formula.shared_index);
    return true;
}

void add_formula_text(SharedFormulaSplice& splice, std::string_view text) {
    if (!splice.in_formula || !splice.capturing) {
        return;
    }
    if (splice.formula_text.size() + text.size() > MAX_CELL_TEXT_BYTES) {
        throw_damaged_sheet("a formula is longer than a cell can hold");
    }
    splice.formula_text.append(text);
}

bool end_formula(SharedFormulaSplice& splice, std::uint32_t row, std::uint32_t column,
                 std::string_view prefix, std::string& out) {
    bool replaced = false;
    if (splice.capturing) {
        splice.removed_masters[splice.shared_index] = {row, column, splice.formula_text};
    } else if (splice.splicing) {
        const SharedFormulaSplice::Master& master = splice.removed_masters.at(splice.shared_index);
        out.push_back('<');
        out.append(prefix);
        out.append("f>");
        append_markup_text(out, shift_formula(master.formula, std::int64_t{row} - master.row,
                                              std::int64_t{column} - master.column));
        out.append("</");
        out.append(prefix);
        out.append("f>");
        splice.splicing = false;
        replaced = true;
    }
    splice.in_formula = false;
    splice.capturing = false;
    return replaced;
}

}  // namespace dedupe::xlsx
