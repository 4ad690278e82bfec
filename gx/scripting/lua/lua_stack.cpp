#include "gx/scripting/lua/lua_stack.h"

#include "gx/base/turn.h"
#include "gx/files/file_utils.h"
#include "gx/base/boxed_array.h"
#include "gx/base/boxed_number.h"
#include "gx/base/boxed_string.h"
#include "gx/base/log.h"
#include "gx/base/math/saturating_cast.h"
#include "gx/base/problem_log.h"
#include "gx/scripting/lua/generated/lua_host_entries.h"
#include "gx/scripting/lua/lua_error_count.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace gx {

bool luaLoadWithoutExtension = false;

namespace {

constexpr const char kScriptSuffix[] = ".lua";
constexpr const char kTraceback[] = "__G__TRACKBACK__";
constexpr const char kTracebackHeader[] = "\nstack traceback:";
// Calls from native code into Lua that may be running at once. Each level also holds the native frames between
// (a dispatcher, a node's enter, a binding): a script that calls itself back through the engine would otherwise
// run the process out of stack long before Lua's own limits stop it.
constexpr int kMaxNestedCalls = 200;
// Calls from native code into Lua that one outermost call may make while two or more such calls run. A handler
// that raises its own event (or another handler's) more than once multiplies the calls at every level: under the
// depth limit alone, two a level would be 2^200 calls.
constexpr int kMaxCallsInsideNestedCalls = 1 << 16;

// Message handler when the script defines no "__G__TRACKBACK__": the message with the traceback of where it was
// raised, for the log.
int tracebackForLog(lua_State* L)
{
    const char* message = lua_tostring(L, 1);
    if (!message)
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1)); // stack: error, text
    luaL_traceback(L, L, message, 1); // stack: error, [text,] message and traceback
    return 1;
}

// The script's "__G__TRACKBACK__", looked up as a global at each use (so no upvalue holds it).
int findScriptTraceback(lua_State* L)
{
    lua_getglobal(L, kTraceback); // stack: handler
    return 1;
}

// Registry keys (their addresses) of what the stack's calls push without making anything: a push that allocates
// may run the collector, and a finalizer's error there would escape every protected call.
const char s_errorHandlerKey = 0;
const char s_findTracebackKey = 0;
const char s_sectionKey = 0;
const char s_refuseNestedKey = 0;
const char s_refuseFanOutKey = 0;
const char s_nestingTextKey = 0;
const char s_fanOutTextKey = 0;

void pushRegistered(lua_State* L, const char* key)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: ..., value
}

// An error value as text, converting nothing on the stack: a number's conversion would make a string there.
std::string errorText(lua_State* L, int index, const char* otherwise = "(error object is not a string)")
{
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    if (lua_type(L, index) == LUA_TNUMBER) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.14g", lua_tonumber(L, index));
        return text;
    }
    return otherwise;
}

// Pushes the script's "__G__TRACKBACK__" when it defines one: true. The lookup runs protected: globals whose
// metamethod raises on an unknown name define none.
bool pushScriptTraceback(lua_State* L)
{
    pushRegistered(L, &s_findTracebackKey); // stack: findScriptTraceback
    if (lua_pcall(L, 0, 1, 0) == 0 && lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// Holds the collector for a scope, when it runs: a finalizer it ran there could raise into the engine's work.
class CollectorHold
{
public:
    explicit CollectorHold(lua_State* L) : m_state(L), m_held(lua_gc(L, LUA_GCISRUNNING, 0) != 0)
    {
        if (m_held)
            lua_gc(L, LUA_GCSTOP, 0);
    }
    ~CollectorHold()
    {
        if (m_held)
            lua_gc(m_state, LUA_GCRESTART, 0);
    }
    CollectorHold(const CollectorHold&) = delete;
    CollectorHold& operator=(const CollectorHold&) = delete;

private:
    lua_State* m_state;
    bool m_held;
};

// What runSection runs: the engine's own work on the state.
struct Section
{
    void (*run)(void* work, lua_State* L);
    void* work;
};

// Runs the section (index 1) on the values above it; what it leaves is the result.
int runSection(lua_State* L)
{
    const Section section = *static_cast<const Section*>(lua_touserdata(L, 1));
    lua_remove(L, 1); // stack: the section's values
    section.run(section.work, L);
    return lua_gettop(L);
}

// The texts of the two refusals, pushed.
void pushNestingRefusal(lua_State* L)
{
    lua_pushfstring(L, "too many nested calls from the engine into scripts (more than %d): a script calls itself back "
                       "through the engine without end",
                    kMaxNestedCalls);
}

void pushFanOutRefusal(lua_State* L)
{
    lua_pushfstring(L, "too many calls from the engine into scripts inside one call (more than %d inside nested "
                       "calls): handlers call back into the engine, each call raising more of them, without end; "
                       "the rest are refused",
                    kMaxCallsInsideNestedCalls);
}

// Stand in for the first call past a limit, so that call fails as a Lua error, reported as any other.
int refuseNestedCall(lua_State* L)
{
    pushNestingRefusal(L);
    return lua_error(L);
}

int refuseFanOut(lua_State* L)
{
    pushFanOutRefusal(L);
    return lua_error(L);
}

// The state interruptScripts hooks: the last one opened and not yet closed. A signal handler reads it, so it is an
// atomic pointer and not the autoreleased stack.
std::atomic<lua_State*> s_interruptible{nullptr};

// Raises the interrupt once, then takes itself off (the message handler must run to report it).
void interruptHook(lua_State* L, lua_Debug*)
{
    lua_sethook(L, nullptr, 0, 0);
    luaL_error(L, "interrupted");
}

void openLibraries(lua_State* L)
{
    static const luaL_Reg kLibraries[] = {
        {"", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_IOLIBNAME, luaopen_io},
        {LUA_OSLIBNAME, luaopen_os},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_DBLIBNAME, luaopen_debug},
        {LUA_BITLIBNAME, luaopen_bit},
        {LUA_JITLIBNAME, luaopen_jit},
    };
    for (const luaL_Reg& library : kLibraries) {
        lua_pushcfunction(L, library.func); // stack: opener
        lua_pushstring(L, library.name);    // stack: opener, name
        lua_call(L, 1, 0);                  // stack: (empty)
    }
}

// Downloaded scripts get no shell and no native code: os.execute, io.popen and package.loadlib go, and so do the
// searchers that load C libraries (package.loaders 3 and 4). None of them exists on the device.
void removeNativeAccess(lua_State* L)
{
    const struct
    {
        const char* table;
        const char* field;
    } removed[] = {{LUA_OSLIBNAME, "execute"}, {LUA_IOLIBNAME, "popen"}, {LUA_LOADLIBNAME, "loadlib"}};
    for (const auto& entry : removed) {
        lua_getglobal(L, entry.table); // stack: table
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            lua_setfield(L, -2, entry.field);
        }
        lua_pop(L, 1);
    }
    lua_getglobal(L, LUA_LOADLIBNAME); // stack: package
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaders"); // stack: package, loaders
        if (lua_istable(L, -1)) {
            for (int i = static_cast<int>(lua_objlen(L, -1)); i > 2; --i) {
                lua_pushnil(L);
                lua_rawseti(L, -2, i);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// A Lua result as the engine's integer: numbers (and numeric texts) cut toward zero, booleans 1 or 0, else 0.
int resultAsInteger(lua_State* L, int index)
{
    if (lua_isnumber(L, index)) {
        // Out-of-range numbers are clamped instead of overflowing the conversion.
        return saturatingCast<int>(lua_tonumber(L, index));
    }
    if (lua_isboolean(L, index))
        return lua_toboolean(L, index) ? 1 : 0;
    return 0;
}

// The file stem of a module name under the loader's current rule.
std::string moduleStem(const char* moduleName)
{
    std::string stem = moduleName;
    if (luaLoadWithoutExtension) {
        if (stem.compare(0, 3, "gx.") == 0)
            stem.erase(0, 3);
        return stem;
    }
    const size_t suffixLength = sizeof(kScriptSuffix) - 1;
    if (stem.size() >= suffixLength && stem.compare(stem.size() - suffixLength, suffixLength, kScriptSuffix) == 0)
        stem.erase(stem.size() - suffixLength);
    for (char& c : stem) {
        if (c == '.')
            c = '/';
    }
    return stem;
}

// Filled by the bindings library or the application before states are made; main thread only.
std::vector<LuaStack::CFunction>& moduleRegistrations()
{
    static std::vector<LuaStack::CFunction> registrations;
    return registrations;
}

} // namespace

// Script output through print is silenced: the game's scripts print freely and the device has nowhere to show it.
int hand::G_print(lua_State*)
{
    return 0;
}

// ---- Creation

void LuaStack::addModuleRegistration(CFunction registration)
{
    std::vector<CFunction>& registrations = moduleRegistrations();
    if (registration && std::find(registrations.begin(), registrations.end(), registration) == registrations.end())
        registrations.push_back(registration);
}

LuaStack* LuaStack::create()
{
    auto* stack = new (std::nothrow) LuaStack();
    if (!stack)
        return nullptr;
    // Without a state every later call would fail: no stack at all is the safer answer.
    if (!stack->init()) {
        stack->release();
        return nullptr;
    }
    stack->autorelease();
    return stack;
}

void LuaStack::interruptScripts()
{
    // What the standalone interpreter does from its handler: a hook on every call, return and instruction.
    if (lua_State* L = s_interruptible.load())
        lua_sethook(L, interruptHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

void LuaStack::clearInterrupt()
{
    if (lua_State* L = s_interruptible.load())
        lua_sethook(L, nullptr, 0, 0);
}

LuaStack::~LuaStack()
{
    if (m_state) {
        lua_State* expected = m_state;
        s_interruptible.compare_exchange_strong(expected, nullptr);
        lua_close(m_state);
    }
    m_state = nullptr;
    detail::forgetLuaTypeAnswers();
}

void LuaStack::registerCallFunctions(lua_State* L)
{
    const auto put = [L](const char* key) {
        lua_pushlightuserdata(L, const_cast<char*>(key)); // stack: value, key
        lua_insert(L, -2);                                // stack: key, value
        lua_rawset(L, LUA_REGISTRYINDEX);
    };
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, reportError, 1);
    put(&s_errorHandlerKey);
    lua_pushcfunction(L, findScriptTraceback);
    put(&s_findTracebackKey);
    lua_pushcfunction(L, runSection);
    put(&s_sectionKey);
    lua_pushcfunction(L, refuseNestedCall);
    put(&s_refuseNestedKey);
    lua_pushcfunction(L, refuseFanOut);
    put(&s_refuseFanOutKey);
    pushNestingRefusal(L);
    put(&s_nestingTextKey);
    pushFanOutRefusal(L);
    put(&s_fanOutTextKey);
}

bool LuaStack::init()
{
    detail::forgetLuaTypeAnswers();
    m_state = luaL_newstate();
    if (!m_state)
        return false;
    lua_State* L = m_state;
    openLibraries(L);
    removeNativeAccess(L);
    toluafix_open(L);
    registerCallFunctions(L);
    s_interruptible.store(L);

    for (const LuaPatchFunction& function : hand::printFunctions()) {
        lua_pushcfunction(L, function.function); // stack: function
        lua_setglobal(L, function.name);
    }

    // The registrations below fill the map again for this state's classes.
    luaTypeNameByTypeId.clear();
    for (CFunction registration : moduleRegistrations())
        registration(L);

    addLuaLoader(luaLoader);
    setSearchPathEmpty();
    // C modules come only from package.preload: no shared object from the working folder or the system's Lua
    // folders (another Lua runtime, native code outside the update's checks).
    lua_getglobal(L, "package");  // stack: package
    lua_pushstring(L, "");        // stack: package, ""
    lua_setfield(L, -2, "cpath"); // stack: package
    lua_pop(L, 1);
    return true;
}

// ---- Errors

namespace {
std::atomic<int> s_errorCount{0};
} // namespace

int luaErrorCount()
{
    return s_errorCount.load(std::memory_order_relaxed);
}

void countLuaError()
{
    s_errorCount.fetch_add(1, std::memory_order_relaxed);
}

// ---- Package path and loaders

void LuaStack::setSearchPathEmpty()
{
    guarded(0, [](lua_State* L) {
        lua_getglobal(L, "package"); // stack: package
        lua_pushstring(L, "");       // stack: package, ""
        lua_setfield(L, -2, "path"); // stack: package
        lua_pop(L, 1);
    });
}

void LuaStack::addSearchPath(const char* path)
{
    if (path)
        guarded(0, [path](lua_State* L) { appendSearchPath(L, path); });
}

void LuaStack::appendSearchPath(lua_State* L, const char* path)
{
    lua_getglobal(L, "package");                              // stack: package
    lua_getfield(L, -1, "path");                              // stack: package, path
    const char* current = lua_tostring(L, -1);
    // No empty entry: it would make the loader try the bare name from the game folder's root.
    if (current && current[0] != '\0')
        lua_pushfstring(L, "%s;%s/?.lua", current, path); // stack: package, path, new path
    else
        lua_pushfstring(L, "%s/?.lua", path); // stack: package, path, new path
    lua_setfield(L, -3, "path");                              // stack: package, path
    lua_pop(L, 2);
}

void LuaStack::addLuaLoader(CFunction loader)
{
    if (loader)
        guarded(0, [loader](lua_State* L) { insertLoader(L, loader); });
}

void LuaStack::insertLoader(lua_State* L, CFunction loader)
{
    lua_getglobal(L, "package");     // stack: package
    lua_getfield(L, -1, "loaders");  // stack: package, loaders
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    // Shift entries 2.. up by one to free slot 2, just after the preload searcher.
    for (int i = static_cast<int>(lua_objlen(L, -1)) + 1; i > 2; --i) {
        lua_rawgeti(L, -1, i - 1); // stack: package, loaders, loaders[i - 1]
        lua_rawseti(L, -2, i);     // stack: package, loaders
    }
    lua_pushcfunction(L, loader);    // stack: package, loaders, loader
    lua_rawseti(L, -2, 2);           // stack: package, loaders
    lua_setfield(L, -2, "loaders");  // stack: package
    lua_pop(L, 1);
}

int LuaStack::reload(const char* moduleName)
{
    if (!moduleName || moduleName[0] == '\0')
        return 1;
    guarded(0, [moduleName](lua_State* L) {
        lua_getglobal(L, "package");   // stack: package
        lua_getfield(L, -1, "loaded"); // stack: package, loaded
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, moduleName); // stack: package, loaded, module
            if (!lua_isnil(L, -1)) {
                lua_pushnil(L);                  // stack: package, loaded, module, nil
                lua_setfield(L, -3, moduleName); // stack: package, loaded, module
            }
        }
        lua_settop(L, 0);
    });
    const std::string code = std::string("require '") + moduleName + "'";
    return executeString(code.c_str());
}

// ---- Calls

// The removals run from destructors, often outside every script call: they read and write the registry's tables
// raw, by keys already made, so no collector step (and so no finalizer) and no metamethod runs in them.
void LuaStack::removeScriptObjectByObject(Ref* object)
{
    if (object)
        toluafix_remove_object_by_refid(m_state, object->getLuaId());
}

void LuaStack::removePlainObject(const void* object, const char* typeName)
{
    if (!object || !typeName)
        return;
    const auto found = luaTypeNameByTypeId.find(typeName);
    if (found != luaTypeNameByTypeId.end())
        toluafix_remove_plain_object(m_state, object, found->second.c_str());
}

void LuaStack::removeScriptHandler(int handler)
{
    toluafix_remove_function_by_refid(m_state, handler);
}

int LuaStack::reallocateScriptHandler(int handler)
{
    int newHandler = -1;
    guarded(0, [handler, &newHandler](lua_State* L) {
        toluafix_get_function_by_refid(L, handler); // stack: function or other
        if (lua_isfunction(L, -1))
            newHandler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
    });
    return newHandler;
}

int LuaStack::executeString(const char* code)
{
    if (!code)
        return 0;
    return runChunk([code](lua_State* L) { return luaL_loadstring(L, code); });
}

int LuaStack::runLoaded(int (*load)(void* loader, lua_State* L), void* loader)
{
    // lua_load steps the collector once the chunk is made, outside its own protection.
    int status = 0;
    if (guarded(0, [&](lua_State* L) { status = load(loader, L); }) != 1) { // stack: chunk or compile error
        m_lastCallFailed = true;
        return 0;
    }
    if (status != 0) {
        reportCompileError();
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeScriptFile(const char* filename)
{
    GX_ASSERT(filename, "GXLuaStack::executeScriptFile() - invalid filename");
    if (!filename)
        return 0;
    std::string name = filename;
    const size_t compiled = name.rfind(".luac");
    const size_t suffixLength = sizeof(kScriptSuffix) - 1;
    if (compiled != std::string::npos)
        name.erase(compiled);
    else if (name.size() >= suffixLength && name.compare(name.size() - suffixLength, suffixLength, kScriptSuffix) == 0)
        name.erase(name.size() - suffixLength);

    FileUtils* files = FileUtils::getInstance();
    // Scripts are stored as x.lua, or without any suffix when the loader runs extensionless.
    if (files->isFileExist(name + kScriptSuffix))
        name += kScriptSuffix;
    const std::string fullPath = files->fullPathForFilename(name);
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull() || data.getSize() > static_cast<int64_t>(INT_MAX))
        return 0;
    return runChunk([&data, &fullPath](lua_State* L) {
        return luaLoadBuffer(L, reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()),
                             fullPath.c_str());
    });
}

int LuaStack::executeGlobalFunction(const char* functionName)
{
    if (!functionName || pushGlobalFunction(functionName) != 1) // stack: global
        return 0;
    return executeFunction(0);
}

int LuaStack::pushGlobalFunction(const char* name)
{
    // Run every frame by a paused director and the stats display: at the collector's own pace.
    return guardedPush([name](lua_State* L) {
        lua_getglobal(L, name); // stack: global
        if (!lua_isfunction(L, -1))
            lua_pop(L, 1);
    });
}

void LuaStack::clean()
{
    // While a function runs on this state, the caller is a binding that called back into scripts synchronously
    // (a director hook): its slots, the receiver it returns among them, must survive; they go when it returns.
    lua_Debug frame;
    if (m_callFromLua > 0 || lua_getstack(m_state, 0, &frame) == 1)
        return;
    lua_settop(m_state, 0);
}

void LuaStack::pushInt(int value)
{
    lua_pushinteger(m_state, value);
}

void LuaStack::pushFloat(float value)
{
    lua_pushnumber(m_state, value);
}

void LuaStack::pushLong(long value)
{
    lua_pushnumber(m_state, static_cast<lua_Number>(value));
}

void LuaStack::pushBoolean(bool value)
{
    lua_pushboolean(m_state, value ? 1 : 0);
}

void LuaStack::pushString(const char* value)
{
    pushWith([value](lua_State* L) { lua_pushstring(L, value); });
}

void LuaStack::pushString(const char* value, int length)
{
    if (!value || length < 0) {
        lua_pushnil(m_state);
        return;
    }
    pushWith([value, length](lua_State* L) { lua_pushlstring(L, value, static_cast<size_t>(length)); });
}

void LuaStack::pushNil()
{
    lua_pushnil(m_state);
}

void LuaStack::pushObject(Ref* object, const char* typeName)
{
    pushWith([object, typeName](lua_State* L) { toluafix_push_object(L, object, typeName); });
}

namespace {

void pushValue(lua_State* L, const LuaValue& value);

void pushValueDict(lua_State* L, const LuaValueDict& dict)
{
    lua_newtable(L); // stack: table
    for (const auto& entry : dict) {
        lua_pushlstring(L, entry.first.data(), entry.first.size()); // stack: table, key
        pushValue(L, entry.second);                                 // stack: table, key, value
        lua_rawset(L, -3);                                          // stack: table
    }
}

void pushValueArray(lua_State* L, const LuaValueArray& array)
{
    lua_newtable(L); // stack: table
    int index = 1;
    for (const LuaValue& element : array) {
        pushValue(L, element);       // stack: table, value
        lua_rawseti(L, -2, index++); // stack: table
    }
}

void pushValue(lua_State* L, const LuaValue& value)
{
    switch (value.getType()) {
    case LuaValueType::Int:
        lua_pushinteger(L, value.getInt());
        break;
    case LuaValueType::Float:
        lua_pushnumber(L, value.getFloat());
        break;
    case LuaValueType::Boolean:
        lua_pushboolean(L, value.getBoolean() ? 1 : 0);
        break;
    case LuaValueType::String: {
        const std::string& text = value.getString();
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case LuaValueType::Dict:
        if (const LuaValueDict* dict = value.getDict())
            pushValueDict(L, *dict);
        else
            lua_newtable(L);
        break;
    case LuaValueType::Array:
        if (const LuaValueArray* array = value.getArray())
            pushValueArray(L, *array);
        else
            lua_newtable(L);
        break;
    case LuaValueType::Object:
        toluafix_push_object(L, value.getObject(), value.getObjectTypename().c_str());
        break;
    }
}

} // namespace

void LuaStack::pushLuaValue(const LuaValue& value)
{
    pushWith([&value](lua_State* L) { pushValue(L, value); });
}

void LuaStack::pushLuaValueDict(const LuaValueDict& dict)
{
    pushWith([&dict](lua_State* L) { pushValueDict(L, dict); });
}

void LuaStack::pushLuaValueArray(const LuaValueArray& array)
{
    pushWith([&array](lua_State* L) { pushValueArray(L, array); });
}

bool LuaStack::pushFunctionByHandler(int handler)
{
    // Raw reads by keys already made, as the removals: nothing here can raise.
    toluafix_get_function_by_refid(m_state, handler); // stack: function or other
    if (!lua_isfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        return false;
    }
    return true;
}

int LuaStack::executeFunction(int numArgs)
{
    lua_State* L = m_state;
    if (numArgs < 0 || lua_gettop(L) < numArgs + 1)
        return 0;
    if (!lua_isfunction(L, -(numArgs + 1))) {
        lua_pop(L, numArgs + 1);
        return 0;
    }
    const bool called = protectedCall(numArgs, 1); // stack: handler, result (or nothing)
    const int result = called ? resultAsInteger(L, -1) : 0;
    lua_pop(L, called ? 2 : 1);
    return result;
}

int LuaStack::refuseWhenPastLimits(int numArgs)
{
    if (m_callFromLua == 0) {
        m_callsInsideNested = 0;
        m_refusedTooDeep = false;
        m_refusedFanOut = false;
    } else if (m_callFromLua >= 2 && m_callsInsideNested <= kMaxCallsInsideNestedCalls) {
        ++m_callsInsideNested;
    }
    const bool fanOut = m_callsInsideNested > kMaxCallsInsideNestedCalls;
    if (!fanOut && m_callFromLua < kMaxNestedCalls)
        return numArgs;
    lua_pop(m_state, numArgs + 1);
    // One error a kind names the loop: a loop that fans out would otherwise report every call its levels make.
    bool& refused = fanOut ? m_refusedFanOut : m_refusedTooDeep;
    if (refused) {
        pushRegistered(m_state, fanOut ? &s_fanOutTextKey : &s_nestingTextKey); // stack: message
        return -1;
    }
    refused = true;
    pushRegistered(m_state, fanOut ? &s_refuseFanOutKey : &s_refuseNestedKey); // stack: refusal
    return 0;
}

int LuaStack::callWithoutHandler(int numArgs, int numResults)
{
    numArgs = refuseWhenPastLimits(numArgs);
    if (numArgs < 0)
        return LUA_ERRRUN; // stack: message
    // A script the host runs is a turn: nothing it drops is destroyed before it returns.
    const Turn turn;
    ++m_callFromLua;
    const int status = lua_pcall(m_state, numArgs, numResults, 0); // stack: results or message
    --m_callFromLua;
    if (status != 0)
        countLuaError();
    return status;
}

bool LuaStack::protectedCall(int numArgs, int numResults)
{
    numArgs = refuseWhenPastLimits(numArgs);
    if (numArgs < 0) {
        m_lastCallFailed = true;
        m_lastError = errorText(m_state, -1); // stack: message (where the message handler would be)
        return false;
    }
    const Turn turn;
    ++m_callFromLua;
    const int status = callReporting(numArgs, numResults, &m_lastError); // stack: handler, results or nothing
    --m_callFromLua;
    m_lastCallFailed = status != 0;
    return status == 0;
}

int LuaStack::callReporting(int numArgs, int numResults, std::string* error) const
{
    lua_State* L = m_state;
    pushRegistered(L, &s_errorHandlerKey); // stack: function, args..., handler
    lua_insert(L, -(numArgs + 2));         // stack: handler, function, args...
    const int handlerIndex = lua_gettop(L) - numArgs - 1;
    // The handler says whether the script's own took the error; calls inside this one keep their answers apart.
    const bool outerReported = m_reportedByScript;
    m_reportedByScript = false;
    const int status = lua_pcall(L, numArgs, numResults, handlerIndex); // stack: handler, results or message
    const bool reportedByScript = m_reportedByScript;
    m_reportedByScript = outerReported;
    error->clear();
    if (status == 0)
        return 0;
    countLuaError();
    *error = errorText(L, -1);
    // The script's handler alone reports what reached it; a failure of the handler itself (or of memory, which
    // skips it) is logged.
    if (!reportedByScript || status != LUA_ERRRUN)
        logProblem("Lua error: %s", error->c_str());
    const size_t traceback = error->find(kTracebackHeader);
    if (!reportedByScript && traceback != std::string::npos)
        error->erase(traceback);
    lua_pop(L, 1); // stack: handler
    return status;
}

int LuaStack::reportError(lua_State* L)
{
    auto* stack = static_cast<const LuaStack*>(lua_touserdata(L, lua_upvalueindex(1)));
    // A finalizer's error in here would become "error in error handling" in place of the error being reported.
    const CollectorHold hold(L);
    lua_settop(L, 1); // stack: error
    if (!pushScriptTraceback(L))
        return tracebackForLog(L);
    lua_pushvalue(L, 1); // stack: error, handler, error
    // When the script's handler fails, the original message is logged with that failure and stays the call's
    // error, where Lua would keep only "error in error handling".
    if (lua_pcall(L, 1, 1, 0) != 0)
        log("Lua error: %s (and __G__TRACKBACK__ failed: %s)", errorText(L, 1).c_str(), errorText(L, -1, "?").c_str());
    stack->m_reportedByScript = true;
    lua_settop(L, 1);
    return 1;
}

int LuaStack::runGuarded(int numArgs, void (*run)(void* work, lua_State* L), void* work, bool paced) const
{
    lua_State* L = m_state;
    const int base = lua_gettop(L) - numArgs;
    Section section{run, work};
    const auto attempt = [&](bool hold) {
        pushRegistered(L, &s_sectionKey);   // stack: args..., runSection
        lua_insert(L, base + 1);            // stack: runSection, args...
        lua_pushlightuserdata(L, &section); // stack: runSection, args..., section
        lua_insert(L, base + 2);            // stack: runSection, section, args...
        std::string error;
        // Held off while the engine works, finalizers run in script calls, where their errors are the calls' own.
        std::optional<CollectorHold> held;
        if (hold)
            held.emplace(L);
        return callReporting(numArgs + 1, LUA_MULTRET, &error); // stack: handler, results or nothing
    };
    int status = attempt(!paced);
    if (status != 0 && paced) {
        // Only pushed onto its own stack, which the error took: the second run starts where the first did.
        lua_settop(L, base);
        status = attempt(true);
    }
    if (status != 0) {
        lua_settop(L, base);
        return -1;
    }
    lua_remove(L, base + 1); // stack: results
    return lua_gettop(L) - base;
}

void LuaStack::reportCompileError()
{
    lua_State* L = m_state;
    m_lastCallFailed = true;
    countLuaError();
    m_lastError = errorText(L, -1, "(compile error)");
    lua_pop(L, 1);
    const std::string& message = m_lastError;
    const int pushed = guarded(0, [&message](lua_State* L) {
        if (pushScriptTraceback(L))                             // stack: traceback
            lua_pushlstring(L, message.data(), message.size()); // stack: traceback, message
    });
    if (pushed != 2) {
        logProblem("Lua error: %s", message.c_str());
        return;
    }
    // The script's handler is a script entry like any other: a turn.
    const Turn turn;
    ++m_callFromLua;
    const int status = lua_pcall(L, 1, 0, 0); // stack: (nothing) or its error
    --m_callFromLua;
    if (status != 0) {
        logProblem("Lua error: %s (and __G__TRACKBACK__ failed: %s)", message.c_str(), errorText(L, -1, "?").c_str());
        lua_pop(L, 1);
    }
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs)
{
    lua_State* L = m_state;
    const int base = lua_gettop(L) - numArgs;
    int result = 0;
    if (numArgs >= 0 && base >= 0 && pushFunctionByHandler(handler)) { // stack: args..., function
        if (numArgs > 0)
            lua_insert(L, -(numArgs + 1)); // stack: function, args...
        result = executeFunction(numArgs);
    }
    // Dispatchers at top level rely on an empty stack afterwards. While a function runs on this state, the
    // caller is a binding running a callback synchronously: its own slots lie below the arguments and must
    // survive.
    lua_Debug frame;
    const bool insideCall = m_callFromLua > 0 || lua_getstack(L, 0, &frame) == 1;
    lua_settop(L, insideCall ? std::max(base, 0) : 0);
    return result;
}

LuaStack::CallOutcome LuaStack::callHandler(int handler, int numArgs, int numResults)
{
    lua_State* L = m_state;
    if (!pushFunctionByHandler(handler)) // stack: args..., function
        return CallOutcome::NoFunction;
    if (numArgs > 0)
        lua_insert(L, -(numArgs + 1)); // stack: function, args...
    return protectedCall(numArgs, numResults) ? CallOutcome::Called : CallOutcome::Failed;
}

int LuaStack::executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray)
{
    lua_State* L = m_state;
    const int base = lua_gettop(L) - numArgs;
    if (numArgs < 0 || base < 0)
        return 0;
    const CallOutcome outcome = callHandler(handler, numArgs, std::max(numResults, 0));
    if (outcome == CallOutcome::Called && numResults > 0)
        guarded(numResults, [numResults, &resultArray](lua_State* L) { appendResults(L, numResults, resultArray); });
    lua_settop(L, base);
    return outcome == CallOutcome::Failed || (outcome == CallOutcome::Called && numResults <= 0) ? 0 : 1;
}

void LuaStack::appendResults(lua_State* L, int numResults, __Array& resultArray)
{
    // The last result first; values with no engine form are skipped, never appended as null.
    for (int i = 0; i < numResults; ++i) {
        switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
            resultArray.addObject(__Bool::create(lua_toboolean(L, -1) != 0));
            break;
        case LUA_TNUMBER:
            resultArray.addObject(__Double::create(lua_tonumber(L, -1)));
            break;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            resultArray.addObject(__String::create(std::string(text, length)));
            break;
        }
        case LUA_TUSERDATA: {
            // Only a live userdata of an engine class holds a Ref.
            if (luaIsUsertype(L, -1, "gx.Ref")) {
                if (auto* object = static_cast<Ref*>(tolua_tousertype(L, -1, nullptr)))
                    resultArray.addObject(object);
            }
            break;
        }
        default:
            break;
        }
        lua_pop(L, 1);
    }
}

