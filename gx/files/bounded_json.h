#pragma once
// JSON from downloaded files parsed without recursion and with a cap on nesting, so no file can exhaust the stack.

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>

namespace gx {

/** Arrays and objects nested deeper than this are refused by default; no file the engine reads needs more. */
inline constexpr int kBoundedJsonDepth = 64;

/** What parseBoundedJson made of a text. */
struct BoundedJsonResult {
    bool parsed = false;  // the document holds the text's value
    bool tooDeep = false; // refused for nesting past the limit (offset is where it went past)
    size_t offset = 0;    // where the parse stopped when it failed
    /** Why the parse failed, as a log line can say it. */
    const char* reason() const { return tooDeep ? "nested too deeply" : rapidjson::GetParseError_En(error); }
    rapidjson::ParseErrorCode error = rapidjson::kParseErrorNone;
};

namespace detail {

/** Hands the reader's events to the document, refusing a container opened past maxDepth levels. */
class DepthLimitedHandler
{
public:
    DepthLimitedHandler(rapidjson::Document& document, int maxDepth) : m_document(document), m_maxDepth(maxDepth) {}

    bool Null() { return m_document.Null(); }
    bool Bool(bool b) { return m_document.Bool(b); }
    bool Int(int i) { return m_document.Int(i); }
    bool Uint(unsigned u) { return m_document.Uint(u); }
    bool Int64(int64_t i) { return m_document.Int64(i); }
    bool Uint64(uint64_t u) { return m_document.Uint64(u); }
    bool Double(double d) { return m_document.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_document.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_document.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return m_document.Key(text, length, copy); }
    bool StartObject() { return enter() && m_document.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        --m_depth;
        return m_document.EndObject(members);
    }
    bool StartArray() { return enter() && m_document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --m_depth;
        return m_document.EndArray(elements);
    }

    bool tooDeep() const { return m_tooDeep; }

private:
    bool enter()
    {
        if (m_depth >= m_maxDepth) {
            m_tooDeep = true;
            return false;
        }
        ++m_depth;
        return true;
    }

    rapidjson::Document& m_document;
    int m_maxDepth;
    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace detail

/**
 * Parses length bytes of text into document iteratively (the parser keeps its own stack); arrays and objects
 * nested deeper than maxDepth fail the parse. On failure the document is null.
 */
inline BoundedJsonResult parseBoundedJson(rapidjson::Document& document, const char* text, size_t length,
                                          int maxDepth = kBoundedJsonDepth)
{
    BoundedJsonResult result;
    detail::DepthLimitedHandler handler(document, maxDepth);
    rapidjson::ParseResult parse;
    // The document takes the events through the handler, not as the reader's own handler.
    auto generate = [&](rapidjson::Document&) {
        rapidjson::MemoryStream stream(text != nullptr ? text : "", text != nullptr ? length : 0);
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(stream);
        rapidjson::Reader reader;
        parse = reader.Parse<rapidjson::kParseIterativeFlag>(input, handler);
        return !parse.IsError();
    };
    document.SetNull();
    document.Populate(generate);
    result.parsed = !parse.IsError();
    if (!result.parsed) {
        document.SetNull();
        result.tooDeep = handler.tooDeep();
        result.error = parse.Code();
        result.offset = parse.Offset();
    }
    return result;
}

} // namespace gx
