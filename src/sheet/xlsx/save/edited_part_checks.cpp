#include "sheet/xlsx/save/edited_part_checks.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/package/part_text.hpp"
#include "sheet/xlsx/save/full_calculation.hpp"
#include "sheet/xlsx/save/moved_notes.hpp"
#include "sheet/xlsx/save/part_edits.hpp"
#include "sheet/xlsx/save/pivot_refresh.hpp"
#include "sheet/xlsx/sheet/row_move.hpp"
#include "sheet/xlsx/workbook_failure.hpp"
#include "xml/xml_parser.hpp"
#include "zip/zip_reader.hpp"

namespace dedupe::xlsx {

namespace {

[[noreturn]] void not_as_meant(std::string_view name, std::string_view what) {
    throw SaveNotReadBack("its part " + std::string(name) + " " + std::string(what));
}

struct WellFormed {
    XmlRun* run = nullptr;
};
void ignore_start(WellFormed& /*reader*/, const char* /*name*/, const char** /*attributes*/) {}

bool names(std::string_view part, std::string_view name) {
    return !part.empty() && normalize_part_name(part) == normalize_part_name(name);
}

// A notes part (comments, threaded comments, legacy drawing) of a sheet whose rows the save
// moved: that move and the part's kind.
struct NotePart {
    RowMove move;
    NoteKind kind = NoteKind::notes;
};

std::optional<NotePart> note_part_of(const SaveIntent& intent, std::string_view name) {
    for (const SheetEdits& sheet : intent.edits) {
        const std::optional<RowMove> move = row_move_of(*sheet.edits);
        if (!move) {
            continue;
        }
        const NoteParts parts = note_parts_of_sheet(intent.state.package,
                                                    intent.state.info.sheets.at(sheet.sheet).part);
        if (names(parts.comments, name)) {
            return NotePart{*move, NoteKind::notes};
        }
        if (names(parts.drawing, name)) {
            return NotePart{*move, NoteKind::shapes};
        }
        for (const std::string& threaded : parts.threaded) {
            if (names(threaded, name)) {
                return NotePart{*move, NoteKind::threaded_comments};
            }
        }
    }
    return std::nullopt;
}

// Each note stands where its row went, and none is left on a row that went.
void check_notes(const SaveIntent& intent, std::string_view name, std::string_view xml) {
    const std::optional<NotePart> part = note_part_of(intent, name);
    const std::string loaded_xml = read_part_xml(intent.state.package, name);
    const std::vector<CellPosition> meant =
        cells_after(anchored_cells(loaded_xml, name, part->kind), part->move);
    const std::vector<CellPosition> saved = anchored_cells(xml, name, part->kind);
    const auto same = [](const CellPosition& a, const CellPosition& b) {
        return a.row == b.row && a.column == b.column;
    };
    if (!std::equal(meant.begin(), meant.end(), saved.begin(), saved.end(), same)) {
        not_as_meant(name, "holds notes away from the rows they moved with");
    }
}

// The kinds of small part a save edits, told by what the loaded workbook's directory calls
// them (a styles part the save added goes by the name the saved directory gives it).
enum class EditedPart { workbook, styles, calc_chain, pivot_cache, directory, notes, other };

EditedPart kind_of(const SaveIntent& intent, const SavedPackage& saved, std::string_view name) {
    const WorkbookInfo& info = intent.state.info;
    if (names(info.workbook_part, name)) {
        return EditedPart::workbook;
    }
    if (names(info.styles_part, name) || names(saved.info.styles_part, name)) {
        return EditedPart::styles;
    }
    if (names(info.calc_chain_part, name)) {
        return EditedPart::calc_chain;
    }
    if (std::any_of(info.pivot_cache_parts.begin(), info.pivot_cache_parts.end(),
                    [&](const std::string& cache) { return names(cache, name); })) {
        return EditedPart::pivot_cache;
    }
    if (names(info.content_types_part, name) || names(info.workbook_relationships_part, name)) {
        return EditedPart::directory;
    }
    if (note_part_of(intent, name)) {
        return EditedPart::notes;
    }
    return EditedPart::other;
}

void check_full_calculation(std::string_view name, std::string_view xml) {
    if (with_full_calculation_on_load(xml, name) != xml) {
        not_as_meant(name, "lacks the full calculation on opening");
    }
}

// No entry of an edited area is left, so removing them again changes nothing.
void check_calc_chain(const SaveIntent& intent, std::string_view name, std::string_view xml) {
    for (const SheetEdits& sheet : intent.edits) {
        std::vector<CellRectangle> areas;
        for (const SheetEdit& edit : sheet.edits->edits) {
            areas.push_back(edit.area);
        }
        bool changed = false;
        const auto kept = remove_calc_chain_entries(
            xml, name, intent.state.info.sheets.at(sheet.sheet).sheet_id, areas, changed);
        if (!kept || changed) {
            not_as_meant(name, "still lists cells whose formulas were replaced");
        }
    }
}

void check_refresh(std::string_view name, std::string_view xml) {
    if (with_refresh_on_load(xml, read_pivot_cache_source(xml, name)) != xml) {
        not_as_meant(name, "lacks its refresh on opening");
    }
}

// The directory was read as the saved workbook's (load_workbook_info); a calculation chain the
// save dropped is named there no more.
void check_directory(const SaveIntent& intent, const SavedPackage& saved) {
    const std::string& chain = intent.state.info.calc_chain_part;
    const bool dropped =
        !chain.empty() && std::any_of(intent.plan.deleted.begin(), intent.plan.deleted.end(),
                                      [&](zip_uint64_t index) {
                                          return find_part(intent.state.package, chain) == index;
                                      });
    if (dropped && !saved.info.calc_chain_part.empty()) {
        not_as_meant(saved.info.calc_chain_part, "was removed but the directory still names it");
    }
}

}  // namespace

void check_edited_part(const SaveIntent& intent, const SavedPackage& saved, std::string_view name,
                       std::string_view xml) {
    try {
        WellFormed reader;
        parse_xml_part<WellFormed, ignore_start, ignore_end<WellFormed>>(reader, xml, name);
    } catch (const std::exception& error) {
        not_as_meant(name, "is not well-formed (" + workbook_message(error) + ")");
    }
    switch (kind_of(intent, saved, name)) {
        case EditedPart::workbook:
            check_full_calculation(name, xml);
            break;
        case EditedPart::calc_chain:
            check_calc_chain(intent, name, xml);
            break;
        case EditedPart::pivot_cache:
            check_refresh(name, xml);
            break;
        case EditedPart::directory:
            check_directory(intent, saved);
            break;
        case EditedPart::notes:
            check_notes(intent, name, xml);
            break;
        case EditedPart::styles:  // see saved_styles, which the sheets are read with
        case EditedPart::other:
            break;
    }
}

StyleTable saved_styles(const SaveIntent& intent, const SavedPackage& saved) {
    const SavePlan& plan = intent.plan;
    const std::string& part = saved.info.styles_part;
    const bool edited =
        !part.empty() && std::any_of(plan.parts.begin(), plan.parts.end(),
                                     [&](const NewPart& p) { return names(p.name, part); });
    if (!edited) {
        if (plan.date_styles_added != 0) {
            throw SaveNotReadBack("its styles part lacks the date formats its cells were given");
        }
        return intent.state.styles;
    }
    if (!find_part(saved.package, part)) {
        not_as_meant(part, "is missing");
    }
    const std::string xml = read_part_xml(saved.package, part);
    StyleTable styles = parse_styles(xml, part);
    for (std::uint32_t added = 0; added < plan.date_styles_added; ++added) {
        if (!is_date_style(styles, plan.first_date_style + added)) {
            not_as_meant(part, "lacks the date format " +
                                   std::to_string(plan.first_date_style + added) +
                                   " its cells were given");
        }
    }
    return styles;
}

}  // namespace dedupe::xlsx
