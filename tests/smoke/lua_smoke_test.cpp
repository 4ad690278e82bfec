// LuaJIT with tolua++ classes calling back into C++, and LuaSocket's cores.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <luajit.h>
}
#include <tolua++.h>

// Declared by hand with C linkage, so that the names match the unmangled symbols of the C
// libraries.
extern "C" int luaopen_socket_core(lua_State* L);
extern "C" int luaopen_mime_core(lua_State* L);

namespace {

struct Counter
{
    int total = 0;
    void add(int n) { total += n; }
};

// Called as Counter:new(), so the class table arrives as argument 1 and is ignored. After
// tolua_register_gc the Lua collector owns the object and frees it through counterCollect; C++
// must not delete it as well.
int counterNew(lua_State* L)
{
    tolua_pushusertype(L, new Counter(), "Counter");
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int counterAdd(lua_State* L)
{
    tolua_Error err;
    // The || stops at the first mismatch, so err describes that argument when tolua_error formats
    // it.
    if (!tolua_isusertype(L, 1, "Counter", 0, &err) || !tolua_isnumber(L, 2, 0, &err)) {
        // Raises a Lua error and does not come back, which keeps the cast below from seeing a
        // foreign receiver.
        tolua_error(L, "#ferror in function 'add'.", &err);
        return 0;
    }
    auto* self = static_cast<Counter*>(tolua_tousertype(L, 1, nullptr));
    self->add(static_cast<int>(tolua_tonumber(L, 2, 0)));
    tolua_pushnumber(L, self->total);
    return 1;
}

int counterCollect(lua_State* L)
{
    delete static_cast<Counter*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

void registerCounter(lua_State* L)
{
    // Has to run first: it sets up the registry tables that the calls below fill.
    tolua_open(L);
    tolua_usertype(L, "Counter");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Counter", "Counter", "", counterCollect);
    tolua_beginmodule(L, "Counter");
    tolua_function(L, "new", counterNew);
    tolua_function(L, "add", counterAdd);
    // Closes the Counter table; the next call closes the global one, matching the two beginmodule
    // calls.
    tolua_endmodule(L);
    tolua_endmodule(L);
}

} // namespace

TEST(LuaSmoke, ToluaClassCallsIntoCpp)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    registerCounter(L);
    // The total goes 0, 2, 42, which shows that both calls reached the same C++ object.
    ASSERT_EQ(0, luaL_dostring(L, "local c = Counter:new(); c:add(2); result = c:add(40)"))
        << lua_tostring(L, -1);
    lua_getglobal(L, "result");
    EXPECT_EQ(42, lua_tointeger(L, -1));
    lua_pop(L, 1);

    // A wrong receiver raises tolua++'s error rather than crashing.
    EXPECT_NE(0, luaL_dostring(L, "Counter.add(5, 1)"));
    lua_pop(L, 1);

    lua_getglobal(L, "jit");
    EXPECT_TRUE(lua_istable(L, -1)) << "the VM must be LuaJIT";
    lua_pop(L, 1);
    lua_close(L);
}

TEST(LuaSmoke, SocketAndMimeCoresOpen)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_socket_core);
    ASSERT_EQ(0, lua_pcall(L, 0, 1, 0));
    lua_getfield(L, -1, "gettime");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 2);

    lua_pushcfunction(L, luaopen_mime_core);
    ASSERT_EQ(0, lua_pcall(L, 0, 1, 0));
    lua_getfield(L, -1, "b64");
    // The bytes 0x67 0x78 split into the six-bit groups 25, 55 and 32, giving Z, 3 and g, plus one
    // pad sign.
    lua_pushstring(L, "gx");
    ASSERT_EQ(0, lua_pcall(L, 1, 1, 0));
    EXPECT_STREQ("Z3g=", lua_tostring(L, -1));
    lua_pop(L, 2);
    lua_close(L);
}
