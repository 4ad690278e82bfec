// Actions scripts build from lists and Lua functions: sequences and spawns from arguments or a table, the nesting
// cap, splines and Bezier moves from point tables, call actions run by the real action manager (the table passed
// once, clones, ids released once, a new Lua state), the reverse of camera and grid actions, and the exact texts.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/actions/action_manager.h"
#include "gx/scripting/lua/lua_call_func.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "tests/scripting/lua/lua_engine_classes.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

struct Row
{
    std::string snippet;
    std::string expected;
};

class LuaGxActionsManualTest : public test::LuaEngineClassTest
{
protected:
    void SetUp() override
    {
        test::LuaEngineClassTest::SetUp();
        m_node = Node::create();
        m_scene->addChild(m_node);
        pushAs("n", m_node, "gx.Node");
        run("a = gx.MoveBy:create(2, {x = 10, y = 0}) b = gx.RotateBy:create(3, 90) c = gx.DelayTime:create(1) "
            "function xy(node) return node:getPositionX() .. ',' .. node:getPositionY() end");
    }

    void TearDown() override
    {
        m_node->stopAllActions();
        run("a, b, c, s, f, t, act, copy = nil");
        test::LuaEngineClassTest::TearDown();
    }

    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }

    // Steps the director's action manager frame by frame.
    void frames(int count, float dt = 0.25f)
    {
        ActionManager* manager = m_director->getActionManager();
        for (int i = 0; i < count; ++i)
            manager->update(dt);
    }

    Node* m_node = nullptr;
};

// ---- Section: sequences and spawns

TEST_F(LuaGxActionsManualTest, SequencesAndSpawnsFromArgumentsOrATable)
{
    expectRows({
        {"local s = gx.Sequence:create(a, b, c) return tolua.type(s) .. ' ' .. s:getDuration()", "gx.Sequence 6"},
        {"return gx.Sequence:create({a, b, c}):getDuration()", "6"},
        {"return gx.Sequence:create(a):getDuration()", "2"},
        // nil arguments are skipped; in a table, entries that are not actions are skipped.
        {"return gx.Sequence:create(a, nil, c):getDuration()", "3"},
        {"return gx.Sequence:create({a, 5, gx.Node:create(), 'x', c}):getDuration()", "3"},
        {"local p = gx.Spawn:create(a, b) return tolua.type(p) .. ' ' .. p:getDuration()", "gx.Spawn 3"},
        {"return gx.Spawn:create({a, b}):getDuration() .. ' ' .. gx.Spawn:create(a, nil, b):getDuration()", "3 3"},
        // The engine makes nothing from no action.
        {"return tostring(gx.Sequence:create({})) .. ' ' .. tostring(gx.Spawn:create(nil))", "nil nil"},
        {"return gx.Sequence:create()", "gx.Sequence:create has wrong number of arguments: 0, was expecting 1\n"},
        {"return gx.Spawn:create()", "gx.Spawn:create has wrong number of arguments: 0, was expecting 1\n"},
        {"return gx.Sequence:create(a, 5)",
         "error in function 'tolua_gx_Sequence_create'.\n     argument #3 is 'number'; 'gx.FiniteTimeAction' "
         "expected.\n"},
        {"return gx.Spawn:create(a, b, gx.Node:create())",
         "error in function 'tolua_gx_Spawn_create'.\n     argument #4 is 'gx.Node'; 'gx.FiniteTimeAction' "
         "expected.\n"},
        // Called with a dot: the action stands where the class table should.
        {"return gx.Sequence.create(a, b)",
         "error in function 'tolua_gx_Sequence_create'.\n     argument #1 is 'gx.MoveBy'; 'gx.Sequence' expected.\n"},
    });

    // Run by the real action manager, the arguments' actions play in order.
    run("n:runAction(gx.Sequence:create(gx.MoveBy:create(1, {x = 10, y = 0}), gx.MoveBy:create(1, {x = 0, y = 5})))");
    frames(5, 0.5f);
    EXPECT_EQ(outcome("return xy(n)"), "10,5");
}

TEST_F(LuaGxActionsManualTest, CompositesNestAtMostAThousandLevels)
{
    test::LogCapture log;
    run("function moves(count) local l = {} for i = 1, count do l[i] = gx.MoveBy:create(0.001, {x = 1, y = 0}) end "
        "return l end");
    // A list of n folds into n - 1 levels.
    EXPECT_EQ(outcome("return tolua.type(gx.Sequence:create(moves(1001)))"), "gx.Sequence");
    EXPECT_EQ(outcome("return gx.Sequence:create(moves(1002))"),
              "invalid arguments in function 'tolua_gx_Sequence_create'");
    EXPECT_NE(log.text().find("gx.Sequence:create: the actions would nest more than 1000 levels deep"),
              std::string::npos);
    // A deep action given as an argument counts with its own depth.
    run("deep = gx.MoveBy:create(1, {x = 1, y = 0}) for i = 1, 999 do deep = gx.Repeat:create(deep, 1) end");
    EXPECT_EQ(outcome("return tolua.type(gx.Spawn:create(deep))"), "gx.Spawn");
    EXPECT_EQ(outcome("return tolua.type(gx.Spawn:create(deep, a))"), "gx.Spawn");
    EXPECT_EQ(outcome("return gx.Spawn:create(deep, a, b)"), "invalid arguments in function 'tolua_gx_Spawn_create'");
    run("deep, moves = nil");
}

