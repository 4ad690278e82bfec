// Eases, instant actions, DelayTime, Animate, TargetedAction, ActionFloat, camera actions and splines from scripts:
// every ease class from one table, the texts of wrong counts and refusals, reference counts of CallFunc targets, a
// few actions run on a running node, and actions made by new and never initialised run without harm.
#include "gx/actions/action_manager.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Runs short Lua snippets against the action bindings and compares the text they give, a returned
// value or an error message, with the expected text. Tests hand lists of rows to expectRows, whose
// snippets share one Lua state, so a global or a reference count set by one row is seen by the
// next. Tests that need actions to play first call makeNodes, which publishes a running parent and
// child to Lua as n and c, then start actions from a script and advance time with frames. The C++
// side then reads the result from m_child and m_parent, which the fixture keeps retained until
// dropNodes.
struct Row
{
    std::string snippet;
    std::string expected;
};

class LuaGxEasesInstantsTest : public test::LuaBindingTest
{
protected:
    // Nodes go first and script globals second, both before the base TearDown, because run() still
    // needs the Lua state and stopping actions still needs the action manager.
    void TearDown() override
    {
        dropNodes();
        // These are the globals that tests here leave behind: n and c come from makeNodes, f, r1
        // and r2 from the CallFunc test, s from the sequences. A test that adds a global under
        // another name must clear it itself.
        run("n = nil c = nil a = nil e = nil t = nil s = nil f = nil r1 = nil r2 = nil");
        LuaBindingTest::TearDown();
    }

    // Rows run strictly in the given order in one Lua state, so reordering them can change
    // reference counts and globals that later rows rely on. A mismatch is reported with its
    // snippet and the remaining rows still run.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }

    // A running parent as the global n and its child c (of the given node, or a plain node).
    void makeNodes(Node* child = nullptr)
    {
        // Dropping the previous pair first lets one test call makeNodes several times without
        // leaking nodes or leaving their actions in the manager.
        dropNodes();
        m_parent = Node::create();
        // The fixture takes one reference to each node, matched by the single release in
        // dropNodes. This keeps m_child readable even after a script has removed it from its
        // parent.
        m_parent->retain();
        m_child = child ? child : Node::create();
        m_child->retain();
        m_parent->addChild(m_child);
        // No scene is started here, so onEnter is called by hand to make the nodes running. The
        // child has to be added before this call so that it enters along with the parent.
        m_parent->onEnter();
        // pushObject leaves the object on the Lua stack and lua_setglobal pops it again, so the
        // stack is level after each pair of calls.
        m_stack->pushObject(m_parent, "gx.Node");
        lua_setglobal(L, "n");
        m_stack->pushObject(m_child, "gx.Node");
        lua_setglobal(L, "c");
    }

    // Stops, leaves and releases the pair, child first. Null pointers are skipped and each pointer
    // is reset afterwards, so calling it twice, or with no pair made, does nothing.
    void dropNodes()
    {
        for (Node** node : {&m_child, &m_parent}) {
            if (!*node)
                continue;
            (*node)->stopAllActions();
            // One onExit on the parent answers the one onEnter in makeNodes. The child is not
            // exited by hand, since it entered through its parent and may already have been
            // detached by an action such as RemoveSelf.
            if (*node == m_parent)
                (*node)->onExit();
            (*node)->release();
            *node = nullptr;
        }
    }

    // Advances the director's action manager directly, without a main loop. The time covered is
    // count * dt: frames(3) with the default step gives 0.75 s, enough to finish a 0.5 s action.
    // The step of 0.25 is exact in binary, so repeated steps add no rounding error.
    void frames(int count, float dt = 0.25f)
    {
        for (int i = 0; i < count; ++i)
            Director::getInstance()->getActionManager()->update(dt);
    }

    // Both pointers are null or own one reference each; makeNodes sets them together and dropNodes
    // clears them together.
    Node* m_parent = nullptr;
    Node* m_child = nullptr;
};

// One ease class and the argument counts its create accepts. Three shapes occur: 1 and 1 takes
// just the inner action, 2 and 2 also demands a rate, and 1 and 2 allows an optional period.
struct EaseRow
{
    // Written without the "gx." prefix because the same name is used twice: in the class name
    // gx.EaseIn and in the binding's function name lua_gx_EaseIn_create, which appears in error
    // texts.
    const char* name;
    int arity; // arguments create needs at the fewest
    int most;  // arguments create takes at the most
};

