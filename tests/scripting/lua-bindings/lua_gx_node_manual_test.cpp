// gx.Node's hand-written functions: node events, the Lua update, enumeration with a Lua predicate, table-or-number
// setters, and their exact error texts.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/base/scheduler.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "tests/scripting/lua/lua_engine_classes.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Gives each test a node called "root", reachable as m_node from C++ and as the global node from
// scripts, so an action on one side can be checked on the other.
class LuaNodeManualTest : public test::LuaEngineClassTest
{
protected:
    void SetUp() override
    {
        test::LuaEngineClassTest::SetUp();
        m_node = Node::create();
        m_node->setName("root");
        // The type name decides which methods the script finds on the value, so it has to be the
        // registered class name.
        pushAs("node", m_node, "gx.Node");
    }

    // Makes a named child and returns a borrowed pointer; the parent keeps the child alive.
    // Children keep the order of these calls, which the enumeration test relies on.
    Node* named(const char* name, Node* parent)
    {
        Node* child = Node::create();
        child->setName(name);
        parent->addChild(child);
        return child;
    }

    // The id of the function registered for node events, read from the handler manager. It changes
    // when a handler is replaced, so a test that wants to ask about the old function must save the
    // id first.
    int nodeHandler() { return ScriptHandlerMgr::getInstance()->getObjectHandler(m_node, HandlerType::NODE); }

    Node* m_node = nullptr;
};

TEST_F(LuaNodeManualTest, NodeEventsFollowTheLifeCycleAndAReplacedHandlerIsReleased)
{
    run("node:registerScriptHandler(function(event) note('first', event) end)");
    const int first = nodeHandler();
    // Stops the test here, because with id 0, meaning no handler, the release check below would
    // pass without proving anything.
    ASSERT_NE(first, 0);
    run("node:registerScriptHandler(function(event) note(event) end)");
    EXPECT_FALSE(holdsFunction(first)) << "the replaced function leaves the function table";
    EXPECT_TRUE(holdsFunction(nodeHandler()));

    // One add and one remove walk the node through its whole life in the scene. The order of the
    // five events is part of the contract with scripts, and an entry starting with "first" would
    // betray the replaced handler.
    m_scene->addChild(m_node);
    m_node->removeFromParent();
    EXPECT_EQ(calls(), "enter|enterTransitionFinish|exitTransitionStart|exit|cleanup");

    // Saved before unregistering, since afterwards the manager no longer gives it.
    const int second = nodeHandler();
    run("node:unregisterScriptHandler()");
    EXPECT_FALSE(holdsFunction(second));
    // The node enters the scene again, which would note "enter" if the handler were still
    // attached.
    m_scene->addChild(m_node);
    EXPECT_EQ(calls(), "");
}

// Drives the scheduler by hand, so each update call is one frame with a known delta. Next to the
// calls, the number of held functions is followed to see that replacing and stopping let go of the
// old function.
TEST_F(LuaNodeManualTest, LuaUpdateRunsEveryFrameUntilReplacedOrStopped)
{
    m_scene->addChild(m_node);
    Scheduler* scheduler = m_director->getScheduler();
    // The baseline for the later counts; the engine may hold functions of its own.
    const int before = heldFunctions();

    run("node:scheduleUpdateWithPriorityLua(function(dt) note('a', dt) end, 0)");
    scheduler->update(0.5f);
    scheduler->update(0.25f);
    EXPECT_EQ(calls(), "a 0.5|a 0.25");

    // The second function replaces the first, which is released.
    run("node:scheduleUpdateWithPriorityLua(function(dt) note('b', dt) end, 1)");
    // Still one more than the baseline, not two: the second function took the place of the first.
    EXPECT_EQ(heldFunctions(), before + 1);
    scheduler->update(0.5f);
    EXPECT_EQ(calls(), "b 0.5");

    // A priority that does not convert schedules nothing and keeps nothing.
    EXPECT_EQ(outcome("node:scheduleUpdateWithPriorityLua(function() note('c') end, 'high')"), "");
    // The empty outcome above means no value and no error. The function passed along with 'high'
    // is not held, and the one from before still is.
    EXPECT_EQ(heldFunctions(), before + 1);

    run("node:unscheduleUpdate()");
    // One more frame after the stop shows that nothing is called any more.
    scheduler->update(0.5f);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(heldFunctions(), before);
}

