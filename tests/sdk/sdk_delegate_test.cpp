// The scripts' door to the SDK: requests, answers on any thread, one delivery each, and the logout answers.
#include "sdk/bridge/sdk_delegate.h"

#include "gx/platform/platform_class_runtime.h"
#include "gx/base/script_engine_manager.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_objc_bridge.h"
#include "gx/scripting/lua/lua_stack.h"
#include "sdk/bridge/script_request_handlers.h"
#include "tests/sdk/script_door.h"
#include "tests/sdk/sdk_test_support.h"
#include "tests/support/base/log_capture.h"

#include <lua.hpp>

#include <atomic>
#include <thread>

namespace gx::test {
namespace {

// The door opens after the SDK fixture is set up and closes before that is torn down. closeDoor()
// by default ends only requests named "probe", "logout" or the empty name, so a test that leaves
// another name pending has to end it itself.
class SdkDelegateTest : public SdkTest, protected ScriptDoor
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        openDoor();
    }
    void TearDown() override
    {
        closeDoor();
        SdkTest::TearDown();
    }
};

TEST_F(SdkDelegateTest, NotchScreenIsAnsweredBeforeTheScriptCallReturns)
{
    // Any bottom inset above zero counts as a notch: 0.5 must answer "1" and may not be rounded
    // down to 0.
    const struct
    {
        float bottom;
        const char* answer;
    } cases[] = {{0.0f, "0"}, {0.5f, "1"}, {34.0f, "1"}};
    for (const auto& c : cases) {
        StandInControl::setWindowSafeAreaInsets(0, 0, c.bottom, 0);
        run("answers = {}");
        EXPECT_EQ(run("return call('isHasNotchScreen')"), "true nil");
        // The helper script appends "returned" after the bridge call, so "1,returned" proves that
        // the callback ran inside that call and wasn't queued.
        EXPECT_EQ(answers(), std::string(c.answer) + ",returned") << c.bottom;
        EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("isHasNotchScreen").empty());
    }
    // Without a callback the request is answered and removed all the same; the script sees nothing.
    run("answers = {}");
    // Passing false makes the helper leave the callback field nil, so the only entry is its own
    // "returned".
    run("return call('isHasNotchScreen', '{}', false)");
    EXPECT_EQ(answers(), "returned");
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("isHasNotchScreen").empty());
    // Only the one-argument method is there: a call without table finds nothing.
    EXPECT_EQ(run("local ok, code = LuaObjcBridge.callStaticMethod('SDKDelegate', 'proxy', nil)\n"
                  "return tostring(ok) .. ' ' .. code"),
              "false -5");
}

TEST_F(SdkDelegateTest, UnknownNamesStayPendingAndAreListed)
{
    run("call('probe', 'first')");
    run("call('probe', 'second')");
    const std::vector<sdk::SDKRequestHandle> handles = sdk::SDKDelegate::getProxyCallbackByName("probe");
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(sdk::SDKDelegate::getRequest(handles[0])->bundle, "first") << "oldest first";
    EXPECT_EQ(sdk::SDKDelegate::getRequest(handles[1])->bundle, "second");
    // A nonzero id marks a request that came with a callback; the malformed calls tested further
    // down get 0.
    EXPECT_NE(sdk::SDKDelegate::getRequest(handles[0])->callbackId, 0);
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("nobody").empty());
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("Probe").empty()) << "exact bytes";
    // Draining the queue shows that no answer was waiting there for the unknown name.
    StandInControl::drainMainQueue();
    EXPECT_EQ(answers(), "returned,returned");
}

TEST_F(SdkDelegateTest, AWorkerAnswerArrivesAtTheNextTickAndOnlyOnce)
{
    run("call('probe')");
    const sdk::SDKRequestHandle handle = pending("probe");
    // The join guarantees that the worker has handed in its answer before the checks. The request
    // is already gone by then, while its delivery still waits for the main queue.
    std::thread([handle] { sdk::SDKDelegate::proxyCallback(handle, "from a worker"); }).join();
    EXPECT_EQ(answers(), "returned") << "not before the main queue runs";
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("probe").empty()) << "claimed by its answer";
    EXPECT_EQ(StandInControl::drainMainQueue(), 1);
    EXPECT_EQ(answers(), "returned,from a worker");

    // A second answer, on either thread, finds nothing.
    sdk::SDKDelegate::proxyCallback(handle, "again");
    std::thread([handle] { sdk::SDKDelegate::proxyCallback(handle, "again"); }).join();
    StandInControl::drainMainQueue();
    EXPECT_EQ(answers(), "returned,from a worker");

    // Handles are never reused: the old one matches no later request.
    run("call('probe')");
    const sdk::SDKRequestHandle later = pending("probe");
    // Handles grow from one request to the next, so a late answer with an old handle can't reach a
    // newer request of the same name.
    EXPECT_GT(later, handle);
    sdk::SDKDelegate::proxyCallback(handle, "stale");
    EXPECT_EQ(sdk::SDKDelegate::getProxyCallbackByName("probe").size(), 1u);
}

