/*
 * Maps the addresses of engine objects to lists of handler type and handler id pairs, and lets Lua
 * scripts change those lists. A script call enters through a binding function, which checks the
 * arguments, turns a Lua function into an integer id where one is passed, and hands the work to
 * the singleton registry. When a pair goes, the registry forgets it first and then gives its id
 * back to the Lua engine. Keys are bare addresses, so an object's handlers must be removed when it
 * dies, or a new object at the same address would inherit them.
 */
#include "gx/scripting/lua/lua_script_handler_mgr.h"

#include "gx/base/log.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/generated/lua_host_entries.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <climits>
#include <new>

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

constexpr int kCustomBegan = static_cast<int>(HandlerType::EVENT_CUSTOM_BEGAN);
constexpr int kCustomEnded = static_cast<int>(HandlerType::EVENT_CUSTOM_ENDED);
// Lies outside the range isRegistrable accepts, so the failure value of addCustomHandler cannot be
// registered by mistake.
constexpr auto kNoType = static_cast<HandlerType>(-1);

// Types a caller may register by hand; the custom range is handed out by addCustomHandler alone, so that a
// registration cannot take over a custom pair or push the next custom type past the end of the range.
bool isRegistrable(int type)
{
    // 9999 passes and 10000 does not. Only the range is tested, so a number the enum leaves out,
    // such as 3, passes too.
    return 0 <= type && type < kCustomBegan;
}

// Releases the function in the engine's current state; with no engine there is no state to hold it.
void releaseHandler(int handler)
{
    if (LuaEngine* engine = LuaEngine::getExistingInstance())
        engine->removeScriptHandler(handler);
}

} // namespace

ScriptHandlerMgr* ScriptHandlerMgr::getInstance()
{
    // Never destroyed: objects may die during the process's exit and still find it.
    static ScriptHandlerMgr* s_instance = new (std::nothrow) ScriptHandlerMgr();
    return s_instance;
}

ScriptHandlerMgr::~ScriptHandlerMgr() = default;

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType type)
{
    if (!object)
        return;
    if (!isRegistrable(static_cast<int>(type))) {
        GX_ASSERT(false, "0 <= handlerType && handlerType < HandlerType::EVENT_CUSTOM_BEGAN");
        return;
    }
    // Removing first keeps at most one pair per ordinary type. With (40, id 7) stored, adding id 9
    // for type 40 releases 7 and appends (40, 9) at the end of the list. The list is looked up
    // again afterwards, so no iterator is held across the release.
    removeObjectHandler(object, type);
    m_mapObjectHandlers[object].emplace_back(type, handler);
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType type) const
{
    if (!object || m_mapObjectHandlers.empty())
        return 0;
    const auto found = m_mapObjectHandlers.find(object);
    if (found == m_mapObjectHandlers.end())
        return 0;
    // A plain scan in registration order; the first pair of the type wins. Callers read 0 as no
    // handler.
    for (const auto& pair : found->second) {
        if (pair.first == type)
            return pair.second;
    }
    return 0;
}

void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType type)
{
    if (!object || m_mapObjectHandlers.empty())
        return;
    const auto found = m_mapObjectHandlers.find(object);
    if (found == m_mapObjectHandlers.end())
        return;
    Handlers& handlers = found->second;
    const auto pair = std::find_if(handlers.begin(), handlers.end(),
                                   [type](const std::pair<HandlerType, int>& p) { return p.first == type; });
    if (pair == handlers.end())
        return;
    // Copied out because erasing the pair invalidates the iterator. The object's entry stays in
    // the map even when its list becomes empty.
    const int handler = pair->second;
    // Forgotten before it is released: the release reaches the Lua state, which must find the registry settled.
    handlers.erase(pair);
    releaseHandler(handler);
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object)
{
    if (!object || m_mapObjectHandlers.empty())
        return;
    const auto found = m_mapObjectHandlers.find(object);
    if (found == m_mapObjectHandlers.end())
        return;
    // The list is moved to a local and its entry erased before the first release, so a release
    // that leads back into the registry can neither disturb this loop nor find the old pairs.
    const Handlers handlers = std::move(found->second);
    m_mapObjectHandlers.erase(found);
    for (const auto& pair : handlers)
        releaseHandler(pair.second);
}

HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler)
{
    if (!object) {
        GX_ASSERT(false, "nullptr != object");
        return kNoType;
    }
    int type = kCustomBegan;
    const auto found = m_mapObjectHandlers.find(object);
    // A removal can leave an empty list behind, and back() on an empty vector is undefined; such
    // an object starts at 10000 again.
    if (found != m_mapObjectHandlers.end() && !found->second.empty()) {
        const Handlers& handlers = found->second;
        // The size term keeps the number in the custom range when the last pair is an ordinary
        // one: for types 10000, 40 it gives max(41, 10002) = 10002. The last-type term helps after
        // removals: for a lone 10001 it gives max(10002, 10001) = 10002, where the size alone
        // would repeat 10001.
        type = std::max(static_cast<int>(handlers.back().first) + 1, kCustomBegan + static_cast<int>(handlers.size()));
    }
    // 11000 is still handed out and 11001 is refused, before operator[] below could create an
    // entry for the object.
    if (type < kCustomBegan || type > kCustomEnded) {
        GX_ASSERT(false, "HandlerType::EVENT_CUSTOM_BEGAN <= handlerType && handlerType <= "
                         "HandlerType::EVENT_CUSTOM_ENDED");
        return kNoType;
    }
    m_mapObjectHandlers[object].emplace_back(static_cast<HandlerType>(type), handler);
    return static_cast<HandlerType>(type);
}


void detail::sendCommonScriptEvent(int handler)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (handler == 0 || !engine)
        return;
    // The data and the event that points to it live on this stack frame, so they are valid only
    // until sendEvent returns.
    CommonScriptData data(handler, "");
    ScriptEvent event{kCommonEvent, &data};
    engine->sendEvent(&event);
}

} // namespace gx

// ---- The Lua class "ScriptHandlerMgr"

namespace {

using gx::ScriptHandlerMgr;

// Used both to register the class and to check the receiver of each call, so the two cannot drift
// apart.
constexpr const char kClassName[] = "ScriptHandlerMgr";

// luaIsUsertype, reporting a refusal in the error record.
bool isUsertype(lua_State* L, int index, const char* type, tolua_Error* error)
{
    if (gx::luaIsUsertype(L, index, type))
        return true;
    gx::luaFillError(error, index, type);
    return false;
}

// The handler type a script passed, cut toward zero; false when it is no int at all.
bool handlerTypeAt(lua_State* L, int index, int* outType)
{
    // The test comes before the cast because converting an out-of-range double to int is
    // undefined. The bounds are exclusive and one wider than int, as the fraction is cut off: 40.9
    // gives 40 and -0.5 gives 0. On failure outType is left unchanged.
    const lua_Number number = tolua_tonumber(L, index, 0);
    // NaN fails both comparisons.
    if (!(number > static_cast<lua_Number>(INT_MIN) - 1 && number < static_cast<lua_Number>(INT_MAX) + 1))
        return false;
    *outType = static_cast<int>(number);
    return true;
}

} // namespace

int gx::hand::ScriptHandlerMgr_getInstance(lua_State* L)
{
    tolua_Error error{};
    // The first argument must be the class table itself, as in ScriptHandlerMgr:getInstance(), and
    // nothing may follow it.
    if (!tolua_isusertable(L, 1, kClassName, 0, &error) || !tolua_isnoobj(L, 2, &error)) {
        gx::luaBindingError(L, gx::LuaErrorText::TypeMismatch, "getInstance", &error);
        return 0;
    }
    gx::luaPushBorrowed(L, ScriptHandlerMgr::getInstance(), kClassName);
    return 1;
}

