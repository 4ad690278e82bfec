#include "gx/scripting/lua/lua_xml_http_request.h"

#include "gx/network/http_client.h"
#include "gx/network/http_request.h"
#include "gx/network/http_response.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/lua_types.h"

#include <lua.hpp>
#include <tolua++.h>

#include <memory>
#include <sstream>
#include <vector>

namespace gx {

namespace {

network::HttpRequest::Type requestTypeOf(const std::string& method)
{
    using Type = network::HttpRequest::Type;
    if (method == "post" || method == "POST")
        return Type::POST;
    if (method == "get" || method == "GET")
        return Type::GET;
    if (method == "put" || method == "PUT")
        return Type::PUT;
    if (method == "delete" || method == "DELETE")
        return Type::DELETE;
    return Type::UNKNOWN;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest()
{
    // Objects Lua owns through tolua_register_gc carry no script id, so the engine does not do this for them.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url, bool async)
{
    m_url = url;
    m_method = method;
    m_async = async;
    if (url.size() > 5 && endsWith(url, ".json"))
        m_responseType = kJson;
    // Headers set for one URL (a login, a cookie) must not go to the next one.
    m_requestHeaders.clear();
    m_readyState = 1;
    m_status = 0;
    m_aborted = false;
}

void LuaMinXmlHttpRequest::setRequestHeader(const std::string& field, const std::string& value)
{
    const auto found = m_requestHeaders.find(field);
    if (found != m_requestHeaders.end())
        found->second += "," + value;
    else
        m_requestHeaders[field] = value;
}

void LuaMinXmlHttpRequest::send(const std::string& body)
{
    m_responseHeaders.clear();
    // One request per transfer: a pending transfer reads its request on its own
    // thread while the script may already open another URL.
    auto* request = new network::HttpRequest();
    request->setRequestType(requestTypeOf(m_method));
    request->setUrl(m_url);
    if (!body.empty() && (m_method == "post" || m_method == "POST" || m_method == "put" || m_method == "PUT"))
        request->setRequestData(body.data(), body.size());
    std::vector<std::string> headers;
    for (const auto& entry : m_requestHeaders)
        headers.push_back(entry.first + ": " + entry.second);
    if (!headers.empty())
        request->setHeaders(headers);
    // The transfer holds this object until the last copy of its callback goes: after the response, or unanswered
    // when the engine drops the delivery (the director's purge).
    retain();
    std::shared_ptr<LuaMinXmlHttpRequest> self(this, [](LuaMinXmlHttpRequest* held) { held->release(); });
    request->setResponseCallback(
        [self](network::HttpClient*, network::HttpResponse* response) { self->onResponse(response); });
    network::HttpClient::getInstance()->sendImmediate(request);
    request->release();
}

void LuaMinXmlHttpRequest::abort()
{
    m_aborted = true;
    m_readyState = 0;
}

std::string LuaMinXmlHttpRequest::allResponseHeaders() const
{
    std::string all;
    for (const auto& entry : m_responseHeaders)
        all += entry.first + ": " + entry.second + "\n";
    return all;
}

const std::string* LuaMinXmlHttpRequest::responseHeader(const std::string& field) const
{
    const auto found = m_responseHeaders.find(field);
    return found != m_responseHeaders.end() ? &found->second : nullptr;
}

void LuaMinXmlHttpRequest::parseHeaders(const std::string& bytes)
{
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            m_responseHeaders[line.substr(0, colon)] = line.substr(colon + 1);
            continue;
        }
        // The status line: the code and the reason phrase, or the code alone when
        // there is no phrase.
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word.find("HTTP") == std::string::npos)
                continue;
            std::string code;
            if (!(words >> code))
                break;
            std::string rest;
            std::getline(words, rest);
            const size_t start = rest.find_first_not_of(' ');
            const size_t end = rest.find_last_not_of(' ');
            m_statusText = start == std::string::npos ? code : code + " " + rest.substr(start, end - start + 1);
            break;
        }
    }
}

void LuaMinXmlHttpRequest::onResponse(network::HttpResponse* response)
{
    if (m_aborted)
        return;
    m_status = static_cast<int>(response->getResponseCode());
    const std::vector<char>& header = *response->getResponseHeader();
    parseHeaders(std::string(header.begin(), header.end()));
    const std::vector<char>& body = *response->getResponseData();
    m_responseData.assign(body.begin(), body.end());
    if (m_status == 200)
        m_readyState = 4;
    detail::sendCommonScriptEvent(ScriptHandlerMgr::getInstance()->getObjectHandler(this, kReadyStateChange));
}

} // namespace gx
