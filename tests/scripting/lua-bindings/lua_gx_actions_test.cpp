// The action classes from scripts: the end state each basic action leaves on a node, wrong counts, composites built
// from lists and pairs, references held and dropped, the bare state of actions made by `new`, the refusal of
// composites that would hold themselves or nest too deep, huge repeat counts and a fade's kept partner.
#include "gx/actions/action_manager.h"
#include "gx/actions/action_tween.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// A snippet for outcome and the text it must give. The result is compared whole, so error texts
// keep their trailing spaces and newlines. The run on a node in CompositesFromListsAndPairs uses
// the second field differently: there it holds the Lua code that reads the node afterwards.
struct Row
{
    std::string snippet;
    std::string expected;
};

// A row of the end-state table: the setup and the action run on the running node n for the duration, then a read.
struct EndState
{
    // May be empty. It runs on the fresh node before the action is made, so it sets the values
    // that relative actions start from.
    const char* setup;
    // A Lua expression, not a statement: the test pastes it between the brackets of
    // n:runAction(...).
    const char* action;
    const char* read;
    const char* expected;
};

// Base of the action tests. Node-based tests call makeNode first, then either step the director's
// action manager or drive an action by hand with startWithTarget and update. The fixture holds one
// reference to the node it made and gives it back in dropNode.
class LuaGxActionsTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        // Each helper joins its values with commas into one string, so a row can compare a whole
        // vector, position or colour at once. They are globals of the Lua state and must exist
        // before any row runs.
        run("function xyz(v) return v.x .. ',' .. v.y .. ',' .. v.z end "
            "function xy(node) return node:getPositionX() .. ',' .. node:getPositionY() end "
            "function rgb(v) return v.r .. ',' .. v.g .. ',' .. v.b end");
    }

    void TearDown() override
    {
        // The node goes first, while the Lua state is still there, because its running actions may
        // have been made by scripts. After that the script globals are cleared, so no action or
        // node is still named by them when the base class tears down.
        dropNode();
        run("n = nil a = nil b = nil s = nil r = nil f = nil p = nil list = nil");
        LuaBindingTest::TearDown();
    }

    void expectRows(const std::vector<Row>& rows)
    {
        // Rows run in order in the same Lua state. Globals and changes to the node carry over from
        // one row to the next, so reordering rows can change results; locals of a snippet do not
        // carry over.
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }

    // A fresh running node as the global n: actions given to it are stepped by the director's manager.
    void makeNode()
    {
        // Lets a test call makeNode repeatedly, as the table loops do: the previous node is
        // stopped and released instead of being overwritten while still held.
        dropNode();
        m_node = Node::create();
        // Paired with the release in dropNode. Some tests clear the autorelease pool in the middle
        // and go on using the node, so the pool's reference alone would not be enough.
        m_node->retain();
        // The node is put in no scene here, so it is entered by hand; dropNode makes the matching
        // onExit call.
        m_node->onEnter();
        m_stack->pushObject(m_node, "gx.Node");
        // Takes the pushed value off the Lua stack, so repeated calls leave nothing behind on it.
        // A later call replaces the global n with the new node.
        lua_setglobal(L, "n");
    }

    void dropNode()
    {
        // TearDown calls this for each test, also for those that never made a node.
        if (!m_node)
            return;
        // Actions are stopped while the fixture's reference still keeps the node alive. The
        // pointer is cleared last, so a second call stops at the check above instead of releasing
        // twice.
        m_node->stopAllActions();
        m_node->onExit();
        m_node->release();
        m_node = nullptr;
    }

    // Frames of dt until the node runs no action, at most limit of them; answers the frames stepped.
    int stepUntilIdle(float dt, int limit)
    {
        // The count is tested before each update, so a node without actions answers 0 at once. An
        // answer equal to limit means the frames were used up, which is why callers demand less
        // than the limit: with dt 0.1 and limit 40, an action has about four seconds to finish.
        ActionManager* manager = Director::getInstance()->getActionManager();
        int frames = 0;
        while (frames < limit && m_node->getNumberOfRunningActions() > 0) {
            // Updates the shared manager, so actions on other targets advance by the same dt, not
            // just those on m_node.
            manager->update(dt);
            ++frames;
        }
        return frames;
    }

    // Null until makeNode runs and again after dropNode; otherwise it holds one reference.
    Node* m_node = nullptr;
};

// ---- Section: end states