// The 33 concrete eases, transcribed once.
const EaseRow kEases[] = {
    {"EaseExponentialIn", 1, 1},        {"EaseExponentialOut", 1, 1},       {"EaseExponentialInOut", 1, 1},
    {"EaseSineIn", 1, 1},               {"EaseSineOut", 1, 1},              {"EaseSineInOut", 1, 1},
    {"EaseBounceIn", 1, 1},             {"EaseBounceOut", 1, 1},            {"EaseBounceInOut", 1, 1},
    {"EaseBackIn", 1, 1},               {"EaseBackOut", 1, 1},              {"EaseBackInOut", 1, 1},
    {"EaseQuadraticActionIn", 1, 1},    {"EaseQuadraticActionOut", 1, 1},   {"EaseQuadraticActionInOut", 1, 1},
    {"EaseQuarticActionIn", 1, 1},      {"EaseQuarticActionOut", 1, 1},     {"EaseQuarticActionInOut", 1, 1},
    {"EaseQuinticActionIn", 1, 1},      {"EaseQuinticActionOut", 1, 1},     {"EaseQuinticActionInOut", 1, 1},
    {"EaseCircleActionIn", 1, 1},       {"EaseCircleActionOut", 1, 1},      {"EaseCircleActionInOut", 1, 1},
    {"EaseCubicActionIn", 1, 1},        {"EaseCubicActionOut", 1, 1},       {"EaseCubicActionInOut", 1, 1},
    {"EaseIn", 2, 2},                   {"EaseOut", 2, 2},                  {"EaseInOut", 2, 2},
    {"EaseElasticIn", 1, 2},            {"EaseElasticOut", 1, 2},           {"EaseElasticInOut", 1, 2},
};

// Builds the same set of snippets for every row of kEases, so a new ease is covered by adding it
// to the table and raising the count below.
TEST_F(LuaGxEasesInstantsTest, EveryEaseMakesItsOwnClassAndRefusesWhatIsNotAnInterval)
{
    // The loop would pass silently over a row that is missing from the table; the fixed count
    // makes such a loss fail.
    EXPECT_EQ(sizeof kEases / sizeof kEases[0], 33u);
    for (const EaseRow& ease : kEases) {
        const std::string cls = std::string("gx.") + ease.name;
        // Classes that demand a rate get ", 2" appended, so EaseIn is called as
        // create(gx.DelayTime:create(1), 2). Elastic eases get nothing here and so use their
        // default period.
        const std::string rate = ease.arity == 2 ? ", 2" : "";
        // Start of the wrong-count text. For EaseIn called with nothing the full text is
        // "gx.EaseIn:create has wrong number of arguments: 0, was expecting 2" plus a newline and
        // a space. The ending matters: class functions such as create end in newline then space,
        // methods called on an object in space then newline.
        const std::string count = cls + ":create has wrong number of arguments: ";
        // A nil inner action is accepted as an argument and makes create answer nil, while an
        // object of the wrong class is an error. Three arguments are too many for every row, as
        // the highest maximum in the table is 2, yet the text always names the minimum.
        expectRows({
            {"return tolua.type(" + cls + ":create(gx.DelayTime:create(1)" + rate + "))", cls},
            {"return tostring(" + cls + ":create(nil" + rate + "))", "nil"},
            {"return tolua.type(" + cls + ":new())", cls},
            {"return " + cls + ":create(gx.Node:create()" + rate + ")",
             "invalid arguments in function 'lua_gx_" + std::string(ease.name) + "_create'"},
            {"return " + cls + ":create()",
             count + "0, was expecting " + std::to_string(ease.arity) + "\n "},
            {"return " + cls + ":create(nil, 1, 2)",
             count + "3, was expecting " + std::to_string(ease.arity) + "\n "},
            // The inner action comes back as its own class.
            {"return tolua.type(" + cls + ":create(gx.MoveBy:create(1, {x = 1, y = 0})" + rate +
                 "):getInnerAction())",
             "gx.MoveBy"},
        });
        // Selects the elastic eases, the rows with an optional second argument. A period of 0.5 is
        // exact as a float and therefore prints as plain "0.5".
        if (ease.arity == 1 && ease.most == 2) {
            EXPECT_EQ(outcome("return " + cls + ":create(gx.DelayTime:create(1), 0.5):getPeriod()"), "0.5");
        }
    }
}

