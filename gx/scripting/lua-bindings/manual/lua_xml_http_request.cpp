/*
 * Gives scripts an HTTP request object whose calls only fill fields until send copies them into a
 * new transfer. The completion then stores status, headers and body and calls the script function
 * registered for the object. A retain made in send and given back by the completion keeps the
 * object alive, so a script may drop it while a transfer runs. The Lua functions take the receiver
 * first, then look at the argument count and types, and forward to the C++ object;
 * register_xmlhttprequest ties them to the class table.
 */
#include "gx/scripting/lua-bindings/manual/lua_xml_http_request.h"

#include "gx/scripting/lua-bindings/manual/internal/network_arguments.h"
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

#include <sstream>
#include <vector>

namespace gx {

namespace {

// Registering, unregistering and the completion must use the same event kind, or the completion
// would look under a key where no function was filed.
constexpr ScriptHandlerMgr::HandlerType kReadyStateChange
    = ScriptHandlerMgr::HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE;

// Only the all-lower and all-upper spellings match: "Post" gives UNKNOWN, and so does an empty
// method. The send method compares the same spellings of post and put before it attaches a body,
// so both places must change together.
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
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the tail, and compare would throw. For "a/b.json" (8) and ".json" (5) the comparison starts
    // at 3.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest()
{
    // Objects Lua owns through tolua_register_gc carry no script id, so the engine does not do this for them.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

// Prepares the next request without sending anything. Scripts must call open, setRequestHeader and
// send in this order, as open drops the headers set before it.
void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url, bool async)
{
    m_url = url;
    m_method = method;
    m_async = async;
    // A bare ".json" has 5 characters and does not count, while "a.json" with 6 does. Other URLs
    // leave the response type as it was, so an earlier choice stays in force.
    if (url.size() > 5 && endsWith(url, ".json"))
        m_responseType = kJson;
    // Headers set for one URL (a login, a cookie) must not go to the next one.
    m_requestHeaders.clear();
    m_readyState = 1;
    m_status = 0;
    // Lets the object be used again after an abort, since onResponse stores nothing while this
    // flag is set.
    m_aborted = false;
}

void LuaMinXmlHttpRequest::setRequestHeader(const std::string& field, const std::string& value)
{
    // A field set twice is joined, not replaced: "Accept" set to "a" and then to "b" goes out as
    // "Accept: a,b".
    const auto found = m_requestHeaders.find(field);
    if (found != m_requestHeaders.end())
        found->second += "," + value;
    else
        m_requestHeaders[field] = value;
}

void LuaMinXmlHttpRequest::send(const std::string& body)
{
    // Headers of an earlier answer go first; a name the next answer lacks would otherwise still be
    // found.
    m_responseHeaders.clear();
    // One request per transfer: a pending transfer reads its request on its own
    // thread while the script may already open another URL.
    auto* request = new network::HttpRequest();
    request->setRequestType(requestTypeOf(m_method));
    request->setUrl(m_url);
    // A body given with any other method, such as GET, is dropped without an error.
    if (!body.empty() && (m_method == "post" || m_method == "POST" || m_method == "put" || m_method == "PUT"))
        request->setRequestData(body.data(), body.size());
    std::vector<std::string> headers;
    for (const auto& entry : m_requestHeaders)
        headers.push_back(entry.first + ": " + entry.second);
    if (!headers.empty())
        request->setHeaders(headers);
    // The callback captures a bare this, and Lua's collector may give back its reference while the
    // transfer runs, so without this retain the completion could write into a destroyed object. It
    // must come before sendImmediate, and the release must stay the callback's last step because
    // it may destroy the object.
    retain(); // given back by the completion
    request->setResponseCallback([this](network::HttpClient*, network::HttpResponse* response) {
        onResponse(response);
        release();
    });
    network::HttpClient::getInstance()->sendImmediate(request);
    // Gives up the reference from new; from here on the transfer depends on the one the client
    // holds.
    request->release();
}

// Does not stop the transfer: the flag makes onResponse return before it stores or reports
// anything. The completion callback still runs and gives back the retain made in send.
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

// Null tells a missing header from an empty one, which the Lua getter turns into nil and an empty
// string. The pointer leads into the map and must not be kept across the next send, which clears
// it.
const std::string* LuaMinXmlHttpRequest::responseHeader(const std::string& field) const
{
    const auto found = m_responseHeaders.find(field);
    return found != m_responseHeaders.end() ? &found->second : nullptr;
}

// Treats a line with a colon as a header and searches other lines for the status. A name that
// occurs twice keeps its last value.
void LuaMinXmlHttpRequest::parseHeaders(const std::string& bytes)
{
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
        // Header lines end in CR LF and getline removes only the LF; a CR left on would become
        // part of the stored value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first colon splits, so a value may hold more of them: "Host: a:80" gives the name
        // "Host" and the value " a:80".
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            m_responseHeaders[line.substr(0, colon)] = line.substr(colon + 1);
            continue;
        }
        // The status line: the code and the reason phrase, or the code alone when
        // there is no phrase.
        std::istringstream words(line);
        std::string word;
        // For "HTTP/1.1 404 Not Found" the word is "HTTP/1.1", the code "404" and the rest " Not
        // Found", which gives "404 Not Found". A line without a code leaves the status text
        // unchanged.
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

// Runs inside the callback made by send, while its reference is still held. The results are stored
// before the script function is called, so that function can read them at once.
void LuaMinXmlHttpRequest::onResponse(network::HttpResponse* response)
{
    if (m_aborted)
        return;
    m_status = static_cast<int>(response->getResponseCode());
    const std::vector<char>& header = *response->getResponseHeader();
    parseHeaders(std::string(header.begin(), header.end()));
    const std::vector<char>& body = *response->getResponseData();
    m_responseData.assign(body.begin(), body.end());
    // Only 200 leads to state 4. After a 404 the status, headers and body are set and the handler
    // runs, but readyState stays as it was, 1 after open.
    if (m_status == 200)
        m_readyState = 4;
    // The handler is looked up at completion, so one registered after send still gets the call.
    detail::sendCommonScriptEvent(ScriptHandlerMgr::getInstance()->getObjectHandler(this, kReadyStateChange));
}

} // namespace gx

// ---- The bindings

namespace {

using gx::LuaArgCountText;
using gx::LuaErrorText;
using gx::LuaMinXmlHttpRequest;

constexpr const char kClass[] = "gx.XMLHttpRequest";

// Callers use the result without a null test, so they rely on a bad receiver ending the call here
// with a Lua error that carries cName.
LuaMinXmlHttpRequest* selfOf(lua_State* L, const char* cName)
{
    return gx::luaBindingSelf<LuaMinXmlHttpRequest>(L, kClass, cName, LuaErrorText::InvalidSelfNewline);
}

int countError(lua_State* L, const char* name, int count, int expected)
{
    return gx::luaArgCountError(L, LuaArgCountText::FunctionOfClassNoHas, name, count, expected, "XMLHttpRequest");
}

} // namespace

int lua_gx_XMLHttpRequest_new(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return gx::luaArgCountError(L, LuaArgCountText::SpaceNewline, "XMLHttpRequest", argc, 0);
    auto* request = new LuaMinXmlHttpRequest();
    // Lua owns the one reference; the collector gives it back.
    gx::luaPushOwned(L, static_cast<gx::Ref*>(request), kClass); // stack: ..., request
    return 1;
}

int lua_gx_XMLHttpRequest_open(lua_State* L)
{
    const char* cName = "lua_gx_XMLHttpRequest_open";
    LuaMinXmlHttpRequest* self = selfOf(L, cName);
    const int argc = lua_gettop(L) - 1;
    if (argc < 2)
        return countError(L, "open", argc, 2);
    for (int index = 2; index <= 3; ++index) {
        if (!gx::detail::isScriptText(L, index))
            return gx::detail::scriptTypeError(L, cName, index, "string");
    }
    // The third argument is optional: absent or nil means asynchronous, so open("GET", url, nil)
    // has argc 3 and still gives true.
    if (argc >= 3 && !lua_isnil(L, 4) && !lua_isboolean(L, 4))
        return gx::detail::scriptTypeError(L, cName, 4, "boolean");
    const bool async = argc >= 3 && lua_isboolean(L, 4) ? lua_toboolean(L, 4) != 0 : true;
    self->open(gx::detail::scriptTextAt(L, 2), gx::detail::scriptTextAt(L, 3), async);
    return 0;
}

int lua_gx_XMLHttpRequest_send(lua_State* L)
{
    const char* cName = "lua_gx_XMLHttpRequest_send";
    LuaMinXmlHttpRequest* self = selfOf(L, cName);
    const int argc = lua_gettop(L) - 1;
    std::string body;
    // Only a single argument is read as the body; with any other count the body stays empty.
    if (argc == 1) {
        if (!gx::detail::isScriptText(L, 2))
            return gx::detail::scriptTypeError(L, cName, 2, "string");
        body = gx::detail::scriptTextAt(L, 2);
    }
    self->send(body);
    return 0;
}

int lua_gx_XMLHttpRequest_abort(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_send");
    if (lua_gettop(L) == 1)
        self->abort();
    return 0;
}

int lua_gx_XMLHttpRequest_setRequestHeader(lua_State* L)
{
    const char* cName = "lua_gx_XMLHttpRequest_setRequestHeader";
    LuaMinXmlHttpRequest* self = selfOf(L, cName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return countError(L, "setRequestHeader", argc, 2);
    for (int index = 2; index <= 3; ++index) {
        if (!gx::detail::isScriptText(L, index))
            return gx::detail::scriptTypeError(L, cName, index, "string");
    }
    self->setRequestHeader(gx::detail::scriptTextAt(L, 2), gx::detail::scriptTextAt(L, 3));
    return 0;
}

int lua_gx_XMLHttpRequest_getAllResponseHeaders(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_getAllResponseHeaders");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return countError(L, "getAllResponseHeaders", argc, 0);
    const std::string all = self->allResponseHeaders();
    lua_pushlstring(L, all.data(), all.size());
    return 1;
}

int lua_gx_XMLHttpRequest_getResponseHeader(lua_State* L)
{
    const char* cName = "lua_gx_XMLHttpRequest_getAllResponseHeaders";
    LuaMinXmlHttpRequest* self = selfOf(L, cName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return countError(L, "getResponseHeader", argc, 1);
    if (!gx::detail::isScriptText(L, 2))
        return gx::detail::scriptTypeError(L, cName, 2, "string");
    const std::string* value = self->responseHeader(gx::detail::scriptTextAt(L, 2));
    if (!value) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, value->data(), value->size());
    return 1;
}

int lua_gx_XMLHttpRequest_registerScriptHandler(lua_State* L)
{
    const char* cName = "lua_gx_XMLHttpRequest_registerScriptHandler";
    LuaMinXmlHttpRequest* self = selfOf(L, cName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return countError(L, "registerScriptHandler", argc, 1);
    // Files the function under the object and the event kind; unregisterScriptHandler removes it
    // by the same pair, and the destructor by the object alone.
    gx::luaCaptureObjectHandler(L, 2, cName, self, gx::kReadyStateChange);
    return 0;
}

int lua_gx_XMLHttpRequest_unregisterScriptHandler(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_unregisterScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return countError(L, "unregisterScriptHandler", argc, 0);
    gx::ScriptHandlerMgr::getInstance()->removeObjectHandler(self, gx::kReadyStateChange);
    return 0;
}

// ---- Variables

int lua_get_XMLHttpRequest_responseType(lua_State* L)
{
    lua_pushnumber(L, selfOf(L, "lua_get_XMLHttpRequest_responseType")->responseType());
    return 1;
}

int lua_set_XMLHttpRequest_responseType(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_set_XMLHttpRequest_responseType");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return countError(L, "setResponseType", argc, 1);
    // lua_isnumber also accepts numeric strings, so "2" is taken like 2.
    if (!lua_isnumber(L, 2))
        return gx::detail::scriptTypeError(L, "lua_set_XMLHttpRequest_responseType", 2, "number");
    self->setResponseType(static_cast<int>(lua_tointeger(L, 2)));
    return 0;
}

int lua_get_XMLHttpRequest_withCredentials(lua_State* L)
{
    lua_pushboolean(L, selfOf(L, "lua_get_XMLHttpRequest_withCredentials")->withCredentials());
    return 1;
}

int lua_set_XMLHttpRequest_withCredentials(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_set_XMLHttpRequest_withCredentials");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return countError(L, "setWithCredentials", argc, 1);
    if (!lua_isboolean(L, 2))
        return gx::detail::scriptTypeError(L, "lua_set_XMLHttpRequest_withCredentials", 2, "boolean");
    self->setWithCredentials(lua_toboolean(L, 2) != 0);
    return 0;
}

int lua_get_XMLHttpRequest_timeout(lua_State* L)
{
    lua_pushnumber(L, selfOf(L, "lua_get_XMLHttpRequest_timeout")->timeout());
    return 1;
}

int lua_set_XMLHttpRequest_timeout(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_set_XMLHttpRequest_timeout");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return countError(L, "setTimeout", argc, 1);
    if (!lua_isnumber(L, 2))
        return gx::detail::scriptTypeError(L, "lua_set_XMLHttpRequest_timeout", 2, "number");
    // The double goes through int64_t because converting a negative double straight to an unsigned
    // type is undefined in C++. A script's -1 becomes 4294967295.
    self->setTimeout(static_cast<uint32_t>(static_cast<int64_t>(lua_tonumber(L, 2))));
    return 0;
}

int lua_get_XMLHttpRequest_readyState(lua_State* L)
{
    lua_pushnumber(L, selfOf(L, "lua_get_XMLHttpRequest_readyState")->readyState());
    return 1;
}

int lua_get_XMLHttpRequest_status(lua_State* L)
{
    lua_pushnumber(L, selfOf(L, "lua_get_XMLHttpRequest_status")->status());
    return 1;
}

int lua_get_XMLHttpRequest_statusText(lua_State* L)
{
    const std::string& text = selfOf(L, "lua_get_XMLHttpRequest_statusText")->statusText();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int lua_get_XMLHttpRequest_responseText(lua_State* L)
{
    const std::string& data = selfOf(L, "lua_get_XMLHttpRequest_responseText")->responseData();
    // Pushed with its length, so a binary body with zero bytes inside reaches the script whole.
    lua_pushlstring(L, data.data(), data.size());
    return 1;
}

int lua_get_XMLHttpRequest_response(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_get_XMLHttpRequest_response");
    const std::string& data = self->responseData();
    const int type = self->responseType();
    // For JSON and bytes the getter returns no value until a 200 has set state 4. JSON is not
    // parsed here: it is pushed as text like the remaining types, and only kBytes becomes an
    // array.
    if ((type == LuaMinXmlHttpRequest::kJson || type == LuaMinXmlHttpRequest::kBytes) && self->readyState() != 4)
        return 0;
    if (type == LuaMinXmlHttpRequest::kBytes) {
        gx::luaPushByteArray(L, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        return 1;
    }
    lua_pushlstring(L, data.data(), data.size());
    return 1;
}

int register_xmlhttprequest(lua_State* L)
{
    // The class has to be registered before luaPatchClass adds to its table. The collector
    // luaCollectorRelease matches luaPushOwned in lua_gx_XMLHttpRequest_new: one reference handed
    // over, one given back. Variables listed with nullptr have a getter only.
    gx::detail::openGxModule(L, kClass); // stack: globals, gx
    gx::registerLuaClass<LuaMinXmlHttpRequest>(L, kClass, "XMLHttpRequest", "gx.Ref", &gx::luaCollectorRelease);
    gx::detail::closeGxModule(L);
    gx::luaPatchClass(L,
        {kClass,
            {{"new", &lua_gx_XMLHttpRequest_new}, {"open", &lua_gx_XMLHttpRequest_open},
                {"send", &lua_gx_XMLHttpRequest_send}, {"abort", &lua_gx_XMLHttpRequest_abort},
                {"setRequestHeader", &lua_gx_XMLHttpRequest_setRequestHeader},
                {"getAllResponseHeaders", &lua_gx_XMLHttpRequest_getAllResponseHeaders},
                {"getResponseHeader", &lua_gx_XMLHttpRequest_getResponseHeader},
                {"registerScriptHandler", &lua_gx_XMLHttpRequest_registerScriptHandler},
                {"unregisterScriptHandler", &lua_gx_XMLHttpRequest_unregisterScriptHandler}},
            {{"responseType", &lua_get_XMLHttpRequest_responseType, &lua_set_XMLHttpRequest_responseType},
                {"withCredentials", &lua_get_XMLHttpRequest_withCredentials, &lua_set_XMLHttpRequest_withCredentials},
                {"timeout", &lua_get_XMLHttpRequest_timeout, &lua_set_XMLHttpRequest_timeout},
                {"readyState", &lua_get_XMLHttpRequest_readyState, nullptr},
                {"status", &lua_get_XMLHttpRequest_status, nullptr},
                {"statusText", &lua_get_XMLHttpRequest_statusText, nullptr},
                {"responseText", &lua_get_XMLHttpRequest_responseText, nullptr},
                {"response", &lua_get_XMLHttpRequest_response, nullptr}}});
    return 1;
}
