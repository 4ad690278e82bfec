// The Lua entries of gx.XMLHttpRequest over the host's object.
#include "gx/scripting/lua-bindings/handwritten/lua_network_entries.h"

#include "gx/network/http_client.h"
#include "gx/network/http_request.h"
#include "gx/network/http_response.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/internal/network_arguments.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/lua_xml_http_request.h"

#include <lua.hpp>
#include <tolua++.h>

#include <sstream>
#include <vector>

namespace {

using gx::LuaArgCountText;
using gx::LuaErrorText;
using gx::LuaMinXmlHttpRequest;

// Shared by the receiver checks, the ownership push in new and the registration at the end, so a
// request pushed to Lua carries the very type name that selfOf looks for.
constexpr const char kClass[] = "gx.XMLHttpRequest";

// Turns stack slot 1 into the native request. cName only labels the error text. The entries use
// the result without a null test, so a bad receiver has to leave through the error of
// luaBindingSelf.
LuaMinXmlHttpRequest* selfOf(lua_State* L, const char* cName)
{
    return gx::luaBindingSelf<LuaMinXmlHttpRequest>(L, kClass, cName, LuaErrorText::InvalidSelfNewline);
}

// Returns the result of luaArgCountError so that an entry can end with "return countError(...)".
// name is the method name shown to the script, not the longer C name used for type errors.
int countError(lua_State* L, const char* name, int count, int expected)
{
    return gx::luaArgCountError(L, LuaArgCountText::FunctionOfClassNoHas, name, count, expected, "XMLHttpRequest");
}

} // namespace

namespace gx::hand {

// Takes no arguments after the class table; the count is tested before anything is allocated, so a
// wrong call leaves no object behind.
int gx_XMLHttpRequest_new(lua_State* L)
{
    const int argc = gx::luaArgumentCount(L);
    if (argc != 0)
        return gx::luaArgCountError(L, LuaArgCountText::SpaceNewline, "XMLHttpRequest", argc, 0);
    auto* request = new LuaMinXmlHttpRequest();
    // Lua owns the one reference; the collector gives it back.
    gx::luaPushOwned(L, static_cast<gx::Ref*>(request), kClass); // stack: ..., request
    return 1;
}

// Script arguments start at slot 2, because slot 1 is the receiver: method at 2, address at 3, the
// optional async flag at 4. All are checked before the request is touched, so a type error leaves
// its state as it was.
int gx_XMLHttpRequest_open(lua_State* L)
{
    const char* cName = "lua_gx_XMLHttpRequest_open";
    LuaMinXmlHttpRequest* self = selfOf(L, cName);
    const int argc = gx::luaArgumentCount(L);
    if (argc < 2)
        return countError(L, "open", argc, 2);
    for (int index = 2; index <= 3; ++index) {
        if (!gx::detail::isScriptText(L, index))
            return gx::detail::scriptTypeError(L, cName, index, "string");
    }
    // The flag may be left out or nil, but another type is an error: open("GET", url, 0) is
    // refused rather than read as true.
    if (argc >= 3 && !lua_isnil(L, 4) && !lua_isboolean(L, 4))
        return gx::detail::scriptTypeError(L, cName, 4, "boolean");
    // Testing for a boolean first keeps nil from becoming false, which is what lua_toboolean would
    // make of it. So open("GET", url) and open("GET", url, nil) are asynchronous, and only an
    // explicit false gives a synchronous request.
    const bool async = argc >= 3 && lua_isboolean(L, 4) ? lua_toboolean(L, 4) != 0 : true;
    self->open(gx::detail::scriptTextAt(L, 2), gx::detail::scriptTextAt(L, 3), async);
    return 0;
}

// The body is optional: send() passes an empty string on, while send(text) passes the text from
// slot 2.
int gx_XMLHttpRequest_send(lua_State* L)
{
    const char* cName = "lua_gx_XMLHttpRequest_send";
    LuaMinXmlHttpRequest* self = selfOf(L, cName);
    const int argc = gx::luaArgumentCount(L);
    std::string body;
    if (argc == 1) {
        if (!gx::detail::isScriptText(L, 2))
            return gx::detail::scriptTypeError(L, cName, 2, "string");
        body = gx::detail::scriptTextAt(L, 2);
    }
    self->send(body);
    return 0;
}

int gx_XMLHttpRequest_abort(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_send");
    // A top of 1 means that the receiver is alone on the stack. A call with arguments returns
    // without aborting and without raising an error.
    if (lua_gettop(L) == 1)
        self->abort();
    return 0;
}

// Name and value are both required and both checked before the request changes, so a bad value
// cannot leave a header half set.
int gx_XMLHttpRequest_setRequestHeader(lua_State* L)
{
    const char* cName = "lua_gx_XMLHttpRequest_setRequestHeader";
    LuaMinXmlHttpRequest* self = selfOf(L, cName);
    const int argc = gx::luaArgumentCount(L);
    if (argc != 2)
        return countError(L, "setRequestHeader", argc, 2);
    for (int index = 2; index <= 3; ++index) {
        if (!gx::detail::isScriptText(L, index))
            return gx::detail::scriptTypeError(L, cName, index, "string");
    }
    self->setRequestHeader(gx::detail::scriptTextAt(L, 2), gx::detail::scriptTextAt(L, 3));
    return 0;
}

int gx_XMLHttpRequest_getAllResponseHeaders(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_getAllResponseHeaders");
    const int argc = gx::luaArgumentCount(L);
    if (argc != 0)
        return countError(L, "getAllResponseHeaders", argc, 0);
    // The joined headers come back by value and live in this local until Lua has copied them.
    // Pushing with an explicit length keeps any zero byte inside the text.
    const std::string all = self->allResponseHeaders();
    lua_pushlstring(L, all.data(), all.size());
    return 1;
}

// Looks up one header by name and gives the script either its text or nil.
int gx_XMLHttpRequest_getResponseHeader(lua_State* L)
{
    const char* cName = "lua_gx_XMLHttpRequest_getAllResponseHeaders";
    LuaMinXmlHttpRequest* self = selfOf(L, cName);
    const int argc = gx::luaArgumentCount(L);
    if (argc != 1)
        return countError(L, "getResponseHeader", argc, 1);
    if (!gx::detail::isScriptText(L, 2))
        return gx::detail::scriptTypeError(L, cName, 2, "string");
    const std::string* value = self->responseHeader(gx::detail::scriptTextAt(L, 2));
    // A null pointer means that there is no such header and becomes nil, so a script can tell a
    // missing header from one that is present with an empty value.
    if (!value) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, value->data(), value->size());
    return 1;
}