TEST_F(LuaGxActionsTest, EachBasicActionLeavesTheNodeInItsEndState)
{
    // Colours and opacity are narrowed to one byte, not clamped: FadeTo 300 ends at 300 - 256 =
    // 44, TintTo 256 gives 0, and TintBy 300 on a blue of 30 gives 330 - 256 = 74. The two-number
    // scale forms differ on z: ScaleTo moves it from 5 to 1, while ScaleBy leaves it at 3 and
    // turns x and y from 3 into 6 and 1.5.
    const EndState rows[] = {
        {"", "gx.RotateTo:create(1, 90)", "return n:getRotationSkewX() .. ',' .. n:getRotationSkewY()", "90,90"},
        {"", "gx.RotateTo:create(1, 10, 20)", "return n:getRotationSkewX() .. ',' .. n:getRotationSkewY()", "10,20"},
        {"", "gx.RotateTo:create(1, {x = 10, y = 20, z = 30})", "return xyz(n:getRotation3D())", "10,20,30"},
        {"n:setRotation(10)", "gx.RotateBy:create(1, 30)", "return n:getRotationSkewX() .. ',' .. n:getRotationSkewY()",
         "40,40"},
        {"", "gx.RotateBy:create(1, 10, 20)", "return n:getRotationSkewX() .. ',' .. n:getRotationSkewY()", "10,20"},
        // A table always takes the Vec3 form: MoveBy leaves z, MoveTo moves it to 0.
        {"n:setPosition3D({x = 1, y = 2, z = 5})", "gx.MoveBy:create(1, {x = 10, y = 20})",
         "return xyz(n:getPosition3D())", "11,22,5"},
        {"n:setPosition3D({x = 1, y = 2, z = 5})", "gx.MoveTo:create(1, {x = 10, y = 20})",
         "return xyz(n:getPosition3D())", "10,20,0"},
        {"", "gx.MoveTo:create(1, {x = 3, y = 4, z = 6})", "return xyz(n:getPosition3D())", "3,4,6"},
        {"", "gx.SkewTo:create(1, 10, 20)", "return n:getSkewX() .. ',' .. n:getSkewY()", "10,20"},
        {"n:setSkewX(5)", "gx.SkewBy:create(1, 10, 20)", "return n:getSkewX() .. ',' .. n:getSkewY()", "15,20"},
        {"n:setPosition(1, 1)", "gx.JumpBy:create(1, {x = 30, y = 0}, 50, 2)", "return xy(n)", "31,1"},
        {"", "gx.JumpTo:create(1, {x = 7, y = 8}, 10, 1)", "return xy(n)", "7,8"},
        {"", "gx.ScaleTo:create(1, 2)", "return n:getScaleX() .. ',' .. n:getScaleY() .. ',' .. n:getScaleZ()",
         "2,2,2"},
        {"n:setScaleZ(5)", "gx.ScaleTo:create(1, 2, 3)",
         "return n:getScaleX() .. ',' .. n:getScaleY() .. ',' .. n:getScaleZ()", "2,3,1"},
        {"", "gx.ScaleTo:create(1, 2, 3, 4)", "return n:getScaleX() .. ',' .. n:getScaleY() .. ',' .. n:getScaleZ()",
         "2,3,4"},
        {"n:setScale(3)", "gx.ScaleBy:create(1, 2, 0.5)",
         "return n:getScaleX() .. ',' .. n:getScaleY() .. ',' .. n:getScaleZ()", "6,1.5,3"},
        {"", "gx.Blink:create(1, 3)", "return tostring(n:isVisible())", "true"},
        {"", "gx.FadeTo:create(1, 300)", "return n:getOpacity()", "44"},
        {"n:setOpacity(10)", "gx.FadeIn:create(1)", "return n:getOpacity()", "255"},
        {"", "gx.FadeOut:create(1)", "return n:getOpacity()", "0"},
        {"", "gx.TintTo:create(1, 256, 0, 255)", "return rgb(n:getColor())", "0,0,255"},
        {"", "gx.TintTo:create(1, {r = 255, g = 0, b = 0})", "return rgb(n:getColor())", "255,0,0"},
        {"n:setColor({r = 10, g = 20, b = 30})", "gx.TintBy:create(1, -10, 5, 300)", "return rgb(n:getColor())",
         "0,25,74"},
    };
    for (const EndState& row : rows) {
        // A new node for each row, so that an earlier row's rotation, scale or colour cannot shift
        // the end values of a relative action.
        makeNode();
        run(row.setup);
        // An error in creating or running the action would come back from outcome as its text
        // instead of 'ran', so a bad expression fails here and is not mistaken for an action that
        // finished at once.
        EXPECT_EQ(outcome(std::string("n:runAction(") + row.action + ") return 'ran'"), "ran") << row.action;
        // The actions last one second and the limit allows four. The end state is read after the
        // node is idle, so it does not depend on how many frames the action took.
        EXPECT_LT(stepUntilIdle(0.1f, 40), 40) << row.action;
        EXPECT_EQ(outcome(row.read), row.expected) << row.action;
    }
}