TEST_F(LuaNodeManualTest, EnumerationVisitsByNameOrDepthAndStopsAtTrue)
{
    // The tree is root with children a and b, and a has a1, a2 and a second a. The inner a is
    // created last but belongs to the first branch, so a walk in depth reaches it before b.
    Node* a = named("a", m_node);
    named("a1", a);
    named("a2", a);
    named("b", m_node);
    named("a", a);

    // A boolean first argument picks the depth: true walks all descendants, false the direct
    // children. A string is a name to match: 'a' finds only the direct child, '//a' finds it at
    // both levels, and 'a/a2' follows a path. Returning the number 1 also ends the walk, as Lua
    // counts it as true.
    const struct
    {
        const char* arguments;
        const char* visited;
    } rows[] = {
        {"true, visit", "a|a1|a2|a|b"},
        {"false, visit", "a|b"},
        {"'a', visit", "a"},
        {"'//a', visit", "a|a"},
        {"'a/a2', visit", "a2"},
        // The walk ends at the first true.
        {"true, function(child) note(child:getName()) return child:getName() == 'a2' end", "a|a1|a2"},
        {"false, function(child) note(child:getName()) return 1 end", "a"},
        // A number is a name; nil names nothing.
        {"7, visit", ""},
        {"nil, visit", ""},
    };
    // Names come from a stand-in getName, registered the way a generated entry would be.
    run("if not gx.Node.getName then gx.Node.getName = function(self) return nameOf(self) end end "
        "visit = function(child) note(child:getName()) end");
    // The lambda captures nothing, so it converts to a plain C function for Lua. The userdata is
    // read as a Ref pointer first and then cast down to Node, and "?" stands for a value that
    // gives no node.
    lua_pushcfunction(L, [](lua_State* state) {
        auto* node = static_cast<Node*>(static_cast<Ref*>(tolua_tousertype(state, 1, nullptr)));
        lua_pushstring(state, node ? node->getName().c_str() : "?");
        return 1;
    });
    // Setting the global after the script above is fine: Lua looks nameOf up when getName is
    // called, not when it is defined.
    lua_setglobal(L, "nameOf");

    // Taken after the helpers exist, so only the predicates can move the count.
    const int before = heldFunctions();
    for (const auto& row : rows) {
        // The call answers the node itself whether or not anything matched, which allows chaining.
        EXPECT_EQ(outcome(std::string("return node:enumerateChildren(") + row.arguments + ") == node"), "true")
            << row.arguments;
        EXPECT_EQ(calls(), row.visited) << row.arguments;
        EXPECT_EQ(heldFunctions(), before) << "the predicate is released when the walk ends: " << row.arguments;
    }
    // A predicate that fails is released too, and the walk goes on.
    EXPECT_EQ(outcome("return node:enumerateChildren(false, function(child) note('x') error('boom') end) == node"),
              "true");
    // Both direct children were visited: the error in the first call counts as "not true" and does
    // not end the walk.
    EXPECT_EQ(calls(), "x|x");
    EXPECT_EQ(heldFunctions(), before);
}

