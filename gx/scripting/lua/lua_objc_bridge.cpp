#include "gx/scripting/lua/lua_objc_bridge.h"

#include "gx/platform/platform_class_runtime.h"
#include "gx/base/log.h"
#include "gx/base/problem_log.h"
#include "gx/scripting/lua/generated/lua_host_entries.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/base/math/saturating_cast.h"

#include <lua.hpp>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace gx {

namespace {

constexpr const char kIdTable[] = "lua_bridge_function_id";
constexpr const char kRetainTable[] = "lua_bridge_function_id_retain";
// Beside the two tables above: id → function, so a lookup by id does not walk every retained function.
constexpr const char kFunctionTable[] = "lua_bridge_function_id_function";

// Script tables that hold themselves, or nest deeper than any argument needs, end the call instead of the stack.
constexpr int kMaxDictionaryDepth = 32;

enum Code
{
    kWrongArguments = -1,
    kNoClass = -2,
    kNoSelector = -3,
    kPlatformException = -4,
    kNoMethod = -5,
};

// Never decreases: a function released to zero and retained again gets a new id.
int s_lastFunctionId = 0;

int absoluteIndex(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// Pushes the registry table of that name, creating it when absent.
void pushRegistryTable(lua_State* L, const char* name)
{
    lua_getfield(L, LUA_REGISTRYINDEX, name); // stack: table or other
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);                           // stack: table
    lua_pushvalue(L, -1);                      // stack: table, table
    lua_setfield(L, LUA_REGISTRYINDEX, name); // stack: table
}

int toInteger(double number)
{
    return saturatingCast<int>(number);
}

// Single precision as the platform's float numbers hold it; out-of-range values become infinities.
float toSingle(double number)
{
    if (number > FLT_MAX)
        return INFINITY;
    if (number < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(number);
}

int retainOn(lua_State* L, int functionIndex, int* outRetainCount)
{
    const int top = lua_gettop(L);
    const int index = absoluteIndex(L, functionIndex);
    if (index < 1 || index > top || !lua_isfunction(L, index) || !lua_checkstack(L, 6))
        return 0;
    pushRegistryTable(L, kIdTable);       // stack: ids
    pushRegistryTable(L, kRetainTable);   // stack: ids, retains
    pushRegistryTable(L, kFunctionTable); // stack: ids, retains, functions
    const int ids = top + 1;
    const int retains = top + 2;
    const int functions = top + 3;

    lua_pushvalue(L, index); // stack: ids, retains, functions, function
    lua_rawget(L, ids);      // stack: ids, retains, functions, id or nil
    int id = 0;
    if (lua_isnumber(L, -1)) {
        id = static_cast<int>(lua_tointeger(L, -1));
    } else {
        if (s_lastFunctionId == INT_MAX)
            s_lastFunctionId = 0;
        id = ++s_lastFunctionId;
        lua_pushvalue(L, index);  // stack: ..., nil, function
        lua_pushinteger(L, id);   // stack: ..., nil, function, id
        lua_rawset(L, ids);       // stack: ..., nil
        lua_pushvalue(L, index);  // stack: ..., nil, function
        lua_rawseti(L, functions, id);
    }
    lua_pop(L, 1); // stack: ids, retains, functions

    lua_rawgeti(L, retains, id); // stack: ids, retains, functions, count or nil
    const int count = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) + 1 : 1;
    lua_pop(L, 1);
    lua_pushinteger(L, count);   // stack: ids, retains, functions, count
    lua_rawseti(L, retains, id); // stack: ids, retains, functions
    lua_settop(L, top);
    if (outRetainCount)
        *outRetainCount = count;
    return id;
}

int releaseOn(lua_State* L, int functionId)
{
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 5))
        return 0;
    lua_getfield(L, LUA_REGISTRYINDEX, kIdTable);     // stack: ids
    lua_getfield(L, LUA_REGISTRYINDEX, kRetainTable); // stack: ids, retains
    if (!lua_istable(L, -2) || !lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    const int ids = top + 1;
    const int retains = top + 2;
    lua_rawgeti(L, retains, functionId); // stack: ids, retains, count
    if (!lua_isnumber(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    const int count = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    if (count >= 2) {
        lua_pushinteger(L, count - 1);       // stack: ids, retains, count - 1
        lua_rawseti(L, retains, functionId); // stack: ids, retains
        lua_settop(L, top);
        return count - 1;
    }
    lua_pushnil(L);                      // stack: ids, retains, nil
    lua_rawseti(L, retains, functionId); // stack: ids, retains
    lua_getfield(L, LUA_REGISTRYINDEX, kFunctionTable); // stack: ids, retains, functions
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, functionId); // stack: ids, retains, functions, function
        if (!lua_isnil(L, -1)) {
            lua_pushnil(L);     // stack: ..., function, nil
            lua_rawset(L, ids); // stack: ids, retains, functions
            lua_pushnil(L);     // stack: ids, retains, functions, nil
            lua_rawseti(L, -2, functionId);
        }
    }
    lua_settop(L, top);
    return 0;
}

