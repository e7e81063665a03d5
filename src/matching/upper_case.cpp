#include "matching/upper_case.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/utf8.hpp"

namespace dedupe {

namespace {

// A run of code points sharing one kind of upper-case mapping. step 1: every code point in
// [first, last] maps to itself + delta; step 2: every other one does, starting at first, and
// those between are unchanged; step 0: each maps to several code points, found at
// SPECIAL_UPPER_CASES[delta + (code_point - first)].
struct UpperCaseRange {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    std::uint8_t step;
};

constexpr std::uint8_t SPECIAL_STEP = 0;

#include "matching/upper_case_table.inc"

constexpr bool ranges_are_ordered() {
    for (std::size_t index = 0; index < std::size(UPPER_CASE_RANGES); ++index) {
        const UpperCaseRange& range = UPPER_CASE_RANGES[index];
        if (range.last < range.first || range.step > 2) {
            return false;
        }
        if (index > 0 && UPPER_CASE_RANGES[index - 1].last >= range.first) {
            return false;
        }
        if (range.step == SPECIAL_STEP &&
            static_cast<std::size_t>(range.delta) + (range.last - range.first) >=
                std::size(SPECIAL_UPPER_CASES)) {
            return false;
        }
    }
    return true;
}
static_assert(ranges_are_ordered(), "the generated upper-case table is malformed");

const UpperCaseRange* find_range(char32_t code_point) {
    const auto* after =
        std::ranges::upper_bound(UPPER_CASE_RANGES, code_point, {}, &UpperCaseRange::first);
    if (after == std::begin(UPPER_CASE_RANGES)) {
        return nullptr;
    }
    const UpperCaseRange* range = after - 1;
    return code_point <= range->last ? range : nullptr;
}

// Appends the upper case of one well-formed code point whose own encoding is original.
void append_upper_code_point(std::string& out, char32_t code_point, std::string_view original) {
    const UpperCaseRange* range = find_range(code_point);
    if (range == nullptr) {
        out.append(original);
        return;
    }
    const char32_t offset = code_point - range->first;
    if (range->step == SPECIAL_STEP) {
        const auto index = static_cast<std::size_t>(range->delta) + offset;
        for (const char32_t upper : SPECIAL_UPPER_CASES[index]) {
            if (upper != 0) {
                append_utf8(out, upper);
            }
        }
    } else if (range->step == 2 && offset % 2 != 0) {
        out.append(original);
    } else {
        append_utf8(out,
                    static_cast<char32_t>(static_cast<std::int32_t>(code_point) + range->delta));
    }
}

std::size_t ascii_run_end(std::string_view text, std::size_t position) {
    while (position < text.size() && static_cast<unsigned char>(text[position]) < 0x80U) {
        ++position;
    }
    return position;
}

void append_ascii_upper_case(std::string& out, std::string_view ascii) {
    const std::size_t start = out.size();
    out.append(ascii);
    for (std::size_t index = start; index < out.size(); ++index) {
        if (out[index] >= 'a' && out[index] <= 'z') {
            out[index] = static_cast<char>(out[index] - ('a' - 'A'));
        }
    }
}

}  // namespace

void append_upper_case(std::string& out, std::string_view utf8) {
    std::size_t position = 0;
    while (position < utf8.size()) {
        const std::size_t run_end = ascii_run_end(utf8, position);
        if (run_end != position) {
            append_ascii_upper_case(out, utf8.substr(position, run_end - position));
            position = run_end;
            continue;
        }
        const std::size_t start = position;
        const char32_t code_point = decode_utf8(utf8, position);
        const std::string_view original = utf8.substr(start, position - start);
        if (code_point == INVALID_UTF8) {
            out.append(original);
        } else {
            append_upper_code_point(out, code_point, original);
        }
    }
}

std::string upper_case(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    append_upper_case(out, utf8);
    return out;
}

}  // namespace dedupe