TEST_F(LuaNodeManualTest, SettersTakeTablesOrNumbersAndChain)
{
    EXPECT_EQ(outcome("return node:setContentSize(100, 50) == node"), "true");
    EXPECT_TRUE(m_node->getContentSize().equals(Size(100, 50)));
    EXPECT_EQ(outcome("return node:setContentSize({width = 30}):setAnchorPoint(0.25, 1) == node"), "true");
    // The height missing from the table is read as 0 and does not keep the earlier 50.
    EXPECT_TRUE(m_node->getContentSize().equals(Size(30, 0)));
    EXPECT_EQ(m_node->getAnchorPoint(), Vec2(0.25f, 1));
    EXPECT_EQ(outcome("return node:setAnchorPoint({x = 0.5, y = 0}) == node"), "true");
    EXPECT_EQ(m_node->getAnchorPoint(), Vec2(0.5f, 0));

    // A failed conversion returns nothing and changes nothing.
    EXPECT_EQ(outcome("return select('#', node:setContentSize('wide'))"), "0");
    // select('#') counts the returned values, so 0 means nothing at all came back, which a
    // comparison with nil could not tell apart.
    EXPECT_EQ(outcome("return select('#', node:setAnchorPoint(1, 'high'))"), "0");
    EXPECT_TRUE(m_node->getContentSize().equals(Size(30, 0)));

    m_node->setPosition(Vec2(3, 4));
    EXPECT_EQ(outcome("return node:getPosition()"), "3 4");
    // Two numbers are accepted and ignored; the position is only read.
    EXPECT_EQ(outcome("return node:getPosition(1, 2)"), "3 4");

    // With position and anchor at zero, the node's own transform adds no shift, and the
    // translation read below comes from the additional transform alone.
    m_node->setPosition(Vec2::ZERO);
    m_node->setAnchorPoint(Vec2::ZERO);
    EXPECT_EQ(outcome("return node:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 5, ty = 7}) == node"),
              "true");
    // Elements 12 and 13 of the column-major matrix are the X and Y translation, here tx and ty.
    EXPECT_FLOAT_EQ(m_node->getNodeToParentTransform().m[12], 5);
    EXPECT_FLOAT_EQ(m_node->getNodeToParentTransform().m[13], 7);
    // Without every affine field the table is read as a matrix.
    EXPECT_EQ(outcome("return node:setAdditionalTransform({1,0,0,0, 0,1,0,0, 0,0,1,0, 9,2,0,1}) == node"), "true");
    // The new transform replaces the earlier one: X is 9, not 5 + 9 = 14.
    EXPECT_FLOAT_EQ(m_node->getNodeToParentTransform().m[12], 9);

    EXPECT_EQ(outcome("return node:setRotationQuat({z = 1}) == node"), "true");
    EXPECT_EQ(m_node->getRotationQuat().z, 1);
    // Missing fields of a quaternion are 0 too, w included, so {z = 1} is a half turn about Z and
    // not the identity, whose w is 1.
    EXPECT_EQ(m_node->getRotationQuat().w, 0);
}

// Runs without the fixture, on a stack of its own, to see the class as start-up leaves it: each
// function in the gx.Node patch rows must be the one found in the class table.
TEST(LuaNodeManual, StartUpPatchesTheGeneratedNodeClass)
{
    registerLuaModules();
    LuaStack* stack = LuaStack::create();
    ASSERT_NE(stack, nullptr);
    // Holds the stack for the length of the test; the release at the end gives this reference
    // back.
    stack->retain();
    lua_State* L = stack->getLuaState();
    // The class table sits in the Lua registry under the type's name.
    lua_getfield(L, LUA_REGISTRYINDEX, "gx.Node"); // stack: class
    ASSERT_TRUE(lua_istable(L, -1)) << "the generated module registers gx.Node";
    size_t checked = 0;
    for (const LuaClassPatch& row : hand::coreClassExtensions()) {
        if (std::string(row.luaName) != "gx.Node")
            continue;
        for (const LuaPatchFunction& entry : row.functions) {
            // The class stays at -1 only because each function is popped before the next lookup. A
            // missing entry would read as nil, give a null function pointer and so fail the
            // comparison.
            lua_getfield(L, -1, entry.name); // stack: class, function
            EXPECT_EQ(lua_tocfunction(L, -1), entry.function) << entry.name;
            lua_pop(L, 1);
            ++checked;
        }
    }
    // Without this the test would pass if no row named gx.Node, as the loop would then compare
    // nothing.
    EXPECT_GT(checked, 0u) << "the described patch rows hold gx.Node's entries";
    lua_pop(L, 1);
    stack->release();
}

