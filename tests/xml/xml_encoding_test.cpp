#include "xml/xml_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace dedupe {
namespace {

constexpr const char* PART = "xl/tables/table1.xml";

enum class Order { little, big };

// text (ASCII) as UTF-16 in order, with a byte-order mark when asked.
std::string utf16(std::string_view text, Order order, bool mark) {
    std::string bytes;
    if (mark) {
        bytes = order == Order::little ? "\xFF\xFE" : "\xFE\xFF";
    }
    for (const char c : text) {
        bytes += order == Order::little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
}

TEST(XmlEncoding, UtfEightComesBackAsItIs) {
    const std::string xml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>\xC3\xA9</t>";
    EXPECT_EQ(as_utf8_xml(xml, PART), xml);
}

// Either byte order, with or without a mark: the same document in UTF-8, its declaration
// following the change.
TEST(XmlEncoding, UtfSixteenBecomesTheSameDocumentInUtfEight) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><t a='1'>x</t>";
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t a='1'>x</t>";
    for (const Order order : {Order::little, Order::big}) {
        for (const bool mark : {true, false}) {
            EXPECT_EQ(as_utf8_xml(utf16(text, order, mark), PART), expected);
        }
    }
    // A surrogate pair is one code point: U+1F600.
    EXPECT_EQ(as_utf8_xml(std::string("\xFF\xFE<\0\x3D\xD8\x00\xDE", 8), PART),
              "<\xF0\x9F\x98\x80");
}

TEST(XmlEncoding, IllFormedUtfSixteenIsRefusedNamingThePart) {
    for (const std::string& bytes : {
             std::string("\xFF\xFE<\0a", 5),                 // an odd byte at the end
             std::string("\xFF\xFE<\0\x00\xDC", 6),          // a low surrogate alone
             std::string("\xFF\xFE<\0\x3D\xD8", 6),          // a high surrogate at the end
             std::string("\xFF\xFE<\0\x3D\xD8\x41\x00", 8),  // a high one before no low one
         }) {
        try {
            as_utf8_xml(bytes, PART);
            ADD_FAILURE() << "decoded";
        } catch (const XmlFailure& failure) {
            EXPECT_EQ(failure.fault, XmlFault::malformed_utf16);
            EXPECT_EQ(failure.part, PART);
        }
    }
}

TEST(XmlEncoding, OnlyUtfEightOrAsciiPassesTheStreamingCheck) {
    for (const std::string_view head :
         {"<worksheet>", "<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\" encoding=\"utf8\"?>",
          "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
          "<?xml version='1.0' encoding='US-ASCII'?>",
          "<?xml version=\"1.0\" encoding=\"ascii\"?>"}) {
        EXPECT_NO_THROW(require_utf8_encoding(head)) << head;
    }
    const std::pair<std::string, XmlFault> refused[] = {
        {utf16("<a/>", Order::little, true), XmlFault::utf16_unsupported},
        {utf16("<a/>", Order::big, false), XmlFault::utf16_unsupported},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", XmlFault::encoding_unsupported},
    };
    for (const auto& [head, fault] : refused) {
        try {
            require_utf8_encoding(head);
            ADD_FAILURE() << "accepted: " << head;
        } catch (const UnsupportedEncoding& failure) {
            EXPECT_EQ(failure.fault, fault);
            EXPECT_EQ(failure.reason,
                      fault == XmlFault::encoding_unsupported ? "windows-1252" : "");
        }
    }
}

}  // namespace
}  // namespace dedupe
