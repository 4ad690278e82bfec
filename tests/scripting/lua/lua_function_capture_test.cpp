#include "gx/scripting/lua/lua_function_capture.h"

#include "gx/base/script_engine_manager.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "tests/scripting/lua/lua_test_classes.h"

#include <lua.hpp>

#include <gtest/gtest.h>

namespace gx {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using test::LuaTestNode;

LuaTestNode* s_node = nullptr;

// node:onEvent(f): way A.
int onEvent(lua_State* L)
{
    lua_pushinteger(L, luaCaptureObjectHandler(L, 2, "tolua_gx_Node_onEvent", s_node, HandlerType::NODE));
    return 1;
}

// node:addListener(f): way D.
int addListener(lua_State* L)
{
    lua_pushinteger(L, luaCaptureCustomHandler(L, 2, "tolua_gx_Node_addListener", s_node));
    return 1;
}

// visit(f, fail): way C, one-shot; the id goes when the call ends, also when the binding then raises.
int visit(lua_State* L)
{
    ScopedLuaHandler handler(luaCaptureFunction(L, 1, "tolua_gx_visit"));
    lua_pushinteger(L, handler.get());
    lua_setglobal(L, "lastVisit");
    luaCallHandler(handler.get(), [](LuaStack& stack) {
        stack.pushInt(1);
        return 1;
    });
    if (lua_toboolean(L, 2))
        return luaBindingError(L, LuaErrorText::InvalidArguments, "tolua_gx_visit");
    return 0;
}

class LuaFunctionCaptureTest : public test::LuaClassTest
{
protected:
    void SetUp() override
    {
        test::LuaClassTest::SetUp();
        s_node = new LuaTestNode("node");
        pushAs("node", s_node, "gx.Node");
        lua_register(L, "onEvent", onEvent);
        lua_register(L, "addListener", addListener);
        lua_register(L, "visit", visit);
    }
    void TearDown() override
    {
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(s_node);
        s_node->release();
        s_node = nullptr;
        test::LuaClassTest::TearDown();
    }

    bool holdsFunction(int handler)
    {
        toluafix_get_function_by_refid(L, handler);
        const bool held = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return held;
    }
    int global(const char* name)
    {
        lua_getglobal(L, name);
        const int value = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return value;
    }
};

TEST_F(LuaFunctionCaptureTest, ObjectHandlersReplaceCustomOnesAccumulate)
{
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    run("first = onEvent(node, function() end) second = onEvent(node, function() end)");
    const int first = global("first");
    const int second = global("second");
    EXPECT_FALSE(holdsFunction(first)) << "a second handler of the type releases the first";
    EXPECT_TRUE(holdsFunction(second));
    EXPECT_EQ(registry->getObjectHandler(s_node, HandlerType::NODE), second);

    run("a = addListener(node, function() end) b = addListener(node, function() end)");
    const int a = global("a");
    const int b = global("b");
    EXPECT_NE(a, b);
    EXPECT_TRUE(holdsFunction(a));
    EXPECT_TRUE(holdsFunction(b));
    registry->removeObjectAllHandlers(s_node);
    EXPECT_FALSE(holdsFunction(a));
    EXPECT_FALSE(holdsFunction(b));
    EXPECT_FALSE(holdsFunction(second));

    // No object, nothing captured.
    LuaTestNode* node = s_node;
    s_node = nullptr;
    EXPECT_EQ(run("return onEvent(node, print) + addListener(node, print)"), "0");
    s_node = node;
}

TEST_F(LuaFunctionCaptureTest, OneShotFunctionsAreCalledOnTheCurrentStackAndReleased)
{
    EXPECT_EQ(run("visit(function(n) seen = n end) return seen"), "1");
    EXPECT_FALSE(holdsFunction(global("lastVisit")));

    // A Lua error raised by the binding unwinds its frame: the id is released all the same.
    EXPECT_NE(run("visit(function() end, true)").find("invalid arguments in function 'tolua_gx_visit'"),
              std::string::npos);
    EXPECT_FALSE(holdsFunction(global("lastVisit")));
}

TEST_F(LuaFunctionCaptureTest, CallsByIdAfterTheEngineIsReplacedReachTheNewState)
{
    installEngine();
    ASSERT_EQ(luaL_dostring(L, "f = function(n) return n + 40 end"), 0);
    lua_getglobal(L, "f");
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    EXPECT_EQ(luaCallHandler(handler, [](LuaStack& stack) {
                  stack.pushInt(2);
                  return 1;
              }),
              42);
    luaReleaseHandler(handler);
    EXPECT_FALSE(holdsFunction(handler));

    // Without an engine nothing is pushed or called.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    bool pushed = false;
    EXPECT_EQ(luaCallHandler(handler, [&](LuaStack&) {
                  pushed = true;
                  return 0;
              }),
              0);
    EXPECT_FALSE(pushed);
    EXPECT_EQ(luaCurrentStack(), nullptr);
    installEngine();
}

} // namespace
} // namespace gx
