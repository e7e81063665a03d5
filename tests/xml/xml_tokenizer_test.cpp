// The tokenizer against expat, set up as the engine sets it up: over every XML part of the
// fixtures and of the fuzz corpora, and over a table of small unusual and malformed documents,
// both must accept or refuse alike, report the same events at the same bytes, and refuse with
// the same message.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/xlsx/xlsx_test_package.hpp"
#include "support/file_bytes.hpp"
#include "support/xml_events.hpp"
#include "zip/zip_reader.hpp"

namespace dedupe {
namespace {

namespace fs = std::filesystem;

using dedupe::test::by_expat;
using dedupe::test::by_tokenizer;
using dedupe::test::XmlOutcome;

// Compares the two on xml, whole and in small pieces; false when the tokenizer refused the
// part's encoding (expat reads more encodings than a sheet may use).
bool agree(std::string_view xml, const std::string& label, bool same_message) {
    const XmlOutcome expected = by_expat(xml);
    // A piece one byte longer than the document hands it over at once, and keeps the piece size
    // above zero for an empty document.
    const XmlOutcome whole = by_tokenizer(xml, xml.size() + 1);
    if (whole.foreign_encoding) {
        return false;
    }
    // Compares only whether each side refused; the wording is left to the check under
    // same_message.
    EXPECT_EQ(whole.failure.empty(), expected.failure.empty())
        << label << "\n expat: " << expected.failure << "\n tokenizer: " << whole.failure;
    // Events are held against expat's only when both sides accept. How far each one got in a
    // refused document is not compared.
    if (expected.failure.empty() && whole.failure.empty()) {
        EXPECT_EQ(whole.events, expected.events) << label;
    }
    if (same_message) {
        EXPECT_EQ(whole.failure, expected.failure) << label;
    }
    // Single bytes split every tag, reference and multi-byte character at each possible place;
    // sevens cut them at shifting places. The streamed runs are compared with the whole run rather
    // than with expat, so even for a refused document the events before the failure must be the
    // same however the input is cut.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
        const XmlOutcome streamed = by_tokenizer(xml, piece);
        EXPECT_EQ(streamed.events, whole.events) << label << " in pieces of " << piece;
        EXPECT_EQ(streamed.failure, whole.failure) << label << " in pieces of " << piece;
    }
    // True means compared, not agreed: a disagreement is recorded by the EXPECT lines above and
    // fails the test by itself. Callers use the result to count the comparisons made.
    return true;
}

// The suffixes are matched with their case, so an entry named "A.XML" is passed over.
bool is_xml_entry(const std::string& name) {
    return name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml");
}

// Every XML entry of the zip held in bytes; nothing when it is no readable zip.
std::vector<std::pair<std::string, std::string>> xml_entries(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> entries;
    ZipHandle zip;
    // Fuzz inputs need not be zips at all. One that does not open yields an empty list, so its
    // file adds nothing to the count of its test.
    try {
        zip = open_zip_in_memory(bytes);
    } catch (const std::runtime_error&) {
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // The try stands inside the loop so that one damaged entry costs only itself and the
        // entries after it are still read.
        try {
            const ZipEntryInfo info = zip_entry_info(zip.get(), index);
            if (is_xml_entry(info.name)) {
                entries.emplace_back(
                    info.name, read_zip_entry_text(zip.get(), index, std::uint64_t{64} << 20));
            }
        } catch (const std::runtime_error&) {
            // a damaged entry: the zip reader's own tests cover it
        }
    }
    return entries;
}

TEST(XmlTokenizer, AgreesWithExpatOnEveryFixturePart) {
    std::size_t compared = 0;
    for (const char* folder : {"real", "transactions"}) {
        // The iterator does not descend into subfolders, and it throws when the folder is missing,
        // which fails the test rather than skipping the folder.
        for (const auto& file : fs::directory_iterator(fs::path(DEDUPE_FIXTURES_DIR) / folder)) {
            for (const auto& [name, xml] : xml_entries(read_file_bytes(file.path()))) {
                compared +=
                    agree(xml, file.path().filename().string() + " " + name, true) ? 1U : 0U;
            }
        }
    }
    // Without a floor the test would pass with nothing compared, as unreadable zips and parts in
    // foreign encodings drop out silently.
    EXPECT_GE(compared, 400U);
}

TEST(XmlTokenizer, AgreesWithExpatOnTheFuzzCorpora) {
    const fs::path corpus = fs::path(DEDUPE_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
    std::size_t compared = 0;
    for (const auto& file : fs::directory_iterator(corpus / "xml_parts")) {
        // Must be a named string that outlives the call, since agree gets a view into it.
        const std::string bytes = read_file_bytes(file.path());
        // The first byte of each file is left out of the XML, so a file of one byte stands for the
        // empty document. An empty file has to be skipped, because substr(1) on it would throw
        // std::out_of_range.
        if (!bytes.empty()) {
            compared +=
                agree(std::string_view(bytes).substr(1), file.path().string(), false) ? 1U : 0U;
        }
    }
    // The files of these two corpora are opened as zips and their XML entries compared one by one.
    // Messages are not compared for fuzz input, only acceptance and events.
    for (const char* target : {"workbook", "package"}) {
        for (const auto& file : fs::directory_iterator(corpus / target)) {
            for (const auto& [name, xml] : xml_entries(read_file_bytes(file.path()))) {
                compared += agree(xml, file.path().string() + " " + name, false) ? 1U : 0U;
            }
        }
    }
    EXPECT_GE(compared, 1000U);
}

// One row of the table. The label serves both in failure messages and, with its punctuation
// replaced, as the name of the test.
struct Document {
    const char* label;
    std::string xml;
};

// GoogleTest finds this operator by the argument's namespace and prints a parameter with it;
// otherwise it would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Document& document) {
    return out << document.label;
}

class UnusualDocument : public testing::TestWithParam<Document> {};

TEST_P(UnusualDocument, ReadsOrFailsAsExpatDoes) {
    // A document refused for its encoding makes agree return false and fails here, so the table
    // may hold only encodings the tokenizer reads. The row that declares US-ASCII therefore also
    // checks that this name is accepted.
    EXPECT_TRUE(agree(GetParam().xml, GetParam().label, true));
}

std::string sheet(const std::string& inside) {
    return xlsx::test::sheet_xml(inside);
}

// A row states no expected result: expat supplies it when the test runs. Some rows turn on order
// or scope. In "duplicate attribute after namespaces", p and q are both bound to "u", so p:x and
// q:x are one name, which can be known only after the declarations later in the same tag. In
// "prefix scope ends with its element", the second p:c stands outside b, where p is no longer
// bound. Literals such as "\xC3\xA9" are split before a "b", which would otherwise be read as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusualDocument,
    testing::Values(
        Document{"comment among cells",
                 sheet("<!-- note --><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")},
        Document{"comment and processing instruction inside a value",
                 sheet("<row r=\"1\"><c r=\"A1\"><v>1<!--x-->2<?pi data?>3</v></c></row>")},
        Document{"CDATA in a value", sheet("<row><c><v><![CDATA[1<2]]>0</v></c></row>")},
        Document{"references", "<a x=\"&lt;&#65;&#x42;&amp;&quot;&apos;&gt;\">&#x10FFFF;&amp;</a>"},
        Document{"line ends and tabs in values and text",
                 "<a x=\"1\r\n2\t3\n4\r5\">\r\na\rb\n</a>"},
        Document{"non-ASCII text and names", "<a é=\"ü\">日本語 \xF0\x9F\x98\x80</a>"},
        Document{"namespaces",
                 "<x:a xmlns:x=\"u\" xmlns=\"d\" x:b=\"1\" b=\"2\" xml:lang=\"en\">"
                 "<c xmlns=\"\"/><x:d xmlns:x=\"v\"/></x:a>"},
        Document{"declaration, BOM, prolog and epilog",
                 "\xEF\xBB\xBF<?xml version='1.0' encoding = \"utf-8\" standalone='yes' ?>\n"
                 "<!-- c --><?pi?><a/>\n<!-- d --> <?pi x?>\n"},
        Document{"spaces in tags", "<a  b = \"1\"\n c='2' ></a\n >"},
        Document{"mismatched tag", "<a><b></c></a>"}, Document{"truncated", "<a><b>text"},
        Document{"truncated in a tag", "<a><b x=\"1\""},
        Document{"truncated in a value", "<a b=\"x></a>"},
        Document{"truncated in a reference", "<a>&am"},
        Document{"truncated in a character", "<a>\xC3"},
        Document{"unclosed CDATA", "<a><![CDATA[x"}, Document{"empty", ""},
        Document{"only a declaration", "<?xml version=\"1.0\"?>"},
        Document{"two roots", "<a/><b/>"}, Document{"text after the root", "<a/>x"},
        Document{"text before the root", " x <a/>"},
        Document{"name characters before the root",
                 "\n\xC3\xA9"
                 "b<a/>"},
        Document{"end tag after the root", "<a/></a>"},
        Document{"CDATA before the root", "<![CDATA[x]]><a/>"},
        Document{"declaration not first", "\n<?xml version=\"1.0\"?><a/>"},
        Document{"declaration inside", "<a><?xml version=\"1.0\"?></a>"},
        Document{"reserved target", "<a><?XmL x?></a>"},
        Document{"question mark after a target", "<?x?\r<?y z?><a/>"},
        Document{"declaration without version", "<?xml encoding=\"UTF-8\"?><a/>"},
        Document{"declaration out of order",
                 "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>"},
        Document{"declaration with a bad standalone",
                 "<?xml version=\"1.0\" standalone=\"1\"?><a/>"},
        Document{"declaration with a bad version", "<?xml version=\"1.0:\"?><a/>"},
        Document{"declaration with a bad encoding",
                 "<?xml version=\"1.0\" encoding=\"UTF-8:\"?><a/>"},
        Document{"declaration with odd values",
                 "<?xml version=\"a.0-_\" encoding=\"US-ASCII\"?><a/>"},
        Document{"document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
        Document{"document type after the root", "<a/><!DOCTYPE a>"},
        Document{"undefined entity", sheet("<row><c><v>&nbsp;</v></c></row>")},
        Document{"undefined entity in an attribute", "<a x=\"&e;\"/>"},
        Document{"reference to NUL", "<a>&#0;</a>"},
        Document{"reference to a surrogate", "<a x=\"&#xD800;\"/>"},
        Document{"reference beyond Unicode", "<a>&#x110000;</a>"},
        Document{"reference with a capital X", "<a>&#X41;</a>"},
        Document{"empty reference", "<a>&#;</a>"},
        Document{"reference without its semicolon", "<a>&amp</a>"},
        Document{"control character", "<a>\x01</a>"},
        Document{"control character in an attribute", "<a x=\"\x1F\"/>"},
        Document{"ill-formed UTF-8", "<a>\xC3\x28</a>"},
        Document{"UTF-8 surrogate", "<a>\xED\xA0\x80</a>"},
        Document{"noncharacter U+FFFE", "<a>\xEF\xBF\xBE</a>"},
        Document{"CDATA end in text", "<a>x]]>y</a>"},
        Document{"double dash in a comment", "<a><!-- x -- y --></a>"},
        Document{"comment ending in three dashes", "<a><!-- x ---></a>"},
        Document{"less-than in an attribute", "<a x=\"<\"/>"},
        Document{"unquoted attribute", "<a x=1/>"},
        Document{"attributes without space", "<a b=\"1\"c=\"2\"/>"},
        Document{"duplicate attribute", "<a x=\"1\" x=\"2\"/>"},
        Document{"duplicate attribute after namespaces",
                 "<a p:x=\"1\" q:x=\"2\" xmlns:p=\"u\" xmlns:q=\"u\"/>"},
        Document{"unbound element prefix", sheet("<row><y:c/></row>")},
        Document{"unbound attribute prefix", "<a p:x=\"1\"/>"},
        Document{"xmlns prefix on an element", "<xmlns:a/>"},
        Document{"undeclared prefix", "<a xmlns:b=\"\"/>"},
        Document{"xml prefix rebound", "<a xmlns:xml=\"u\"/>"},
        Document{"xml namespace under another prefix",
                 "<a xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>"},
        Document{"xmlns namespace as default", "<a xmlns=\"http://www.w3.org/2000/xmlns/\"/>"},
        Document{"xmlns prefix declared", "<a xmlns:xmlns=\"u\"/>"},
        Document{"space in a namespace name", "<a>\n<b xmlns:p=\"u\tv\"/></a>"},
        Document{"two colons in a name", "<a:b:c xmlns:a=\"u\"/>"},
        Document{"name starting with a colon", "<a><:b/></a>"},
        Document{"name starting with a digit", "<1a/>"},
        Document{"slash apart from its bracket", "<a/ >"},
        Document{"space before an end name", "<a></ a>"},
        Document{"unknown markup declaration", "<a><!X></a>"},
        Document{"prefix scope ends with its element", "<a><b xmlns:p=\"u\"><p:c/></b><p:c/></a>"}),
    [](const testing::TestParamInfo<Document>& param_info) {
        // GoogleTest allows only letters, digits and underscores here: "two roots" becomes
        // "two_roots". Names must also be unique, so two labels may not differ in punctuation
        // alone.
        std::string name;
        for (const char c : std::string(param_info.param.label)) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
        }
        return name;
    });

// Names beyond the letters every edition of XML agrees on are refused, though expat takes some.
TEST(XmlTokenizer, RefusesNamesWithRareLetters) {
    // U+0E01 is the three bytes E0 B8 81 in UTF-8. The message below places it at column 2, as
    // columns count from 0: "<" is 0 and "a" is 1.
    const std::string xml = "<a\xE0\xB8\x81/>";  // U+0E01, a Thai letter
    // An empty failure means that expat accepts the document. This difference is why the name is
    // tested here and not in the table, where both sides must agree.
    EXPECT_EQ(by_expat(xml).failure, "");
    EXPECT_EQ(by_tokenizer(xml, xml.size() + 1).failure,
              "XML not well-formed (xl/worksheets/sheet1.xml): not well-formed (invalid token) at "
              "line 1, column 2");
}

TEST(XmlTokenizer, RefusesDocumentsInOtherEncodings) {
    // The length of 10 is given because the UTF-16 text holds NUL bytes; built from the bare
    // literal, the string would end at the first one, after three bytes. FF FE is the byte order
    // mark of little-endian UTF-16.
    const std::pair<std::string, const char*> cases[] = {
        {std::string("\xFF\xFE<\0a\0/\0>\0", 10), "XML in UTF-16, where UTF-8 is read"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
         "XML in the ISO-8859-1 encoding, where UTF-8 is read"},
    };
    for (const auto& [xml, account] : cases) {
        const XmlOutcome outcome = by_tokenizer(xml, xml.size() + 1);
        // This flag is what makes agree leave a document out of the comparison. It has to be set
        // both when the byte order mark shows the encoding and when only the declaration names it.
        EXPECT_TRUE(outcome.foreign_encoding) << xml;
        EXPECT_EQ(outcome.failure, account) << xml;
    }
}

}  // namespace
}  // namespace dedupe
