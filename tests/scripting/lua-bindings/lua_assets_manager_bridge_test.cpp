#include "gx/scripting/lua-bindings/manual/lua_assets_manager_bridge.h"

#include "gx/runtime/base/autorelease_pool.h"
#include "gx/scripting/lua-bindings/manual/lua_module_register.h"
#include "gx/scripting/lua/lua_engine.h"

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
    delete engine;
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx
