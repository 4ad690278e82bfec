#include "gx/scripting/lua-bindings/handwritten/lua_downloader.h"

#include "gx/base/log.h"
#include "gx/base/math/saturating_cast.h"
#include "gx/files/path_check.h"
#include "gx/network/downloader.h"
#include "gx/network/http_client.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/internal/network_arguments.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

#include <new>
#include <string>
#include <vector>

namespace {

using gx::network::DownloadTask;
using gx::network::Downloader;
using gx::network::DownloaderHints;

const char* const kMetatable = "gx.Downloader";
// The hints are 32-bit integers: a script's number beyond them is refused, not wrapped.
constexpr uint32_t kMostHint = 2147483647u;

// The userdata: the downloader is built in place; its callbacks find the Lua side by the block's address.
struct DownloaderBox
{
    bool alive;
    alignas(Downloader) unsigned char storage[sizeof(Downloader)];

    Downloader& downloader() { return *reinterpret_cast<Downloader*>(storage); }
};

// An entry checks its box again once its arguments are read: reading a number's text may step the collector, whose
// finalizers are scripts that may collect this downloader by hand.
DownloaderBox* checkBox(lua_State* L)
{
    auto* box = static_cast<DownloaderBox*>(luaL_checkudata(L, 1, kMetatable));
    if (!box->alive)
        luaL_error(L, "gx.Downloader: the downloader was already collected");
    return box;
}

void pushTaskTable(lua_State* L, const DownloadTask& task)
{
    lua_createtable(L, 0, 3);                                                  // stack: task
    lua_pushlstring(L, task.identifier.data(), task.identifier.size());       // stack: task, identifier
    lua_setfield(L, -2, "identifier");                                         // stack: task
    lua_pushlstring(L, task.requestURL.data(), task.requestURL.size());       // stack: task, url
    lua_setfield(L, -2, "requestURL");                                         // stack: task
    lua_pushlstring(L, task.storagePath.data(), task.storagePath.size());     // stack: task, path
    lua_setfield(L, -2, "storagePath");                                        // stack: task
}

// Pushes the script's function stored under name for the downloader at key: true, or false with nothing pushed.
bool pushCallback(lua_State* L, const void* key, const char* name)
{
    lua_pushlightuserdata(L, const_cast<void*>(key)); // stack: key
    lua_rawget(L, LUA_REGISTRYINDEX);                  // stack: callbacks or nil
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, name); // stack: callbacks, function or other
    lua_remove(L, -2);         // stack: function or other
    if (lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// Calls the script's function stored under name for the downloader at key with the arguments pushArgs(L) makes,
// on the engine's current state. The function and its arguments are found and made in a protected call, as every
// use of the state from here; the call is the stack's, so the script's __G__TRACKBACK__ sees an error with its
// traceback. A failure is logged for the script's author and dropped.
template <class PushArgs>
void callCallback(const void* key, const char* name, PushArgs pushArgs)
{
    gx::LuaStack* stack = gx::luaCurrentStack();
    if (!stack)
        return;
    const int pushed = stack->guarded(0, [key, name, &pushArgs](lua_State* L) {
        if (pushCallback(L, key, name))
            pushArgs(L);
    });
    if (pushed < 1)
        return;
    stack->executeFunction(pushed - 1);
    if (stack->lastCallFailed())
        gx::log("gx.Downloader: the %s handler failed: %s", name, stack->lastError().c_str());
}

void connectFileSuccess(DownloaderBox* box)
{
    box->downloader().onFileTaskSuccess = [box](const DownloadTask& task) {
        callCallback(box, "setOnFileTaskSuccess", [&task](lua_State* L) { pushTaskTable(L, task); });
    };
}

void connectProgress(DownloaderBox* box)
{
    box->downloader().onTaskProgress = [box](const DownloadTask& task, int64_t now, int64_t total, int64_t expected) {
        callCallback(box, "setOnTaskProgress", [&](lua_State* L) {
            pushTaskTable(L, task);
            lua_pushnumber(L, static_cast<lua_Number>(now));
            lua_pushnumber(L, static_cast<lua_Number>(total));
            lua_pushnumber(L, static_cast<lua_Number>(expected));
        });
    };
}

void connectError(DownloaderBox* box)
{
    box->downloader().onTaskError = [box](const DownloadTask& task, int code, int internalCode,
                                          const std::string& text) {
        callCallback(box, "setOnTaskError", [&](lua_State* L) {
            pushTaskTable(L, task);
            lua_pushnumber(L, code);
            lua_pushnumber(L, internalCode);
            lua_pushlstring(L, text.data(), text.size());
        });
    };
}

// A hint field: the default when nil; a present value that is not a number gives 0. Out of range (a negative
// count once read as 4,294,967,295 tasks at once) raises a Lua error.
uint32_t hintNumber(lua_State* L, int table, const char* field, uint32_t fallback, uint32_t most)
{
    lua_getfield(L, table, field); // stack: value
    uint32_t value = fallback;
    if (!lua_isnil(L, -1)) {
        const lua_Number number = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
        if (!(number >= 0 && number <= most))
            return static_cast<uint32_t>(
                luaL_error(L, "gx.Downloader.new: hints.%s must be a number from 0 to %u", field, most));
        value = gx::saturatingCast<uint32_t>(number);
    }
    lua_pop(L, 1);
    return value;
}

// The three setters: store the function in the callback table, and connect the native event.
int setCallback(lua_State* L, const char* name, void (*connect)(DownloaderBox*))
{
    DownloaderBox* box = checkBox(L);
    if (lua_gettop(L) != 2)
        return 0;
    luaL_argcheck(L, lua_isfunction(L, 2), 2, "should be a function");
    lua_pushlightuserdata(L, box);    // stack: self, f, key
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: self, f, callbacks or nil
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pushvalue(L, 2);       // stack: self, f, callbacks, f
    lua_setfield(L, -2, name); // stack: self, f, callbacks
    lua_pop(L, 1);
    connect(box);
    return 0;
}

int toString(lua_State* L)
{
    lua_pushliteral(L, "[gx.Downloader]");
    return 1;
}

// Destroying the downloader first ends its transfers and silences its callbacks; then its table goes.
int collect(lua_State* L)
{
    auto* box = static_cast<DownloaderBox*>(luaL_checkudata(L, 1, kMetatable));
    if (box->alive) {
        box->alive = false;
        box->downloader().~Downloader();
    }
    lua_pushlightuserdata(L, box);    // stack: self, key
    lua_pushnil(L);                   // stack: self, key, nil
    lua_rawset(L, LUA_REGISTRYINDEX); // stack: self
    return 0;
}

// The entries come from the description; the metatable adds its two metamethods.
const luaL_Reg kMetamethods[] = {
    {"__gc", collect},
    {"__tostring", toString},
    {nullptr, nullptr},
};

const luaL_Reg kNoFunctions[] = {
    {nullptr, nullptr},
};

// Sets each function into the table on top of the stack, in order.
void setFunctions(lua_State* L, const std::vector<gx::LuaPatchFunction>& functions)
{
    for (const gx::LuaPatchFunction& function : functions) {
        lua_pushcfunction(L, function.function); // stack: table, function
        lua_setfield(L, -2, function.name);      // stack: table
    }
}

} // namespace

namespace gx::hand {

// gx.Downloader.new([hints])
int gx_Downloader_new(lua_State* L)
{
    DownloaderHints hints;
    const int count = lua_gettop(L);
    if (count > 0) {
        if (!lua_istable(L, count))
            return 0;
        hints.countOfMaxProcessingTasks = hintNumber(L, count, "countOfMaxProcessingTasks", 6, kMostHint);
        hints.timeoutInSeconds = hintNumber(L, count, "timeoutInSeconds", 45, kMostHint);
        lua_getfield(L, count, "tempFileNameSuffix"); // stack: args..., suffix
        if (!lua_isnil(L, -1))
            hints.tempFileNameSuffix = gx::detail::scriptTextAt(L, -1);
        lua_pop(L, 1);
    }
    // Scripts may not fetch more than the HTTP client takes in one body.
    hints.maxSizeInBytes = gx::network::HttpClient::kDefaultMaxResponseBytes;

    auto* box = static_cast<DownloaderBox*>(lua_newuserdata(L, sizeof(DownloaderBox))); // stack: args..., box
    box->alive = false;
    new (box->storage) Downloader(hints);
    box->alive = true;
    luaL_getmetatable(L, kMetatable); // stack: args..., box, metatable
    lua_setmetatable(L, -2);          // stack: args..., box

    lua_pushlightuserdata(L, box);    // stack: args..., box, key
    lua_newtable(L);                  // stack: args..., box, key, callbacks
    lua_rawset(L, LUA_REGISTRYINDEX); // stack: args..., box
    return 1;
}

// downloader:createDownloadDataTask(url [, identifier])
int gx_Downloader_createDownloadDataTask(lua_State* L)
{
    checkBox(L);
    if (lua_gettop(L) < 2)
        return 0;
    const std::string url = gx::detail::scriptTextAt(L, 2);
    const std::string identifier = gx::detail::scriptTextAt(L, 3);
    const auto task = checkBox(L)->downloader().createDownloadDataTask(url, identifier, "");
    if (!task)
        return 0;
    pushTaskTable(L, *task);
    return 1;
}

// downloader:createDownloadFileTask(url, storagePath [, identifier])
int gx_Downloader_createDownloadFileTask(lua_State* L)
{
    checkBox(L);
    if (lua_gettop(L) < 3)
        return 0;
    const std::string url = gx::detail::scriptTextAt(L, 2);
    std::string storagePath = gx::detail::scriptTextAt(L, 3);
    const std::string identifier = gx::detail::scriptTextAt(L, 4);
    // A script writes only inside the writable folder; an empty path makes the downloader refuse the task and
    // tell the script's error handler.
    if (!storagePath.empty() && !gx::inWritableFolder(storagePath)) {
        gx::log("gx.Downloader: refused the storage path \"%s\": a full path inside the writable folder is needed",
                storagePath.c_str());
        storagePath.clear();
    }
    const auto task = checkBox(L)->downloader().createDownloadFileTask(url, storagePath, identifier);
    if (!task)
        return 0;
    pushTaskTable(L, *task);
    return 1;
}

int gx_Downloader_setOnFileTaskSuccess(lua_State* L)
{
    return setCallback(L, "setOnFileTaskSuccess", connectFileSuccess);
}

int gx_Downloader_setOnTaskProgress(lua_State* L)
{
    return setCallback(L, "setOnTaskProgress", connectProgress);
}

int gx_Downloader_setOnTaskError(lua_State* L)
{
    return setCallback(L, "setOnTaskError", connectError);
}

} // namespace gx::hand

int register_downloader(lua_State* L)
{
    const int top = lua_gettop(L);
    luaL_newmetatable(L, kMetatable); // stack: metatable
    lua_pushvalue(L, -1);             // stack: metatable, metatable
    lua_setfield(L, -2, "__index");   // stack: metatable
    luaL_register(L, nullptr, kMetamethods);
    setFunctions(L, gx::hand::downloaderMethods());
    lua_pop(L, 1);
    luaL_register(L, "gx.Downloader", kNoFunctions); // stack: gx.Downloader
    setFunctions(L, gx::hand::downloaderFunctions());
    lua_settop(L, top);
    return 1;
}
