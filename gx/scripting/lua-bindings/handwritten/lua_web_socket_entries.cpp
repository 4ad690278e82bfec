// The Lua entries of gx.WebSocket over the host's object.
#include "gx/scripting/lua-bindings/handwritten/lua_network_entries.h"

#include "gx/base/boxed_string.h"
#include "gx/base/log.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/internal/network_arguments.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_deprecated.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/lua_web_socket.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using gx::LuaErrorText;
using gx::LuaWebSocket;

// Registration, pushing and the receiver check share this text. If they differed, a socket pushed
// by pushNew would fail the check in selfOf.
constexpr const char kClass[] = "gx.WebSocket";

// Common end of the three create functions, reached only after their arguments have passed.
int pushNew(lua_State* L, const std::string& url, const std::vector<std::string>& protocols, const std::string& ca)
{
    auto* socket = new LuaWebSocket();
    // The socket is passed to its own init as the first argument. An empty protocol list goes in
    // as null, not as a list without entries.
    socket->init(*socket, url, protocols.empty() ? nullptr : &protocols, ca);
    // Lua owns the object from here on; register_websocket supplies the collector that deletes it.
    // The cast fixes the address as that of a LuaWebSocket, the type selfOf casts back to; a base
    // class pointer could hold a different address.
    gx::luaPushOwned(L, static_cast<void*>(socket), kClass); // stack: ..., socket
    return 1;
}

// The receiver of a member binding: a gx.WebSocket and nothing after the given count of arguments (-1: not
// checked, for getters, which tolua++ calls with the key after the receiver).
LuaWebSocket* selfOf(lua_State* L, const char* name, int arguments)
{
    tolua_Error error{};
    if (!gx::luaIsUsertype(L, 1, kClass)) {
        gx::luaFillError(&error, 1, kClass);
        gx::luaBindingError(L, LuaErrorText::TypeMismatch, name, &error);
    }
    // The receiver is at index 1, so the first index that must be empty is arguments + 2: for two
    // arguments that is index 4.
    if (arguments >= 0 && !lua_isnone(L, arguments + 2))
        gx::detail::scriptTypeError(L, name, arguments + 2, "[no object]");
    // Can be null when the userdata holds no object, which is why callers test the result before
    // using it.
    return static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
}

// The handler type of the script's kind at the index (kind + 16, the fraction cut off). A kind whose type the
// registry cannot hold raises a Lua error before any function is captured.
gx::ScriptHandlerMgr::HandlerType handlerTypeAt(lua_State* L, int index)
{
    const lua_Number kind = lua_tonumber(L, index);
    constexpr lua_Number first = static_cast<int>(gx::ScriptHandlerMgr::HandlerType::WEBSOCKET_OPEN);
    constexpr lua_Number end = static_cast<int>(gx::ScriptHandlerMgr::HandlerType::EVENT_CUSTOM_BEGAN);
    // Cutting the fraction goes toward zero, hence the lower bound: with first at 16, -16.5
    // becomes -16 and gives type 0, while -17 is refused. The negated form also refuses NaN, for
    // which both comparisons are false.
    if (!(kind > -first - 1 && kind < end - first))
        luaL_error(L, "gx.WebSocket: the handler kind %f is out of range", kind);
    // The cast comes after the range test because converting a double that does not fit an int is
    // undefined. A kind of 2.9 becomes 2 and gives type 18.
    return static_cast<gx::ScriptHandlerMgr::HandlerType>(static_cast<int>(kind) + static_cast<int>(first));
}

} // namespace

namespace gx::hand {

int gx_WebSocket_create(lua_State* L)
{
    const char* name = "create";
    // The count includes the class table at index 1, so a call with only a url has a count of 2.
    const int count = lua_gettop(L);
    if (count < 2)
        return gx::detail::scriptTypeError(L, name, 2, "string");
    gx::luaBindingClassTable(L, kClass, name);
    if (!gx::detail::isScriptText(L, 2))
        return gx::detail::scriptTypeError(L, name, 2, "string");
    std::vector<std::string> protocols;
    std::string ca;
    // With one extra argument its type decides: a table lists protocols, a string is the
    // certificate path. lua_isstring also accepts a number.
    if (count == 3) {
        if (lua_istable(L, 3))
            gx::luaval_to_std_vector_string(L, 3, &protocols, "gx.WebSocket.create");
        else if (lua_isstring(L, 3))
            ca = gx::detail::scriptTextAt(L, 3);
        else
            return luaL_error(L,
                "The second parameter should be a table contains protocols of string type or a "
                "string indicates ca certificate path!");
    } else if (count == 4) {
        // With two extra arguments the positions are fixed, protocols first and certificate path
        // second, and either one of the wrong type raises.
        if (!lua_istable(L, 3))
            return gx::detail::scriptTypeError(L, name, 3, "table");
        if (!lua_isstring(L, 4))
            return gx::detail::scriptTypeError(L, name, 4, "string");
        gx::luaval_to_std_vector_string(L, 3, &protocols, "gx.WebSocket.create");
        ca = gx::detail::scriptTextAt(L, 4);
    }
    // For a count of 2, or above 4, neither branch ran, so both protocols and path are still
    // empty.
    return pushNew(L, gx::detail::scriptTextAt(L, 2), protocols, ca);
}

int gx_WebSocket_createByAProtocol(lua_State* L)
{
    const char* name = "createByAProtocol";
    gx::luaBindingClassTable(L, kClass, name);
    for (int index = 2; index <= 3; ++index) {
        // Absence is tested separately, so a missing url or protocol is refused whatever
        // isScriptText makes of it.
        if (!gx::detail::isScriptText(L, index) || lua_isnone(L, index))
            return gx::detail::scriptTypeError(L, name, index, "string");
    }
    if (!lua_isnone(L, 4))
        return gx::detail::scriptTypeError(L, name, 4, "[no object]");
    // The braces build a list of one, so pushNew hands init a real list even when the protocol
    // text is empty.
    return pushNew(L, gx::detail::scriptTextAt(L, 2), {gx::detail::scriptTextAt(L, 3)}, std::string());
}

int gx_WebSocket_createByProtocolArray(lua_State* L)
{
    const char* name = "createByProtocolArray";
    tolua_Error error{};
    gx::luaBindingClassTable(L, kClass, name);
    if (!gx::detail::isScriptText(L, 2) || lua_isnone(L, 2))
        return gx::detail::scriptTypeError(L, name, 2, "string");
    // The array must be the last argument. Whichever test fails first fills the error that is
    // raised.
    if (!gx::luaCheckUsertype(L, 3, "GXArray", &error) || !tolua_isnoobj(L, 4, &error))
        return gx::luaBindingError(L, LuaErrorText::TypeMismatch, name, &error);
    // Each element's text, up to the first null; an element that is no string names no protocol.
    std::vector<std::string> protocols;
    // Without an array object the list stays empty and the socket is created with no protocols.
    if (const gx::__Array* array = gx::luaArrayAt(L, 3)) {
        for (int64_t i = 0; i < array->count(); ++i) {
            gx::Ref* element = array->getObjectAtIndex(i);
            // A null element ends the walk, so entries after it are not read; an element of
            // another type is only passed over.
            if (!element)
                break;
            if (const auto* text = dynamic_cast<const gx::__String*>(element))
                protocols.emplace_back(text->getCString(), text->length());
            else
                gx::log("gx.WebSocket:createByProtocolArray: element %lld is not a string and is left out",
                        static_cast<long long>(i));
        }
    }
    return pushNew(L, gx::detail::scriptTextAt(L, 2), protocols, std::string());
}

int gx_WebSocket_getReadyState(lua_State* L)
{
    LuaWebSocket* self = selfOf(L, "getReadyState", 0);
    // A receiver without an object reports -1 instead of raising.
    lua_pushnumber(L, self ? static_cast<int>(self->getReadyState()) : -1);
    return 1;
}

// Returns nothing to the script, and does nothing when the receiver holds no object.
int gx_WebSocket_close(lua_State* L)
{
    if (LuaWebSocket* self = selfOf(L, "getReadyState", 0))
        self->closeAsync();
    return 0;
}

int gx_WebSocket_sendString(lua_State* L)
{
    const char* name = "sendString";
    LuaWebSocket* self = selfOf(L, name, 1);
    if (!gx::detail::isScriptText(L, 2))
        return gx::detail::scriptTypeError(L, name, 2, "string");
    // lua_tolstring gives null for a value that is neither string nor number, and strlen cannot
    // take null. Such a value sends nothing.
    if (!self || !lua_isstring(L, 2))
        return 0;
    size_t length = 0;
    // The length counts every byte while strlen stops at the first zero: for a, b, zero, c they
    // are 4 and 2, so the text goes as binary.
    const char* text = lua_tolstring(L, 2, &length);
    // A text with a zero byte inside cannot go as text: it goes whole, as binary.
    if (std::strlen(text) == length)
        self->send(std::string(text, length));
    else
        self->send(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(length));
    return 0;
}

int gx_WebSocket_registerScriptHandler(lua_State* L)
{
    const char* name = "registerScriptHandler";
    LuaWebSocket* self = selfOf(L, name, 2);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error))
        return gx::luaBindingError(L, LuaErrorText::TypeMismatch, name, &error);
    if (!lua_isnumber(L, 3))
        return gx::detail::scriptTypeError(L, name, 3, "number");
    // The kind is converted while the arguments are evaluated, so a kind out of range raises
    // before the capture begins. The function is kept under this socket and type.
    gx::luaCaptureObjectHandler(L, 2, name, self, handlerTypeAt(L, 3));
    return 0;
}