// ---- Section: splines and Bezier moves

TEST_F(LuaGxActionsManualTest, SplinesAndBezierMovesFromPointTables)
{
    run("pts = {{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}}");
    expectRows({
        {"return tolua.type(gx.CardinalSplineBy:create(1, pts, 0.5))", "gx.CardinalSplineBy"},
        {"return tolua.type(gx.CatmullRomBy:create(1, pts)) .. ' ' .. tolua.type(gx.CatmullRomTo:create(1, pts))",
         "gx.CatmullRomBy gx.CatmullRomTo"},
        {"return gx.CardinalSplineBy:create(1, pts)",
         "gx.CardinalSplineBy:create has wrong number of arguments: 2, was expecting 3\n"},
        // No point is a wrong count too, although the count was right.
        {"return gx.CatmullRomTo:create(1, {})",
         "gx.CatmullRomTo:create has wrong number of arguments: 2, was expecting 2\n"},
        {"return gx.CardinalSplineBy:create(1, {}, 0.5)",
         "gx.CardinalSplineBy:create has wrong number of arguments: 3, was expecting 3\n"},
        {"return gx.CatmullRomBy:create(1)",
         "gx.CatmullRomBy:create has wrong number of arguments: 1, was expecting 2\n"},
        // Arguments that do not convert give nothing.
        {"return gx.CatmullRomBy:create('x', pts)", ""},
        {"return gx.CatmullRomBy:create(1, 5)", ""},
        {"return gx.CatmullRomTo:create(1, {{x = 1, y = 1}, 5})", ""},
        {"return gx.CardinalSplineBy:create(1, pts, {})", ""},
        // Fewer than three points make no Bezier move and raise nothing.
        {"return gx.BezierTo:create(1, {{x = 0, y = 0}, {x = 10, y = 10}})", ""},
        {"return tolua.type(gx.BezierBy:create(1, pts))", "gx.BezierBy"},
        {"return gx.BezierBy:create(1, pts, 2)",
         "gx.BezierBy:create has wrong number of arguments: 3, was expecting 2\n"},
        {"return gx.BezierTo.create(1, pts)",
         "error in function 'tolua_gx_BezierTo_create'.\n     argument #1 is 'number'; 'gx.BezierTo' expected.\n"},
        {"return gx.CardinalSplineBy.create(gx.CatmullRomBy, 1, pts, 0.5)",
         "error in function 'lua_gx_CardinalSplineBy_create'.\n     argument #1 is 'class gx.CatmullRomBy'; "
         "'gx.CardinalSplineBy' expected.\n"},
    });

    // A Bezier move ends at its third point; a fourth is ignored. The spline ends at its last point.
    run("n:runAction(gx.BezierTo:create(1, {{x = 0, y = 50}, {x = 30, y = 50}, {x = 30, y = 40}, {x = 99, y = 99}}))");
    frames(6);
    EXPECT_EQ(outcome("return xy(n)"), "30,40");
    run("n:runAction(gx.CatmullRomTo:create(1, {{x = 0, y = 0}, {x = 5, y = 5}, {x = 20, y = 0}}))");
    frames(6);
    EXPECT_EQ(outcome("return xy(n)"), "20,0");
    run("pts = nil");
}

// ---- Section: reverse

// The reverse is a time reversal, no camera or grid action: it arrives as the interval action it is, so the camera
// and grid entries refuse it instead of reading it as one of theirs.
TEST_F(LuaGxActionsManualTest, ReversesArriveAsWhatTheyAre)
{
    run("cam = gx.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0) wave = gx.Waves3D:create(2, {width = 4, height = 4}, 1, 1)");
    expectRows({
        {"local r = cam:reverse() return tolua.type(r) .. ' ' .. r:getDuration()", "gx.ActionInterval 1"},
        {"local r = wave:reverse() return tolua.type(r) .. ' ' .. r:getDuration()", "gx.ActionInterval 2"},
        {"return gx.ActionCamera.setEye(cam:reverse(), 1, 2, 3)",
         "error in function 'lua_gx_ActionCamera_setEye'.\n     argument #1 is 'gx.ActionInterval'; 'gx.ActionCamera' "
         "expected.\n"},
        {"return cam:reverse(1)", "gx.ActionCamera:reverse has wrong number of arguments: 1, was expecting 0 \n"},
        {"return wave:reverse(nil)", "gx.GridAction:reverse has wrong number of arguments: 1, was expecting 0 \n"},
        {"return gx.ActionCamera.reverse(nil)", "invalid 'cobj' in function 'tolua_gx_ActionCamera_reverse'"},
        {"return gx.GridAction.reverse(n)",
         "error in function 'tolua_gx_GridAction_reverse'.\n     argument #1 is 'gx.Node'; 'gx.GridAction' "
         "expected.\n"},
    });
    // It runs on a node like any interval action.
    run("r = cam:reverse() n:runAction(r) cam, wave = nil");
    frames(6);
    EXPECT_EQ(outcome("return tostring(r:isDone())"), "true");
    run("r = nil");
}

