#include "gx/scripting/lua/lua_engine.h"

#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/base/script_event.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace gx {
namespace {

// The engine singleton, deleted after each test as the script engine manager would.
class LuaEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine = LuaEngine::getInstance();
        ASSERT_NE(m_engine, nullptr);
    }
    void TearDown() override
    {
        delete m_engine;
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    int refGlobalFunction(const char* name)
    {
        lua_State* L = m_engine->getLuaStack()->getLuaState();
        lua_getglobal(L, name);
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return handler;
    }

    LuaEngine* m_engine = nullptr;
};

TEST_F(LuaEngineTest, ScheduleTicksCallTheirHandlerAndOtherKindsAnswerZero)
{
    m_engine->executeString("function onTick(dt) ticks = (ticks or 0) + 1 lastDt = dt return 5 end");
    const int handler = refGlobalFunction("onTick");
    ASSERT_GT(handler, 0);

    ScheduleEventData tick{handler, 0.25f, nullptr};
    ScheduleEventData noHandler{0, 0.25f, nullptr};
    int action = kNodeOnEnter;
    NodeEventData node{nullptr, &action};

    const struct
    {
        const char* what;
        ScriptEvent event;
        int result;
    } cases[] = {
        {"schedule tick", {kScheduleEvent, &tick}, 5},
        {"tick without handler", {kScheduleEvent, &noHandler}, 0},
        {"tick without data", {kScheduleEvent, nullptr}, 0},
        {"node event", {kNodeEvent, &node}, 0},
        {"restart", {kRestartGame, nullptr}, 0},
        {"action", {kScriptActionEvent, nullptr}, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(m_engine->sendEvent(&c.event), c.result) << c.what;
    EXPECT_EQ(m_engine->sendEvent(nullptr), 0);

    EXPECT_EQ(m_engine->executeString("return ticks"), 1);
    EXPECT_EQ(m_engine->executeString("return lastDt * 100"), 25);

    m_engine->removeScriptHandler(handler);
    ScriptEvent event{kScheduleEvent, &tick};
    EXPECT_EQ(m_engine->sendEvent(&event), 0);
    EXPECT_EQ(m_engine->executeString("return ticks"), 1);
}

TEST_F(LuaEngineTest, GlobalCallsWithTwoIntegers)
{
    EXPECT_EQ(m_engine->executeGlobalFunction("applicationScreenSizeChange", 640, 480), -1);
    m_engine->executeString("function applicationScreenSizeChange(w, h) return w - h end");
    EXPECT_EQ(m_engine->executeGlobalFunction("applicationScreenSizeChange", 640, 480), 160);
    EXPECT_EQ(lua_gettop(m_engine->getLuaStack()->getLuaState()), 0);
}

TEST_F(LuaEngineTest, AReplacedEngineStartsAFreshState)
{
    EXPECT_EQ(m_engine->getScriptType(), 1);
    EXPECT_FALSE(m_engine->isCalledFromScript());
    EXPECT_FALSE(m_engine->handleAssert("no call is running"));
    m_engine->executeString("kept = 1");
    EXPECT_EQ(m_engine->executeString("return kept"), 1);

    delete m_engine;
    m_engine = LuaEngine::getInstance();
    ASSERT_NE(m_engine, nullptr);
    EXPECT_EQ(m_engine->executeString("return kept"), 0);
}

} // namespace
} // namespace gx