TEST_F(LuaGxEasesInstantsTest, RatesPeriodsAndBareEases)
{
    // The default period is held as a float, so 0.3 widened to a Lua number prints as
    // 0.30000001192092896 with 17 digits. Setters return their receiver; rawequal checks that this
    // is the very same Lua value, without going through any equality metamethod.
    expectRows({
        {"return string.format('%.17g', gx.EaseElasticIn:create(gx.DelayTime:create(1)):getPeriod())",
         "0.30000001192092896"},
        {"local e = gx.EaseInOut:create(gx.DelayTime:create(1), 2) return rawequal(e:setRate(3), e) and e:getRate()",
         "3"},
        {"return gx.EaseRateAction:create(gx.DelayTime:create(2), 4):getRate()", "4"},
        {"return gx.EaseRateAction:create(gx.DelayTime:create(2))",
         "gx.EaseRateAction:create has wrong number of arguments: 1, was expecting 2\n "},
        // Made by new: no inner action, a rate of 0, the elastic default period.
        {"return tostring(gx.EaseSineIn:new():getInnerAction())", "nil"},
        {"return gx.EaseIn:new():getRate()", "0"},
        {"return string.format('%.2f', gx.EaseElasticOut:new():getPeriod())", "0.30"},
        {"local e = gx.EaseElasticOut:new() return tostring(e:initWithAction(gx.DelayTime:create(3), 0.5)) .. ' ' "
         ".. e:getPeriod() .. ' ' .. e:getDuration()",
         "true 0.5 3"},
        {"return tostring(gx.EaseSineIn:new():initWithAction(nil))", "false"},
        {"local e = gx.EaseBezierAction:create(gx.DelayTime:create(1)) "
         "return rawequal(e:setBezierParamer(0, 1, 2, 3), e)",
         "true"},
        {"return gx.EaseBezierAction:new():setBezierParamer(1, 2, 3)",
         "gx.EaseBezierAction:setBezierParamer has wrong number of arguments: 3, was expecting 4 \n"},
        // EaseBounce has only what ActionEase gives.
        {"return rawget(gx.EaseBounce, 'create') == nil and "
         "gx.EaseBounce.getInnerAction == gx.ActionEase.getInnerAction",
         "true"},
        {"return tostring(gx.EaseBounceIn.getInnerAction == gx.ActionEase.getInnerAction)", "true"},
    });
}

TEST_F(LuaGxEasesInstantsTest, InnerActionsThatHoldTheReceiverAreRefused)
{
    // Accepting such an action would make the receiver part of its own inner action. The rows
    // cover the receiver passed directly, wrapped in RepeatForever, and wrapped in a Sequence, so
    // the check must look inside containers and not just compare the argument with the receiver.
    // The function named in the text is the one that defines the method: EaseSineIn inherits
    // initWithAction and so reports lua_gx_ActionEase_initWithAction.
    expectRows({
        // An ease given an action that holds the ease itself.
        {"local e = gx.EaseSineIn:new() return e:initWithAction(gx.RepeatForever:create(e))",
         "invalid arguments in function 'lua_gx_ActionEase_initWithAction'"},
        {"local e = gx.EaseIn:new() return e:initWithAction(e, 2)",
         "invalid arguments in function 'lua_gx_EaseRateAction_initWithAction'"},
        // A TargetedAction whose inner sequence holds it, directly or through a targeted action.
        {"local t, s = gx.TargetedAction:new(), gx.Sequence:new() s:initWithTwoActions(gx.DelayTime:create(1), t) "
         "return t:initWithTarget(nil, s)",
         "invalid arguments in function 'lua_gx_TargetedAction_initWithTarget'"},
        {"local s = gx.Sequence:new() local t = gx.TargetedAction:create(nil, s) "
         "return s:initWithTwoActions(gx.DelayTime:create(1), t)",
         "invalid arguments in function 'lua_gx_Sequence_initWithTwoActions'"},
        // A nil inner action: the engine would read its duration.
        {"return gx.TargetedAction:create(gx.Node:create(), nil)",
         "invalid arguments in function 'lua_gx_TargetedAction_create'"},
        {"return gx.TargetedAction:new():initWithTarget(nil, nil)",
         "invalid arguments in function 'lua_gx_TargetedAction_initWithTarget'"},
        {"local t = gx.TargetedAction:create(nil, gx.DelayTime:create(2)) return t:getDuration() .. ' ' .. "
         "tostring(t:getForcedTarget())",
         "2 nil"},
        {"local t, n = gx.TargetedAction:new(), gx.Node:create() "
         "return rawequal(t:setForcedTarget(n), t) and rawequal(t:getForcedTarget(), n) and "
         "tostring(t:setForcedTarget(nil):getForcedTarget())",
         "nil"},
    });
}

