#include "platform/utf8.hpp"

namespace dedupe {

namespace {

unsigned char byte_at(std::string_view text, std::size_t position) {
    return static_cast<unsigned char>(text[position]);
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

}  // namespace

std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead >= 0xC2U && lead <= 0xDFU) {
        return 2;
    }
    if (lead >= 0xE0U && lead <= 0xEFU) {
        return 3;
    }
    return lead >= 0xF0U && lead <= 0xF4U ? 4 : 1;
}

char32_t decode_utf8(std::string_view text, std::size_t& position) {
    const unsigned char lead = byte_at(text, position);
    if (lead < 0x80U) {
        ++position;
        return lead;
    }
    const std::size_t length = utf8_sequence_length(lead);
    if (length == 1) {
        ++position;
        return INVALID_UTF8;
    }
    char32_t code_point = lead & (0x7FU >> length);
    // The allowed range of the second byte narrows for E0, ED, F0 and F4 so that overlong forms,
    // surrogates and values above U+10FFFF are ill-formed.
    unsigned char second_low = 0x80U;
    unsigned char second_high = 0xBFU;
    if (lead == 0xE0U) {
        second_low = 0xA0U;
    } else if (lead == 0xEDU) {
        second_high = 0x9FU;
    } else if (lead == 0xF0U) {
        second_low = 0x90U;
    } else if (lead == 0xF4U) {
        second_high = 0x8FU;
    }
    std::size_t consumed = 1;
    for (; consumed < length; ++consumed) {
        if (position + consumed >= text.size()) {
            break;
        }
        const unsigned char next = byte_at(text, position + consumed);
        const bool in_range =
            consumed == 1 ? (next >= second_low && next <= second_high) : is_continuation(next);
        if (!in_range) {
            break;
        }
        code_point = (code_point << 6U) | (next & 0x3FU);
    }
    position += consumed;
    return consumed == length ? code_point : INVALID_UTF8;
}

void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80U) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800U) {
        out.push_back(static_cast<char>(0xC0U | (code_point >> 6U)));
        out.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
    } else if (code_point < 0x10000U) {
        out.push_back(static_cast<char>(0xE0U | (code_point >> 12U)));
        out.push_back(static_cast<char>(0x80U | ((code_point >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
    } else {
        out.push_back(static_cast<char>(0xF0U | (code_point >> 18U)));
        out.push_back(static_cast<char>(0x80U | ((code_point >> 12U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | ((code_point >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
    }
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t position = 0; position < text.size(); ++count) {
        decode_utf8(text, position);
    }
    return count;
}

std::string_view first_code_points(std::string_view text, std::size_t max_code_points) {
    std::size_t position = 0;
    for (std::size_t count = 0; count < max_code_points && position < text.size(); ++count) {
        decode_utf8(text, position);
    }
    return text.substr(0, position);
}

}  // namespace dedupe