// Actions are started and updated by hand, without the manager. The argument of update is the
// fraction of the action done, not seconds: MoveTo with a duration of 2 stands at its end, 8,9,
// after update(1).
TEST_F(LuaGxActionsTest, InitialisedNewActionsAndNarrowedNumbers)
{
    makeNode();
    // In the second row 40000 kept as a signed 16-bit delta is 40000 - 65536 = -25536. A
    // thousandth of it is about -25, and from red 0 that wraps in a byte to 256 - 25 = 231. The
    // byte arguments below wrap too: opacity 256 becomes 0 and red 511 becomes 255. Negative jump
    // and blink counts are refused: create gives nil, and JumpTo's init gives false.
    expectRows({
        // Deltas keep their low 16 bits: a hundredth of 70000 would be 700, of 4464 it is 44.
        {"n:setColor({r = 0, g = 0, b = 0}) local a = gx.TintBy:create(1, 70000, 0, 0) a:startWithTarget(n) "
         "a:update(0.01) return n:getColor().r",
         "44"},
        {"n:setColor({r = 0, g = 0, b = 0}) local a = gx.TintBy:create(1, 40000, 0, 0) a:startWithTarget(n) "
         "a:update(0.001) return n:getColor().r",
         "231"},
        {"n:setOpacity(255) local a = gx.FadeTo:new() a:initWithDuration(1, 256) a:startWithTarget(n) a:update(1) "
         "return n:getOpacity()",
         "0"},
        {"local a = gx.TintTo:new() a:initWithDuration(1, 511, 1, 2) a:startWithTarget(n) a:update(1) "
         "return rgb(n:getColor())",
         "255,1,2"},
        {"local a = gx.MoveTo:new() a:initWithDuration(2, {x = 8, y = 9}) a:startWithTarget(n) a:update(1) "
         "return xy(n) .. ' ' .. a:getDuration()",
         "8,9 2"},
        {"local a = gx.RotateBy:new() a:initWithDuration(1, 45) a:startWithTarget(n) a:update(1) "
         "return n:getRotationSkewX() .. ',' .. n:getRotationSkewY()",
         "45,45"},
        {"n:setScale(1) local a = gx.ScaleBy:new() a:initWithDuration(1, 3) a:startWithTarget(n) a:update(1) "
         "return n:getScaleX() .. ',' .. n:getScaleZ()",
         "3,3"},
        {"return tostring(gx.JumpBy:create(1, {x = 0, y = 0}, 50, -1)) .. ' ' .. tostring(gx.Blink:create(1, -2)) .. "
         "' ' .. tostring(gx.JumpTo:new():initWithDuration(1, {x = 0, y = 0}, 5, -1))",
         "nil nil false"},
        {"return gx.BezierBy:new():initWithDuration(1, {})",
         "invalid arguments in function 'lua_gx_BezierBy_initWithDuration'"},
        {"return gx.BezierTo:new():initWithDuration(1, {})",
         "invalid arguments in function 'lua_gx_BezierTo_initWithDuration'"},
        {"return tolua.type(gx.ScaleBy:create(1, 2, 3, 4)) .. ' ' .. tolua.type(gx.FadeOut:create(1))",
         "gx.ScaleBy gx.FadeOut"},
    });
}

// Endings differ between entries: some texts stop after the number, others end in a space and
// newline or a newline and space. The rows fix these exactly, so a change to a shared message
// format shows up here.
TEST_F(LuaGxActionsTest, WrongCountsNameTheExpectedCount)
{
    // An overloaded create names one expected count even where it takes several: RotateTo accepts
    // two or three arguments but says 2. MoveBy with a number for its point gets the count text
    // although it had two arguments, whereas Sequence:init(5) reports invalid arguments.
    // RotateTo's initWithDuration needs three, unlike its create.
    expectRows({
        {"return gx.RotateTo:create(1)", "gx.RotateTo:create has wrong number of arguments: 1, was expecting 2"},
        {"return gx.RotateTo:new():initWithDuration(1, 90)",
         "gx.RotateTo:initWithDuration has wrong number of arguments: 2, was expecting 3 \n"},
        {"return gx.MoveBy:create(1, 5)", "gx.MoveBy:create has wrong number of arguments: 2, was expecting 2"},
        {"return gx.SkewTo:create(1, 10)", "gx.SkewTo:create has wrong number of arguments: 2, was expecting 3\n "},
        {"return gx.Follow:create()", "gx.Follow:create has wrong number of arguments: 0, was expecting 1\n "},
        {"return gx.Follow:create(gx.Node:create(), 1, 2)",
         "gx.Follow:create has wrong number of arguments: 3, was expecting 1\n "},
        {"return gx.BezierBy:new():initWithDuration(1)",
         "gx.BezierBy:initWithDuration has wrong number of arguments: 1, was expecting 2 \n"},
        {"return gx.Sequence:new():init()", "gx.Sequence:init has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gx.Sequence:new():init(5)", "invalid arguments in function 'lua_gx_Sequence_init'"},
        {"return gx.FadeIn:create(1):setReverseAction(gx.Node:create())",
         "invalid arguments in function 'lua_gx_FadeIn_setReverseAction'"},
    });
}

// A node that takes tweened values, as a scroll view does.
struct TweenNode : Node, ActionTweenDelegate
{
    // Keeps each call as key=value in the order received. The cast drops the fraction, so the text
    // stays short: 125.0 is stored as zoom=125.
    void updateTweenAction(float value, const std::string& key) override
    {
        seen.push_back(key + "=" + std::to_string(static_cast<int>(value)));
    }
    std::vector<std::string> seen;
};

