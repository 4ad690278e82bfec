// gx.Timer, gx.Scheduler and gx.AsyncTaskPool from scripts: a timer's triggers by interval, repeat and delay, the
// time scale and the channel file's say over speeding up, dropped main-thread functions, and task pools: a script's
// own pool stops and joins its threads when collected, the shared one stays the engine's to destroy.
#include "gx/base/scheduler.h"

#include "gx/files/file_utils.h"
#include "gx/base/async_task_pool.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/process_threads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

struct Row
{
    std::string snippet;
    std::string expected;
};

class LuaGxSchedulerTest : public test::LuaBindingTest
{
protected:
    // Rows run in order in the same Lua state, so a row can rely on globals and settings left by
    // an earlier one.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }
};

TEST_F(LuaGxSchedulerTest, TimersTriggerByIntervalRepeatAndDelay)
{
    // The callback captures this counter by reference, so the timer is released at the end of the
    // test, while the counter still exists.
    int triggers = 0;
    auto* timer = new TimerTargetCallback();
    // With no scheduler given, nothing but the update calls in the snippets drives the timer. The
    // interval, repeat and delay set here are replaced by every row.
    timer->initWithCallback(nullptr, [&triggers](float) { ++triggers; }, this, "t", 0.0f, 0, 0.0f);
    // Leaves the userdata on the Lua stack; lua_setglobal then pops it, which keeps the stack
    // balanced.
    object_to_luaval(L, "gx.Timer", timer);
    lua_setglobal(L, "timer");
    // A repeat of 2 means three firings: with "1, 2, 0" the first update starts the timer and the
    // next three fire it, after which it is exhausted. With "1, 0, 2" the delay of 2 is reached at
    // the third update, for a single firing. With interval 0.5, one update of 1 second holds two
    // intervals and fires twice.
    const struct
    {
        const char* setup; // seconds, repeat, delay
        const char* updates;
        int triggers;
        const char* exhausted;
    } rows[] = {
        // The first update only starts the timer.
        {"1, 2, 0", "1, 1, 1, 1", 3, "true"},
        {"1, 2, 0", "1", 0, "false"},
        {"1, 4294967294, 0", "1, 1, 1, 1, 1", 4, "false"},
        {"1, 0, 2", "1, 1, 1", 1, "true"},
        {"0.5, 4294967294, 0", "1, 1", 2, "false"},
        // An interval below 0 fires once per update, with the time gathered since the last firing.
        {"-1, 4294967294, 0", "0.25, 0.25, 0.25", 2, "false"},
    };
    for (const auto& row : rows) {
        // One timer serves all rows, so setupTimerWithInterval has to rearm it: the first row ends
        // exhausted, and the second must report false again.
        triggers = 0;
        EXPECT_EQ(outcome(std::string("timer:setupTimerWithInterval(") + row.setup + ") for _, dt in ipairs({" +
                          row.updates + "}) do timer:update(dt) end return timer:isExhausted()"),
                  row.exhausted)
            << row.setup << " / " << row.updates;
        EXPECT_EQ(triggers, row.triggers) << row.setup << " / " << row.updates;
    }

    triggers = 0;
    // trigger calls the function directly, and cancel does not count as aborting. In the second
    // row an update of 5 seconds at interval 1 would fire several times, so a timer that came back
    // to life after the new setup would show in the counter.
    expectRows({
        {"timer:trigger(0.5) timer:cancel() return timer:isAborted()", "false"},
        {"timer:setupTimerWithInterval(1, 4294967294, 0) timer:update(0) timer:setAborted() timer:update(5) "
         "timer:setupTimerWithInterval(1, 4294967294, 0) timer:update(0) timer:update(5) return timer:isAborted()",
         "true"},
        {"return timer:setupTimerWithInterval(1, 2)",
         "gx.Timer:setupTimerWithInterval has wrong number of arguments: 2, was expecting 3 \n"},
    });
    EXPECT_EQ(triggers, 1) << "the direct trigger only: an aborted timer stays aborted";
    // The script's reference goes before the C++ one is released, so no global is left naming a
    // dead timer.
    run("timer = nil");
    timer->release();
}

