// gx.Node's appearance, actions, services, components and life cycle from scripts, and gx.Component: opacity and
// colour taking their low bits, the camera mask reaching descendants or not, actions by tag and flags, components by
// name, the update reaching the script handler, and the entries that need what scripts cannot give.
#include "gx/actions/action.h"
#include "gx/actions/action_interval.h"
#include "gx/scene/component.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/log_capture.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Both members point at string literals and own nothing. A zero byte inside a script is therefore
// written as a Lua escape, since a real one would end the C string early.
struct Row
{
    const char* snippet;
    const char* expected;
};

// A component that counts its updates; it has no Lua class of its own.
class CountingComponent : public Component
{
public:
    // After autorelease the pool holds the creating reference. The caller gets a borrowed pointer
    // and must hand the component to an owner, such as a node, to keep it beyond the pool's next
    // clearing.
    static CountingComponent* create()
    {
        auto* component = new CountingComponent();
        component->init();
        component->autorelease();
        return component;
    }
    // Stores each delta instead of a bare count, so a test can check both how often the update
    // came and with what value.
    void update(float delta) override { seen.push_back(delta); }
    std::vector<float> seen;
};

class LuaGxNodeAppearanceTest : public test::LuaBindingTest
{
protected:
    // Clears the names the tests share while the Lua state still exists. Other globals are cleared
    // by the test that makes them.
    void TearDown() override
    {
        run("n = nil c = nil g = nil k = nil");
        LuaBindingTest::TearDown();
    }

    // Rows share one Lua state and run top to bottom, so many of them start from what the row
    // before left behind. Moving or removing a row can change the result of later ones.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }
};

// Masks are joined without a separator, so "422" means 4 on n and 2 on both c and g. Without a
// second argument setCameraMask reaches all descendants; with false it changes n alone. The mask
// keeps 16 bits: 65537 - 65536 = 1 and 70000 - 65536 = 4464. Visibility is separate: hiding c
// leaves g:isVisible() true, and only the global check, which looks at the ancestors, turns false.
TEST_F(LuaGxNodeAppearanceTest, OpacityColourVisibilityAndCameraMask)
{
    // Builds the chain n, c, g, so that a change on n can be followed to a child and a grandchild.
    run("n = gx.Node:create() c = gx.Node:create() g = gx.Node:create() n:addChild(c) c:addChild(g) "
        "function rgb(v) return v.r .. ',' .. v.g .. ',' .. v.b end");
    // Values above 255 wrap: 300 - 256 = 44, 256 gives 0 and 510 - 256 = 254. Negative ones become
    // 0 and do not wrap to 251, and fractions are cut, so 128.7 gives 128. Displayed values are
    // the node's own scaled by the parent's: 255 * 128 / 255 = 128 on the child while cascading is
    // on. Turning it off restores the child's 255. A plain node ignores setOpacityModifyRGB, so
    // its getter stays false.
    expectRows({
        // Opacity keeps its low 8 bits, without an error.
        {"n:setOpacity(300) return n:getOpacity() .. ' ' .. n:getDisplayedOpacity()", "44 44"},
        {"n:setOpacity(-5) return n:getOpacity()", "0"},
        {"n:setOpacity(255.9) return n:getOpacity()", "255"},
        {"n:setOpacity(256) return n:getOpacity()", "0"},
        {"n:setOpacity(255) n:updateDisplayedOpacity(510) return n:getDisplayedOpacity()", "254"},
        {"n:setCascadeOpacityEnabled(true) n:setOpacity(128) local cascaded = c:getDisplayedOpacity() "
         "n:setCascadeOpacityEnabled(false) return cascaded .. ' ' .. c:getDisplayedOpacity() .. ' ' .. "
         "tostring(n:isCascadeOpacityEnabled())",
         "128 255 false"},
        {"n:setColor({r = 300, g = -1, b = 128.7}) return rgb(n:getColor()) .. ' ' .. rgb(n:getDisplayedColor())",
         "44,0,128 44,0,128"},
        {"n:setColor({r = 255, g = 255, b = 255}) n:updateDisplayedColor({r = 255, g = 0, b = 255}) "
         "return rgb(n:getDisplayedColor())",
         "255,0,255"},
        {"n:setCascadeColorEnabled(true) n:setColor({r = 0, g = 255, b = 0}) "
         "local cascaded = rgb(c:getDisplayedColor()) n:setCascadeColorEnabled(false) return cascaded .. ' ' .. rgb(c:getDisplayedColor()) .. ' ' .. "
         "tostring(n:isCascadeColorEnabled())",
         "0,255,0 255,255,255 false"},
        {"n:setOpacityModifyRGB(true) return tostring(n:isOpacityModifyRGB())", "false"},

        {"return n:getCameraMask() .. g:getCameraMask()", "11"},
        {"n:setCameraMask(2) return n:getCameraMask() .. c:getCameraMask() .. g:getCameraMask()", "222"},
        {"n:setCameraMask(4, false) return n:getCameraMask() .. c:getCameraMask() .. g:getCameraMask()", "422"},
        {"n:setCameraMask(65537, false) local low = n:getCameraMask() n:setCameraMask(70000, false) "
         "return low .. ' ' .. n:getCameraMask()",
         "1 4464"},
        {"return n:setCameraMask(1, true, 1)",
         "gx.Node:setCameraMask has wrong number of arguments: 3, was expecting 1 \n"},
        {"return n:setCameraMask('a')", "invalid arguments in function 'lua_gx_Node_setCameraMask'"},

        {"return tostring(g:isVisible()) .. tostring(g:isVisibleInGlobal())", "truetrue"},
        {"c:setVisible(false) return tostring(g:isVisible()) .. tostring(g:isVisibleInGlobal()) .. "
         "tostring(n:isVisibleInGlobal())",
         "truefalsetrue"},
    });
}

