/*
 * Recognises UTF-16 from a text's first two bytes and reads the encoding its XML declaration
 * names. One entry point converts: UTF-16 input is decoded to UTF-8 and then has its declaration
 * rewritten, while other input is returned as it came, whatever it declares. The other entry point
 * converts nothing and throws unless the head passes both the byte test and the declaration test.
 * Malformed UTF-16 ends in an XmlFailure that carries the part's name.
 */
#include "xml/xml_encoding.hpp"

#include <optional>
#include <string_view>

#include "platform/ascii.hpp"
#include "platform/utf8.hpp"
#include "xml/raw_tag.hpp"

namespace dedupe {

namespace {

enum class ByteOrder { none, big_endian, little_endian };

// Without a byte-order mark, the first character is taken to be '<', whose zero byte comes first
// in big-endian order and second in little-endian. The explicit length 2 keeps that zero byte, at
// which a plain literal would end.
ByteOrder utf16_order(std::string_view bytes) {
    if (bytes.starts_with("\xFE\xFF") || bytes.starts_with(std::string_view("\0<", 2))) {
        return ByteOrder::big_endian;
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with(std::string_view("<\0", 2))) {
        return ByteOrder::little_endian;
    }
    return ByteOrder::none;
}

[[noreturn]] void throw_bad_utf16(const std::string& part_name) {
    throw XmlFailure(XmlFault::malformed_utf16, part_name);
}

std::string decode_utf16(std::string_view bytes, ByteOrder order, const std::string& part_name) {
    if (bytes.size() % 2 != 0) {
        throw_bad_utf16(part_name);
    }
    const auto unit_at = [&](std::size_t at) {
        const auto high =
            static_cast<unsigned char>(bytes[order == ByteOrder::big_endian ? at : at + 1]);
        const auto low =
            static_cast<unsigned char>(bytes[order == ByteOrder::big_endian ? at + 1 : at]);
        return static_cast<char32_t>((high << 8U) | low);
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    std::size_t at = bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE") ? 2 : 0;
    while (at < bytes.size()) {
        char32_t unit = unit_at(at);
        at += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (at >= bytes.size()) {
                throw_bad_utf16(part_name);
            }
            const char32_t low = unit_at(at);
            if (low < 0xDC00 || low > 0xDFFF) {
                throw_bad_utf16(part_name);
            }
            at += 2;
            // Each half of a surrogate pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10U) + (low - 0xDC00);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            throw_bad_utf16(part_name);
        }
        append_utf8(out, unit);
    }
    return out;
}

// The declaration names the encoding the bytes are in, so it must follow the change.
std::string with_utf8_declaration(std::string xml) {
    if (!xml.starts_with("<?xml")) {
        return xml;
    }
    const std::size_t end = xml.find("?>");
    if (end == std::string::npos) {
        return xml;
    }
    const std::string_view declaration = std::string_view(xml).substr(0, end);
    std::size_t at = raw_name_end(declaration);
    RawAttribute attribute;
    while (next_raw_attribute(declaration, at, attribute)) {
        if (attribute.name == "encoding") {
            // The value is a view into xml, so its distance from the start is the place to
            // replace. The replacement may move the string's bytes and leave the views dangling,
            // so the loop must end here.
            const auto value_begin =
                static_cast<std::size_t>(attribute.value.data() - declaration.data());
            xml.replace(value_begin, attribute.value.size(), "UTF-8");
            break;
        }
    }
    return xml;
}

// The value of the declaration's encoding, when it names one.
std::optional<std::string_view> declared_encoding(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    if (!head.starts_with("<?xml")) {
        return std::nullopt;
    }
    // Without "?>" in head, find gives npos and the whole head is searched, so a declaration cut
    // off before its encoding counts as naming none.
    return raw_attribute(head.substr(0, head.find("?>")), "encoding");
}

}  // namespace

void require_utf8_encoding(std::string_view head) {
    if (utf16_order(head) != ByteOrder::none) {
        throw UnsupportedEncoding(XmlFault::utf16_unsupported);
    }
    const auto encoding = declared_encoding(head);
    if (!encoding) {
        return;
    }
    const std::string lower = ascii_lowered(*encoding);
    if (lower != "utf-8" && lower != "utf8" && lower != "us-ascii" && lower != "ascii") {
        throw UnsupportedEncoding(XmlFault::encoding_unsupported, "", std::string(*encoding));
    }
}

std::string as_utf8_xml(std::string bytes, const std::string& part_name) {
    const ByteOrder order = utf16_order(bytes);
    if (order == ByteOrder::none) {
        return bytes;
    }
    return with_utf8_declaration(decode_utf16(bytes, order, part_name));
}

}  // namespace dedupe