TEST_F(LuaNodeManualTest, ErrorTextsAreExact)
{
    // The texts are irregular and must be copied as they are. Some end in a space and a line
    // break, others in a bare line break, and the "invalid 'cobj'" ones in neither. The scheduling
    // entry writes its name with a capital G. Called with a dot, the first value becomes self, so
    // unregisterScriptHandler(1) complains about argument #1, while the same call with a colon has
    // one argument too many.
    const struct
    {
        const char* code;
        const char* message;
    } rows[] = {
        {"node:registerScriptHandler()",
         "gx.Node:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"node:registerScriptHandler(5)", "error in function 'tolua_gx_Node_registerScriptHandler'.\n     argument #2 "
                                          "is 'number'; '[not function]' expected.\n"},
        {"gx.Node.registerScriptHandler(nil, print)",
         "invalid 'self' in function 'tolua_gx_Node_registerScriptHandler'\n"},
        {"node.unregisterScriptHandler(1)", "error in function 'tolua_gx_Node_unregisterScriptHandler'.\n     "
                                            "argument #1 is 'number'; 'gx.Node' expected.\n"},
        {"node:unregisterScriptHandler(1)",
         "gx.Node:unregisterScriptHandler has wrong number of arguments: 1, was expecting 0\n"},
        {"node:scheduleUpdateWithPriorityLua(print)",
         "gx.Node:scheduleUpdateWithPriorityLua has wrong number of arguments: 1, was expecting 2\n"},
        {"gx.Node.scheduleUpdateWithPriorityLua(nil, print, 1)",
         "invalid 'self' in function 'tolua_Gx_Node_scheduleUpdateWithPriorityLua'\n"},
        {"node:scheduleUpdateWithPriorityLua(1, 1)",
         "error in function 'tolua_Gx_Node_scheduleUpdateWithPriorityLua'.\n     argument #2 is 'number'; '[not "
         "function]' expected.\n"},
        {"node:unscheduleUpdate(true)", "gx.Node:unscheduleUpdate has wrong number of arguments: 1, was expecting 0\n"},
        {"node:getPosition(1, 2, 3)",
         "gx.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n"},
        {"node:getPosition('a')", "error in function 'tolua_gx_Node_getPosition'.\n     argument #2 is 'string'; "
                                  "'number' expected.\n"},
        {"node:setContentSize(1, 2, 3)", "gx.Node:setContentSize has wrong number of arguments: 3, was expecting 1 \n"},
        {"gx.Node.setContentSize(nil, 1)", "invalid 'cobj' in function 'lua_gx_Node_setContentSize'"},
        {"node:setAnchorPoint()", "gx.Node:setAnchorPoint has wrong number of arguments: 0, was expecting 1 \n"},
        {"node:enumerateChildren('name')", "enumerateChildren has wrong number of arguments: 1, was expecting 2 \n"},
        {"node:enumerateChildren('name', 1)", "error in function 'lua_gx_Node_enumerateChildren'.\n     argument #3 "
                                              "is 'number'; '[not function]' expected.\n"},
        {"node:enumerateChildren({}, print)", "error in function 'lua_gx_Node_enumerateChildren'.\n     argument #2 "
                                              "is 'table'; 'boolean' expected.\n"},
        // Conversions that fail here end in the wrong-count text although the count is right.
        {"node:setAdditionalTransform({1, 2})",
         "gx.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1 \n"},
        {"node:setRotationQuat(5)", "gx.Node:setRotationQuat has wrong number of arguments: 1, was expecting 1 \n"},
        {"gx.Node.setRotationQuat(nil, {})", "invalid 'cobj' in function 'lua_gx_Node_setRotationQuat'"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcome(row.code), row.message) << row.code;
}

} // namespace
} // namespace gx