TEST_F(SdkDelegateTest, TwoThreadsRacingToAnswerDeliverOnce)
{
    run("count = 0\nfunction counted() count = count + 1 end");
    constexpr int kRounds = 1000;
    // Two answering threads for all rounds; each round publishes a handle and both answer it at once.
    std::atomic<int> round{-1};
    // The handle is stored before the round number, and both are atomic with the default ordering,
    // so a worker that sees round r also sees the handle of that round.
    std::atomic<sdk::SDKRequestHandle> handle{0};
    std::atomic<int> answered{0};
    auto answerer = [&] {
        for (int r = 0; r < kRounds; ++r) {
            while (round.load() < r)
                std::this_thread::yield();
            sdk::SDKDelegate::proxyCallback(handle.load(), "x");
            ++answered;
        }
    };
    std::thread first(answerer);
    std::thread second(answerer);
    for (int r = 0; r < kRounds; ++r) {
        // Lua is entered only from the main thread, here and in the drain below; the workers touch
        // nothing but the delegate and the atomics.
        run("LuaObjcBridge.callStaticMethod('SDKDelegate', 'proxy', {funcName = 'probe', bundle = '', "
            "callback = counted})");
        handle = pending("probe");
        round = r;
        // Waiting for both workers keeps them from answering the next round's handle early, and
        // ensures that the winning answer is queued before the drain. After round 0 the counter
        // must be 2, after round 999 it must be 2000.
        while (answered.load() < 2 * (r + 1))
            std::this_thread::yield();
        StandInControl::drainMainQueue();
    }
    first.join();
    second.join();
    // A lower count would mean a lost answer, a higher one a double delivery.
    EXPECT_EQ(run("return tostring(count)"), std::to_string(kRounds));
    // Every delivery released its retain: a new one is the function's first.
    lua_getglobal(L, "counted");
    int retains = 0;
    // The retain count is reported through the last argument. A leak in any of the rounds would
    // make it larger than 1 here; the release below undoes this probe's own retain.
    const int id = LuaObjcBridge::retainLuaFunction(L, -1, &retains);
    lua_pop(L, 1);
    EXPECT_EQ(retains, 1);
    LuaObjcBridge::releaseLuaFunctionById(id);
}

TEST_F(SdkDelegateTest, AReleasedCallbackIsNotCalledAndTheStackStays)
{
    run("call('probe')");
    const sdk::SDKRequestHandle handle = pending("probe");
    const int id = sdk::SDKDelegate::getRequest(handle)->callbackId;
    // Releases until no retain is left, so the request still carries an id whose function is gone.
    while (LuaObjcBridge::releaseLuaFunctionById(id) > 0) {
    }
    // The marker shows whether delivery leaves the Lua stack balanced: afterwards there must be
    // exactly one value, still 7.
    lua_pushinteger(L, 7); // stack: a value of the caller's
    sdk::SDKDelegate::proxyCallback(handle, "lost");
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, -1), 7);
    lua_pop(L, 1);
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("probe").empty()) << "removed all the same";
    EXPECT_EQ(answers(), "returned");
}