TEST_F(LuaGxSchedulerTest, TimeScaleSpeedUpAndDroppedFunctions)
{
    test::TempDir dir;
    FileUtils* files = FileUtils::getInstance();
    // A copy of the list, put back below so that the temporary directory does not stay among the
    // search paths.
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    files->addSearchPath(dir.path(), true);
    // The parameter is a whole key and value pair, not just a number, which lets the first call
    // write a file with no version key. Purging the cached entries after each write keeps an
    // earlier lookup from standing in for the new file.
    const auto channel = [&dir, files](const char* version) {
        dir.write("res/channel.plist", std::string("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>") + version +
                                           "</dict></plist>");
        files->purgeCachedEntries();
    };
    run("s = gx.Scheduler:new()");
    expectRows({
        {"return tolua.type(s) .. ' ' .. s:getTimeScale() .. ' ' .. s:setTimeScale(0.5):getTimeScale()",
         "gx.Scheduler 1 0.5"},
    });
    // The time scale enters here as 0.5, set by the row above, so an unchanged 0.5 means that
    // setSpeedUp was ignored. A missing version and version 2 both leave it; version 3 lets the 2
    // through.
    channel("<key>channel</key><integer>9</integer>");
    EXPECT_EQ(outcome("s:setSpeedUp(2) return s:getTimeScale()"), "0.5") << "no version";
    channel("<key>version</key><integer>2</integer>");
    EXPECT_EQ(outcome("s:setSpeedUp(2) return s:getTimeScale()"), "0.5");
    channel("<key>version</key><integer>3</integer>");
    EXPECT_EQ(outcome("s:setSpeedUp(2) return s:getTimeScale()"), "2");
    files->setSearchPaths(searchPaths);

    // Functions waiting for the main thread are dropped unrun.
    lua_getglobal(L, "s"); // stack: scheduler
    // Fetches the C++ object behind the script's scheduler, because the waiting function has to be
    // added from C++. The pointer is used just while the global s still refers to the object.
    Scheduler* scheduler = nullptr;
    ASSERT_TRUE(luaval_to_object<Scheduler>(L, -1, "gx.Scheduler", &scheduler));
    lua_pop(L, 1);
    bool ran = false;
    scheduler->performFunctionInGxThread([&ran] { ran = true; });
    EXPECT_EQ(outcome("return rawequal(s:removeAllFunctionsToBePerformedInGxThread(), s)"), "true");
    // Gives a function that was still waiting its chance to run; a time step of 0 is enough for
    // that.
    scheduler->update(0.0f);
    EXPECT_FALSE(ran);
    run("s = nil");
}

TEST_F(LuaGxSchedulerTest, AScriptsPoolStopsAndJoinsItsThreadsWhenCollected)
{
    // The shared pool's threads are counted in.
    AsyncTaskPool::getInstance();
    // Clears garbage from before, so that an old object ending its threads later cannot upset the
    // count.
    run("collectgarbage()");
    const size_t before = test::processThreadCount();
    run("pool = gx.AsyncTaskPool:new()");
    // The constructor starts one thread per task type straight away, before a task is given.
    EXPECT_EQ(test::processThreadCount(), before + AsyncTaskPool::kTaskTypeCount);
    // All three forms of enqueue are refused, so no script function is handed to another thread.
    expectRows({
        {"return tolua.type(pool) .. ' ' .. tostring(rawequal(pool, gx.AsyncTaskPool:getInstance()))",
         "gx.AsyncTaskPool false"},
        // A type past the last queue names none: nothing happens.
        {"return rawequal(pool:stopTasks(5), pool) and rawequal(pool:stopTasks(-1), pool)", "true"},
        {"return pool:enqueue(0, function() end)",
         "gx.AsyncTaskPool:enqueue has wrong number of arguments: 2, was expecting 4 \n"},
        {"return pool:enqueue(0, function() end, 1)",
         "gx.AsyncTaskPool:enqueue has wrong number of arguments: 3, was expecting 4 \n"},
        {"return pool:enqueue(0, function() end, 1, function() end)",
         "gx.AsyncTaskPool:enqueue has wrong number of arguments: 4, was expecting 4 \n"},
    });
    // Dropping the global leaves the pool without a reference, and the full collection then runs
    // its finalizer at once instead of at some later time.
    run("pool = nil collectgarbage()");
    EXPECT_EQ(test::processThreadCountAfterJoins(before), before);
}

// Destroying the shared pool is refused to scripts but open to C++, and the test does both in
// turn: first the pool must survive, then the script's old reference must fail cleanly.
TEST_F(LuaGxSchedulerTest, TheSharedPoolIsTheEngines)
{
    test::LogCapture log;
    AsyncTaskPool* shared = AsyncTaskPool::getInstance();
    // rawequal compares the userdata themselves, so pushing the same pool twice must give the same
    // Lua object, before and after the refused call.
    expectRows({
        {"shared = gx.AsyncTaskPool:getInstance() return rawequal(shared, gx.AsyncTaskPool:getInstance())", "true"},
        {"return gx.AsyncTaskPool:destroyInstance()",
         "invalid arguments in function 'lua_gx_AsyncTaskPool_destroyInstance'"},
        {"return rawequal(shared, gx.AsyncTaskPool:getInstance())", "true"},
    });
    EXPECT_EQ(AsyncTaskPool::getInstance(), shared);
    EXPECT_NE(log.text().find("lua_gx_AsyncTaskPool_destroyInstance: the call is refused (engineOnly)"),
              std::string::npos);

    // The engine's destroyInstance cuts the old userdata off; the next pool is a new object.
    AsyncTaskPool::destroyInstance();
    // The global still holds the old userdata, so its use has to raise an error instead of
    // reaching the destroyed pool. The next getInstance makes a pool on demand and pushes it as a
    // different userdata.
    expectRows({
        {"return shared:stopTasks(0)", "invalid 'cobj' in function 'lua_gx_AsyncTaskPool_stopTasks'"},
        {"return rawequal(shared, gx.AsyncTaskPool:getInstance())", "false"},
        {"return tolua.type(gx.AsyncTaskPool:getInstance())", "gx.AsyncTaskPool"},
    });
    run("shared = nil collectgarbage('collect')");
    EXPECT_NE(AsyncTaskPool::getInstance(), nullptr) << "collecting a pushed shared pool leaves it alive";
}

} // namespace
} // namespace gx
