#include "sheet/xlsx/save/saved_package_check.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheet/spreadsheet.hpp"
#include "sheet/xlsx/limits.hpp"
#include "sheet/xlsx/package/package.hpp"
#include "sheet/xlsx/save/edited_part_checks.hpp"
#include "sheet/xlsx/save/saved_sheet_check.hpp"
#include "sheet/xlsx/workbook_failure.hpp"

namespace dedupe::xlsx {

namespace {

[[noreturn]] void differs(std::string_view name, std::string_view what) {
    throw SaveNotReadBack("its part " + std::string(name) + " " + std::string(what));
}

// What an entry of the saved package was meant to be.
struct ExpectedEntry {
    enum class Kind { unchanged, sheet, part } kind = Kind::unchanged;
    zip_uint64_t original = 0;
    const DeflatedText* sheet = nullptr;
    const NewPart* part = nullptr;
};

using ExpectedEntries = std::unordered_map<std::string, ExpectedEntry>;

ExpectedEntries expected_entries(const SaveIntent& intent) {
    const SavePlan& plan = intent.plan;
    zip_t* original = intent.state.package.zip.get();
    ExpectedEntries expected;
    const std::uint64_t count = zip_entry_count(original);
    for (zip_uint64_t index = 0; index < count; ++index) {
        if (std::find(plan.deleted.begin(), plan.deleted.end(), index) != plan.deleted.end()) {
            continue;
        }
        ExpectedEntry entry{.original = index};
        for (const auto& [sheet, compressed] : plan.sheets) {
            if (sheet == index) {
                entry = {.kind = ExpectedEntry::Kind::sheet, .sheet = &compressed};
            }
        }
        for (const NewPart& part : plan.parts) {
            if (part.existing && part.index == index) {
                entry = {.kind = ExpectedEntry::Kind::part, .part = &part};
            }
        }
        expected.emplace(zip_entry_info(original, index).name, entry);
    }
    for (const NewPart& part : plan.parts) {
        if (!part.existing) {
            expected.emplace(part.name,
                             ExpectedEntry{.kind = ExpectedEntry::Kind::part, .part = &part});
        }
    }
    return expected;
}

void check_declared(const ZipEntryInfo& saved, std::uint32_t crc, std::uint64_t size,
                    std::uint64_t compressed_size) {
    if (saved.crc != crc || saved.size != size || saved.compressed_size != compressed_size) {
        differs(saved.name, "is listed with another size or checksum than it was written with");
    }
}

void check_unchanged(const SaveIntent& intent, zip_t* saved, zip_uint64_t index,
                     const ZipEntryInfo& info, zip_uint64_t original_index) {
    zip_t* original = intent.state.package.zip.get();
    const ZipEntryInfo before = zip_entry_info(original, original_index);
    if (info.method != before.method || !before.crc) {
        differs(info.name, "is stored otherwise than it was");
    }
    check_declared(info, *before.crc, before.size, before.compressed_size);
    bool holds_its_bytes = false;
    try {
        holds_its_bytes = same_stored_bytes(saved, index, original, original_index);
    } catch (const ZipFailure& failure) {
        // The comparison's faults are worded as a clause of the read-back's own sentence.
        throw SaveNotReadBack(workbook_message(failure));
    }
    if (!holds_its_bytes) {
        differs(info.name, "does not hold the bytes it held");
    }
}

void check_sheet_entry(const ZipEntryInfo& info, const DeflatedText& sheet) {
    if (info.method != ZIP_CM_DEFLATE) {
        differs(info.name, "is stored otherwise than it was written");
    }
    // Its bytes are proven by the read that follows: inflated, their CRC is checked against
    // this one, and every cell compared.
    check_declared(info, sheet.crc, sheet.size, sheet.compressed_size);
}

// A small part inflated (libzip checks its CRC on the way): exactly what was written.
std::string checked_small_part(zip_t* saved, zip_uint64_t index, const ZipEntryInfo& info,
                               const NewPart& part) {
    std::string text;
    try {
        text = read_zip_entry_text(saved, index, MAX_SMALL_PART_BYTES);
    } catch (const std::exception& error) {
        differs(info.name, "cannot be read (" + workbook_message(error) + ")");
    }
    if (text != part.content) {
        differs(info.name, "does not hold what was written");
    }
    return text;
}

using EditedParts = std::vector<std::pair<std::string, std::string>>;

// Every entry meant, each once, as it was meant; the edited parts' texts as read back.
EditedParts check_entries(const SaveIntent& intent, const Package& saved) {
    zip_t* archive = saved.zip.get();
    ExpectedEntries expected = expected_entries(intent);
    const std::uint64_t count = zip_entry_count(archive);
    if (count != expected.size()) {
        throw SaveNotReadBack("its zip directory lists " + std::to_string(count) +
                              " entries where " + std::to_string(expected.size()) +
                              " were written");
    }
    EditedParts edited;
    for (zip_uint64_t index = 0; index < count; ++index) {
        const ZipEntryInfo info = zip_entry_info(archive, index);
        const auto it = expected.find(info.name);
        if (it == expected.end()) {
            throw SaveNotReadBack("its zip directory names an entry '" + info.name +
                                  "' that was not written");
        }
        const ExpectedEntry entry = it->second;
        expected.erase(it);
        switch (entry.kind) {
            case ExpectedEntry::Kind::unchanged:
                check_unchanged(intent, archive, index, info, entry.original);
                break;
            case ExpectedEntry::Kind::sheet:
                check_sheet_entry(info, *entry.sheet);
                break;
            case ExpectedEntry::Kind::part:
                edited.emplace_back(info.name,
                                    checked_small_part(archive, index, info, *entry.part));
                break;
        }
    }
    return edited;
}

WorkbookInfo saved_directory(const Package& saved) {
    try {
        return load_workbook_info(saved);
    } catch (const SaveNotReadBack&) {
        throw;
    } catch (const std::exception& error) {
        throw SaveNotReadBack("its directory does not read back (" + workbook_message(error) + ")");
    }
}

void check_sheets(const SaveIntent& intent, const SavedPackage& saved, const StyleTable& styles) {
    const WorkbookState& state = intent.state;
    for (const SheetEdits& sheet_edits : intent.edits) {
        const SheetEntry& sheet = state.info.sheets.at(sheet_edits.sheet);
        const auto saved_entry = find_part(saved.package, sheet.part);
        if (!saved_entry) {
            differs(sheet.part, "is missing");
        }
        SheetCheck check;
        check.saved = {saved.package.zip.get(), *saved_entry, &styles, &state.strings,
                       saved.info.date1904};
        check.original = {state.package.zip.get(), require_part(state.package, sheet.part),
                          &state.styles, &state.strings, state.info.date1904};
        check.edits = &sheet_edits;
        check.sheet_name = sheet.name;
        check_saved_sheet(check);
    }
}

void check_package(FileSystem& files, const std::filesystem::path& save_file,
                   std::uint64_t written_size, const SaveIntent& intent) {
    const Package saved = read_back_package(files, save_file, written_size);
    const EditedParts edited = check_entries(intent, saved);
    const WorkbookInfo info = saved_directory(saved);
    const SavedPackage saved_package{saved, info};
    for (const auto& [name, xml] : edited) {
        check_edited_part(intent, saved_package, name, xml);
    }
    check_sheets(intent, saved_package, saved_styles(intent, saved_package));
}

}  // namespace

void check_saved_package(FileSystem& files, const std::filesystem::path& save_file,
                         std::uint64_t written_size, const SaveIntent& intent) {
    try {
        check_package(files, save_file, written_size, intent);
    } catch (const SaveNotReadBack& error) {
        throw SaveNotReadBack(
            std::string("The saved workbook did not read back from the disk as it was written (") +
            error.what() + "), so it was removed; the workbook file was not changed.");
    }
}

}  // namespace dedupe::xlsx
