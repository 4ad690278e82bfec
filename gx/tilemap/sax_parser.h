#pragma once
// gx::SAXParser and gx::SAXDelegator: XML read as start, end and text events, over tinyxml2 or rapidxml.

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace gx {

/** Receives the events of one parse. The context is the SAXParser driving it. */
class SAXDelegator
{
public:
    virtual ~SAXDelegator() = default;
    /** atts: name, value, name, value, …, null (only null without attributes); valid during the call only. */
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    /** len bytes of text, not NUL-terminated. */
    virtual void textHandler(void* ctx, const char* s, size_t len) = 0;
};

/**
 * A parse front made on the stack for one parse; it keeps only the delegate.
 *
 * Two roads: read-only text goes through tinyxml2 (whole-document parse, then a visit); a writable buffer goes
 * through rapidxml in place (its bytes are changed). Both parse the whole document before the first event, so a
 * document the library rejects delivers no events at all: tinyxml2 drops what it built and the parse still answers
 * true; rapidxml answers false.
 */
class SAXParser
{
public:
    /** Deepest element nesting the in-place road accepts; deeper documents answer false. */
    static constexpr int kMaxInPlaceDepth = 256;

    SAXParser() = default;
    ~SAXParser() = default;

    /** Ignores the encoding (callers pass "UTF-8"); true. */
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator) { m_delegator = delegator; }

    /** The file's bytes (the name is used as given) on the read-only road; false for a missing or empty file. */
    bool parse(const std::string& filename);
    /** Read-only road over dataLength bytes of text: true whenever the text reached the library (see above). */
    bool parse(const char* xmlData, size_t dataLength);
    /**
     * In-place road: a UTF-8 byte-order mark and whitespace may come first; any first character other than "<"
     * answers false, an empty document true. dataLength 0 or less: up to the NUL. A buffer with no NUL inside
     * dataLength is read from a copy, so nothing past dataLength is touched.
     */
    bool parse(char* xmlData, ssize_t dataLength);

    /** Delivery of the events (the handlers call these). */
    void startElement(void* ctx, const char* name, const char** atts);
    void endElement(void* ctx, const char* name);
    void textHandler(void* ctx, const char* s, size_t len);

private:
    SAXParser(const SAXParser&) = delete;
    SAXParser& operator=(const SAXParser&) = delete;

    SAXDelegator* m_delegator = nullptr;
};

} // namespace gx