// ---- Section: call actions

TEST_F(LuaGxActionsManualTest, CallFuncPassesItsTableOnceAndClonesCallTheirOwnIds)
{
    const int before = heldFunctions();
    run("t = {word = 'hello'} "
        "f = function(...) local node, extra = ... "
        "note(rawequal(node, n), extra and extra.word or 'none', select('#', ...)) end "
        "act = gx.CallFunc:create(f, t) copy = act:clone() "
        "n:runAction(gx.Sequence:create(gx.MoveBy:create(0.5, {x = 4, y = 0}), act))");
    EXPECT_EQ(heldFunctions(), before + 3) << "the function, the clone's id for it and the table";
    frames(4);
    EXPECT_EQ(calls(), "true hello 2") << "the table comes on the first run, after the move";
    EXPECT_EQ(outcome("return xy(n)"), "4,0");

    // The clone shares the record: the table was given once, so the clone passes the node only.
    run("n:runAction(copy)");
    frames(1);
    EXPECT_EQ(calls(), "true none 1");

    EXPECT_EQ(heldFunctions(), before + 2) << "the table is gone after its run";

    // A clone outlives the action it was made from and still calls f.
    run("act = gx.CallFunc:create(f) copy = act:clone() copy:retain()");
    run("act = nil collectgarbage()");
    PoolManager::getInstance()->getCurrentPool()->clear();
    run("n:runAction(copy)");
    frames(1);
    EXPECT_EQ(calls(), "true none 1");
    run("copy:release() copy = nil");
    // Without a target the function gets nil.
    run("gx.CallFunc:create(f):execute()");
    EXPECT_EQ(calls(), "false none 1");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(heldFunctions(), before);

    // Every id goes when its action dies: also the table of an action that never ran.
    run("act = gx.CallFunc:create(f, {word = 'unused'})");
    EXPECT_EQ(heldFunctions(), before + 2);
    run("act = nil collectgarbage()");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(heldFunctions(), before);
}

TEST_F(LuaGxActionsManualTest, CallFuncTextsAndRefusalsTakeNoId)
{
    run("f = function() end");
    const int before = heldFunctions();
    expectRows({
        {"return gx.CallFunc:create()", "gx.CallFunc:create has wrong number of arguments: 0, was expecting 1\n"},
        {"return gx.CallFunc:create(f, {}, 1)",
         "gx.CallFunc:create has wrong number of arguments: 3, was expecting 1\n"},
        {"return gx.CallFunc:create(5)",
         "error in function 'tolua_gx_CallFunc_create'.\n     argument #2 is 'number'; '[not function]' expected.\n"},
        {"return gx.CallFunc:create(f, 5)",
         "error in function 'tolua_gx_CallFunc_create'.\n     argument #3 is 'number'; 'table' expected.\n"},
        {"return tolua.type(gx.CallFunc:create(f, {}))", "gx.CallFunc"},
    });
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(heldFunctions(), before);
}

// The table is kept under an id of the handler counter, which the state that replaces this one after the content
// update does not know: a first run there passes no table, never a value that state keeps under the same number.
TEST_F(LuaGxActionsManualTest, ACallFuncFromAReplacedStatePassesNoTable)
{
    run("act = gx.CallFunc:create(function() end, {word = 'old'})");
    lua_getglobal(L, "act");
    auto* action = static_cast<LuaCallFunc*>(static_cast<Ref*>(tolua_tousertype(L, -1, nullptr)));
    lua_pop(L, 1);
    ASSERT_NE(action, nullptr);
    action->retain();
    run("act = nil");

    installEngine();
    run("for i = 1, 50 do debug.getregistry()[#debug.getregistry() + 1] = {word = 'new'} end "
        "g = function(...) note(select('#', ...), (select(2, ...) or {}).word) end");
    lua_getglobal(L, "g");
    ScriptHandlerMgr::getInstance()->addObjectHandler(action, toluafix_ref_function(L, -1, 0), HandlerType::CALLFUNC);
    lua_pop(L, 1);
    action->startWithTarget(m_node);
    action->update(1);
    EXPECT_EQ(calls(), "1 nil");
    action->release();
}

} // namespace
} // namespace gx