// A node running three actions: a and b tagged 5 (b flagged 1), c tagged 6 (flagged 2), made in C++ and handed
// over (their class has no Lua name of its own: they arrive as gx.Action).
TEST_F(LuaGxNodeAppearanceTest, ActionsByTagAndFlags)
{
    run("n = gx.Node:create()");
    // A borrowed pointer; the Lua global n stands for the same node, which lets the end of the
    // test check the count from C++.
    Node* node = global<Node>("n");
    const struct
    {
        const char* name;
        int tag;
        unsigned int flags;
    } made[] = {{"a", 5, 0}, {"b", 5, 1}, {"c", 6, 2}};
    for (const auto& m : made) {
        // Nothing in this test advances time, so an action leaves the node only when a row stops
        // it.
        Action* action = DelayTime::create(10.0f);
        action->setTag(m.tag);
        action->setFlags(m.flags);
        // The userdata is pushed and lua_setglobal pops it again, which leaves the stack as it was
        // for the next round.
        m_stack->pushObject(action, "gx.Action"); // stack: action
        lua_setglobal(L, m.name);
    }
    // The running set changes from row to row. Three actions start; stopping one with tag 5 drops
    // a and leaves b and c. Running a again makes three, and stopping all with tag 5 leaves c.
    // Running b makes two, and flags 2 stop c, since 2 & 2 is set, but not b, since 1 & 2 is 0.
    // Stopping b leaves none. Flags 0 match nothing, even a, whose own flags are 0.
    expectRows({
        // runAction answers what it was given: the same userdata, or nil for nil.
        {"local same = rawequal(n:runAction(a), a) and rawequal(n:runAction(b), b) and rawequal(n:runAction(c), c) "
         "return tostring(same) .. ' ' .. tostring(n:runAction(nil)) .. ' ' .. n:getNumberOfRunningActions()",
         "true nil 3"},
        {"return n:getNumberOfRunningActionsByTag(5) .. ' ' .. n:getNumberOfRunningActionsByTag(9) .. ' ' .. "
         "tostring(rawequal(n:getActionByTag(5), a)) .. ' ' .. tostring(n:getActionByTag(9))",
         "2 0 true nil"},
        {"return tostring(rawequal(n:stopAction(nil), n) and rawequal(n:stopActionsByFlags(0), n)) .. ' ' .. "
         "n:getNumberOfRunningActions()",
         "true 3"},
        // The first with the tag goes; b answers for the tag after it.
        {"n:stopActionByTag(5) return n:getNumberOfRunningActions() .. ' ' .. tostring(rawequal(n:getActionByTag(5), "
         "b))",
         "2 true"},
        {"n:runAction(a) n:stopAllActionsByTag(5) return n:getNumberOfRunningActions() .. ' ' .. "
         "tostring(rawequal(n:getActionByTag(6), c))",
         "1 true"},
        {"n:runAction(b) n:stopActionsByFlags(2) return n:getNumberOfRunningActions() .. ' ' .. "
         "tostring(rawequal(n:getActionByTag(5), b))",
         "1 true"},
        {"n:stopAction(b) return n:getNumberOfRunningActions()", "0"},
        {"return n:runAction(n)", "invalid arguments in function 'lua_gx_Node_runAction'"},
        {"return n:getActionByTag('x')", "invalid arguments in function 'lua_gx_Node_getActionByTag'"},
        {"return n:stopAllActionsByTag()",
         "gx.Node:stopAllActionsByTag has wrong number of arguments: 0, was expecting 1 \n"},
    });
    // The C++ side agrees with the last script count.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // TearDown clears c as well, but knows nothing of a and b.
    run("a = nil b = nil c = nil");
}