TEST_F(LuaGxEasesInstantsTest, CallbacksPointArraysAndCountsAreRefused)
{
    // A Lua function passed as a callback is refused even when the argument count is right, and a
    // wrong count gets its own text. Calling a method with a dot and a foreign object shows that
    // the receiver is checked too and counts as argument #1. Nil is not refused everywhere:
    // Animate:create(nil) answers nil and initWithAnimation(nil) answers false, without an error.
    expectRows({
        {"return gx.ActionFloat:create(1, 0, 1, function() end)",
         "invalid arguments in function 'lua_gx_ActionFloat_create'"},
        {"return gx.ActionFloat:new():initWithDuration(1, 0, 1, function() end)",
         "invalid arguments in function 'lua_gx_ActionFloat_initWithDuration'"},
        {"return gx.ActionFloat:create(1, 0, 1)",
         "gx.ActionFloat:create has wrong number of arguments: 3, was expecting 4\n "},
        // No value, nil included, passes for a point array.
        {"return gx.CardinalSplineTo:new():initWithDuration(1, nil, 0)",
         "invalid arguments in function 'lua_gx_CardinalSplineTo_initWithDuration'"},
        {"return gx.CatmullRomTo.initWithDuration(gx.CardinalSplineBy:new(), 1, {})",
         "error in function 'lua_gx_CatmullRomTo_initWithDuration'.\n     argument #1 is 'gx.CardinalSplineBy'; "
         "'gx.CatmullRomTo' expected.\n"},
        {"return tostring(gx.CardinalSplineBy:new():getPoints())", "nil"},
        {"local s = gx.CardinalSplineTo:new() return rawequal(s:updatePosition({x = 1, y = 2}), s)", "true"},
        {"return gx.DelayTime:create(2.5):getDuration()", "2.5"},
        {"return tolua.type(gx.DelayTime:new())", "gx.DelayTime"},
        {"return tostring(gx.Animate:create(nil))", "nil"},
        {"return tostring(gx.Animate:new():initWithAnimation(nil))", "false"},
        {"local a = gx.Animate:create(gx.Animation:create()) return tolua.type(a:getAnimation()) .. ' ' .. "
         "a:getCurrentFrameIndex()",
         "gx.Animation 0"},
        {"return gx.RemoveSelf:create(true, 1)",
         "gx.RemoveSelf:create has wrong number of arguments: 2, was expecting 0\n "},
        {"return gx.FlipX:create()", "gx.FlipX:create has wrong number of arguments: 0, was expecting 1\n "},
        {"return tostring(gx.FlipY:new():initWithFlipY(true))", "true"},
        {"return tostring(gx.Place:new():initWithPosition({x = 1, y = 2}))", "true"},
        {"return tolua.type(gx.Show:create()) .. tolua.type(gx.Hide:create()) .. tolua.type(gx.ToggleVisibility:new())",
         "gx.Showgx.Hidegx.ToggleVisibility"},
        {"return gx.CallFunc:new():setTargetCallback(5)",
         "invalid arguments in function 'lua_gx_CallFunc_setTargetCallback'"},
    });
}

