#include "sheet/xlsx/save/package_writer.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/file_checks.hpp"
#include "platform/file_replacement.hpp"
#include "platform/interrupt.hpp"
#include "platform/temporary_files.hpp"
#include "sheet/xlsx/package/part_text.hpp"
#include "sheet/xlsx/save/full_calculation.hpp"
#include "sheet/xlsx/save/moved_notes.hpp"
#include "sheet/xlsx/save/part_edits.hpp"
#include "sheet/xlsx/save/pivot_refresh.hpp"
#include "sheet/xlsx/save/save_plan.hpp"
#include "sheet/xlsx/save/saved_package_check.hpp"
#include "sheet/xlsx/save/table_part.hpp"
#include "sheet/xlsx/sheet/array_formulas.hpp"
#include "sheet/xlsx/sheet/sheet_rewriter.hpp"
#include "zip/archive_output.hpp"
#include "zip/archive_writer.hpp"
#include "zip/parallel_deflate.hpp"

namespace dedupe::xlsx {

namespace {

// libzip's default is level 9, several times slower than zlib's 6. The worksheet, by far the
// largest part, gets zlib's level 4 search allowed a little further: on worksheet XML about 2%
// larger than level 6 in well under half its time (level 4 itself gives 7% larger, 5 takes
// 30% longer for 1%).
constexpr std::uint32_t COMPRESSION_LEVEL = 6;
constexpr DeflateEffort SHEET_DEFLATE_EFFORT{
    .level = 4, .good_length = 8, .max_lazy = 16, .nice_length = 32, .max_chain = 16};
// The rewrite is deflated in pieces of about this size, as pigz does: big enough that priming
// each with the 32 KiB before it costs little, small enough that the pieces in flight on every
// core hold little memory.
constexpr std::size_t REWRITE_PIECE_BYTES = std::size_t{256} << 10;
constexpr std::string_view STYLES_CONTENT_TYPE =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr std::string_view STYLES_RELATIONSHIP_TYPE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::string_view STRICT_STYLES_RELATIONSHIP_TYPE =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/styles";

[[noreturn]] void throw_changed_on_disk() {
    throw std::runtime_error(
        "The workbook file was changed on disk after it was opened (by another program?); "
        "nothing was saved, so those changes are not overwritten.");
}

NewPart& part_to_edit(SavePlan& plan, const Package& package, std::string_view name) {
    const std::string normalized = normalize_part_name(name);
    for (NewPart& part : plan.parts) {
        if (normalize_part_name(part.name) == normalized) {
            return part;
        }
    }
    NewPart part;
    if (const auto index = find_part(package, name)) {
        part.name = entry_name(package, name);
        part.content = read_part_xml(package, name);
        part.existing = true;
        part.index = *index;
    } else {
        part.name = std::string(name);
    }
    plan.parts.push_back(std::move(part));
    return plan.parts.back();
}

// Where a workbook without a styles part gets one: where its styles relationship points (at a
// part that is missing), else under the first free name beside the workbook part; none without
// a relationships part to register it in.
std::optional<std::string> new_styles_part_name(const WorkbookState& state) {
    const WorkbookInfo& info = state.info;
    if (!info.styles_part.empty()) {
        return info.styles_part;
    }
    if (info.workbook_relationships_part.empty()) {
        return std::nullopt;
    }
    const std::string folder(part_folder(info.workbook_part));
    std::string name = folder + "styles.xml";
    for (int number = 1; find_part(state.package, name); ++number) {
        name = folder + "styles" + std::to_string(number) + ".xml";
    }
    return name;
}

// Whether the save can give a written date a date format: the promise the sheet rewrite relies
// on, so it must hold exactly where plan_styles keeps it.
bool can_add_date_styles(const WorkbookState& state) {
    const StyleTable& styles = state.styles;
    if (!styles.present) {
        return new_styles_part_name(state).has_value();
    }
    return styles.cell_xfs_start_tag.end != 0 && !styles.cell_xfs_self_closing &&
           !styles.xf_elements.empty();
}

std::uint32_t first_new_style(const StyleTable& styles) {
    return styles.present ? static_cast<std::uint32_t>(styles.xf_elements.size()) : 1;
}

void drop_calc_chain(SavePlan& plan, const WorkbookState& state) {
    const WorkbookInfo& info = state.info;
    if (const auto index = find_part(state.package, info.calc_chain_part)) {
        plan.deleted.push_back(*index);
    }
    for (const Relationship& relationship : info.workbook_relationships.items) {
        if (relationship_kind(relationship.type) == "calcChain") {
            plan.workbook_relationships_edits.push_back({relationship.element, {}});
            break;
        }
    }
    const std::string target = normalize_part_name(info.calc_chain_part);
    for (const ContentTypeOverride& entry : info.content_types.overrides) {
        if (entry.part_name == target) {
            plan.content_types_edits.push_back({entry.element, {}});
            break;
        }
    }
}

// The edited areas of each rewritten sheet, by sheetId as the calculation chain names sheets.
using EditedAreas = std::vector<std::pair<std::uint32_t, std::vector<CellRectangle>>>;

// The sheet rewritten and deflated, the rewrite on this thread and the deflate on the others;
// the formats its dates need are added to date_styles.
DeflatedText rewritten_sheet(const RewriteInput& input,
                             std::vector<DateStyleRequest>& date_styles) {
    SheetRewriteHandle rewrite = start_sheet_rewrite(input);
    DeflatedText compressed = deflate_in_parallel(
        [&rewrite](std::string& piece) {
            // Ctrl+C stops a long rewrite early rather than after its last row.
            if (interrupt_requested()) {
                throw Interrupted();
            }
            bool more = true;
            while (more && piece.size() < REWRITE_PIECE_BYTES) {
                more = continue_sheet_rewrite(*rewrite, piece);
            }
            return more;
        },
        SHEET_DEFLATE_EFFORT);
    const RewriteResult& result = sheet_rewrite_result(*rewrite);
    date_styles.insert(date_styles.end(), result.date_styles.begin(), result.date_styles.end());
    return compressed;
}

// Every cell in an edited area holds a constant after the rewrite, so its entry goes; an entry
// for a cell without a formula makes the application repair the file.
void plan_calc_chain(SavePlan& plan, const WorkbookState& state, const EditedAreas& edited) {
    const WorkbookInfo& info = state.info;
    if (info.calc_chain_part.empty() || !find_part(state.package, info.calc_chain_part)) {
        return;
    }
    std::string content = read_part_xml(state.package, info.calc_chain_part);
    bool any_change = false;
    for (const auto& [sheet_id, areas] : edited) {
        bool changed = false;
        auto kept =
            remove_calc_chain_entries(content, info.calc_chain_part, sheet_id, areas, changed);
        if (!kept) {
            drop_calc_chain(plan, state);  // no entry left, and the part may not be empty
            return;
        }
        any_change = any_change || changed;
        content = std::move(*kept);
    }
    if (any_change) {
        part_to_edit(plan, state.package, info.calc_chain_part).content = std::move(content);
    }
}

// The directory parts' edits, applied at once to the bytes they were planned against.
void apply_directory_edits(SavePlan& plan, const WorkbookState& state) {
    const WorkbookInfo& info = state.info;
    if (!plan.workbook_relationships_edits.empty()) {
        NewPart& rels = part_to_edit(plan, state.package, info.workbook_relationships_part);
        rels.content = with_splices(rels.content, std::move(plan.workbook_relationships_edits));
    }
    if (!plan.content_types_edits.empty()) {
        NewPart& types = part_to_edit(plan, state.package, info.content_types_part);
        types.content = with_splices(types.content, std::move(plan.content_types_edits));
    }
}

void plan_full_calculation(SavePlan& plan, const WorkbookState& state) {
    NewPart& workbook = part_to_edit(plan, state.package, state.info.workbook_part);
    workbook.content = with_full_calculation_on_load(workbook.content, workbook.name);
}

std::vector<TablePart> tables_on_sheet(const Package& package, const std::string& sheet_part) {
    std::vector<TablePart> tables;
    const std::string rels_part = relationships_part_for(sheet_part);
    if (!find_part(package, rels_part)) {
        return tables;
    }
    const Relationships relationships =
        parse_relationships(read_part_xml(package, rels_part), rels_part);
    for (const Relationship& relationship : relationships.items) {
        if (relationship.external || relationship_kind(relationship.type) != "table") {
            continue;
        }
        const std::string table = resolve_target(part_folder(sheet_part), relationship.target);
        if (find_part(package, table)) {
            tables.push_back(read_table_part(read_part_xml(package, table), table));
        }
    }
    return tables;
}

std::vector<std::string> table_names(const std::vector<TablePart>& tables) {
    std::vector<std::string> names;
    for (const TablePart& table : tables) {
        names.insert(names.end(), table.names.begin(), table.names.end());
    }
    return names;
}

// A table's header cells name its columns. Rewriting them would rename the columns under the
// formulas and pivot tables that use them, so such a rewrite is refused, as for arrays.
void refuse_table_header_changes(const std::vector<TablePart>& tables, const PendingEdits& edits) {
    for (const TablePart& table : tables) {
        if (!table.has_range || table.header_rows == 0) {
            continue;
        }
        for (const SheetEdit& edit : edits.edits) {
            const CellRectangle& area = edit.area;
            if (area.first_row <= table.first.row && area.last_row >= table.first.row &&
                area.first_column <= table.last.column && area.last_column >= table.first.column) {
                throw std::runtime_error(
                    "The header row of the table '" +
                    (table.names.empty() ? std::string("?") : table.names.front()) + "' (row " +
                    std::to_string(table.first.row) +
                    ") lies among the rows to rewrite, which would rename its columns; nothing "
                    "was saved.");
            }
        }
    }
}

// Pivot caches fed from a rewritten sheet (given by name, with the tables on it) still hold the
// old records; they refresh on opening.
void plan_pivot_refresh(SavePlan& plan, const WorkbookState& state,
                        const std::vector<std::pair<std::string, std::vector<TablePart>>>& sheets) {
    if (state.info.pivot_cache_parts.empty()) {
        return;
    }
    std::vector<SheetSources> rewritten;
    rewritten.reserve(sheets.size());
    for (const auto& [name, tables] : sheets) {
        rewritten.push_back({name, table_names(tables), &state.info.defined_names});
    }
    for (const std::string& cache : state.info.pivot_cache_parts) {
        if (!find_part(state.package, cache)) {
            continue;
        }
        const std::string xml = read_part_xml(state.package, cache);
        const PivotCacheSource source = read_pivot_cache_source(xml, cache);
        const bool fed =
            std::any_of(rewritten.begin(), rewritten.end(),
                        [&](const SheetSources& sheet) { return reads_sheet(source, sheet); });
        if (fed) {
            part_to_edit(plan, state.package, cache).content = with_refresh_on_load(xml, source);
        }
    }
}

std::string next_relationship_id(const Relationships& relationships) {
    std::size_t highest = 0;
    for (const Relationship& relationship : relationships.items) {
        if (relationship.id.rfind("rId", 0) == 0) {
            highest = std::max<std::size_t>(
                highest, std::strtoull(relationship.id.c_str() + 3, nullptr, 10));
        }
    }
    return "rId" + std::to_string(highest + 1);
}

void plan_new_styles_part(SavePlan& plan, const WorkbookState& state,
                          const std::vector<DateStyleRequest>& requests) {
    const WorkbookInfo& info = state.info;
    const std::optional<std::string> name = new_styles_part_name(state);
    if (!name) {
        // can_add_date_styles said no, so the rewrite asked for no date format.
        throw std::logic_error("A date format was asked for where no styles part can be added.");
    }
    // A styles relationship whose part is missing gets the part where it points; otherwise the
    // new part is registered beside the workbook part.
    const bool registered = !info.styles_part.empty();
    const std::string& styles_name = *name;
    const bool strict = info.strict;
    NewPart styles;
    styles.name = styles_name;
    styles.content = minimal_styles(strict, requests);
    if (!registered) {
        const Relationships& relationships = info.workbook_relationships;
        const std::size_t end = relationships.root_end_tag;
        const std::string prefix(end_tag_prefix(
            part_to_edit(plan, state.package, info.workbook_relationships_part).content, end));
        plan.workbook_relationships_edits.push_back(
            {{end, end},
             "<" + prefix + "Relationship Id=\"" + next_relationship_id(relationships) +
                 "\" Type=\"" +
                 std::string(strict ? STRICT_STYLES_RELATIONSHIP_TYPE : STYLES_RELATIONSHIP_TYPE) +
                 "\" Target=\"" + styles_name.substr(part_folder(info.workbook_part).size()) +
                 "\"/>"});
    }
    const ContentTypes& types = info.content_types;
    const std::string normalized = normalize_part_name(styles_name);
    for (const ContentTypeOverride& entry : types.overrides) {
        if (entry.part_name == normalized) {
            // Replaced below, so that the part has exactly one override, of the styles type.
            plan.content_types_edits.push_back({entry.element, {}});
            break;
        }
    }
    const std::string types_prefix(end_tag_prefix(
        part_to_edit(plan, state.package, info.content_types_part).content, types.root_end_tag));
    plan.content_types_edits.push_back({{types.root_end_tag, types.root_end_tag},
                                        "<" + types_prefix + "Override PartName=\"/" + styles_name +
                                            "\" ContentType=\"" + std::string(STYLES_CONTENT_TYPE) +
                                            "\"/>"});
    plan.parts.push_back(std::move(styles));
}

void plan_styles(SavePlan& plan, const WorkbookState& state,
                 const std::vector<DateStyleRequest>& requests) {
    if (requests.empty()) {
        return;
    }
    if (!state.styles.present) {
        plan_new_styles_part(plan, state, requests);
        return;
    }
    NewPart& styles = part_to_edit(plan, state.package, state.info.styles_part);
    styles.content = add_date_styles(styles.content, state.styles, requests);
}

// --- notes ---

// The notes, their shapes and the threaded comments of a sheet whose rows a write moved go
// with those rows, or with the rows that are not kept.
void plan_moved_notes(SavePlan& plan, const WorkbookState& state, const std::string& sheet_part,
                      const PendingEdits& edits) {
    const std::optional<RowMove> move = row_move_of(edits);
    if (!move) {
        return;
    }
    const NoteParts parts = note_parts_of_sheet(state.package, sheet_part);
    const auto edit = [&](const std::string& name, const auto& moved_text) {
        bool changed = false;
        std::string text = moved_text(read_part_xml(state.package, name), changed);
        if (changed) {
            part_to_edit(plan, state.package, name).content = std::move(text);
        }
    };
    if (!parts.comments.empty()) {
        edit(parts.comments, [&](const std::string& xml, bool& changed) {
            return move_anchored_refs(xml, parts.comments, "comment", *move, changed);
        });
    }
    for (const std::string& threaded : parts.threaded) {
        edit(threaded, [&](const std::string& xml, bool& changed) {
            return move_anchored_refs(xml, threaded, "threadedComment", *move, changed);
        });
    }
    if (!parts.drawing.empty()) {
        edit(parts.drawing, [&](const std::string& vml, bool& changed) {
            return move_note_shapes(vml, parts.drawing, *move, changed);
        });
    }
}

// --- writing the package ---

}  // namespace

void refuse_changed_on_disk(FileSystem& files, const WorkbookState& state) {
    const Package& package = state.package;
    if (stamp_file(files, package.path) != package.stamp ||
        !file_holds(files, package.path, *package.bytes)) {
        throw_changed_on_disk();
    }
}

namespace {

// An edited part keeps its entry's time (the writer sees to it); a new one is added.
void add_small_part(ArchiveWriter& writer, const Package& package, const NewPart& part) {
    if (part.existing) {
        writer.replace(part.index, part.content,
                       zip_entry_info(package.zip.get(), part.index).mtime, COMPRESSION_LEVEL);
    } else {
        writer.add(part.name, part.content, COMPRESSION_LEVEL);
    }
}

// Puts the finished save file in the workbook's place; throws a message for the user when it
// cannot, and the workbook is then as it was.
void replace_workbook(FileReplacement& file) {
    try {
        file.commit();
    } catch (const std::system_error& error) {
        throw std::runtime_error("The saved copy could not replace the workbook (" +
                                 error.code().message() + "); the workbook is unchanged.");
    }
}

void write_package(FileSystem& files, const WorkbookState& state, const WorkbookEdits& edits,
                   SavePlan& plan, const SaveHooks& hooks) {
    const Package& package = state.package;
    // Through a link the file it reaches is replaced, from a save file in that file's folder.
    const std::filesystem::path target = final_link_target(files, package.path);
    // A workbook that is read-only or open in an application is refused before anything is
    // written.
    refuse_read_only_workbook(files, target);
    refuse_if_open_elsewhere(files, package.path);
    FileReplacement file(files, target,
                         {.suffix = SAVE_FILE_SUFFIX,
                          .leftover_prefix = target.filename(),
                          .keep_destination_details = true,
                          .removed_on_interrupt = true});
    ArchiveOutput output;
    output.original = package.bytes.get();
    output.file = &file;
    ArchiveWriter writer(output, "The workbook cannot be saved");
    for (const auto& [index, compressed] : plan.sheets) {
        writer.replace_deflated(index, compressed, zip_entry_info(package.zip.get(), index).mtime);
    }
    for (const NewPart& part : plan.parts) {
        add_small_part(writer, package, part);
    }
    for (const zip_uint64_t index : plan.deleted) {
        writer.remove(index);
    }
    writer.close();
    // Written: the deflated sheets make room for the file read back (their sizes and CRC stay).
    for (auto& [index, compressed] : plan.sheets) {
        compressed.chunks = {};
    }
    // The file on the disk must hold what was meant before it may stand for the workbook.
    check_saved_package(files, file.temporary(), output.write_size, {state, edits, plan});
    // Last checks before the switch: nobody has changed the workbook meanwhile.
    refuse_changed_on_disk(files, state);
    if (hooks.before_replace) {
        hooks.before_replace(file.temporary());
    }
    // Ctrl+C up to here stops the save with the workbook untouched.
    if (interrupt_requested()) {
        throw Interrupted();
    }
    replace_workbook(file);
}

}  // namespace

void refuse_unsavable_edits(const WorkbookState& state, std::size_t sheet_index,
                            const PendingEdits& edits, std::span<const CellBox> arrays) {
    const SheetEntry& sheet = state.info.sheets.at(sheet_index);
    refuse_table_header_changes(tables_on_sheet(state.package, sheet.part), edits);
    for (const CellBox& array : arrays) {
        refuse_partial_array_change(edits, array.first, array.last);
    }
}

void refuse_unsavable_file(FileSystem& files, const WorkbookState& state) {
    const std::filesystem::path target = final_link_target(files, state.package.path);
    refuse_read_only_workbook(files, target);
    refuse_if_open_elsewhere(files, state.package.path);
    refuse_unwritable_folder(files, target);
}

void save_workbook(FileSystem& files, const WorkbookState& state, const WorkbookEdits& edits,
                   const SaveHooks& hooks) {
    const Package& package = state.package;
    if (files.status(package.path).kind == FileKind::missing ||
        stamp_file(files, package.path) != package.stamp) {
        throw_changed_on_disk();
    }
    SavePlan plan;
    std::vector<DateStyleRequest> date_styles;
    EditedAreas edited_areas;
    std::vector<std::pair<std::string, std::vector<TablePart>>> rewritten_sheets;
    std::uint32_t next_style = first_new_style(state.styles);
    for (const SheetEdits& sheet_edits : edits) {
        const SheetEntry& sheet = state.info.sheets.at(sheet_edits.sheet);
        rewritten_sheets.emplace_back(sheet.name, tables_on_sheet(package, sheet.part));
        refuse_table_header_changes(rewritten_sheets.back().second, *sheet_edits.edits);
        RewriteInput input;
        input.sheet = {.archive = package.zip.get(),
                       .entry = require_part(package, sheet.part),
                       .styles = &state.styles,
                       .date1904 = state.info.date1904};
        input.edits = sheet_edits.edits;
        input.can_add_date_styles = can_add_date_styles(state);
        input.first_new_xf = next_style;
        const std::size_t styles_before = date_styles.size();
        plan.sheets.emplace_back(input.sheet.entry, rewritten_sheet(input, date_styles));
        next_style += static_cast<std::uint32_t>(date_styles.size() - styles_before);
        std::vector<CellRectangle> areas;
        for (const SheetEdit& edit : sheet_edits.edits->edits) {
            areas.push_back(edit.area);
        }
        edited_areas.emplace_back(sheet.sheet_id, std::move(areas));
        plan_moved_notes(plan, state, sheet.part, *sheet_edits.edits);
    }
    plan.first_date_style = first_new_style(state.styles);
    plan.date_styles_added = static_cast<std::uint32_t>(date_styles.size());
    plan_styles(plan, state, date_styles);
    plan_calc_chain(plan, state, edited_areas);
    plan_full_calculation(plan, state);
    plan_pivot_refresh(plan, state, rewritten_sheets);
    apply_directory_edits(plan, state);
    if (hooks.before_write) {
        hooks.before_write(plan);
    }
    write_package(files, state, edits, plan, hooks);
}

}  // namespace dedupe::xlsx
