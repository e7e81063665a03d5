#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Edits of a test package's parts, given as (name, text), to plant what a test looks for.
namespace dedupe::test {

using PackageParts = std::vector<std::pair<std::string, std::string>>;

inline std::string& part(PackageParts& parts, const std::string& name) {
    for (auto& [part_name, content] : parts) {
        if (part_name == name) {
            return content;
        }
    }
    throw std::logic_error("the test package has no part " + name);
}

inline void replace_once(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::logic_error("the test package holds no " + from);
    }
    text.replace(at, from.size(), to);
}

inline void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

inline constexpr const char* STRICT_MAIN_NS = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr const char* STRICT_RELATIONSHIPS_NS =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";

// The same package in Strict Open XML's namespaces and relationship types.
inline PackageParts in_strict_namespaces(PackageParts parts) {
    for (auto& [name, content] : parts) {
        replace_all(content, "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                    STRICT_MAIN_NS);
        replace_all(content, "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                    STRICT_RELATIONSHIPS_NS);
    }
    return parts;
}

using PackageEdit = std::function<void(PackageParts&)>;

inline PackageEdit replace(const std::string& name, const std::string& from,
                           const std::string& to) {
    return [=](PackageParts& parts) { replace_once(part(parts, name), from, to); };
}

inline PackageEdit add_part(const std::string& name, const std::string& content) {
    return [=](PackageParts& parts) { parts.emplace_back(name, content); };
}

inline PackageEdit rename_part(const std::string& from, const std::string& to) {
    return [=](PackageParts& parts) {
        for (auto& [name, content] : parts) {
            if (name == from) {
                name = to;
            }
        }
    };
}

inline PackageEdit remove_part(const std::string& name) {
    return [=](PackageParts& parts) {
        std::erase_if(parts, [&](const auto& entry) { return entry.first == name; });
    };
}

}  // namespace dedupe::test
