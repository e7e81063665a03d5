#pragma once

#include <string>
#include <string_view>

// Text as XML element content: the three characters markup gives a meaning to, as entities.
namespace dedupe {

// Appends the entity c needs (&, < or >) and says whether there was one.
bool append_markup_entity(std::string& out, char c);

// Appends text with &, < and > as entities and every other byte as it is.
void append_markup_text(std::string& out, std::string_view text);

}  // namespace dedupe