int LuaStack::executeFunctionWithCallback(int handler, int numArgs, int numResults,
                                          const std::function<void(lua_State*, int)>& callback)
{
    lua_State* L = m_state;
    const int base = lua_gettop(L) - numArgs;
    if (numArgs < 0 || base < 0)
        return 0;
    const CallOutcome outcome = callHandler(handler, numArgs, std::max(numResults, 0));
    // The results go to the callback on a stack of their own.
    if (outcome == CallOutcome::Called && numResults >= 1 && callback)
        guarded(numResults, [numResults, &callback](lua_State* L) { callback(L, numResults); });
    lua_settop(L, base);
    return outcome == CallOutcome::Failed ? 0 : 1;
}

bool LuaStack::handleAssert(const char* message)
{
    if (m_callFromLua == 0)
        return false;
    lua_pushfstring(m_state, "ASSERT FAILED ON LUA EXECUTE: %s", message ? message : "unknown");
    lua_error(m_state);
    return true;
}

// ---- Script loading

namespace {

// The first candidate along package.path that the file layer has, as the loader finds it; empty when none.
std::string findModuleFile(lua_State* L, const char* moduleName)
{
    const std::string stem = moduleStem(moduleName);
    const std::string suffix = luaLoadWithoutExtension ? std::string() : std::string(kScriptSuffix);

    lua_getglobal(L, "package");   // stack: package
    lua_getfield(L, -1, "path");   // stack: package, path
    const char* pathText = lua_tostring(L, -1);
    const std::string searchPath = pathText ? pathText : "";
    lua_pop(L, 2);                 // stack: (as before)

    FileUtils* files = FileUtils::getInstance();
    // Misses are expected while walking the path: no notices for them.
    const bool popupNotify = files->isPopupNotify();
    files->setPopupNotify(false);

    std::string found;
    size_t begin = 0;
    while (true) {
        const size_t end = searchPath.find(';', begin);
        std::string entry = searchPath.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (entry.compare(0, 2, "./") == 0)
            entry.erase(0, 2);
        // An empty entry would be the bare name, found anywhere along the file layer's search paths: modules
        // come only through the path's own folders.
        if (!entry.empty()) {
            const size_t wildcard = entry.find("?.lua");
            const std::string candidate =
                (wildcard == std::string::npos ? entry : entry.substr(0, wildcard)) + stem + suffix;
            if (files->isFileExist(candidate)) {
                found = candidate;
                break;
            }
        }
        if (end == std::string::npos || end + 1 >= searchPath.size())
            break;
        begin = end + 1;
    }

    files->setPopupNotify(popupNotify);
    return found;
}

} // namespace