int gx_WebSocket_unregisterScriptHandler(lua_State* L)
{
    const char* name = "unregisterScriptHandler";
    LuaWebSocket* self = selfOf(L, name, 1);
    if (!lua_isnumber(L, 2))
        return gx::detail::scriptTypeError(L, name, 2, "number");
    // Uses the same conversion as registering, so kind 0 means type 16 in both and removes what
    // was registered with it.
    if (self)
        gx::ScriptHandlerMgr::getInstance()->removeObjectHandler(self, handlerTypeAt(L, 2));
    return 0;
}

int gx_WebSocket_url_get(lua_State* L)
{
    LuaWebSocket* self = selfOf(L, "sendString", -1);
    const std::string url = self ? self->getUrl() : std::string();
    // Lua copies the bytes, so the local string may end with this call. A receiver without an
    // object yields an empty string, not nil.
    lua_pushlstring(L, url.data(), url.size());
    return 1;
}

int gx_WebSocket_protocol_get(lua_State* L)
{
    LuaWebSocket* self = selfOf(L, "sendString", -1);
    const std::string protocol = self ? self->getProtocol() : std::string();
    lua_pushlstring(L, protocol.data(), protocol.size());
    return 1;
}

} // namespace gx::hand

int register_websocket(lua_State* L)
{
    // The class has to exist before luaPatchClasses adds the create functions, sends and variables
    // to it. The module is closed first, so patching starts with the globals and gx tables off the
    // stack.
    gx::detail::openGxModule(L, kClass); // stack: globals, gx
    gx::registerLuaClass<LuaWebSocket>(L, kClass, "WebSocket", "", &gx::luaCollectorDelete<LuaWebSocket>);
    gx::detail::closeGxModule(L);
    gx::luaPatchClasses(L, gx::hand::webSocketClassExtensions());
    return 1;
}

// A step of its own in the network group: without it the class still works, but scripts cannot
// attach handlers.
int register_websocket_handlers(lua_State* L)
{
    gx::luaPatchClasses(L, gx::hand::webSocketHandlerExtensions());
    return 1;
}
