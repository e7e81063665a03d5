#pragma once

#include <string>
#include <string_view>

#include "sheet/xlsx/package/package.hpp"

// A part of an opened package by its name: the name as the zip stores it, and a small part's
// text as the readers and the save's edits take it.
namespace dedupe::xlsx {

// The zip entry name of a part, as stored (for messages and for keeping names on rewrite);
// part_name itself when the package has no such part.
std::string entry_name(const Package& package, std::string_view part_name);

// A small part's whole XML in UTF-8, so that the readers and the save's edits see the same
// bytes and positions; a missing or oversized part is a clear failure.
std::string read_part_xml(const Package& package, std::string_view part_name);

}  // namespace dedupe::xlsx