TEST_F(LuaGxActionsTest, ATweenHandsItsNumberToATargetThatTakesIt)
{
    // Made with new, so the test owns the first reference and gives it back at the end. It is
    // pushed as a plain gx.Node: the script's class name does not tell that this target takes
    // tweened values.
    auto* node = new TweenNode();
    m_stack->pushObject(node, "gx.Node");
    lua_setglobal(L, "t");
    expectRows({
        {"a = gx.ActionTween:create(1, 'zoom', 100, 200) a:startWithTarget(t) a:update(0.25) a:update(1) "
         "return tolua.type(a) .. ' ' .. a:getDuration()",
         "gx.ActionTween 1"},
        {"local b = gx.ActionTween:create(2, 'x', 0, 1) return tostring(b:initWithDuration(4, 'w', 10, 30)) .. ' ' .. "
         "b:getDuration()",
         "true 4"},
        {"return gx.ActionTween:create(1, 'zoom', 100)",
         "gx.ActionTween:create has wrong number of arguments: 3, was expecting 4\n "},
        {"return gx.ActionTween:create(1, {}, 100, 200)", "invalid arguments in function 'lua_gx_ActionTween_create'"},
    });
    // From 100 to 200, a quarter of the way is 100 + 0.25 * 100 = 125, and the end is 200. The
    // second action is initialised but never started, so its key does not appear.
    EXPECT_EQ(node->seen, (std::vector<std::string>{"zoom=125", "zoom=200"}));

    // A target that does not take tweened values is left alone, with a log line.
    test::LogCapture logs;
    // Uses an ordinary node, which has no updateTweenAction to call. The script must still reach
    // its return, so the refusal may be logged but must not raise an error.
    EXPECT_EQ(outcome("a = gx.ActionTween:create(1, 'zoom', 0, 1) a:startWithTarget(gx.Node:create()) a:update(0.5) "
                      "return 'ran'"),
              "ran");
    EXPECT_NE(logs.text().find("does not take tweened values"), std::string::npos);
    run("a = nil t = nil collectgarbage()");
    // Gives back the reference from new, after the script's names for the action and the node are
    // gone. The pointer must not be used past this line.
    node->release();
}

// ---- Section: composites

TEST_F(LuaGxActionsTest, CompositesFromListsAndPairs)
{
    // Has to be in place before the rows run: the two messages looked for below are logged by the
    // rows that pass nil.
    test::LogCapture log;
    // Durations 2 and 3 make the results tell the composites apart: the sequence a, b, a lasts 2 +
    // 3 + 2 = 7, a spawn of both lasts as long as the longer one, 3, and three repeats of a last
    // 6. An endless repeat reports 0.
    run("a = gx.MoveBy:create(2, {x = 1, y = 0}) b = gx.RotateBy:create(3, 90)");
    expectRows({
        {"return tostring(gx.Sequence:new():init({})) .. ' ' .. tostring(gx.Sequence:new():init({5, 's'}))",
         "false false"},
        {"local s = gx.Sequence:new() return tostring(s:init({a})) .. ' ' .. s:getDuration()", "true 2"},
        {"local s = gx.Sequence:new() s:init({a, b, a}) return s:getDuration()", "7"},
        {"local s = gx.Spawn:new() return tostring(s:init({a, 5, 's', b})) .. ' ' .. s:getDuration()", "true 3"},
        // A userdata of another class is left out, never run as an action.
        {"local s = gx.Sequence:new() s:init({gx.Node:create(), a}) return s:getDuration()", "2"},
        {"local s = gx.Spawn:new() return tostring(s:initWithTwoActions(a, b)) .. ' ' .. s:getDuration()", "true 3"},
        {"return tostring(gx.Sequence:new():initWithTwoActions(a, nil))", "false"},
        {"return gx.Repeat:create(a, 3):getDuration() .. ' ' .. tostring(gx.Repeat:create(nil, 3))", "6 nil"},
        {"return tostring(gx.RepeatForever:create(nil)) .. ' ' .. gx.RepeatForever:create(a):getDuration()",
         "nil 0"},
        {"return tolua.type(gx.Repeat:create(a, 2):getInnerAction()) .. ' ' .. "
         "tolua.type(gx.RepeatForever:create(b):getInnerAction()) .. ' ' .. "
         "tolua.type(gx.Speed:create(a, 2):getInnerAction())",
         "gx.MoveBy gx.RotateBy gx.MoveBy"},
        {"local r = gx.Repeat:create(a, 2) r:setInnerAction(nil) return tostring(r:getInnerAction())", "nil"},
        {"local r = gx.RepeatForever:new() return tostring(r:getInnerAction()) .. ' ' .. "
         "tostring(r:initWithAction(nil))",
         "nil false"},
    });
    EXPECT_NE(log.text().find("Sequence::initWithTwoActions error: action is nullptr!!"), std::string::npos);
    EXPECT_NE(log.text().find("RepeatForever::initWithAction error:action is nullptr!"), std::string::npos);

    // Composites run on a node: a sequence of a move and a turn, a spawn, a repeat, a faster move.
    const Row ends[] = {
        {"local s = gx.Sequence:new() s:init({gx.MoveBy:create(0.5, {x = 10, y = 0}), gx.RotateTo:create(0.5, 30)}) "
         "n:runAction(s)",
         "return xy(n) .. ' ' .. n:getRotationSkewX()"},
        {"local s = gx.Spawn:new() s:initWithTwoActions(gx.MoveBy:create(1, {x = 0, y = 5}), gx.FadeTo:create(0.5, 7)) "
         "n:runAction(s)",
         "return xy(n) .. ' ' .. n:getOpacity()"},
        {"n:runAction(gx.Repeat:create(gx.MoveBy:create(0.2, {x = 2, y = 0}), 3))", "return xy(n)"},
        {"n:runAction(gx.Speed:create(gx.MoveBy:create(2, {x = 6, y = 0}), 4))", "return xy(n)"},
    };
    // Matched to the array above by index, so both must keep the same order and length. The repeat
    // moves 3 * 2 = 6; the speed action plays a two-second move four times as fast, in half a
    // second, and still covers the full 6. In the spawn the fade ends first and keeps its 7 while
    // the move goes on.
    const char* expected[] = {"10,0 30", "0,5 7", "6,0", "6,0"};
    for (size_t i = 0; i < std::size(ends); ++i) {
        makeNode();
        run(ends[i].snippet);
        // A hundred frames of 0.05 allow five seconds, well over the second that the longest of
        // these composites needs.
        EXPECT_LT(stepUntilIdle(0.05f, 100), 100) << ends[i].snippet;
        EXPECT_EQ(outcome(ends[i].expected), expected[i]) << ends[i].snippet;
    }
}

