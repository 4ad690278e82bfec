#include "gx/scripting/lua/lua_qkasync.h"

#include "gx/base/async_task_pool.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/base/turn.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/base/math/saturating_cast.h"

#include <lua.hpp>
#include <tolua++.h>

#include <sys/select.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace gx {

namespace {

constexpr int kLargestDescriptor = 1023;
constexpr const char kQkasyncTraceback[] = "__G__TRACKBACK__";

using Clock = std::chrono::steady_clock;

// One selection at a time. Hand-off: select fills the sets, the timeout and the start on the main thread, marks the
// selector busy and queues the wait; the task pool's queue carries them to the worker of task type 3, which waits in
// select(2) and leaves the ready sets and the result; the scheduler's queue carries them back to the completion on
// the main thread. While busy, only the worker touches the sets and the result; busy itself is main-thread only.
struct Selector
{
    int maxDescriptor = -1;
    int result = -1;
    fd_set readSet;
    fd_set writeSet;
    char indexKey[64];
    char readableKey[64];
    char writableKey[64];
    bool busy = false;
    int handler = 0;
    double block = -1.0;
    double total = -1.0;
    Clock::time_point start;
};

// Every selector ever made: scripts hold them as light userdata, so only these addresses may be written through.
// Selectors are never freed (a queued wait may still name one).
std::unordered_set<const void*>& selectors()
{
    static auto* s_selectors = new std::unordered_set<const void*>();
    return *s_selectors;
}

int typeError(lua_State* L, int index, const char* expected)
{
    tolua_Error error{};
    luaFillError(&error, index, expected);
    return luaBindingError(L, LuaErrorText::TypeMismatch, "_select", &error);
}

// Calls the entry's method (looked up like a field) with the entry; leaves one result or nil.
void callMethod(lua_State* L, int entry, const char* name)
{
    lua_getfield(L, entry, name); // stack: method or nil
    if (lua_isnil(L, -1))
        return;
    lua_pushvalue(L, entry);      // stack: method, entry
    lua_call(L, 1, 1);            // stack: result
}

int descriptorOf(lua_State* L, int entry)
{
    callMethod(L, entry, "getfd"); // stack: fd or nil
    int descriptor = -1;
    if (lua_isnumber(L, -1)) {
        const double number = lua_tonumber(L, -1);
        if (number >= 0.0)
            descriptor = saturatingCast<int>(number);
    }
    lua_pop(L, 1);
    return descriptor;
}

// Collects the sockets of the list at index into the set and the index table.
void collect(lua_State* L, int list, fd_set* set, Selector& selector, int indexTable)
{
    if (lua_isnil(L, list))
        return;
    luaL_checktype(L, list, LUA_TTABLE);
    for (int i = 1;; ++i) {
        lua_rawgeti(L, list, i); // stack: entry
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        const int entry = lua_gettop(L);
        const int descriptor = descriptorOf(L, entry);
        if (descriptor >= 0) {
            if (descriptor > kLargestDescriptor)
                luaL_argerror(L, list, "descriptor too large for set size");
            FD_SET(descriptor, set);
            if (descriptor > selector.maxDescriptor)
                selector.maxDescriptor = descriptor;
            lua_pushvalue(L, entry);                 // stack: entry, entry
            lua_rawseti(L, indexTable, descriptor);  // stack: entry
        }
        lua_pop(L, 1);
    }
}

// Moves sockets of the read list that hold buffered data to the readable list; how many.
int collectBuffered(lua_State* L, int list, Selector& selector, int readable)
{
    if (lua_isnil(L, list))
        return 0;
    int count = 0;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, list, i); // stack: entry
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return count;
        }
        const int entry = lua_gettop(L);
        const int descriptor = descriptorOf(L, entry);
        if (descriptor >= 0) {
            callMethod(L, entry, "dirty"); // stack: entry, dirty
            const bool dirty = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            if (dirty) {
                lua_pushvalue(L, entry);               // stack: entry, entry
                lua_rawseti(L, readable, ++count);     // stack: entry
                FD_CLR(descriptor, &selector.readSet);
            }
        }
        lua_pop(L, 1);
    }
}

// Pushes the list's result table: each socket at its position and as a key holding its position.
void pushAssoc(lua_State* L, int list)
{
    lua_newtable(L); // stack: result
    for (int i = 1;; ++i) {
        lua_rawgeti(L, list, i); // stack: result, socket
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        lua_pushvalue(L, -1);     // stack: result, socket, socket
        lua_rawseti(L, -3, i);    // stack: result, socket
        lua_pushinteger(L, i);    // stack: result, socket, i
        lua_rawset(L, -3);        // stack: result
    }
}

// Protected call of the function below its numArgs arguments, errors to the traceback global; pops them all.
void callNow(lua_State* L, int numArgs)
{
    LuaStack* stack = luaCurrentStack();
    if (stack && stack->getLuaState() == L) {
        stack->executeFunction(numArgs);
        return;
    }
    // A state the engine does not own (a test's, or one being replaced): the same call by hand.
    const int base = lua_gettop(L) - numArgs - 1;
    lua_getglobal(L, kQkasyncTraceback); // stack: function, args..., traceback
    int handlerIndex = 0;
    if (lua_isfunction(L, -1)) {
        lua_insert(L, base + 1);  // stack: traceback, function, args...
        handlerIndex = base + 1;
    } else {
        lua_pop(L, 1);
    }
    const Turn turn;
    lua_pcall(L, numArgs, 0, handlerIndex);
    lua_settop(L, base);
}

// Worker thread: waits until a descriptor is ready or the block time (from the call of select) has passed.
void waitForSockets(Selector* selector)
{
    for (;;) {
        timeval timeout{};
        timeval* limit = nullptr;
        if (selector->block >= 0.0) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - selector->start).count();
            const double remaining = std::max(0.0, selector->block - elapsed);
            timeout.tv_sec = static_cast<time_t>(remaining);
            timeout.tv_usec = static_cast<suseconds_t>((remaining - std::floor(remaining)) * 1.0e6);
            limit = &timeout;
        }
        const int result =
            ::select(selector->maxDescriptor + 1, &selector->readSet, &selector->writeSet, nullptr, limit);
        // Interrupted: the sets are unchanged, so wait again for what time remains.
        if (result < 0 && errno == EINTR)
            continue;
        selector->result = result;
        return;
    }
}

// Pushes the callback's three arguments for the finished selection; nothing when the state that queued the wait
// is gone (replaced with the engine), and with it its tables.
void pushSelection(lua_State* L, const Selector& selector)
{
    lua_getfield(L, LUA_REGISTRYINDEX, selector.indexKey);    // stack: index
    lua_getfield(L, LUA_REGISTRYINDEX, selector.readableKey); // stack: index, readable
    lua_getfield(L, LUA_REGISTRYINDEX, selector.writableKey); // stack: index, readable, writable
    if (!lua_istable(L, 1) || !lua_istable(L, 2) || !lua_istable(L, 3)) {
        lua_settop(L, 0);
        return;
    }
    const int index = 1;
    const int readable = 2;
    const int writable = 3;
    if (selector.result > 0) {
        int readCount = static_cast<int>(lua_objlen(L, readable));
        int writeCount = static_cast<int>(lua_objlen(L, writable));
        for (int d = 0; d <= selector.maxDescriptor; ++d) {
            if (FD_ISSET(d, &selector.readSet)) {
                lua_rawgeti(L, index, d);              // stack: ..., socket
                lua_rawseti(L, readable, ++readCount); // stack: ...
            }
            if (FD_ISSET(d, &selector.writeSet)) {
                lua_rawgeti(L, index, d);
                lua_rawseti(L, writable, ++writeCount);
            }
        }
        pushAssoc(L, readable); // stack: index, readable, writable, readable result
        pushAssoc(L, writable); // stack: ..., readable result, writable result
        lua_pushnil(L);         // stack: ..., readable result, writable result, nil
    } else {
        lua_pushnil(L);
        lua_pushnil(L);
        lua_pushstring(L, selector.result == 0 ? "timeout" : "failed"); // stack: ..., nil, nil, error
    }
    lua_remove(L, index);
    lua_remove(L, index);
    lua_remove(L, index); // stack: three arguments
}

// Main thread, after the wait: hands the result to the callback on the engine's current state.
void complete(void* param)
{
    auto* selector = static_cast<Selector*>(param);
    selector->busy = false;
    const int handler = selector->handler;
    selector->handler = 0;

    LuaStack* stack = luaCurrentStack();
    if (!stack) {
        gx::log("qkasync: a selection finished with no Lua engine; its callback is dropped");
        return;
    }
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    // The callback's arguments are made in a protected call, as every use of the state from here; none are made
    // for a state that is gone.
    const int made = stack->guarded(0, [selector](lua_State* L) { pushSelection(L, *selector); });
    if (made == 0)
        gx::log("qkasync: a selection finished after its Lua state was replaced; its callback is dropped");
    if (made == 3)
        stack->executeFunctionByHandler(handler, 3);
    // One selection, one call: the id is not needed again.
    if (handler != 0)
        stack->removeScriptHandler(handler);
    if (lua_gettop(L) > top)
        lua_settop(L, top);
}

