#include "sheet/xlsx/workbook_state.hpp"

#include "sheet/xlsx/limits.hpp"

namespace dedupe::xlsx {

WorkbookState load_workbook(FileSystem& files, const std::filesystem::path& path) {
    WorkbookState state;
    state.package = open_package(files, path);
    state.info = load_workbook_info(state.package);
    if (!state.info.styles_part.empty()) {
        if (const auto index = find_part(state.package, state.info.styles_part)) {
            const std::string xml =
                read_zip_entry_text(state.package.zip.get(), *index, MAX_SMALL_PART_BYTES);
            state.styles = parse_styles(xml, entry_name(state.package, state.info.styles_part));
        }
    }
    if (!state.info.shared_strings_part.empty() &&
        find_part(state.package, state.info.shared_strings_part)) {
        state.strings = load_shared_strings(state.package, state.info.shared_strings_part);
    } else {
        state.strings = {std::make_shared<const std::vector<SharedText>>()};
    }
    return state;
}

}  // namespace dedupe::xlsx
