#include "sheet/unique_columns.hpp"

#include <string_view>
#include <unordered_map>

#include "platform/visible_text.hpp"
#include "platform/white_space.hpp"

namespace dedupe {

std::pair<std::vector<std::string>, DuplicateCounts> make_unique_columns(
    std::span<const CellValue> header) {
    std::vector<std::string> names;
    names.reserve(header.size());
    std::unordered_map<std::string, std::size_t> seen;
    for (const auto& cell : header) {
        std::string label = text_form(cell);
        std::size_t& repeats = seen[label];
        if (repeats == 0) {
            names.push_back(label);
        } else {
            names.push_back(label + "." + std::to_string(repeats));
        }
        ++repeats;
    }
    DuplicateCounts duplicate_counts;
    for (const auto& [label, count] : seen) {
        if (count > 1 && !is_all_white_space(label)) {
            duplicate_counts.emplace(label, count);
        }
    }
    return {std::move(names), std::move(duplicate_counts)};
}

void warn_duplicate_headers(std::ostream& out, const DuplicateCounts& duplicate_counts) {
    const std::string rule(64, '!');
    out << "\n" << rule << "\n";
    out << "  WARNING: Duplicate column header" << (duplicate_counts.size() > 1 ? "s" : "")
        << " in the Transactions sheet\n";
    for (const auto& [label, count] : duplicate_counts) {
        out << "    - \"" << visible_text(label) << "\"  (appears " << count << " times)\n";
    }
    out << "  The script will still work (columns are matched by position), but a\n"
        << "  duplicate header is usually an accidental extra column. Consider\n"
        << "  deleting the redundant column in your sheet.\n";
    out << rule << "\n\n";
}

}  // namespace dedupe