TEST_F(LuaGxEasesInstantsTest, CameraActionsStoreCopiesAndCountTheirForms)
{
    // Joins the three components into one string so that a vector can be compared as text.
    run("function xyz(v) return v.x .. ',' .. v.y .. ',' .. v.z end");
    // setEye accepts one vector table or three numbers. When no form fits, the text comes from the
    // one-argument form, which is why three booleans give "3, was expecting 1". A table without z
    // is read with z = 0, so {x = 4, y = 5} comes back as 4,5,0.
    expectRows({
        {"return gx.ActionCamera:new():setEye(true, true, true)",
         "gx.ActionCamera:setEye has wrong number of arguments: 3, was expecting 1 \n"},
        {"return gx.ActionCamera:new():setEye(1, 2)",
         "gx.ActionCamera:setEye has wrong number of arguments: 2, was expecting 1 \n"},
        {"local a = gx.ActionCamera:new() return rawequal(a:setEye(1, 2, 3), a) and xyz(a:getEye())", "1,2,3"},
        {"local a = gx.ActionCamera:new() a:setEye({x = 4, y = 5}) return xyz(a:getEye())", "4,5,0"},
        // The pushed vector is a copy.
        {"local a = gx.ActionCamera:new() a:setCenter({x = 1, y = 1, z = 1}) local c = a:getCenter() c.x = 9 "
         "return xyz(a:getCenter())",
         "1,1,1"},
        {"local a = gx.ActionCamera:new() a:setUp({x = 0, y = 0, z = 1}) return xyz(a:getUp())", "0,0,1"},
        {"return tolua.type(gx.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0))", "gx.OrbitCamera"},
        {"return tostring(gx.OrbitCamera:new():initWithDuration(1, 1, 0, 0, 90, 0, 0))", "true"},
        {"return gx.OrbitCamera:create(1, 1, 0, 0, 90, 0)",
         "gx.OrbitCamera:create has wrong number of arguments: 6, was expecting 7\n "},
    });
    // Run on a node, and made by new: neither fails.
    makeNodes();
    run("c:runAction(gx.OrbitCamera:create(0.5, 1, 0, 0, 90, 0, 0)) c:runAction(gx.ActionCamera:new()) "
        "c:runAction(gx.OrbitCamera:new())");
    // Three steps make 0.75 s, past the end of the 0.5 s orbit, so a count of 0 below means that
    // all three actions ended and left the manager.
    frames(3);
    EXPECT_EQ(m_child->getNumberOfRunningActions(), 0);
}

TEST_F(LuaGxEasesInstantsTest, OrbitCameraAnswersItsSphericalCoordinates)
{
    // Eye at (0, 3, 4) around (0, 0, 0): radius 5 (in FLT_EPSILON units), zenith acos(4/5), azimuth pi/2.
    run("o = gx.OrbitCamera:new() o:retain() o:setEye(0, 3, 4) o:setCenter({x = 0, y = 0, z = 0}) "
        "function near(a, b) return math.abs(a - b) < 1e-4 end");
    // Lua receives three results: radius, zenith and azimuth. The radius comes back in units of
    // about 1.19e-07, so the row multiplies by that value to get 5 again. Argument numbers in type
    // errors count the receiver as #1, so the string passed as the second value is reported as
    // argument #3.
    expectRows({
        {"local r, z, a = o:sphericalRadius(0, 0, 0) "
         "return near(r * 1.1920929e-07, 5) and near(z, math.acos(0.8)) and near(a, math.pi / 2)",
         "true"},
        // The values passed in do not change the answer.
        {"local r, z, a = o:sphericalRadius(7, -1, 99) return select('#', o:sphericalRadius(1, 2, 3)) .. ' ' .. "
         "tostring(near(z, math.acos(0.8)) and near(a, math.pi / 2))",
         "3 true"},
        {"return o:sphericalRadius(0, 0)",
         "gx.OrbitCamera:sphericalRadius has wrong number of arguments: 2, was expecting 3 \n"},
        {"return o:sphericalRadius(0, 'zenith', 0)",
         "error in function 'lua_gx_OrbitCamera_sphericalRadius'.\n     argument #3 is 'string'; 'number' "
         "expected.\n"},
    });
    // Pairs with the retain made when o was created, which kept it alive from row to row. TearDown
    // does not clear o or near, so that is done here.
    run("o:release() o = nil near = nil");
}

TEST_F(LuaGxEasesInstantsTest, CallFuncTargetsAreCountedAndExecuteOnNewDoesNothing)
{
    // Each node has a count of 2 before the rows begin: 1 from create and 1 from the explicit
    // retain.
    run("f = gx.CallFunc:new() r1 = gx.Node:create() r2 = gx.Node:create() r1:retain() r2:retain()");
    // Counts are traced across rows. Setting r1 takes it from 2 to 3, setting it again leaves 3,
    // and reading it back adds nothing. Switching to r2 returns r1 to 2 and raises r2 to 3;
    // setting nil returns r2 to 2. With no function to call, execute still returns its receiver.
    expectRows({
        {"return r1:getReferenceCount()", "2"},
        {"return rawequal(f:setTargetCallback(r1), f) and r1:getReferenceCount()", "3"},
        {"f:setTargetCallback(r1) return r1:getReferenceCount()", "3"},
        {"return rawequal(f:getTargetCallback(), r1) and r1:getReferenceCount()", "3"},
        {"f:setTargetCallback(r2) return r1:getReferenceCount() .. ' ' .. r2:getReferenceCount()", "2 3"},
        {"f:setTargetCallback(nil) return r2:getReferenceCount() .. ' ' .. tostring(f:getTargetCallback())", "2 nil"},
        {"return rawequal(gx.CallFunc:new():execute(), nil)", "false"},
        {"local g = gx.CallFunc:new() return rawequal(g:execute(), g)", "true"},
    });
    // Gives back the two retains from the start of the test; the pointers must not be used from
    // scripts after this.
    run("r1:release() r2:release()");
}

