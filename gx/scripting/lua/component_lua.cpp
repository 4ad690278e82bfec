#include "gx/scripting/lua/component_lua.h"

#include "gx/files/file_utils.h"
#include "gx/base/create_ref.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/base/problem_log.h"
#include "gx/scripting/lua/lua_error_count.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

#include <climits>
#include <cstring>
#include <new>

namespace gx {

namespace {

constexpr const char kLuaClass[] = "gx.ComponentLua";
constexpr const char kSourceSuffix[] = ".lua";
constexpr const char kCompiledSuffix[] = ".luac";

// Process-wide, so keys stay unique across a replacement of the Lua engine.
unsigned long s_indexCounter = 0;

lua_State* currentState()
{
    LuaStack* stack = luaCurrentStack();
    return stack ? stack->getLuaState() : nullptr;
}

// Pushes registry.component, or nothing and false when the state has none.
bool pushRegistryTable(lua_State* L)
{
    lua_pushstring(L, ComponentLua::kRegistryTable);
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: ... component
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

void ensureRegistryTable(lua_State* L)
{
    if (pushRegistryTable(L)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, ComponentLua::kRegistryTable);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Keys a script table must not copy into the class table every gx.ComponentLua shares: metamethods ("__index",
// "__gc", ...), tolua++'s own fields (".collector", ".get", ".set") and its userdata cache.
bool isClassInternal(lua_State* L, int keyIndex)
{
    if (lua_type(L, keyIndex) != LUA_TSTRING)
        return false;
    const char* key = lua_tostring(L, keyIndex);
    return std::strncmp(key, "__", 2) == 0 || key[0] == '.' || std::strcmp(key, "tolua_ubox") == 0;
}

bool endsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

} // namespace

ComponentLua* ComponentLua::create(const std::string& scriptFileName)
{
    // Protected, as every use of the state from here: the engine makes components outside script calls too.
    if (LuaStack* stack = luaCurrentStack())
        stack->guarded(0, [](lua_State* L) { ensureRegistryTable(L); });
    if (!isScriptName(scriptFileName)) {
        log("ComponentLua: \"%s\" names no script (empty, or 4 characters or fewer and no such file)",
            scriptFileName.c_str());
        return nullptr;
    }
    std::string name = scriptFileName;
    adjustScriptFileName(name);
    return detail::finishCreate(new (std::nothrow) ComponentLua(name), &ComponentLua::init);
}

bool ComponentLua::isScriptName(const std::string& scriptFileName)
{
    return scriptFileName.size() > 4 ||
           (!scriptFileName.empty() && FileUtils::getInstance()->isFileExist(scriptFileName));
}

void ComponentLua::adjustScriptFileName(std::string& scriptFileName)
{
    if (FileUtils::getInstance()->isFileExist(scriptFileName))
        return;
    GX_ASSERT(scriptFileName.size() > 4, "scriptFileName.size() > 4");
    // Shorter names have no suffix to swap.
    if (scriptFileName.size() <= 4)
        return;
    if (endsWith(scriptFileName, kSourceSuffix))
        scriptFileName.replace(scriptFileName.size() - 4, 4, kCompiledSuffix);
    else
        scriptFileName.replace(scriptFileName.size() - 5, 5, kSourceSuffix);
}

ComponentLua::ComponentLua(const std::string& scriptFileName) : m_scriptFileName(scriptFileName)
{
    loadScript();
}

ComponentLua::~ComponentLua()
{
    LuaStack* stack = luaCurrentStack();
    if (!m_loaded || !stack)
        return;
    const std::string& key = m_indexKey;
    stack->guarded(0, [&key](lua_State* L) {
        if (!pushRegistryTable(L))
            return;
        lua_pushstring(L, key.c_str());
        lua_pushnil(L);
        lua_rawset(L, -3); // stack: component
        lua_pop(L, 1);
    });
}

bool ComponentLua::init()
{
    return Component::init();
}

void ComponentLua::loadScript()
{
    m_loaded = false;
    LuaStack* stack = luaCurrentStack();
    lua_State* L = stack ? stack->getLuaState() : nullptr;
    if (!L || m_scriptFileName.empty()) {
        log("ComponentLua: no Lua engine or no script name; \"%s\" is not loaded", m_scriptFileName.c_str());
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(m_scriptFileName);
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull() || data.getSize() > static_cast<int64_t>(INT_MAX)) {
        log("ComponentLua: cannot read \"%s\"", m_scriptFileName.c_str());
        return;
    }

    // The chunk is made and its table stored in protected calls, as every use of the state from here: the engine
    // makes components outside script calls too.
    const int top = lua_gettop(L);
    int status = 0;
    const int made = stack->guarded(0, [&](lua_State* L) {
        status = LuaStack::luaLoadBuffer(L, reinterpret_cast<const char*>(data.getBytes()),
                                         static_cast<int>(data.getSize()), fullPath.c_str());
        if (status != 0) {
            logProblem("ComponentLua: %s", lua_isstring(L, -1) ? lua_tostring(L, -1) : "compile error");
            lua_settop(L, 0);
        }
    }); // stack: chunk
    if (status != 0)
        countLuaError();
    if (made != 1)
        return;
    // Counted with the stack's calls: a script that makes a component of itself stops at their depth limit.
    if (stack->callWithoutHandler(0, 1) != 0) { // stack: result or message
        stack->guarded(1, [](lua_State* L) {
            logProblem("ComponentLua: %s", lua_isstring(L, 1) ? lua_tostring(L, 1) : "run error");
        });
        lua_settop(L, top);
        return;
    }
    stack->guarded(1, [this](lua_State* L) { // the result
        if (lua_istable(L, 1)) {
            storeTable();
            m_loaded = true;
        }
    });
    lua_settop(L, top);
}

// Called with the script's table on top of the current stack; leaves the stack as it found it.
void ComponentLua::storeTable()
{
    lua_State* L = currentState();
    const int table = lua_gettop(L);
    ensureRegistryTable(L);
    m_indexKey += std::to_string(++s_indexCounter);
    pushRegistryTable(L);
    lua_pushstring(L, m_indexKey.c_str());
    lua_pushvalue(L, table);
    lua_rawset(L, -3); // stack: ... table, component
    lua_pop(L, 1);     // stack: ... table

    // Every gx.ComponentLua shares the class table: the script's entries become methods of all of them.
    toluafix_push_object(L, this, kLuaClass); // stack: ... table, self (nil when the class is not registered)
    if (lua_getmetatable(L, -1)) {            // stack: ... table, self, class
        lua_pushnil(L);
        while (lua_next(L, table) != 0) { // stack: ... table, self, class, key, value
            if (isClassInternal(L, -2)) {
                lua_pop(L, 1);
                continue;
            }
            lua_pushvalue(L, -2);  // stack: ..., key, value, key
            lua_insert(L, -2);     // stack: ..., key, key, value
            lua_rawset(L, -4);     // stack: ... table, self, class, key
        }
    }
    lua_settop(L, table);
}

template <typename PushArgs>
void ComponentLua::callScriptFunction(const char* name, int numArgs, PushArgs pushArgs)
{
    if (!m_loaded)
        return;
    LuaStack* stack = luaCurrentStack();
    if (!stack)
        return;
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    // The function and its arguments are found and made in a protected call, as every use of the state from here.
    const int pushed = stack->guardedPush([this, name, &pushArgs](lua_State* L) {
        if (!pushRegistryTable(L))
            return;
        lua_pushstring(L, m_indexKey.c_str());
        lua_rawget(L, -2); // stack: component, table
        if (!lua_istable(L, -1)) {
            lua_settop(L, 0);
            return;
        }
        lua_pushstring(L, name);
        lua_rawget(L, -2); // stack: component, table, function
        if (!lua_isfunction(L, -1)) {
            lua_settop(L, 0);
            return;
        }
        lua_replace(L, 1); // stack: function, table
        lua_settop(L, 1);  // stack: function
        toluafix_push_object(L, this, kLuaClass);
        pushArgs(L);
    });
    if (pushed == numArgs + 2)
        stack->executeFunction(numArgs + 1);
    lua_settop(L, top);
}

void ComponentLua::update(float delta)
{
    callScriptFunction(kUpdate, 1, [delta](lua_State* L) { lua_pushnumber(L, delta); });
}

void ComponentLua::onEnter()
{
    callScriptFunction(kOnEnter, 0, [](lua_State*) {});
}

void ComponentLua::onExit()
{
    callScriptFunction(kOnExit, 0, [](lua_State*) {});
}

void* ComponentLua::getScriptObject() const
{
    lua_State* L = currentState();
    if (!L)
        return nullptr;
    if (!pushRegistryTable(L)) {
        lua_pushnil(L);
        lua_pushnil(L);
        return nullptr;
    }
    if (m_indexKey.empty()) {
        lua_pushnil(L);
        return nullptr;
    }
    lua_pushstring(L, m_indexKey.c_str());
    lua_rawget(L, -2); // stack: ... component, table
    return nullptr;
}

} // namespace gx
