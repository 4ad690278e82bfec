#pragma once
// Launch tests' fixture: a game bundle and a writable directory per test, the application, and what its Lua
// state says.

#include "app/app_delegate.h"
#include "gx/files/file_utils.h"
#include "gx/platform/crash_dump.h"
#include "gx/platform/gx_director_caller.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/services/user_default.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/update/updater_config.h"
#include "sdk/linux/sdk_stand_in_control.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/settings_environment.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gx::test {

/** The updater's main script of the test bundle: notes what it saw and answers that the update is done. */
inline constexpr const char kUpdaterAnswers[] =
    "updaterRan = true\n"
    "updaterPath = package.path\n"
    "gx.AssetsManagerEx:getInstance():onLuaSuccess()\n";
/** The same without the answer: the update stays open. */
inline constexpr const char kUpdaterWaits[] =
    "updaterRan = true\n"
    "updaterPath = package.path\n";
/** The game's main script: counts its runs and notes what it saw. */
inline constexpr const char kGameMain[] =
    "gameRuns = (gameRuns or 0) + 1\n"
    "gamePath = package.path\n"
    "gameSawUpdater = updaterRan == true\n";

/** The launch's package path while the updater's scripts run, and the game's afterwards. */
inline constexpr const char kUpdaterPackagePath[] = "x64/gx/?.lua;x64/updater/?.lua;gx/?.lua;updater/?.lua";
inline constexpr const char kGamePackagePath[] = "x64/gx/?.lua;x64/src/?.lua;gx/?.lua;src/?.lua";

inline std::string versionPlist(bool forShenhe, int patch, const std::string& appVersion = "1.2.3")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>app_version</key><string>" + appVersion + "</string>\n"
           "<key>patch</key><string>" + std::to_string(patch) + "</string>\n"
           "<key>reportUrl</key><string>https://reports.example</string>\n"
           "<key>forShenhe</key>" + (forShenhe ? "<true/>" : "<false/>") + "\n"
           "</dict>\n</plist>\n";
}

/** Builds a bundle, then launches an AppDelegate over it; everything the launch set up goes in TearDown. */
class LaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepare();
        m_root.write("res/version.plist", versionPlist(false, 3));
        m_root.write("updater/main.lua", kUpdaterAnswers);
        m_root.write("src/main.lua", kGameMain);
    }
    void TearDown() override { finish(); }

    /** A fresh file layer over the bundle, a fresh application, empty report parameters and SDK record. */
    void prepare()
    {
        openGameFolder(m_root.path(), m_writable.path());
        detail::resetCrashDump();
        SdkStandInControl::reset();
        luaLoadWithoutExtension = false;
        // Nothing installed yet: the bundle's version and patch are the installed ones.
        UserDefault::getInstance()->deleteValueForKey(
            update::hashedKey(update::UpdaterConfig::kStoredAppVersion).c_str());
        UserDefault::getInstance()->deleteValueForKey(update::hashedKey(update::UpdaterConfig::kStoredPatch).c_str());
        m_app = std::make_unique<AppDelegate>();
    }

    /** Undoes what a launch set up. */
    void finish()
    {
        Director* director = Director::getInstance();
        director->popToSceneStackLevel(0);
        if (Scheduler* scheduler = director->getScheduler())
            scheduler->removeAllFunctionsToBePerformedInGxThread();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        m_app.reset();
        PoolManager::getInstance()->getCurrentPool()->clear();
        luaLoadWithoutExtension = false;
        closeGameFolder();
    }

    /** Runs body(case) for each case, over SetUp's fresh bundle first and over a fresh one (finish, prepare) after. */
    template <typename Cases, typename Body>
    void eachOnAFreshLaunch(const Cases& cases, Body body)
    {
        bool first = true;
        for (const auto& c : cases) {
            if (!first) {
                finish();
                prepare();
            }
            first = false;
            body(c);
        }
    }

    /** Runs the launch handler; what it printed. */
    std::string launch()
    {
        testing::internal::CaptureStdout();
        const bool launched = m_app->applicationDidFinishLaunching();
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(launched);
        return output;
    }

    /** One frame's scheduler update: the posted functions run at its end. */
    void frame() { Director::getInstance()->getScheduler()->update(1.0f / 60.0f); }

    /** The installed engine's Lua state. */
    lua_State* state()
    {
        LuaEngine* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::getInstance()->getScriptEngine());
        return engine ? engine->getLuaStack()->getLuaState() : nullptr;
    }

    /** A global of the installed engine as text ("nil" when it is nil, "" without an engine). */
    std::string global(const char* name)
    {
        lua_State* L = state();
        if (!L)
            return "";
        lua_getglobal(L, name);
        std::string text = "?";
        if (lua_isnil(L, -1))
            text = "nil";
        else if (lua_isboolean(L, -1))
            text = lua_toboolean(L, -1) ? "true" : "false";
        else if (const char* value = lua_tostring(L, -1))
            text = value;
        lua_pop(L, 1);
        return text;
    }

    TempDir m_root;
    TempDir m_writable;
    std::unique_ptr<AppDelegate> m_app;
};

} // namespace gx::test