TEST_F(LuaGxActionsTest, InnerActionsAreRetainedAndReleased)
{
    // Each row starts from two actions pending in the pool once (count 1); a composite holding one adds one.
    const std::vector<Row> rows = {
        {"local r = gx.Repeat:new() r:setInnerAction(a) local held = counts() r:setInnerAction(b) "
         "local swapped = counts() r:setInnerAction(b) local same = counts() r:setInnerAction(nil) "
         "return held .. ' ' .. swapped .. ' ' .. same .. ' ' .. counts()",
         "2,1 1,2 1,2 1,1"},
        {"local r = gx.RepeatForever:new() r:setInnerAction(a) local held = counts() r:setInnerAction(b) "
         "return held .. ' ' .. counts()",
         "2,1 1,2"},
        {"local s = gx.Speed:new() s:setInnerAction(a) local held = counts() s:initWithAction(b, 2) "
         "return held .. ' ' .. counts() .. ' ' .. s:getSpeed()",
         "2,1 1,2 2"},
        // A second init lets go of what the first held.
        {"local s = gx.Sequence:new() s:initWithTwoActions(a, a) local first = counts() "
         "s:initWithTwoActions(b, b) return first .. ' ' .. counts()",
         "3,1 1,3"},
        {"local s = gx.Spawn:new() s:init({a, a}) local first = counts() s:init({b, b}) "
         "return first .. ' ' .. counts()",
         "3,1 1,3"},
        {"local r = gx.Repeat:new() r:initWithAction(a, 2) local first = counts() r:initWithAction(b, 2) "
         "return first .. ' ' .. counts()",
         "2,1 1,2"},
    };
    // Counts are written as a,b. A sequence given a twice holds two references, so 1 becomes 3;
    // initialising it again with b must give both back, leaving 1,3. Setting the same inner action
    // again must leave 1,2: neither a second reference nor a lost one.
    for (const Row& row : rows) {
        // Fresh actions for each row, since the expected numbers assume that both counts start at
        // 1. The script's own variables add nothing to the count.
        run("a = gx.MoveBy:create(1, {x = 1, y = 0}) b = gx.MoveBy:create(1, {x = 2, y = 0}) "
            "function counts() return a:getReferenceCount() .. ',' .. b:getReferenceCount() end");
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
        run("a = nil b = nil collectgarbage()");
        // Comes after the Lua names are dropped and collected. It takes away the pool's
        // references, so this row's actions and composites do not pile up in the pool for the next
        // one.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// ---- Section: bare state and actions made by new

TEST_F(LuaGxActionsTest, BareStateDefaultsAndEmptyActions)
{
    makeNode();
    test::LogCapture log;
    // The setters store what they get: setDuration keeps -3 and 0, while initWithDuration(0) turns
    // a zero into about 0.000001. Stopping an action clears its target but keeps the original
    // target. Flags hold the full unsigned 32-bit range.
    expectRows({
        {"local a = gx.MoveBy:create(1, {x = 1, y = 1}) return a:getTag() .. ' ' .. a:getFlags() .. ' ' .. "
         "tostring(a:getTarget()) .. ' ' .. tostring(a:getOriginalTarget())",
         "-1 0 nil nil"},
        {"local a = gx.SkewBy:new() a:setTag(4) a:setFlags(4294967295) return a:getTag() .. ' ' .. a:getFlags()",
         "4 4294967295"},
        {"local a = gx.MoveBy:create(1, {x = 1, y = 1}) a:startWithTarget(n) local started = "
         "rawequal(a:getTarget(), n) a:stop() return tostring(started) .. ' ' .. tostring(a:getTarget()) .. ' ' .. "
         "tostring(rawequal(a:getOriginalTarget(), n))",
         "true nil true"},
        {"local a = gx.MoveBy:create(1, {x = 1, y = 1}) a:setTarget(n) a:setOriginalTarget(n) a:setTarget(nil) "
         "a:setOriginalTarget(nil) return tostring(a:getTarget()) .. tostring(a:getOriginalTarget())",
         "nilnil"},
        {"local a = gx.MoveBy:create(1, {x = 1, y = 1}) a:setDuration(-3) local d = a:getDuration() "
         "a:setDuration(0) return d .. ' ' .. a:getDuration()",
         "-3 0"},
        {"local a = gx.Repeat:create(gx.MoveBy:create(1, {x = 1, y = 1}), 2) "
         "local same = rawequal(a:setAmplitudeRate(2), a) return tostring(same) .. ' ' .. a:getAmplitudeRate() .. "
         "' ' .. tostring(a:initWithDuration(0)) .. ' ' .. string.format('%.6g', a:getDuration()) .. ' ' .. "
         "a:getElapsed()",
         "true 0 true 1e-06 0"},
        {"local a = gx.RotateBy:create(1, 90) return tolua.type(a:clone()) .. ' ' .. tolua.type(a:reverse()) .. ' ' .. "
         "tostring(gx.RotateTo:create(1, 90):reverse())",
         "gx.RotateBy gx.RotateBy nil"},
        // Speed and Follow without their inner action or followed node: done at once, stepping does nothing.
        {"local s = gx.Speed:new() s:step(1) s:startWithTarget(n) s:step(1) s:stop() "
         "return tostring(s:isDone()) .. ' ' .. s:getSpeed() .. ' ' .. tostring(s:getInnerAction()) .. ' ' .. "
         "tostring(s:clone()) .. ' ' .. tostring(s:reverse())",
         "true 0 nil nil nil"},
        {"local f = gx.Follow:new() f:step(1) f:startWithTarget(n) f:step(1) f:update(1) "
         "return tostring(f:isDone()) .. ' ' .. tostring(f:clone()) .. ' ' .. tostring(f:isBoundarySet())",
         "true nil false"},
        {"return tostring(gx.Speed:create(nil, 2)) .. ' ' .. tostring(gx.Speed:new():initWithAction(nil, 2)) .. ' ' .. "
         "tostring(gx.Follow:create(nil)) .. ' ' .. tostring(gx.Follow:new():initWithTarget(nil))",
         "nil false nil false"},
        // Composites and other actions made by new and never initialised step and stop without effect.
        {"local all = {gx.Sequence:new(), gx.Spawn:new(), gx.Repeat:new(), gx.RepeatForever:new(), gx.MoveTo:new(), "
         "gx.FadeIn:new(), gx.TintBy:new(), gx.JumpTo:new(), gx.BezierTo:new()} "
         "for _, a in ipairs(all) do a:startWithTarget(n) a:step(0.5) a:step(0.5) a:update(1) a:stop() end "
         "return #all",
         "9"},
        // Every class started on nil (its targets cleared), stepped and updated without a node.
        {"local names = {'RotateTo', 'RotateBy', 'MoveBy', 'MoveTo', 'SkewTo', 'SkewBy', 'JumpBy', 'JumpTo', "
         "'BezierBy', 'BezierTo', 'ScaleTo', 'ScaleBy', 'Blink', 'FadeTo', 'FadeIn', 'FadeOut', 'TintTo', 'TintBy', "
         "'Sequence', 'Spawn', 'Repeat', 'RepeatForever', 'Speed', 'Follow'} "
         "for _, name in ipairs(names) do local a = gx[name]:new() a:startWithTarget(nil) a:step(0.5) a:step(1) "
         "a:update(1) a:stop() assert(a:getTarget() == nil, name) end return #names",
         "24"},
    });
    // Both messages come from the row that creates Speed and Follow with nil: the script sees nil
    // or false, and the reason goes to the log.
    EXPECT_NE(log.text().find("Speed::initWithAction error: action is nullptr!"), std::string::npos);
    EXPECT_NE(log.text().find("Follow::initWithTarget error: followedNode is nullptr!"), std::string::npos);
}

TEST_F(LuaGxActionsTest, FollowKeepsTheFollowedNodeInViewAndItsBoundaryFlag)
{
    makeNode();
    // p is a child of n, so its position 10,20 is relative to n. That lets a follow run on n bring
    // p to a chosen place in the window by moving n.
    run("p = gx.Node:create() p:setPosition(10, 20) n:addChild(p) "
        "win = gx.Director:getInstance():getWinSize()");
    // A rectangle of zero size counts as no boundary. The compare has a small tolerance: a width
    // of 1.1920929e-07 sets the flag, 0.5e-07 does not. A boundary flag set by hand is kept
    // whatever rectangle was given.
    expectRows({
        {"return tostring(gx.Follow:create(p):isBoundarySet()) .. ' ' .. "
         "tostring(gx.Follow:create(p, {x = 0, y = 0, width = 0, height = 0}):isBoundarySet())",
         "false false"},
        {"return tostring(gx.Follow:create(p, {x = 0, y = 0, width = 1.1920929e-07, height = 0}):isBoundarySet()) "
         ".. ' ' .. tostring(gx.Follow:create(p, {x = 0, y = 0, width = 0.5e-07, height = 0}):isBoundarySet())",
         "true false"},
        {"local f = gx.Follow:new() local ok = f:initWithTargetAndOffset(p, 1, 2) f:setBoundarySet(true) "
         "return tostring(ok) .. ' ' .. tostring(f:isBoundarySet()) .. ' ' .. tolua.type(f:reverse())",
         "true true gx.Follow"},
        // A follow placed on n keeps p at the middle of the window (plus the offsets).
        {"n:runAction(gx.Follow:createWithOffset(p, 3, 4)) return 'ran'", "ran"},
    });
    // One frame is enough, as a follow places its node on each step instead of moving it there
    // over a duration.
    Director::getInstance()->getActionManager()->update(0.1f);
    // For p to stand at the window's middle plus the offset, n.x + 10 must equal width / 2 + 3.
    // With a width of 960 that puts n at 480 + 3 - 10 = 473. Subtracting the expected place makes
    // the result 0,0 for any window size.
    EXPECT_EQ(outcome("return (n:getPositionX() - (win.width / 2 + 3 - 10)) .. ',' .. "
                      "(n:getPositionY() - (win.height / 2 + 4 - 20))"),
              "0,0");
}

// ---- Section: refusals

TEST_F(LuaGxActionsTest, CompositesThatWouldHoldThemselvesAreRefused)
{
    test::LogCapture log;
    // Four composites share the one action a, which is allowed: what is refused is a composite
    // reached again from within itself. Such a loop would have no end when stepped or copied, and
    // its members would keep each other alive.
    run("a = gx.MoveBy:create(1, {x = 1, y = 0}) r = gx.Repeat:create(a, 2) f = gx.RepeatForever:create(a) "
        "s = gx.Sequence:new() s:initWithTwoActions(a, a) p = gx.Spawn:new() p:initWithTwoActions(a, a)");
    const std::string invalid = "invalid arguments in function 'lua_gx_";
    // The order matters near the end. The row before the last proves that r, f and s still hold a
    // after the refusals, with durations 1 * 2 and 1 + 1. The last row really changes r and s, so
    // it must come after that check.
    expectRows({
        {"return r:setInnerAction(r)", invalid + "Repeat_setInnerAction'"},
        {"return r:initWithAction(r, 2)", invalid + "Repeat_initWithAction'"},
        {"return f:setInnerAction(f)", invalid + "RepeatForever_setInnerAction'"},
        {"return f:initWithAction(f)", invalid + "RepeatForever_initWithAction'"},
        {"return s:initWithTwoActions(s, a)", invalid + "Sequence_initWithTwoActions'"},
        {"return s:initWithTwoActions(a, s)", invalid + "Sequence_initWithTwoActions'"},
        {"return s:init({a, a, s})", invalid + "Sequence_init'"},
        {"return p:initWithTwoActions(a, p)", invalid + "Spawn_initWithTwoActions'"},
        {"return p:init({p})", invalid + "Spawn_init'"},
        // Held deeper: inside a sequence inside a repeat, inside a padded spawn, inside a speed and an endless loop.
        {"local q = gx.Sequence:new() q:initWithTwoActions(a, gx.Repeat:create(r, 2)) return r:setInnerAction(q)",
         invalid + "Repeat_setInnerAction'"},
        {"local q = gx.Spawn:new() q:initWithTwoActions(gx.MoveBy:create(5, {x = 0, y = 0}), s) "
         "return s:init({a, q})",
         invalid + "Sequence_init'"},
        {"local q = gx.RepeatForever:create(gx.Sequence:new()) local inner = q:getInnerAction() "
         "inner:initWithTwoActions(a, a) return inner:initWithTwoActions(a, gx.Repeat:create(q, 1))",
         invalid + "Sequence_initWithTwoActions'"},
        {"local q = gx.Speed:create(f, 2) return tostring(gx.Speed:new():initWithAction(f, 1)) .. ' ' .. "
         "tostring(rawequal(q:setInnerAction(r), q))",
         "true true"},
        // The refused calls changed nothing; unrelated actions are still taken.
        {"return tolua.type(r:getInnerAction()) .. ' ' .. r:getDuration() .. ' ' .. s:getDuration() .. ' ' .. "
         "tolua.type(f:getInnerAction())",
         "gx.MoveBy 2 2 gx.MoveBy"},
        {"return tostring(rawequal(r:setInnerAction(s), r)) .. ' ' .. tostring(s:initWithTwoActions(a, p))",
         "true true"},
    });
    // The script's error names just the function; the argument and the check that refused it are
    // found in the log.
    EXPECT_NE(log.text().find("lua_gx_Repeat_setInnerAction: argument 1 is refused (notNestingReceiver)"),
              std::string::npos);
}

TEST_F(LuaGxActionsTest, HugeRepeatCountsRunWithoutHarm)
{
    makeNode();
    // 4294967295 repeats of one second must report more than 4e9 seconds. Minus one ends as no
    // repeats, whose zero duration is raised to about 0.000001. 1000 times 3e38 overflows a float,
    // so the duration is infinite. The first and last of these are left running on the node.
    expectRows({
        {"local r = gx.Repeat:create(gx.MoveBy:create(1, {x = 1, y = 0}), 4294967295) n:runAction(r) "
         "return r:getDuration() > 4e9",
         "true"},
        // -1 converts to 0 repetitions; a duration past the float range is infinite.
        {"return string.format('%.6g', gx.Repeat:create(gx.MoveBy:create(1, {x = 1, y = 0}), -1):getDuration())",
         "1e-06"},
        {"local r = gx.Repeat:create(gx.MoveBy:create(3e38, {x = 1, y = 0}), 1000) n:runAction(r) "
         "return r:getDuration()",
         "inf"},
    });
    ActionManager* manager = Director::getInstance()->getActionManager();
    // Three frames make 1.5 seconds, far too little for the first repeat, so it is the one action
    // still running afterwards.
    for (int i = 0; i < 3; ++i)
        manager->update(0.5f);
    // The infinite one ran all its repetitions in its first frame.
    EXPECT_EQ(m_node->getNumberOfRunningActions(), 1);
    // The thousand repeats of the infinite one each add 1. The other repeat moves the same node
    // too, so the position is checked as at least 1000, not as an exact value.
    EXPECT_EQ(outcome("return n:getPositionX() >= 1000"), "true");
}

// ---- Section: long lists

// A list folds into a sequence nested one level per element, and running, copying and freeing it recurse once per
// level: 10,000 levels took about 650 KB of stack in an optimised build. Scripts nest at most 1,000 levels.
TEST_F(LuaGxActionsTest, SequencesNestAtMostAThousandLevels)
{
    makeNode();
    test::LogCapture log;
    // Each move lasts a millisecond and shifts x by 1, so both the total duration and the final
    // position count the elements of the list.
    run("function moves(count) local l = {} for i = 1, count do l[i] = gx.MoveBy:create(0.001, {x = 1, y = 0}) end "
        "return l end");
    // The list is refused as an argument, so the deep chain is not left for the script to run or
    // free.
    EXPECT_EQ(outcome("return gx.Sequence:new():init(moves(10000))"),
              "invalid arguments in function 'lua_gx_Sequence_init'");
    EXPECT_NE(log.text().find("lua_gx_Sequence_init: argument 1 is refused (shallowNesting)"), std::string::npos);
    // 1002 elements fold into 1001 levels, one over the cap; the run with 1001 elements below is
    // the longest list accepted.
    EXPECT_EQ(outcome("return gx.Spawn:new():init(moves(1002))"), "invalid arguments in function 'lua_gx_Spawn_init'");
    // Nested a level at a time, through any composite.
    EXPECT_EQ(outcome("local a = gx.MoveBy:create(1, {x = 1, y = 0}) for i = 1, 1000 do a = gx.Repeat:create(a, 1) end "
                      "return tostring(pcall(gx.RepeatForever.create, gx.RepeatForever, a)) .. ' ' .. "
                      "tostring(pcall(gx.Speed.create, gx.Speed, a, 1)) .. ' ' .. "
                      "tostring(pcall(gx.Repeat.create, gx.Repeat, a, 1))"),
              "false false false");
    // The assert makes a refusal at the limit fail here. Clearing the list leaves the sequence as
    // the holder of its moves while it runs.
    run("list = moves(1001) s = gx.Sequence:new() assert(s:init(list)) n:runAction(s) list = nil");
    // Adding 0.001 a thousand times in floats is not exact, so the total is rounded to whole
    // milliseconds before it is compared.
    EXPECT_EQ(outcome("return math.floor(s:getDuration() * 1000 + 0.5)"), "1001");
    EXPECT_LT(stepUntilIdle(0.1f, 100), 100);
    // A frame of 0.1 seconds passes about a hundred elements at once. Exactly 1001 shows that none
    // of them was skipped or run twice.
    EXPECT_EQ(outcome("return n:getPositionX()"), "1001");
    EXPECT_EQ(outcome("local c = s:clone() return math.floor(c:getDuration() * 1000 + 0.5)"), "1001");
    // s already has 1000 levels, so a sequence around it would have 1001. The existing depth of
    // the arguments counts, not just the length of a list.
    EXPECT_EQ(outcome("return gx.Sequence:new():initWithTwoActions(s, s)"),
              "invalid arguments in function 'lua_gx_Sequence_initWithTwoActions'");
    // The node has finished with s by now, so dropping the script's name and clearing the pool
    // lets the deep sequence and its clone go inside this test, walking down all their levels.
    run("s = nil collectgarbage()");
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// ---- Section: fades

// The partner given to setReverseAction is retained: a script may drop it before the fade starts.
TEST_F(LuaGxActionsTest, AFadeKeepsItsPartnerAfterTheScriptDropsIt)
{
    makeNode();
    // The do block ends the partner's scope, so the script keeps no name for it. It is started on
    // n first, while n still has opacity 255. The extra retain on f carries it over the clearing
    // of the pool below.
    run("f = gx.FadeIn:create(1) do local partner = gx.FadeTo:create(1, 10) f:setReverseAction(partner) "
        "partner:startWithTarget(n) end f:retain()");
    // Takes away the pool's reference to the partner. From here on the partner lives through the
    // reference that f holds; without it the fade would use a freed action.
    PoolManager::getInstance()->getCurrentPool()->clear();
    run("collectgarbage()");
    // Opacity 200 differs from the 255 the partner saw, so the end value shows which one the fade
    // used. The release pairs with the earlier retain and comes after runAction, when the manager
    // holds f.
    run("n:setOpacity(200) n:runAction(f) f:release()");
    EXPECT_LT(stepUntilIdle(0.25f, 20), 20);
    // The partner started from the node's 255: that is where the fade ends.
    EXPECT_EQ(outcome("return n:getOpacity()"), "255");
    // The setter returns its receiver so that calls can be chained, and nil is accepted to take
    // the partner away again.
    EXPECT_EQ(outcome("local o = gx.FadeOut:create(1) local i = gx.FadeIn:create(1) "
                      "return rawequal(o:setReverseAction(i), o) and rawequal(o:setReverseAction(nil), o)"),
              "true");
}

} // namespace
} // namespace gx