TEST_F(LuaGxEasesInstantsTest, InstantActionsAndTargetedActionsRunOnNodes)
{
    // RemoveSelf with cleanup stops the child's other actions; without, they go on.
    for (const bool cleanup : {true, false}) {
        // Each pass needs a fresh pair, because RemoveSelf detaches the child for good.
        makeNodes();
        run(std::string("c:runAction(gx.RepeatForever:create(gx.DelayTime:create(1))) "
                        "c:runAction(gx.RemoveSelf:create(") +
            (cleanup ? "true" : "false") + "))");
        frames(2);
        EXPECT_EQ(m_child->getParent(), nullptr) << cleanup;
        // RemoveSelf ends by itself in both passes. Without cleanup the endless RepeatForever is
        // the one action left, hence 1; with cleanup it is stopped as well, hence 0.
        EXPECT_EQ(m_child->getNumberOfRunningActions(), cleanup ? 0 : 1) << cleanup;
    }

    makeNodes();
    // The parent runs the TargetedAction but the child is the one to move. Place puts the child at
    // (3, 4) and MoveBy adds 10 to x, giving (13, 4), while the parent stays at x = 0.
    run("c:runAction(gx.Place:create({x = 3, y = 4})) "
        "n:runAction(gx.TargetedAction:create(c, gx.MoveBy:create(0.5, {x = 10, y = 0})))");
    frames(4);
    EXPECT_FLOAT_EQ(m_child->getPositionX(), 13.0f);
    EXPECT_FLOAT_EQ(m_child->getPositionY(), 4.0f);
    EXPECT_FLOAT_EQ(m_parent->getPositionX(), 0.0f);

    makeNodes();
    // The first Hide acts on n, which runs the sequence, and the second on c through its
    // TargetedAction. Both flags being cleared shows that the forced target applies to the wrapped
    // action alone.
    run("s = gx.Sequence:new() s:initWithTwoActions(gx.Hide:create(), gx.TargetedAction:create(c, gx.Hide:create())) "
        "n:runAction(s)");
    frames(2);
    EXPECT_FALSE(m_parent->isVisible());
    EXPECT_FALSE(m_child->isVisible());

    Sprite* sprite = Sprite::create();
    // Must stop the test here, since makeNodes takes null as a request for a plain node, and the
    // flip actions below are meant for a sprite.
    ASSERT_NE(sprite, nullptr);
    makeNodes(sprite);
    run("s = gx.Sequence:new() s:initWithTwoActions(gx.FlipX:create(true), gx.FlipY:create(true)) c:runAction(s)");
    frames(2);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_TRUE(sprite->isFlippedY());
}

TEST_F(LuaGxEasesInstantsTest, ActionsMadeByNewRunWithoutHarm)
{
    makeNodes();
    // All of these run on the same child, with no target, inner action, points or animation set.
    // The fixture's own reference keeps m_child valid if RemoveSelf detaches it.
    run("for _, name in ipairs({'EaseSineIn', 'EaseIn', 'EaseElasticOut', 'EaseBezierAction', 'Animate', "
        "'TargetedAction', 'ActionFloat', 'CardinalSplineTo', 'CardinalSplineBy', 'DelayTime', 'RemoveSelf', "
        "'FlipX', 'Place', 'CallFunc', 'Show', 'ActionCamera', 'OrbitCamera'}) do c:runAction(gx[name]:new()) end");
    frames(3);
    // All are done and nothing moved (the bare Place puts the child at the origin it already had).
    EXPECT_FLOAT_EQ(m_child->getPositionX(), 0.0f);
    EXPECT_EQ(m_child->getNumberOfRunningActions(), 0);
}

} // namespace
} // namespace gx