int gx_XMLHttpRequest_registerScriptHandler(lua_State* L)
{
    const char* cName = "lua_gx_XMLHttpRequest_registerScriptHandler";
    LuaMinXmlHttpRequest* self = selfOf(L, cName);
    const int argc = gx::luaArgumentCount(L);
    if (argc != 1)
        return countError(L, "registerScriptHandler", argc, 1);
    // The function is filed under the pair of this object and kReadyStateChange.
    // unregisterScriptHandler removes by the same pair, so the two must keep using the same key.
    gx::luaCaptureObjectHandler(L, 2, cName, self, LuaMinXmlHttpRequest::kReadyStateChange);
    return 0;
}

// Needs no function argument, since the object and the event kind are enough to find the handler.
int gx_XMLHttpRequest_unregisterScriptHandler(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_unregisterScriptHandler");
    const int argc = gx::luaArgumentCount(L);
    if (argc != 0)
        return countError(L, "unregisterScriptHandler", argc, 0);
    gx::ScriptHandlerMgr::getInstance()->removeObjectHandler(self, LuaMinXmlHttpRequest::kReadyStateChange);
    return 0;
}

int gx_XMLHttpRequest_responseType_get(lua_State* L)
{
    lua_pushnumber(L, selfOf(L, "lua_get_XMLHttpRequest_responseType")->responseType());
    return 1;
}

// The new value sits in slot 2, after the receiver, and is counted as one argument. The number is
// passed on as an int, to be compared later with kJson and kBytes in the response getter.
int gx_XMLHttpRequest_responseType_set(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_set_XMLHttpRequest_responseType");
    const int argc = gx::luaArgumentCount(L);
    if (argc != 1)
        return countError(L, "setResponseType", argc, 1);
    if (!lua_isnumber(L, 2))
        return gx::detail::scriptTypeError(L, "lua_set_XMLHttpRequest_responseType", 2, "number");
    self->setResponseType(static_cast<int>(lua_tointeger(L, 2)));
    return 0;
}