TEST_F(LuaGxNodeAppearanceTest, ComponentsByName)
{
    // The name is set before the component is added, because the node looks its components up by
    // name.
    run("n = gx.Node:create() k = gx.Component:create() k:setName('x')");
    // A name can be taken once per node: the twin called 'x' is refused, k stays, and the twin
    // gets no owner. Removing k clears its owner, so it can be added again. setOwner(nil) clears
    // the owner while the node still lists k; removeAllComponents then empties the list. The name
    // 'a\0b' reads back with length 3, so names travel with their length and do not end at the
    // zero.
    expectRows({
        {"local e = gx.Node:create() return tostring(e:removeComponent(nil)) .. ' ' .. "
         "tostring(e:removeComponent('x')) .. ' ' .. tostring(e:getComponent('x'))",
         "false false nil"},
        {"local s = tostring(k:init()) .. ' ' .. tostring(k:isEnabled()) .. ' ' .. tostring(k:getOwner()) "
         "return s .. ' ' .. tostring(n:addComponent(k))",
         "true true nil true"},
        {"local twin = gx.Component:create() twin:setName('x') return tostring(n:addComponent(twin)) .. ' ' .. "
         "tostring(rawequal(n:getComponent('x'), k)) .. ' ' .. tostring(twin:getOwner())",
         "false true nil"},
        {"return tostring(rawequal(k:getOwner(), n)) .. ' ' .. tolua.type(n:getComponent('x'))", "true gx.Component"},
        // nil tries the component form; a name always reaches the string form.
        {"return tostring(n:removeComponent(nil)) .. ' ' .. tostring(n:removeComponent('y')) .. ' ' .. "
         "tostring(rawequal(n:getComponent('x'), k))",
         "false false true"},
        {"return tostring(n:addComponent(nil))", "false"},
        // The owner is the node that holds the component, or none.
        {"return k:setOwner(gx.Node:create())", "invalid arguments in function 'lua_gx_Component_setOwner'"},
        {"return tostring(rawequal(k:setOwner(n), k)) .. ' ' .. tostring(rawequal(k:getOwner(), n))", "true true"},
        {"return tostring(n:removeComponent(k)) .. ' ' .. tostring(n:getComponent('x')) .. ' ' .. "
         "tostring(k:getOwner())",
         "true nil nil"},
        {"n:addComponent(k) k:setOwner(nil) local owner = tostring(k:getOwner()) n:removeAllComponents() "
         "return owner .. ' ' .. tostring(n:getComponent('x'))",
         "nil nil"},

        {"local z = gx.Component:create() z:setName('a\\0b') return #z:getName()", "3"},
        {"local z = gx.Component:create() z:setEnabled(false) return tostring(z:isEnabled()) .. ' ' .. "
         "tostring(rawequal(z:update(1), z) and rawequal(z:onAdd(), z) and rawequal(z:onRemove(), z))",
         "false true"},
        {"return gx.Component:create(1)", "gx.Component:create has wrong number of arguments: 1, was expecting 0\n "},
    });
}

