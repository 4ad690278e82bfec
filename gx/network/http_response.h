#pragma once
// gx::network::HttpResponse: what came back for an HttpRequest.

#include "gx/base/ref.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gx::network {

class HttpRequest;

/**
 * The answer to one request. Succeeded means an HTTP exchange completed, whatever its status; then the header text
 * starts with the status line ("HTTP/1.1 200 OK") and the data is the body. A failed exchange has code -1, an error
 * text and neither header nor data.
 */
class HttpResponse : public Ref
{
public:
    /** Retains the request (which may be null). */
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return m_request; }
    bool isSucceed() const { return m_succeed; }
    std::vector<char>* getResponseData() { return &m_responseData; }
    /** "HTTP/1.1 <code> <reason>" then one "Name: value" line per header field, without a final line feed. */
    std::vector<char>* getResponseHeader() { return &m_responseHeader; }
    /** The HTTP status, or -1 when no exchange completed. */
    int64_t getResponseCode() const { return m_responseCode; }
    const char* getErrorBuffer() const { return m_errorBuffer.c_str(); }
    const std::string& getResponseDataString() const { return m_responseDataString; }

    void setSucceed(bool succeed) { m_succeed = succeed; }
    void setResponseData(std::vector<char> data) { m_responseData = std::move(data); }
    void setResponseHeader(std::vector<char> header) { m_responseHeader = std::move(header); }
    void setResponseCode(int64_t code) { m_responseCode = code; }
    void setErrorBuffer(const std::string& text) { m_errorBuffer = text; }
    void setResponseDataString(const std::string& text) { m_responseDataString = text; }

private:
    HttpRequest* m_request = nullptr;
    bool m_succeed = false;
    std::vector<char> m_responseData;
    std::vector<char> m_responseHeader;
    int64_t m_responseCode = 0;
    std::string m_errorBuffer;
    std::string m_responseDataString;
};

} // namespace gx::network
