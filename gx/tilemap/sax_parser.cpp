/*
 * Reads XML through one of two libraries and reports it as start, end and text events to a
 * delegator. Files and constant text go through tinyxml2, whose visitor raises the events;
 * writable text goes through rapidxml, which parses in place and is then walked with an explicit
 * stack. Both routes call the same three methods of the parser, which forward to the delegator or
 * drop the event when there is none. Names, values and text are borrowed from the parsed document,
 * so a delegator has to copy what it wants to keep after the parse.
 */
#include "gx/tilemap/sax_parser.h"

#include "gx/files/file_utils.h"
#include "gx/base/log.h"

#include <rapidxml/rapidxml.hpp>
#include <tinyxml2.h>

#include <cstring>
#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace gx {

/** The tinyxml2 visitor: every element, its end and every text node become events of the parser. */
class XmlSaxHander : public tinyxml2::XMLVisitor
{
public:
    explicit XmlSaxHander(SAXParser* parser) : m_parser(parser) {}

    // Attributes are passed as a flat list of name and value pointers closed by a null: two
    // attributes make five entries, none makes just the null. The list is reused for the next
    // element, so it holds only during the call.
    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override
    {
        m_attributes.clear();
        for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute; attribute = attribute->Next()) {
            m_attributes.push_back(attribute->Name());
            m_attributes.push_back(attribute->Value());
        }
        m_attributes.push_back(nullptr);
        m_parser->startElement(m_parser, element.Value(), m_attributes.data());
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        m_parser->endElement(m_parser, element.Value());
        return true;
    }

    // CDATA sections are text nodes in tinyxml2 and arrive here as well. The length is measured
    // because the node offers only a terminated string.
    bool Visit(const tinyxml2::XMLText& text) override
    {
        const char* value = text.Value();
        m_parser->textHandler(m_parser, value, value ? std::strlen(value) : 0);
        return true;
    }

private:
    SAXParser* m_parser;
    std::vector<const char*> m_attributes;
};

/** The rapidxml side: the three events of an element tree parsed in place, issued in document order. */
class RapidXmlSaxHander
{
public:
    explicit RapidXmlSaxHander(SAXParser* parser) : m_parser(parser) {}

    // Here count is the number of pairs, so twice as many pointers are copied before the closing
    // null is added.
    void xmlSAX2StartElement(const char* name, size_t /*length*/, const char** attributes, size_t count)
    {
        m_attributes.assign(attributes, attributes + count * 2);
        m_attributes.push_back(nullptr);
        m_parser->startElement(m_parser, name, m_attributes.data());
        m_attributes.clear();
    }

    void xmlSAX2EndElement(const char* name, size_t /*length*/) { m_parser->endElement(m_parser, name); }

    void xmlSAX2Text(const char* text, size_t length) { m_parser->textHandler(m_parser, text, length); }

    /** Walks the tree without recursion. Destructive parsing has NUL-terminated every name and value. */
    void walk(const rapidxml::xml_node<char>* root)
    {
        struct Frame
        {
            const rapidxml::xml_node<char>* node;
            const rapidxml::xml_node<char>* nextChild;
        };
        std::vector<Frame> stack;
        std::vector<const char*> pairs;
        for (const auto* top = root->first_node(); top; top = top->next_sibling()) {
            if (top->type() != rapidxml::node_element)
                continue;
            enter(top, pairs);
            stack.push_back({top, top->first_node()});
            while (!stack.empty()) {
                Frame& frame = stack.back();
                const rapidxml::xml_node<char>* child = frame.nextChild;
                if (!child) {
                    xmlSAX2EndElement(frame.node->name(), frame.node->name_size());
                    stack.pop_back();
                    continue;
                }
                // Advance before the push below: push_back may move the frames, after which this
                // reference is no longer valid.
                frame.nextChild = child->next_sibling();
                if (child->type() == rapidxml::node_element) {
                    enter(child, pairs);
                    stack.push_back({child, child->first_node()});
                } else if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata) {
                    xmlSAX2Text(child->value(), child->value_size());
                }
            }
        }
    }

private:
    void enter(const rapidxml::xml_node<char>* element, std::vector<const char*>& pairs)
    {
        pairs.clear();
        size_t count = 0;
        for (const auto* attribute = element->first_attribute(); attribute; attribute = attribute->next_attribute()) {
            pairs.push_back(attribute->name());
            pairs.push_back(attribute->value());
            ++count;
        }
        xmlSAX2StartElement(element->name(), element->name_size(), pairs.data(), count);
    }

    SAXParser* m_parser;
    std::vector<const char*> m_attributes;
};

