#include "sheet/xlsx/workbook_state.hpp"

#include "sheet/xlsx/package/part_text.hpp"

namespace dedupe::xlsx {

WorkbookState load_workbook(FileSystem& files, const std::filesystem::path& path) {
    WorkbookState state;
    state.package = open_package(files, path);
    state.info = load_workbook_info(state.package);
    if (!state.info.styles_part.empty()) {
        if (find_part(state.package, state.info.styles_part)) {
            state.styles = parse_styles(read_part_xml(state.package, state.info.styles_part),
                                        entry_name(state.package, state.info.styles_part));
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