TEST_F(SdkDelegateTest, MalformedCallsBecomeUnknownNamesWithOneLogLine)
{
    LogCapture log;
    // A missing or wrong field doesn't reject the call. The name or bundle becomes an empty text,
    // a wrong callback becomes id 0, and the request stays pending under the name it got.
    const struct
    {
        const char* table;
        const char* funcName;
        const char* bundle;
        bool callback;
        const char* logged;
    } cases[] = {
        {"{bundle = '{}', callback = record}", "", "{}", true, "\"funcName\" is missing"},
        {"{funcName = 5, bundle = '{}', callback = record}", "", "{}", true, "\"funcName\" is not a text"},
        {"{funcName = 'probe', callback = record}", "probe", "", true, "\"bundle\" is missing"},
        {"{funcName = 'probe', bundle = {}, callback = record}", "probe", "", true, "\"bundle\" is not a text"},
        {"{funcName = 'probe', bundle = '{}', callback = 'record'}", "probe", "{}", false, "\"callback\" is not"},
        {"{funcName = 'probe', bundle = '{}', callback = true}", "probe", "{}", false, "\"callback\" is not"},
    };
    for (const auto& c : cases) {
        log.restart();
        run(std::string("LuaObjcBridge.callStaticMethod('SDKDelegate', 'proxy', ") + c.table + ")");
        const std::string text = log.text();
        EXPECT_NE(text.find(c.logged), std::string::npos) << c.table << ": " << text;
        // The first and last newline are at the same position only if there is no second one, so
        // an extra log line fails here.
        EXPECT_EQ(text.find('\n'), text.rfind('\n')) << c.table << ": one line";
        // pending() expects exactly one request of the name, and the cases reuse the empty name
        // and "probe", so each case has to answer its request before the next one starts.
        const sdk::SDKRequestHandle handle = pending(c.funcName);
        const std::optional<sdk::SDKProxyRequest> request = sdk::SDKDelegate::getRequest(handle);
        ASSERT_TRUE(request.has_value()) << c.table;
        EXPECT_EQ(request->bundle, c.bundle) << c.table;
        EXPECT_EQ(request->callbackId != 0, c.callback) << c.table;
        sdk::SDKDelegate::proxyCallback(handle, "done");
    }
}

TEST_F(SdkDelegateTest, NotifyLogoutAnswersTheGameRequestAndEndsTheOthers)
{
    sdk::ScriptRequestHandlers::notifyLogout(); // nothing pending: nothing happens
    for (const char* bundle : {"x", "game", "y"})
        run(std::string("call('logout', '") + bundle + "')");
    // Drops the three "returned" entries, so that only what the logout delivers is left to
    // compare.
    run("answers = {}");
    sdk::ScriptRequestHandlers::notifyLogout();
    // Three requests were pending but only one answer may appear; the other two end without their
    // callback being run.
    EXPECT_EQ(answers(), "ok");
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("logout").empty());
    // The three callbacks were one function, retained once per request; every one was let go.
    lua_getglobal(L, "record");
    int retains = 0;
    const int id = LuaObjcBridge::retainLuaFunction(L, -1, &retains);
    lua_pop(L, 1);
    EXPECT_EQ(retains, 1);
    LuaObjcBridge::releaseLuaFunctionById(id);

    // Without a "game" request the oldest gets the answer.
    run("call('logout', 'first')\ncall('logout', 'second')\nanswers = {}");
    const sdk::SDKRequestHandle oldest = sdk::SDKDelegate::getProxyCallbackByName("logout").front();
    // Called from a worker, the logout takes the requests off the list at once, while its answer
    // reaches the script only with the drain below.
    std::thread([] { sdk::ScriptRequestHandlers::notifyLogout(); }).join();
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("logout").empty());
    StandInControl::drainMainQueue();
    EXPECT_EQ(answers(), "ok");
    EXPECT_FALSE(sdk::SDKDelegate::getRequest(oldest).has_value());
}

TEST_F(SdkDelegateTest, CallLuaRunsTheGlobalOnTheMainThread)
{
    // On the main thread the global runs within the call; from the worker it is queued, which is
    // why the first check sees only one entry.
    sdk::SDKDelegate::callLua("record", "at once");
    std::thread([] { sdk::SDKDelegate::callLua("record", "queued"); }).join();
    EXPECT_EQ(answers(), "at once");
    StandInControl::drainMainQueue();
    EXPECT_EQ(answers(), "at once,queued");
    // A name without a global must simply return; nothing is compared afterwards.
    sdk::SDKDelegate::callLua("noSuchGlobal", "ignored");
}

TEST_F(SdkDelegateTest, TheKeptPassportIsSharedAcrossThreads)
{
    std::thread([] { sdk::SDKDelegate::setKeptPassport("passport-1"); }).join();
    EXPECT_EQ(sdk::SDKDelegate::keptPassport(), "passport-1");
    // The passport is kept by static functions and would outlast this fixture, so the test clears
    // it for those that follow.
    sdk::SDKDelegate::setKeptPassport(std::string());
}

} // namespace
} // namespace gx::test
