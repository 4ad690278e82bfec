#pragma once
// The object behind gx.XMLHttpRequest: a small XMLHttpRequest for scripts over the engine's HTTP client, completing
// on the main thread (its Lua entries are among the hand-written ones).

#include "gx/base/ref.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"

#include <cstdint>
#include <map>
#include <string>

struct lua_State;

namespace gx {

namespace network {
class HttpClient;
class HttpResponse;
} // namespace network

/** The object behind one gx.XMLHttpRequest; Lua holds one reference and every pending transfer another. */
class LuaMinXmlHttpRequest : public Ref
{
public:
    /** The handler type under which the script's state-change function is kept. */
    static constexpr ScriptHandlerMgr::HandlerType kReadyStateChange
        = ScriptHandlerMgr::HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE;

    enum ResponseType
    {
        kBytes = 1,
        kJson = 4,
    };

    LuaMinXmlHttpRequest() = default;
    /** Drops the object's script handlers. */
    ~LuaMinXmlHttpRequest() override;

    /** Stores the method and URL and clears the request headers, so that none follows the object elsewhere. */
    void open(const std::string& method, const std::string& url, bool async);
    /** Adds a request header; a repeated field joins its values with ",". */
    void setRequestHeader(const std::string& field, const std::string& value);
    /** Starts a transfer of the current method, URL and headers; the body goes only with POST and PUT. */
    void send(const std::string& body);
    /** Drops the completions that arrive until the next open. */
    void abort();

    /** "field: value\n" for every response header. */
    std::string allResponseHeaders() const;
    /** The value of exactly this field, or null. */
    const std::string* responseHeader(const std::string& field) const;

    int readyState() const { return m_readyState; }
    int status() const { return m_status; }
    const std::string& statusText() const { return m_statusText; }
    const std::string& responseData() const { return m_responseData; }
    int responseType() const { return m_responseType; }
    void setResponseType(int type) { m_responseType = type; }
    uint32_t timeout() const { return m_timeout; }
    void setTimeout(uint32_t seconds) { m_timeout = seconds; }
    bool withCredentials() const { return m_withCredentials; }
    void setWithCredentials(bool value) { m_withCredentials = value; }

    /** Takes in one completed transfer (main thread): status, headers and body, then the script's handler. */
    void onResponse(network::HttpResponse* response);

private:
    void parseHeaders(const std::string& bytes);

    std::string m_url;
    std::string m_method;
    std::string m_responseData;
    int m_readyState = 0;
    int m_status = 0;
    std::string m_statusText;
    int m_responseType = 0;
    uint32_t m_timeout = 0;
    bool m_withCredentials = true;
    bool m_async = true;
    bool m_aborted = false;
    std::map<std::string, std::string> m_responseHeaders;
    std::map<std::string, std::string> m_requestHeaders;
};

} // namespace gx
