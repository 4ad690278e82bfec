#pragma once
// gx::network::HttpRequest: what a script's HTTP request asks for, and whom the answer goes to.

#include "gx/base/ref.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace gx::network {

class HttpClient;
class HttpResponse;

/** One HTTP request, handed to HttpClient::sendImmediate. Main thread only. */
class HttpRequest : public Ref
{
public:
    /** The numbers are an interface (scripts pass them). */
    enum class Type : int32_t
    {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        /** No method is named for it: the request goes as a GET. */
        UNKNOWN = 4,
    };

    /** Called on the main thread with the client and the response. */
    using Callback = std::function<void(HttpClient* client, HttpResponse* response)>;
    /** A member function of a target, the other way of receiving the response. */
    using Selector = void (Ref::*)(HttpClient* client, HttpResponse* response);

    /** Type UNKNOWN, no URL, body, tag, headers or callback. */
    HttpRequest() = default;
    /** Releases the target. */
    ~HttpRequest() override;

    void setRequestType(Type type) { m_requestType = type; }
    Type getRequestType() const { return m_requestType; }

    void setUrl(const std::string& url) { m_url = url; }
    const std::string& getUrl() const { return m_url; }

    /** Replaces the body with a copy of the bytes; sent only with POST and PUT. */
    void setRequestData(const char* data, size_t length);
    const char* getRequestData() const { return m_requestData.data(); }
    size_t getRequestDataSize() const { return m_requestData.size(); }

    void setTag(const std::string& tag) { m_tag = tag; }
    const std::string& getTag() const { return m_tag; }

    /** Retains the target; the response goes to (target->*selector) when no callback function is set. */
    void setResponseCallback(Ref* target, Selector selector);
    void setResponseCallback(const Callback& callback) { m_callback = callback; }
    Ref* getTarget() const { return m_target; }
    Selector getSelector() const { return m_selector; }
    const Callback& getCallback() const { return m_callback; }

    /** Replaces the header list; each entry is "Name: value", split at its first ":" when the request is made. */
    void setHeaders(const std::vector<std::string>& headers) { m_headers = headers; }
    const std::vector<std::string>& getHeaders() const { return m_headers; }

private:
    Type m_requestType = Type::UNKNOWN;
    std::string m_url;
    std::vector<char> m_requestData;
    std::string m_tag;
    Ref* m_target = nullptr;
    Selector m_selector = nullptr;
    Callback m_callback;
    std::vector<std::string> m_headers;
};

} // namespace gx::network
