#include "matching/normalise_key.hpp"

#include "matching/key_component.hpp"

namespace dedupe {

std::optional<std::string> normalise_key_value(std::string_view column, const CellValue& value) {
    std::string component;
    std::string scratch;
    if (!append_key_text(component, key_role(column), value, scratch)) {
        return std::nullopt;
    }
    return component;
}

}  // namespace dedupe
