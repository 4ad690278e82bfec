/*
 * Checks what scripts get from the updater entries, first with no updater and then with one the
 * test creates. Both tests register the Lua modules before running snippets through the shared
 * engine, compare the integer that executeString returns, and end by deleting the engine and
 * clearing the current pool.
 */
#include "gx/scripting/lua-bindings/manual/lua_assets_manager_bridge.h"

#include "gx/runtime/base/autorelease_pool.h"
#include "gx/scripting/lua-bindings/manual/lua_module_register.h"
#include "gx/runtime/base/scheduler.h"
#include "gx/runtime/director.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/update/assets_manager_ex.h"
#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

TEST(LuaAssetsManagerBridge, UpdaterEntryAnswersNilWithoutAnUpdater)
{
    registerLuaModules();
    LuaEngine* engine = LuaEngine::getInstance();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->executeString("return gx.AssetsManagerEx:getInstance() == nil"), 1);
    // Its answer is harmless when nothing is there to answer.
    EXPECT_EQ(engine->executeString("return gx.AssetsManagerEx.onLuaSuccess(gx.AssetsManagerEx) ~= nil"), 1);
    // With no instance to call on, the class table itself is passed as the receiver; a comparison
    // that holds comes back as 1.
    EXPECT_EQ(engine->executeString("return gx.AssetsManagerEx.getState(gx.AssetsManagerEx) == nil"), 1);
    EXPECT_EQ(engine->executeString("return gx.AssetsManagerEx.onLuaError(gx.AssetsManagerEx) ~= nil"), 1);
    delete engine;
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(LuaAssetsManagerBridge, ScriptsReadTheStateAndKeepTheUpdaterStepping)
{
    registerLuaModules();
    test::TempDir storage;
    extension::AssetsManagerEx* updater = extension::AssetsManagerEx::create([] {}, storage.at("patch/"));
    ASSERT_NE(updater, nullptr);
    // This reference, given back by release() below, keeps the updater valid through the scheduler
    // step and the later getState() calls.
    updater->retain();
    LuaEngine* engine = LuaEngine::getInstance();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->executeString("return gx.AssetsManagerEx:getInstance():getState()"), 0);

    // The request takes effect on the next frame: the updater steps (here its query, with no address, fails).
    EXPECT_EQ(engine->executeString("return gx.AssetsManagerEx:getInstance():onLuaError() ~= nil and 1 or 0"), 1);
    // Still 0, because onLuaError() alone moves nothing until the scheduler's update runs.
    EXPECT_EQ(updater->getState(), 0);
    Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    EXPECT_NE(updater->getState(), 0);
    EXPECT_EQ(engine->executeString("return gx.AssetsManagerEx:getInstance():getState()"), updater->getState());

    // Queued functions are dropped before the release, so none is left to run in a later test.
    Director::getInstance()->getScheduler()->removeAllFunctionsToBePerformedInGxThread();
    updater->release();
    delete engine;
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx
