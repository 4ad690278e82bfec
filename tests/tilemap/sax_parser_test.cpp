// The XML event front: the same events in document order on the tinyxml2 and the rapidxml road, attribute
// arrays, entities, malformed text, the in-place road's first character and bounds, and files.
#include "gx/tilemap/sax_parser.h"

#include "gx/files/file_utils.h"
#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Every event as one line: "<name k=v k=v>", "</name>", "'text'".
class RecordingDelegator : public SAXDelegator
{
public:
    // atts alternates names and values and ends with a null pointer, so the loop takes two entries
    // a step: "z", "1", "b", "2", null gives " z=1 b=2". An element without attributes has the
    // null first and is recorded as "<a>".
    void startElement(void* ctx, const char* name, const char** atts) override
    {
        EXPECT_NE(nullptr, ctx);
        // ASSERT leaves this method at once, so a null array is reported instead of read; the
        // event is then not recorded.
        ASSERT_NE(nullptr, atts) << "the attribute array is never null";
        std::string line = std::string("<") + name;
        for (const char** pair = atts; *pair; pair += 2)
            line += std::string(" ") + pair[0] + "=" + pair[1];
        events.push_back(line + ">");
    }
    void endElement(void*, const char* name) override { events.push_back(std::string("</") + name + ">"); }
    // The text comes with its length, so the copy takes exactly len bytes and needs no NUL behind
    // them.
    void textHandler(void*, const char* s, size_t len) override { events.push_back("'" + std::string(s, len) + "'"); }

    std::vector<std::string> events;
};

// The const pointer and the size_t length pick the read-only parse overload. result may be null;
// when given it is written on every call, so a test can reuse one variable.
std::vector<std::string> readOnly(const std::string& text, bool* result = nullptr)
{
    RecordingDelegator delegator;
    SAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&delegator);
    const bool parsed = parser.parse(text.data(), text.size());
    if (result)
        *result = parsed;
    return delegator.events;
}

// The text is taken by value because this overload gets a writable pointer: the parse works on the
// copy, and a string such as c.xml stays as it was for other calls.
std::vector<std::string> inPlace(std::string text, bool* result = nullptr)
{
    RecordingDelegator delegator;
    SAXParser parser;
    parser.setDelegator(&delegator);
    const bool parsed = parser.parse(&text[0], static_cast<ssize_t>(text.size()));
    if (result)
        *result = parsed;
    return delegator.events;
}

using Events = std::vector<std::string>;

TEST(SAXParser, BothRoadsDeliverTheSameEventsInDocumentOrder)
{
    struct Case
    {
        const char* name;
        std::string xml;
        Events events;
    };
    const Case cases[] = {
        {"no attributes", "<a/>", {"<a>", "</a>"}},
        {"attributes in order", "<a z=\"1\" b=\"2\"/>", {"<a z=1 b=2>", "</a>"}},
        {"nesting and text",
         "<r k=\"v\"><b>x</b>y<c/></r>",
         {"<r k=v>", "<b>", "'x'", "</b>", "'y'", "<c>", "</c>", "</r>"}},
        {"entities decoded", "<t a=\"&lt;&amp;\">fish &amp; chips</t>", {"<t a=<&>", "'fish & chips'", "</t>"}},
        {"declaration and comments are no events",
         "<?xml version=\"1.0\"?><!-- c --><m><!-- d --></m>",
         {"<m>", "</m>"}},
        {"CDATA is text", "<d><![CDATA[1,2<3]]></d>", {"<d>", "'1,2<3'", "</d>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool parsed = false;
        EXPECT_EQ(c.events, readOnly(c.xml, &parsed));
        EXPECT_TRUE(parsed);
        EXPECT_EQ(c.events, inPlace(c.xml, &parsed));
        EXPECT_TRUE(parsed);
    }
}

TEST(SAXParser, ARepeatedAttributeArrivesTwiceWhereTheLibraryAcceptsIt)
{
    // rapidxml keeps both; tinyxml2 (since version 8) rejects the document, which then gives no events.
    bool parsed = false;
    // The parentheses are needed: the preprocessor would otherwise split the macro's argument at
    // the comma between the braces.
    EXPECT_EQ((Events{"<a x=1 x=2>", "</a>"}), inPlace("<a x=\"1\" x=\"2\"/>", &parsed));
    EXPECT_TRUE(parsed);
    // True together with no events: on this road the result does not tell a rejected document from
    // an accepted one, so the events have to be compared too.
    EXPECT_EQ(Events{}, readOnly("<a x=\"1\" x=\"2\"/>", &parsed));
    EXPECT_TRUE(parsed);
}

TEST(SAXParser, TheReadOnlyRoadKeepsWhitespaceAndAnswersTrueForMalformedText)
{
    // Entities are decoded once: "&amp;amp" becomes "&amp" and is not decoded again to "&". The
    // two spaces at either end belong to the text.
    EXPECT_EQ((Events{"<t>", "'  a &amp b  '", "</t>"}), readOnly("<t>  a &amp;amp b  </t>"));
    for (const std::string& malformed : {std::string("<a><b></a>"), std::string("<a"), std::string("not xml"),
                                         std::string("<a x=1/>"), std::string()}) {
        SCOPED_TRACE(malformed);
        bool parsed = false;
        const Events events = readOnly(malformed, &parsed);
        EXPECT_TRUE(parsed);
        EXPECT_TRUE(events.empty()) << "the library drops what it built of a rejected document";
    }
}

TEST(SAXParser, TheInPlaceRoadChecksItsFirstCharacterAndItsBounds)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool parsed;
        Events events;
    };
    // The failing rows expect no events at all, even "<a/>junk" with its complete first element:
    // nothing may reach the delegator before the whole text is accepted.
    const Case cases[] = {
        {"byte-order mark and whitespace", "\xEF\xBB\xBF \n\t<a/>", true, {"<a>", "</a>"}},
        {"only whitespace is an empty document", " \n ", true, {}},
        {"another first character", "x<a/>", false, {}},
        {"a mark followed by text", "\xEF\xBB\xBFx", false, {}},
        {"an unclosed element", "<a><b/>", false, {}},
        {"a second root after the first", "<a/>junk", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected answer, so the check below holds just when the
        // parse result was really passed on.
        bool parsed = !c.parsed;
        EXPECT_EQ(c.events, inPlace(c.text, &parsed));
        EXPECT_EQ(c.parsed, parsed);
    }

    // A length short of the NUL: nothing past it is read (the "junk" would fail the parse) or written.
    std::string buffer = "<a k=\"v\"/>junk";
    RecordingDelegator delegator;
    SAXParser parser;
    parser.setDelegator(&delegator);
    // The length covers the 10 characters of the element, so the parse has to end right before the
    // "j" although the buffer goes on.
    EXPECT_TRUE(parser.parse(&buffer[0], static_cast<ssize_t>(std::string("<a k=\"v\"/>").size())));
    EXPECT_EQ((Events{"<a k=v>", "</a>"}), delegator.events);
    // Compares the whole buffer, so the parsed part must also read as before, without terminators
    // left in it.
    EXPECT_EQ("<a k=\"v\"/>junk", buffer);

    // Length 0 reads up to the NUL.
    std::string terminated = "<b/>";
    delegator.events.clear();
    EXPECT_TRUE(parser.parse(&terminated[0], 0));
    EXPECT_EQ((Events{"<b>", "</b>"}), delegator.events);
}

TEST(SAXParser, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // The attribute value holds "/>", so a depth count that ignores quotes would see each element
    // closed at once and miss the 100000 levels.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<e a=\"/>\">";
    for (int i = 0; i < 100000; ++i)
        deep += "</e>";
    bool parsed = false;
    EXPECT_TRUE(inPlace(deep, &parsed).empty());
    EXPECT_FALSE(parsed);
    EXPECT_TRUE(readOnly(deep, &parsed).empty());
    EXPECT_TRUE(parsed);

    // Closing tags hidden in markup that is no element do not lower the count.
    std::string hidden = "<r><?pi ";
    for (int i = 0; i < 1000; ++i)
        hidden += "</e>";
    hidden += "?><!DOCTYPE r [ <!ENTITY x \"</e></e>\"> ]>";
    for (int i = 0; i < 1000; ++i)
        hidden += "<e>";
    // A count that took the 1002 hidden closing tags as real would end at 1 - 1002 + 1000 = -1
    // instead of 1001 open elements.
    EXPECT_TRUE(inPlace(hidden, &parsed).empty());
    EXPECT_FALSE(parsed);

    // Many siblings are no depth.
    std::string wide = "<r>";
    for (int i = 0; i < 2000; ++i)
        wide += "<e/><!-- <x> --><![CDATA[<y>]]>";
    wide += "</r>";
    // Two events for the root and three a round: start and end of "e" and the CDATA text, 6002 in
    // all. The comment adds none.
    EXPECT_EQ(2 + 2000 * 3u, inPlace(wide, &parsed).size());
    EXPECT_TRUE(parsed);
}

TEST(SAXParser, FilesAreReadThroughTheFileUtilities)
{
    test::TempDir dir;
    dir.write("doc.xml", "<m a=\"1\"><n/></m>");
    dir.write("empty.xml", "");
    RecordingDelegator delegator;
    SAXParser parser;
    parser.setDelegator(&delegator);
    EXPECT_TRUE(parser.parse(dir.at("doc.xml")));
    EXPECT_EQ((Events{"<m a=1>", "<n>", "</n>", "</m>"}), delegator.events);
    // Emptied here so that the last check sees just what the two failing calls deliver.
    delegator.events.clear();
    EXPECT_FALSE(parser.parse(dir.at("missing.xml")));
    // An empty file is a failure, while an empty string on the read-only road answers true.
    EXPECT_FALSE(parser.parse(dir.at("empty.xml")));
    EXPECT_TRUE(delegator.events.empty());
}

} // namespace
} // namespace gx
