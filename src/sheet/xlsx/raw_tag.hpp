#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Start tags as they stand in the file ("<x:row r="2" spans="1:3">"), edited without
// re-serialising: untouched attributes keep their bytes, quoting and order.
namespace dedupe::xlsx {

std::string_view raw_tag_name(std::string_view tag);
// "x:" for "x:row", empty without a prefix.
std::string_view name_prefix(std::string_view qualified_name);
bool is_self_closing(std::string_view tag);
// The attribute's value as written (entities not decoded); nullopt when absent.
std::optional<std::string_view> raw_attribute(std::string_view tag, std::string_view name);

struct AttributeEdit {
    std::string_view name;
    std::optional<std::string_view> value;  // nullopt removes; a value (already escaped) sets
};

enum class TagEnding { keep, open, self_close };

// Appends tag with the edits applied: a present attribute is replaced in place or removed, an
// absent one with a value is added after the others.
void append_edited_tag(std::string& out, std::string_view tag, std::span<const AttributeEdit> edits,
                       TagEnding ending = TagEnding::keep);

}  // namespace dedupe::xlsx