namespace {

// An upper bound of the element nesting, read before rapidxml's recursive descent sees the text. Markup that is
// not an element is stepped over as rapidxml reads it (comments, CDATA, processing instructions, declarations with
// their bracketed part), and so are quoted attribute values; closing tags never take the count below zero.
int nestingDepth(const char* text)
{
    int depth = 0;
    int deepest = 0;
    const char* p = text;
    // When the end marker is absent, p goes to the terminating NUL, which also ends the outer
    // loop.
    auto skipPast = [&p](const char* end) {
        const char* found = std::strstr(p, end);
        p = found ? found + std::strlen(end) : p + std::strlen(p);
    };
    while (*p) {
        if (*p != '<') {
            ++p;
            continue;
        }
        // Comments and CDATA are tested before the general "<!" case, since their content may hold
        // '>' or brackets that must not be read as a declaration.
        if (std::strncmp(p, "<!--", 4) == 0) {
            skipPast("-->");
        } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
            skipPast("]]>");
        } else if (p[1] == '?') {
            skipPast("?>");
        } else if (p[1] == '!') {
            // A '>' inside the brackets does not end the declaration: in <!DOCTYPE m [<!ENTITY a
            // "b">]> only the last one does.
            int brackets = 0;
            for (p += 2; *p && (*p != '>' || brackets > 0); ++p) {
                if (*p == '[')
                    ++brackets;
                else if (*p == ']' && brackets > 0)
                    --brackets;
            }
            if (*p)
                ++p;
        } else if (p[1] == '/') {
            // Without the floor, a stray closing tag would hide a level: </x><a> has to count 1,
            // not 0.
            depth = std::max(0, depth - 1);
            skipPast(">");
        } else {
            // An opening tag counts at once, even if it turns out to close itself: <a><b/></a>
            // goes 1, 2, 1, 0 and returns 2.
            deepest = std::max(deepest, ++depth);
            ++p;
            while (*p && *p != '>') {
                // A quoted value is jumped over whole, so a '>' or "/>" inside it does not end the
                // tag; an unclosed quote runs to the end of the text.
                if (*p == '"' || *p == '\'') {
                    const char* close = std::strchr(p + 1, *p);
                    p = close ? close + 1 : p + std::strlen(p);
                    continue;
                }
                // This leaves p on the slash. The step after the loop passes it, and the '>' is
                // then skipped like ordinary text.
                if (p[0] == '/' && p[1] == '>') {
                    --depth;
                    break;
                }
                ++p;
            }
            if (*p)
                ++p;
        }
    }
    return deepest;
}

} // namespace

bool SAXParser::init(const char* /*encoding*/)
{
    return true;
}

bool SAXParser::parse(const std::string& filename)
{
    const allocator::PooledBuffer buffer = FileUtils::getInstance()->getBufferFromFile(filename);
    if (buffer.empty())
        return false;
    // The cast to const char* selects the tinyxml2 overload, which leaves the buffer unchanged; a
    // char* would select the in-place one.
    return parse(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(buffer.size()));
}

bool SAXParser::parse(const char* xmlData, size_t dataLength)
{
    // Entities are decoded and white space inside text is kept as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (xmlData && document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS && dataLength > 0)
        log("SAXParser: XML error: %s", document.ErrorStr());
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

// The text is changed while it is parsed, unless the terminated copy is used. Events are issued
// only after the whole text has parsed, so on a false result the delegator has seen nothing.
bool SAXParser::parse(char* xmlData, ssize_t dataLength)
{
    if (!xmlData)
        return false;
    // rapidxml reads up to a NUL: without one inside the given length it reads a terminated copy instead.
    std::vector<char> copy;
    char* text = xmlData;
    // A length of zero or less skips the search, so such text must bring its own NUL. The copy
    // lives until the function returns because the document's names and values point into it
    // during the walk.
    if (dataLength > 0 && !std::memchr(xmlData, 0, static_cast<size_t>(dataLength))) {
        copy.assign(xmlData, xmlData + dataLength);
        copy.push_back('\0');
        text = copy.data();
    }
    // A depth equal to the limit is still accepted.
    if (nestingDepth(text) > kMaxInPlaceDepth) {
        log("SAXParser: XML nested deeper than %d elements refused", kMaxInPlaceDepth);
        return false;
    }
    // The document keeps a 64 KiB pool inside itself: too big for the stack.
    auto document = std::make_unique<rapidxml::xml_document<char>>();
    try {
        // The default flags build no nodes for comments, declarations or processing instructions,
        // so the walk meets elements and text.
        document->parse<rapidxml::parse_default>(text);
    } catch (const rapidxml::parse_error& error) {
        // parse_error derives from std::exception, so it has to be caught first; the second
        // handler takes the rest, such as failed allocations.
        log("SAXParser: XML parse error: %s", error.what());
        return false;
    } catch (const std::exception& error) {
        log("SAXParser: XML parse failed: %s", error.what());
        return false;
    }
    RapidXmlSaxHander handler(this);
    handler.walk(document.get());
    return true;
}

// The context argument is ignored and the delegator gets this parser in its place; the other two
// events do the same.
void SAXParser::startElement(void* /*ctx*/, const char* name, const char** atts)
{
    if (m_delegator)
        m_delegator->startElement(this, name, atts);
}

void SAXParser::endElement(void* /*ctx*/, const char* name)
{
    if (m_delegator)
        m_delegator->endElement(this, name);
}

void SAXParser::textHandler(void* /*ctx*/, const char* s, size_t len)
{
    if (m_delegator)
        m_delegator->textHandler(this, s, len);
}

} // namespace gx
