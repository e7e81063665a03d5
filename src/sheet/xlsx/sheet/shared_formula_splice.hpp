#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// A shared formula lives in its master cell; the cells that follow it hold only its index.
// When a rewrite replaces a master, the followers it leaves get a formula of their own: the
// master's, moved by their distance from it. The masters are met before their followers, as
// rows and cells come in order.
namespace dedupe::xlsx {

struct SharedFormulaSplice {
    struct Master {
        std::uint32_t row = 0;
        std::uint32_t column = 0;
        std::string formula;

        bool operator==(const Master&) const = default;
    };
    std::unordered_map<std::string, Master> removed_masters;  // by shared index
    bool in_formula = false;
    bool capturing = false;  // the <f> of a master being replaced: its text is kept
    bool splicing = false;   // the <f> of a follower of a removed master: replaced at its end
    std::string shared_index;
    std::string formula_text;
};

struct FormulaAttributes {
    std::optional<std::string_view> type;          // t
    std::optional<std::string_view> shared_index;  // si
    std::optional<std::string_view> ref;
};

// The <f> of a cell being regenerated starts.
void start_replaced_formula(SharedFormulaSplice& splice, const FormulaAttributes& formula);

// The <f> of a cell being copied starts; true when it is a follower whose master went, so its
// bytes are to be held back until end_formula writes the replacement.
bool start_kept_formula(SharedFormulaSplice& splice, const FormulaAttributes& formula);

// Character data of the current <f>; throws when it grows past what a cell may hold.
void add_formula_text(SharedFormulaSplice& splice, std::string_view text);

// The <f> of the cell at row and column ends. A follower's own formula is appended to out
// (element prefix as the cell's), and true returned.
bool end_formula(SharedFormulaSplice& splice, std::uint32_t row, std::uint32_t column,
                 std::string_view prefix, std::string& out);

}  // namespace dedupe::xlsx