std::string LuaStack::findModule(const char* moduleName) const
{
    std::string found;
    if (moduleName)
        guarded(0, [moduleName, &found](lua_State* L) { found = findModuleFile(L, moduleName); });
    return found;
}

int LuaStack::luaLoader(lua_State* L)
{
    const char* moduleName = luaL_checkstring(L, 1);
    bool compileFailed = false;
    {
        const std::string chunkName = findModuleFile(L, moduleName);
        if (chunkName.empty())
            return 0;
        const allocator::PooledBuffer chunk = FileUtils::getInstance()->getBufferFromFile(chunkName);
        if (chunk.empty() || chunk.size() > static_cast<uint64_t>(INT_MAX))
            return 0;
        if (luaLoadBuffer(L, reinterpret_cast<const char*>(chunk.data()), static_cast<int>(chunk.size()),
                          chunkName.c_str()) != 0) { // stack: name, message
            // A file that is there but does not compile is the author's error, not a module that is missing.
            const char* message = lua_tostring(L, -1);
            lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", moduleName, chunkName.c_str(),
                            message ? message : "(no message)"); // stack: name, message, error
            compileFailed = true;
        }
    }
    // Raised once the names and bytes above are freed.
    if (compileFailed)
        return lua_error(L);
    return 1;
}

int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName)
{
    if (chunkSize >= 3 && static_cast<unsigned char>(chunk[0]) == 0xEF &&
        static_cast<unsigned char>(chunk[1]) == 0xBB && static_cast<unsigned char>(chunk[2]) == 0xBF) {
        chunk += 3;
        chunkSize -= 3;
    }
    const std::string name = std::string("@") + (chunkName ? chunkName : "");
    return luaL_loadbuffer(L, chunk, chunkSize > 0 ? static_cast<size_t>(chunkSize) : 0, name.c_str());
}

} // namespace gx
