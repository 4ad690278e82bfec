// gx.Scheduler's Lua timers: increasing entry ids, f(dt) every interval, paused entries, an unscheduled entry's
// function released at the next update, and the exact texts of refused calls, which take no id.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/base/scheduler.h"
#include "tests/scripting/lua/lua_engine_classes.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

// Gives each test a scheduler of its own, which moves on when the test calls update, so the firing
// times are exact and no frame loop is involved.
class LuaGxSchedulerManualTest : public test::LuaEngineClassTest
{
protected:
    void SetUp() override
    {
        test::LuaEngineClassTest::SetUp();
        // The fixture owns the reference that new creates and gives it back in TearDown.
        m_scheduler = new Scheduler();
        pushAs("sched", m_scheduler, "gx.Scheduler");
    }

    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the script's globals go first, then the
        // scheduler, and the base fixture last.
        run("sched, ids = nil");
        m_scheduler->release();
        test::LuaEngineClassTest::TearDown();
    }

    // What the end of a frame does: entries the scheduler dropped die here.
    void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    Scheduler* m_scheduler = nullptr;
};

// Follows three entries with the arguments function, interval and paused flag, and counts the held
// functions after each stage to see when an entry lets go of its own.
TEST_F(LuaGxSchedulerManualTest, EntriesCallTheirFunctionUntilUnscheduled)
{
    const int before = heldFunctions();
    // The ids are kept in a global table so that later chunks can unschedule by them.
    run("ids = {} "
        "ids.a = sched:scheduleScriptFunc(function(dt) note('a', dt) end, 0, false) "
        "ids.b = sched:scheduleScriptFunc(function(dt) note('b', dt) end, 1, false) "
        "ids.c = sched:scheduleScriptFunc(function(dt) note('c') end, 0, true)");
    EXPECT_EQ(outcome("return ids.a > 0 and ids.b > ids.a and ids.c > ids.b"), "true");
    EXPECT_EQ(heldFunctions(), before + 3);

    // The first update starts the timers; b fires once a second has gathered; c is paused. Later entries tick
    // first.
    for (int i = 0; i < 5; ++i)
        m_scheduler->update(0.5f);
    // Update 1 starts the timers. Update 2 fires a; update 3 brings b to 0.5 + 0.5 = 1, so b fires
    // and then a; update 4 fires a; update 5 fires b and a again. A function gets the time
    // gathered since it last fired, hence 1 for b.
    EXPECT_EQ(calls(), "a 0.5|b 1|a 0.5|a 0.5|b 1|a 0.5");

    run("sched:unscheduleScriptEntry(ids.a)");
    // Emptying the pool first shows that the function is really still held, and not just waiting
    // there for its release.
    drainPool();
    EXPECT_EQ(heldFunctions(), before + 3) << "released at the next update, not at once";
    m_scheduler->update(0.5f);
    m_scheduler->update(0.5f);
    drainPool();
    // Two updates of 0.5 give b one more second. The earlier calls do not show up again, so the
    // expected text covers just what happened since the last check.
    EXPECT_EQ(calls(), "b 1");
    EXPECT_EQ(heldFunctions(), before + 2);

    // Removed or unknown ids change nothing.
    run("sched:unscheduleScriptEntry(ids.a) sched:unscheduleScriptEntry(123456789) sched:unscheduleScriptEntry(-1)");
    m_scheduler->update(1.0f);
    drainPool();
    EXPECT_EQ(calls(), "b 1");
    EXPECT_EQ(heldFunctions(), before + 2);

    // Drops b and the paused c together. Unlike the single entry above, they need no further
    // update, just the emptied pool.
    m_scheduler->unscheduleAllScriptEntries();
    drainPool();
    EXPECT_EQ(heldFunctions(), before);
}

TEST_F(LuaGxSchedulerManualTest, RefusedCallsRaiseTheirTextsAndTakeNoId)
{
    run("f = function() end");
    const int before = heldFunctions();
    // Argument numbers in the type errors count the receiver as #1, so the function is #2; the
    // wrong number texts leave it out, so (f, 1) counts as 2.
    const struct
    {
        const char* snippet;
        const char* expected;
    } rows[] = {
        {"return sched:scheduleScriptFunc(f, 1)",
         "gx.Scheduler:scheduleScriptFunc has wrong number of arguments: 2, was expecting 3\n"},
        {"return sched:scheduleScriptFunc(5, 1, false)",
         "error in function 'tolua_gx_Scheduler_scheduleScriptFunc'.\n     argument #2 is 'number'; '[not function]' "
         "expected.\n"},
        {"return sched:scheduleScriptFunc(f, 'soon', false)",
         "error in function 'tolua_gx_Scheduler_scheduleScriptFunc'.\n     argument #3 is 'string'; 'number' "
         "expected.\n"},
        {"return sched:scheduleScriptFunc(f, 1, 0)",
         "error in function 'tolua_gx_Scheduler_scheduleScriptFunc'.\n     argument #4 is 'number'; 'boolean' "
         "expected.\n"},
        {"return gx.Scheduler.scheduleScriptFunc(nil, f, 1, false)",
         "invalid 'self' in function 'tolua_gx_Scheduler_scheduleScriptFunc'\n"},
        {"return sched:unscheduleScriptEntry()",
         "gx.Scheduler:unscheduleScriptEntry has wrong number of arguments: 0, was expecting 1\n"},
        {"return sched:unscheduleScriptEntry({})",
         "error in function 'tolua_gx_Scheduler_unscheduleScriptEntry'.\n     argument #2 is 'table'; 'number' "
         "expected.\n"},
        {"return gx.Scheduler.unscheduleScriptEntry(nil, 1)",
         "invalid 'self' in function 'tolua_gx_Scheduler_unscheduleScriptEntry'\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    // Several rows pass a good function and fail on another argument; f must not stay held after
    // those either.
    EXPECT_EQ(heldFunctions(), before);
}

} // namespace
} // namespace gx
