#include "sheet/xlsx/xml/xml_numbers.hpp"

#include <charconv>
#include <cmath>

namespace dedupe::xlsx {

namespace {

constexpr std::string_view XML_SPACE = " \t\r\n";

}  // namespace

std::string_view trim_xml_space(std::string_view text) {
    const std::size_t first = text.find_first_not_of(XML_SPACE);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(XML_SPACE) - first + 1);
}

std::optional<double> parse_xml_number(std::string_view text) {
    text = trim_xml_space(text);
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> parse_xml_unsigned(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto result = std::from_chars(text->data(), text->data() + text->size(), value);
    if (result.ec != std::errc() || result.ptr != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

void append_number(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_unsigned(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace dedupe::xlsx