int gx::hand::ScriptHandlerMgr_registerScriptHandler(lua_State* L)
{
    tolua_Error error{};
    // Expects manager, object, function and type, with nothing after them. The chain stops at the
    // first mismatch, so the error record describes that argument.
    if (!isUsertype(L, 1, kClassName, &error) || !isUsertype(L, 2, "gx.Ref", &error) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error) || !tolua_isnumber(L, 4, 0, &error) ||
        !tolua_isnoobj(L, 5, &error)) {
        gx::luaBindingError(L, gx::LuaErrorText::TypeMismatch, "registerScriptHandler", &error);
        return 0;
    }
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    // The type check looks at the userdata's class, not at the pointer inside it, so a null
    // manager has to be caught separately.
    if (!self) {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function 'tolua_Gx_ScriptHandlerMgr_registerScriptHandler00'\n",
                    nullptr);
        return 0;
    }
    void* object = tolua_tousertype(L, 2, nullptr);
    int type = -1;
    // A dead object can hold nothing; an out-of-range type is refused before a function id is taken for it.
    if (object) {
        if (handlerTypeAt(L, 4, &type) && 0 <= type &&
            type < static_cast<int>(ScriptHandlerMgr::HandlerType::EVENT_CUSTOM_BEGAN)) {
            const int handler = toluafix_ref_function(L, 3, 0);
            // From here the registry is responsible for the id and releases it when the pair is
            // replaced or removed.
            self->addObjectHandler(object, handler, static_cast<ScriptHandlerMgr::HandlerType>(type));
        } else {
            GX_ASSERT(false, "0 <= handlerType && handlerType < HandlerType::EVENT_CUSTOM_BEGAN");
        }
    }
    // Trims the stack so that the value returned is the script's own type argument, uncut, even
    // when nothing was registered.
    lua_settop(L, 4); // stack: mgr, object, function, type
    return 1;
}

int gx::hand::ScriptHandlerMgr_unregisterScriptHandler(lua_State* L)
{
    tolua_Error error{};
    if (!isUsertype(L, 1, kClassName, &error) || !isUsertype(L, 2, "gx.Ref", &error) ||
        !tolua_isnumber(L, 3, 0, &error) || !tolua_isnoobj(L, 4, &error)) {
        gx::luaBindingError(L, gx::LuaErrorText::TypeMismatch, "unregisterScriptHandler", &error);
        return 0;
    }
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        tolua_error(
            L, "invalid 'scriptHanlderMgr' in function 'tolua_Gx_ScriptHandlerMgr_unregisterScriptHandler00'\n",
            nullptr);
        return 0;
    }
    int type = 0;
    // There is no range test as in registration: a type without a pair is simply not found. A null
    // object is ignored by the registry as well.
    if (handlerTypeAt(L, 3, &type))
        self->removeObjectHandler(tolua_tousertype(L, 2, nullptr), static_cast<ScriptHandlerMgr::HandlerType>(type));
    lua_settop(L, 3); // stack: mgr, object, type
    return 1;
}

int gx::hand::ScriptHandlerMgr_removeObjectAllHandlers(lua_State* L)
{
    tolua_Error error{};
    if (!isUsertype(L, 1, kClassName, &error) || !isUsertype(L, 2, "gx.Ref", &error) ||
        !tolua_isnoobj(L, 3, &error)) {
        gx::luaBindingError(L, gx::LuaErrorText::TypeMismatch, "removeObjectAllHandlers", &error);
        return 0;
    }
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        tolua_error(
            L, "invalid 'scriptHanlderMgr' in function 'tolua_Gx_ScriptHandlerMgr_removeObjectAllHandlers00'\n",
            nullptr);
        return 0;
    }
    // Custom pairs go too, since the whole list is dropped whatever its types.
    self->removeObjectAllHandlers(tolua_tousertype(L, 2, nullptr));
    // The object becomes the top slot and so the result, where the two calls above return the
    // type.
    lua_settop(L, 2); // stack: mgr, object
    return 1;
}

int register_script_handler_mgr(lua_State* L)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_usertype(L, "ScheduleHandlerDelegate");
    // No collector: Lua must never delete the singleton.
    gx::registerLuaClass<ScriptHandlerMgr>(L, kClassName, kClassName, "", nullptr);
    // The class has to be registered before its table can be opened here. Each beginmodule needs
    // its own endmodule: the inner pair encloses the class's functions, the outer one the global
    // table.
    tolua_beginmodule(L, kClassName);
    for (const gx::LuaPatchFunction& function : gx::hand::scriptHandlerMgrFunctions())
        tolua_function(L, function.name, function.function);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
