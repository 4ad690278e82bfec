// LuaCallFunc: the script callback with the action and its node, clones that register their own id for the same
// Lua function, and ids released with the action.
#include "gx/scripting/lua/lua_call_func.h"

#include "gx/base/autorelease_pool.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "tests/scripting/lua/lua_test_classes.h"

#include <lua.hpp>

#include <gtest/gtest.h>

namespace gx {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

class LuaCallFuncTest : public test::LuaClassTest
{
protected:
    int newFunction()
    {
        EXPECT_EQ(luaL_loadstring(L, "return function() end"), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_settop(L, 0);
        return handler;
    }

    // Whether both ids lead to the same Lua function.
    bool sameFunction(int a, int b)
    {
        toluafix_get_function_by_refid(L, a);
        toluafix_get_function_by_refid(L, b);
        const bool same = lua_isfunction(L, -1) && lua_rawequal(L, -1, -2);
        lua_settop(L, 0);
        return same;
    }

    bool holdsFunction(int handler)
    {
        toluafix_get_function_by_refid(L, handler);
        const bool held = lua_isfunction(L, -1);
        lua_settop(L, 0);
        return held;
    }
};

TEST_F(LuaCallFuncTest, ExecuteCallsTheScriptCallbackWithTheActionAndItsNode)
{
    void* seenSelf = nullptr;
    Node* seenNode = nullptr;
    auto* action = new LuaCallFunc();
    action->initWithFunction([&](void* self, Node* target) {
        seenSelf = self;
        seenNode = target;
    });
    Node* node = Node::create();
    action->startWithTarget(node);
    action->step(0);
    EXPECT_EQ(action, seenSelf);
    EXPECT_EQ(node, seenNode);
    EXPECT_TRUE(action->isDone());
    action->release();

    // Without a script callback the native one of the base runs.
    int calls = 0;
    auto* native = new LuaCallFunc();
    native->CallFuncN::initWithFunction([&calls](Node*) { ++calls; });
    native->startWithTarget(node);
    native->update(1);
    EXPECT_EQ(1, calls);
    native->release();
}

TEST_F(LuaCallFuncTest, ClonesTakeTheirOwnIdForTheSameFunction)
{
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    auto* action = new LuaCallFunc();
    int calls = 0;
    action->initWithFunction([&calls](void*, Node*) { ++calls; });
    EXPECT_EQ(nullptr, action->clone()) << "no Lua function registered";

    const int handler = newFunction();
    registry->addObjectHandler(action, handler, HandlerType::CALLFUNC);
    LuaCallFunc* copy = action->clone();
    ASSERT_NE(nullptr, copy);
    const int copyHandler = registry->getObjectHandler(copy, HandlerType::CALLFUNC);
    EXPECT_NE(0, copyHandler);
    EXPECT_NE(handler, copyHandler);
    EXPECT_TRUE(sameFunction(handler, copyHandler));
    copy->update(1);
    EXPECT_EQ(1, calls) << "the copy has the script callback too";
    EXPECT_EQ(copyHandler == 0, static_cast<Clonable*>(action)->clone() == nullptr) << "through Clonable too";

    // Engine-made clones are never pushed: the action's own death releases its id.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(holdsFunction(copyHandler));
    EXPECT_TRUE(holdsFunction(handler));
    action->release();
    EXPECT_FALSE(holdsFunction(handler));
    EXPECT_EQ(0, registry->getObjectHandler(action, HandlerType::CALLFUNC));
}

} // namespace
} // namespace gx