// ---- callStaticMethod

struct DictionaryBuild
{
    lua_State* L;
    // Ids given to functions of this call, released again when the call fails.
    std::vector<int> retained;
    std::string exception;
};

bool buildDictionary(DictionaryBuild& build, int index, bool topLevel, int depth, PlatformDictionary& out)
{
    lua_State* L = build.L;
    if (depth > kMaxDictionaryDepth) {
        build.exception = "argument dictionary nested deeper than " + std::to_string(kMaxDictionaryDepth) + " levels";
        return false;
    }
    if (!lua_checkstack(L, 4)) {
        build.exception = "no stack space for the argument dictionary";
        return false;
    }
    lua_pushnil(L); // stack: nil
    while (lua_next(L, index)) { // stack: key, value
        std::string key;
        const int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -2, &length);
            key.assign(text, length);
        } else if (keyType == LUA_TNUMBER) {
            // Converted on a copy: changing the key itself would derail the traversal.
            lua_pushvalue(L, -2); // stack: key, value, key copy
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            key.assign(text, length);
            lua_pop(L, 1);
        } else {
            build.exception = "-[__NSDictionaryM setObject:forKey:]: key cannot be nil";
            lua_pop(L, 2);
            return false;
        }

        PlatformObject value;
        bool present = true;
        switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
            value = PlatformObject::boolean(lua_toboolean(L, -1) != 0);
            break;
        case LUA_TNUMBER:
            value = PlatformObject::floating(toSingle(lua_tonumber(L, -1)));
            break;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            value = PlatformObject::text(std::string(text, length));
            break;
        }
        case LUA_TTABLE: {
            PlatformDictionary nested;
            if (!buildDictionary(build, lua_gettop(L), false, depth + 1, nested)) {
                lua_pop(L, 2);
                return false;
            }
            value = PlatformObject::dictionary(nested);
            break;
        }
        case LUA_TFUNCTION:
            // Only top-level functions become ids; nested ones are skipped.
            if (topLevel) {
                const int id = retainOn(L, -1, nullptr);
                build.retained.push_back(id);
                value = PlatformObject::integer(id);
            } else {
                present = false;
            }
            break;
        default:
            present = false;
            break;
        }
        if (present)
            out.setObject(key, std::move(value));
        lua_pop(L, 1); // stack: key
    }
    return true;
}