TEST_F(LuaGxNodeAppearanceTest, UpdateReachesTheScriptHandlerAndTheComponents)
{
    auto* counting = CountingComponent::create();
    // The name is what the node files the component under.
    counting->setName("counting");
    // The handler appends to ticks, so the list's length tells how many updates reached the
    // script.
    run("n = gx.Node:create() ticks = {} "
        "n:scheduleUpdateWithPriorityLua(function(dt) ticks[#ticks + 1] = dt end, 0)");
    // Added from C++, as scripts have no class for this component.
    global<Node>("n")->addComponent(counting);
    // Calls update directly and not through the scheduler, so exactly one tick is expected on each
    // side. 0.5 has an exact float form, which makes plain equality fine here and for the vector
    // below.
    EXPECT_EQ(outcome("return tostring(rawequal(n:update(0.5), n)) .. ' ' .. #ticks .. ' ' .. ticks[1]"), "true 1 0.5");
    EXPECT_EQ(counting->seen, (std::vector<float>{0.5f}));
    run("ticks = nil");
}

TEST_F(LuaGxNodeAppearanceTest, ServicesLifeCycleAndDrawing)
{
    // m is the identity matrix as a flat table of 16 numbers, so the matrix argument of visit and
    // draw converts and the rows fail over the renderer alone.
    run("n = gx.Node:create() m = {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1}");
    Node* node = global<Node>("n");
    // Both services are remembered before the rows try to replace them with nil, and compared
    // afterwards.
    Scheduler* scheduler = node->getScheduler();
    ActionManager* actions = node->getActionManager();
    // The capture must exist before the rows run, or the refusal would be logged unseen.
    test::LogCapture log;
    // The node never enters a scene, so isRunning is false throughout, and draw and visit without
    // arguments must cope with that. In the three-argument forms a nil renderer converts and is
    // then rejected as invalid, whereas a node in its place does not convert and falls through to
    // the wrong-count text.
    expectRows({
        // A node keeps its services: nil is refused with a log line.
        {"local d = n:getEventDispatcher() n:setEventDispatcher(nil) n:setScheduler(nil) n:setActionManager(nil) "
         "return tostring(rawequal(n:getEventDispatcher(), d)) .. ' ' .. tolua.type(d)",
         "true gx.EventDispatcher"},
        {"return tostring(n:getGLProgram()) .. ' ' .. tostring(n:getGLProgramState())", "nil nil"},
        {"return tostring(rawequal(n:setGLProgram(nil), n)) .. ' ' .. tostring(n:getGLProgramState())", "true nil"},
        {"return tostring(n:init()) .. ' ' .. tostring(n:isRunning()) .. ' ' .. tostring(n:isScheduled('k'))",
         "true false false"},
        {"return tostring(rawequal(n:pause(), n) and rawequal(n:resume(), n) and rawequal(n:cleanup(), n) and "
         "rawequal(n:stopAllActions(), n))",
         "true"},
        {"return tostring(rawequal(n:draw(), n) and rawequal(n:visit(), n))", "true"},
        // Only the engine holds a renderer; a script's is always nil.
        {"return n:visit(nil, m, 0)", "invalid arguments in function 'lua_gx_Node_visit'"},
        {"return n:draw(nil, m, 0)", "invalid arguments in function 'lua_gx_Node_draw'"},
        {"return n:visit(n, m, 0)", "gx.Node:visit has wrong number of arguments: 3, was expecting 3 \n"},
        {"return n:draw(1)", "gx.Node:draw has wrong number of arguments: 1, was expecting 3 \n"},
    });
    // The same pointers as before: the nil calls changed nothing.
    EXPECT_EQ(node->getScheduler(), scheduler);
    EXPECT_EQ(node->getActionManager(), actions);
    EXPECT_NE(log.text().find("Node::setScheduler: a node needs a scheduler; null refused"), std::string::npos);

    // Native callbacks have no script form: each call fails, and the script goes on.
    for (const char* name : {"setOnEnterCallback", "setOnExitCallback", "setonEnterTransitionDidFinishCallback",
                             "setonExitTransitionDidStartCallback"}) {
        // The name builds both the call and the expected text. Two of the names have a lower-case
        // "on" after "set"; that is the spelling scripts have to use.
        const std::string entry = name;
        EXPECT_EQ(outcome("return n:" + entry + "(function() end)"),
                  "invalid arguments in function 'lua_gx_Node_" + entry + "'");
        // The count is checked first, so a call without arguments gets the other message.
        EXPECT_EQ(outcome("return n:" + entry + "()"),
                  "gx.Node:" + entry + " has wrong number of arguments: 0, was expecting 1 \n");
    }
    // After eight failed calls, two for each name, the node still answers normally.
    EXPECT_EQ(outcome("return n:getOpacity()"), "255");
    run("m = nil");
}

} // namespace
} // namespace gx