int gx_XMLHttpRequest_withCredentials_get(lua_State* L)
{
    lua_pushboolean(L, selfOf(L, "lua_get_XMLHttpRequest_withCredentials")->withCredentials());
    return 1;
}

int gx_XMLHttpRequest_withCredentials_set(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_set_XMLHttpRequest_withCredentials");
    const int argc = gx::luaArgumentCount(L);
    if (argc != 1)
        return countError(L, "setWithCredentials", argc, 1);
    // Only a real boolean is accepted; 0, 1 or nil is a type error instead of being read by Lua's
    // truth rules.
    if (!lua_isboolean(L, 2))
        return gx::detail::scriptTypeError(L, "lua_set_XMLHttpRequest_withCredentials", 2, "boolean");
    self->setWithCredentials(lua_toboolean(L, 2) != 0);
    return 0;
}

int gx_XMLHttpRequest_timeout_get(lua_State* L)
{
    lua_pushnumber(L, selfOf(L, "lua_get_XMLHttpRequest_timeout")->timeout());
    return 1;
}

int gx_XMLHttpRequest_timeout_set(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_set_XMLHttpRequest_timeout");
    const int argc = gx::luaArgumentCount(L);
    if (argc != 1)
        return countError(L, "setTimeout", argc, 1);
    if (!lua_isnumber(L, 2))
        return gx::detail::scriptTypeError(L, "lua_set_XMLHttpRequest_timeout", 2, "number");
    // The step through int64_t matters: converting a negative double straight to an unsigned type
    // is undefined in C++. This way the fraction is dropped and the value wraps, so 1500.9 becomes
    // 1500 and -1 becomes 4294967295.
    self->setTimeout(static_cast<uint32_t>(static_cast<int64_t>(lua_tonumber(L, 2))));
    return 0;
}

int gx_XMLHttpRequest_readyState_get(lua_State* L)
{
    lua_pushnumber(L, selfOf(L, "lua_get_XMLHttpRequest_readyState")->readyState());
    return 1;
}

int gx_XMLHttpRequest_status_get(lua_State* L)
{
    lua_pushnumber(L, selfOf(L, "lua_get_XMLHttpRequest_status")->status());
    return 1;
}

int gx_XMLHttpRequest_statusText_get(lua_State* L)
{
    // The reference avoids a copy of the string here; lua_pushlstring makes Lua's own copy before
    // the entry returns.
    const std::string& text = selfOf(L, "lua_get_XMLHttpRequest_statusText")->statusText();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Gives the data received so far as a plain string, whatever the response type and ready state
// are; the response getter is the one that waits.
int gx_XMLHttpRequest_responseText_get(lua_State* L)
{
    const std::string& data = selfOf(L, "lua_get_XMLHttpRequest_responseText")->responseData();
    lua_pushlstring(L, data.data(), data.size());
    return 1;
}

// Chooses the form of the result from the response type. kBytes gives a byte array; the others,
// kJson included, give the raw text, so JSON is not parsed here.
int gx_XMLHttpRequest_response_get(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "lua_get_XMLHttpRequest_response");
    const std::string& data = self->responseData();
    const int type = self->responseType();
    // JSON and bytes are of use only when complete, so before state 4 no value is returned, and a
    // caller expecting one sees nil. With ten bytes received in state 3, kBytes yields nothing,
    // while a type other than these two yields the ten bytes as a string.
    if ((type == LuaMinXmlHttpRequest::kJson || type == LuaMinXmlHttpRequest::kBytes) && self->readyState() != 4)
        return 0;
    if (type == LuaMinXmlHttpRequest::kBytes) {
        gx::luaPushByteArray(L, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        return 1;
    }
    lua_pushlstring(L, data.data(), data.size());
    return 1;
}

} // namespace gx::hand

// ---- Variables

int register_xmlhttprequest(lua_State* L)
{
    gx::detail::openGxModule(L, kClass); // stack: globals, gx
    // luaCollectorRelease is the counterpart of the single reference that new hands to Lua: when
    // the userdata is collected, that reference is given back.
    gx::registerLuaClass<LuaMinXmlHttpRequest>(L, kClass, "XMLHttpRequest", "gx.Ref", &gx::luaCollectorRelease);
    gx::detail::closeGxModule(L);
    // Runs after the class is registered, because the patch adds its functions to a class table
    // that must already exist.
    gx::luaPatchClasses(L, gx::hand::xmlHttpRequestClassExtensions());
    return 1;
}