void pushPlatformObject(lua_State* L, const PlatformObject& object)
{
    if (!lua_checkstack(L, 3)) {
        lua_pushnil(L);
        return;
    }
    switch (object.kind()) {
    case PlatformObject::Kind::Nil:
        lua_pushnil(L);
        break;
    case PlatformObject::Kind::Number:
        if (object.numberType() == 'B')
            lua_pushboolean(L, object.numberValue() != 0.0);
        else if (object.numberType() == 'i')
            lua_pushnumber(L, toInteger(object.numberValue()));
        else
            lua_pushnumber(L, toSingle(object.numberValue()));
        break;
    case PlatformObject::Kind::Text:
    case PlatformObject::Kind::Other: {
        const std::string text = object.kind() == PlatformObject::Kind::Text ? object.textValue() : object.description();
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case PlatformObject::Kind::Dictionary:
        lua_newtable(L); // stack: table
        for (const auto& entry : object.dictionaryValue()->entries()) {
            lua_pushlstring(L, entry.first.data(), entry.first.size()); // stack: table, key
            pushPlatformObject(L, entry.second);                        // stack: table, key, value
            lua_rawset(L, -3);                                          // stack: table
        }
        break;
    }
}

int answer(lua_State* L, int code)
{
    lua_pushboolean(L, 0);
    lua_pushinteger(L, code);
    return 2;
}

bool isName(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

std::string nameAt(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

} // namespace

int hand::LuaObjcBridge_callStaticMethod(lua_State* L)
{
    if (lua_gettop(L) != 3 || !isName(L, 1) || !isName(L, 2))
        return answer(L, kWrongArguments);
    const std::string className = nameAt(L, 1);
    const std::string methodName = nameAt(L, 2);
    if (!PlatformClassRuntime::hasClass(className))
        return answer(L, kNoClass);
    const bool withDictionary = lua_istable(L, 3);
    const std::string selector = withDictionary ? methodName + ":" : methodName;
    if (!PlatformClassRuntime::canMakeSelector(selector))
        return answer(L, kNoSelector);
    PlatformMethodSignature signature;
    if (!PlatformClassRuntime::getClassMethodSignature(className, selector, &signature))
        return answer(L, kNoMethod);

    PlatformDictionary arguments;
    if (withDictionary) {
        DictionaryBuild build{L, {}, {}};
        if (!buildDictionary(build, 3, true, 0, arguments)) {
            PlatformClassRuntime::log("EXCEPTION THROW: " + build.exception);
            for (int id : build.retained)
                releaseOn(L, id);
            return answer(L, kPlatformException);
        }
    }
    const PlatformInvocation invocation =
        PlatformClassRuntime::invokeClassMethod(className, selector, withDictionary ? &arguments : nullptr);
    if (invocation.raised) {
        PlatformClassRuntime::log("EXCEPTION THROW: " + invocation.exception);
        return answer(L, kPlatformException);
    }

    lua_pushboolean(L, 1);
    const std::string& type = signature.returnType;
    if (signature.returnLength == 0) {
        lua_pushnil(L);
    } else if (type == "@") {
        pushPlatformObject(L, invocation.result);
    } else if (type == "B") {
        lua_pushboolean(L, invocation.result.numberValue() != 0.0);
    } else if (type == "i") {
        lua_pushnumber(L, toInteger(invocation.result.numberValue()));
    } else if (type == "f") {
        lua_pushnumber(L, toSingle(invocation.result.numberValue()));
    } else {
        PlatformClassRuntime::log("not support return type = " + type);
        lua_pushnil(L);
    }
    return 2;
}

// ---- Bridge function ids

LuaStack* LuaObjcBridge::getStack()
{
    LuaEngine* engine = LuaEngine::getInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

int LuaObjcBridge::retainLuaFunction(lua_State* L, int functionIndex, int* outRetainCount)
{
    return L ? retainOn(L, functionIndex, outRetainCount) : 0;
}

int LuaObjcBridge::pushLuaFunctionById(int functionId)
{
    LuaStack* stack = getStack();
    if (!stack)
        return 0;
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 3))
        return 0;
    lua_getfield(L, LUA_REGISTRYINDEX, kIdTable);       // stack: ids
    lua_getfield(L, LUA_REGISTRYINDEX, kFunctionTable); // stack: ids, functions
    if (!lua_istable(L, -2) || !lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    lua_rawgeti(L, -1, functionId); // stack: ids, functions, function
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    lua_remove(L, -2); // stack: ids, function
    return -1;
}

int LuaObjcBridge::releaseLuaFunctionById(int functionId)
{
    LuaStack* stack = getStack();
    int count = 0;
    // Protected, as every use of the state from the platform's side.
    if (stack)
        stack->guarded(0, [functionId, &count](lua_State* L) { count = releaseOn(L, functionId); });
    return count;
}

int LuaObjcBridge::callLuaGlobalFunctionWithString(const std::string& functionName, const std::string& text)
{
    LuaStack* stack = getStack();
    if (!stack)
        return -1;
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    // The global and its argument are found and made in a protected call, as every use of the state from the
    // platform's side.
    const int pushed = stack->guarded(0, [&functionName, &text](lua_State* L) {
        lua_getglobal(L, functionName.c_str()); // stack: global
        if (!lua_isfunction(L, -1)) {
            lua_settop(L, 0);
            return;
        }
        lua_pushlstring(L, text.data(), text.size()); // stack: global, text
    });
    if (pushed != 2) {
        lua_settop(L, top);
        return -1;
    }
    // Counted with the stack's calls, so a global that reaches native code calling it again stops at their limit.
    const int status = stack->callWithoutHandler(1, 1); // stack: result or message
    if (status != 0) {
        // The caller sees only a number: the script's author must see why.
        stack->guarded(1, [&functionName](lua_State* L) {
            const char* message = lua_tostring(L, 1);
            gx::logProblem("Lua error: %s (in %s)", message ? message : "(error object is not a string)",
                           functionName.c_str());
        });
    }
    const int result = status != 0 ? -status : toInteger(lua_tonumber(L, -1));
    lua_settop(L, top);
    return result;
}

bool LuaObjcBridge::callLuaFunctionById(int functionId, const std::string& text)
{
    LuaStack* stack = getStack();
    if (!stack)
        return false;
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    if (pushLuaFunctionById(functionId) != -1) // stack: ids, function
        return false;
    lua_remove(L, -2);                                              // stack: function
    stack->pushString(text.data(), static_cast<int>(text.size())); // stack: function, text
    stack->executeFunction(1);
    lua_settop(L, top);
    return true;
}

} // namespace gx

int register_objc_bridge(lua_State* L)
{
    if (!L)
        return 1;
    lua_newtable(L); // stack: bridge
    for (const gx::LuaPatchFunction& function : gx::hand::objcBridgeFunctions()) {
        lua_pushcfunction(L, function.function); // stack: bridge, function
        lua_setfield(L, -2, function.name);      // stack: bridge
    }
    lua_setglobal(L, "LuaObjcBridge"); // stack: (as before)
    return 1;
}