int newSelector(lua_State* L)
{
    auto* selector = new Selector();
    FD_ZERO(&selector->readSet);
    FD_ZERO(&selector->writeSet);
    std::snprintf(selector->indexKey, sizeof selector->indexKey, "__qkasync_SELECT_ITAB_%p__",
                  static_cast<void*>(selector));
    std::snprintf(selector->readableKey, sizeof selector->readableKey, "__qkasync_SELECT_RTAB_%p__",
                  static_cast<void*>(selector));
    std::snprintf(selector->writableKey, sizeof selector->writableKey, "__qkasync_SELECT_WTAB_%p__",
                  static_cast<void*>(selector));
    selectors().insert(selector);
    lua_pushlightuserdata(L, selector);
    return 1;
}

int selectSockets(lua_State* L)
{
    const int count = lua_gettop(L);
    if (count != 5)
        return luaL_error(L, "_select has wrong number of arguments: %d, was expecting 5 \n", count);
    // Only selectors made by new_selector: any other userdata would be written to as one.
    const void* pointer = lua_type(L, 1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, 1) : nullptr;
    if (!pointer || selectors().count(pointer) == 0)
        return typeError(L, 1, "qkasync.selector");
    if (!lua_isnumber(L, 4))
        return typeError(L, 4, "number");
    auto* selector = static_cast<Selector*>(const_cast<void*>(pointer));
    if (selector->busy)
        return luaL_error(L, "_select running\n");

    selector->maxDescriptor = -1;
    selector->result = -1;
    FD_ZERO(&selector->readSet);
    FD_ZERO(&selector->writeSet);
    const double timeout = lua_tonumber(L, 4);

    lua_settop(L, 5);
    lua_newtable(L); // stack: args..., index
    lua_newtable(L); // stack: args..., index, readable
    lua_newtable(L); // stack: args..., index, readable, writable
    const int index = 6;
    const int readable = 7;
    const int writable = 8;
    collect(L, 2, &selector->readSet, *selector, index);
    collect(L, 3, &selector->writeSet, *selector, index);

    if (collectBuffered(L, 2, *selector, readable) > 0) {
        if (!lua_isfunction(L, 5))
            return typeError(L, 5, "function");
        lua_pushvalue(L, 5);          // stack: ..., callback
        pushAssoc(L, readable);       // stack: ..., callback, readable result
        lua_pushnil(L);
        lua_pushnil(L);               // stack: ..., callback, readable result, nil, nil
        callNow(L, 3);                // stack: args..., index, readable, writable
        lua_pushvalue(L, writable);   // stack: ..., writable
        return 1;
    }

    Scheduler* scheduler = detail::mainThreadScheduler();
    if (!scheduler)
        return luaL_error(L, "_select has no main-thread scheduler to complete on\n");
    selector->block = timeout;
    selector->total = -1.0;
    selector->start = Clock::now();
    lua_pushvalue(L, index);
    lua_setfield(L, LUA_REGISTRYINDEX, selector->indexKey);
    lua_pushvalue(L, readable);
    lua_setfield(L, LUA_REGISTRYINDEX, selector->readableKey);
    lua_pushvalue(L, writable);
    lua_setfield(L, LUA_REGISTRYINDEX, selector->writableKey);
    selector->handler = lua_isfunction(L, 5) ? toluafix_ref_function(L, 5, 0) : 0;
    selector->busy = true;
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::SOCKET_SELECT, complete, selector,
                                          [selector] { waitForSockets(selector); }, scheduler);
    lua_settop(L, 1);
    return 1;
}

constexpr luaL_Reg kQkasyncFunctions[] = {
    {"new_selector", newSelector},
    {"select", selectSockets},
    {nullptr, nullptr},
};

} // namespace

} // namespace gx

int luaopen_qkasync(lua_State* L)
{
    luaL_register(L, "qkasync", gx::kQkasyncFunctions); // stack: qkasync
    return 1;
}
