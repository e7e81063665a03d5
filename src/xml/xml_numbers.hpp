#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers as XML documents hold them: read from a value or an attribute, written shortest
// round-trip, without locale and without allocating.
namespace dedupe {

// text without the XML white space around it.
std::string_view trim_xml_space(std::string_view text);

// A cell's number: white space around it and a leading '+' allowed; nullopt unless all of it
// is a finite number.
std::optional<double> parse_xml_number(std::string_view text);

// A whole unsigned attribute value; nullopt when absent or not all digits.
std::optional<std::uint32_t> parse_xml_unsigned(std::optional<std::string_view> text);

void append_number(std::string& out, double value);
void append_unsigned(std::string& out, std::uint64_t value);

}  // namespace dedupe
