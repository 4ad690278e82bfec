#include "app/app_delegate.h"

#include "app/launch_settings.h"
#include "gx/base/log.h"
#include "gx/base/problem_log.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/files/file_utils.h"
#include "gx/files/zip_utils.h"
#include "gx/platform/crash_dump.h"
#include "gx/platform/gl_view.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/update/assets_manager_ex.h"
#include "gx/update/updater_config.h"

#include <lua.hpp>

#include <algorithm>
#include <ctime>
#include <string>

using gx::update::AssetsManagerEx;

namespace {

// Script folders in search order; the "x64" variants come first on this architecture.
constexpr const char* kUpdaterScriptPaths[] = {"x64/gx", "x64/updater", "gx", "updater"};
constexpr const char* kGameScriptPaths[] = {"x64/gx", "x64/src", "gx", "src"};
constexpr const char kStartModule[] = "main";
constexpr const char kStartScript[] = "require 'main'";

// The updater's state when the game takes over; its completion runs before it marks itself complete.
std::string updateResultOf(const AssetsManagerEx* updater, int32_t patchAtLaunch)
{
    if (!updater)
        return "skipped";
    if (updater->getPatchVersion() > patchAtLaunch)
        return "patched to " + std::to_string(updater->getPatchVersion());
    if (updater->getState() == int32_t(AssetsManagerEx::State::COMPLETE))
        return "up to date";
    // An answer that brought no patch (an error status, a redirect, a reply or file that failed its checks) is
    // not the same as no answer at all.
    return updater->hasServiceAnswered() ? "refused" : "offline";
}

int64_t systemClock()
{
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace

AppDelegate::AppDelegate() : m_clock(systemClock) {}

AppDelegate::~AppDelegate()
{
    if (m_updater)
        m_updater->release();
    m_updater = nullptr;
}

void AppDelegate::initGLContextAttrs()
{
    gx::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    attrs.multisamplingCount = 0;
    gx::GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    // Every Lua state the launch opens gets the bindings' modules.
    gx::registerLuaModules();

    gx::Director* director = gx::Director::getInstance();
    director->setAnimationInterval(1.0f / 60.0f);

    const GxzKey key = LaunchSettings::gxzKey();
    gx::ZipUtils::setPvrEncryptionKey(key[0], key[1], key[2], key[3]);

    // Either mapping file may be missing; the game then reads plain files.
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->loadFileMappingFromFile("repository/repo.mapping");
    m_expansionMappingLoaded = files->loadFileMappingFromFile("repository/obb.repo.mapping");

    const gx::update::UpdaterVersionInfo info = gx::update::readVersionInfo();
    gx::CrashDump::start(info.reportUrl);
    gx::CrashDump::setUserInfo("arch", "x64");
    gx::CrashDump::setUserInfo("platform_id", "1");
    gx::CrashDump::setUserInfo("platform", "ios");
    gx::CrashDump::setUserInfo("version", info.appVersion);
    gx::CrashDump::setUserInfo("patch", std::to_string(info.patch));

    startUpdater();

    gx::Scheduler* scheduler = director->getScheduler();
    if (info.forShenhe && m_clock() <= kReviewGateEnd && scheduler) {
        m_updateSkipped = true;
        // Posted twice, so the game's scripts start at the end of the second frame's update; no update check.
        scheduler->performFunctionInGxThread([this] {
            if (gx::Scheduler* current = gx::Director::getInstance()->getScheduler())
                current->performFunctionInGxThread([this] { onUpdateFinished(); });
        });
    } else if (m_updater) {
        m_updater->update();
    }
    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    gx::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground()
{
    gx::Director::getInstance()->startAnimation();
}

void AppDelegate::startUpdater()
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    m_savedSearchPaths = files->getSearchPaths();

    const std::string storagePath = files->getWritablePath() + "patch/";
    if (m_updater)
        m_updater->release();
    m_updater = AssetsManagerEx::create([this] { onUpdateFinished(); }, storagePath, LaunchSettings::updaterKey());
    if (m_updater) {
        m_updater->retain();
        m_updater->setExpansionMappingLoaded(m_expansionMappingLoaded);
        const std::string versionUrl = LaunchSettings::versionUrl();
        if (!versionUrl.empty())
            m_updater->setVersionUrl(versionUrl);
        m_patchAtLaunch = m_updater->getPatchVersion();
    } else {
        gx::log("AppDelegate::startUpdater: the updater could not be created");
    }

    gx::LuaEngine* engine = gx::LuaEngine::getInstance();
    if (!engine) {
        gx::log("AppDelegate::startUpdater: no Lua state; the updater's scripts cannot run");
        m_updaterScript = ScriptRun::NoLuaState;
        return;
    }
    gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    for (const char* path : kUpdaterScriptPaths)
        engine->getLuaStack()->addSearchPath(path);

    // Some packs store scripts without their ".lua" ending.
    if (files->fullPathForFilename("updater/main.lua").empty() && !files->fullPathForFilename("updater/main").empty())
        gx::luaLoadWithoutExtension = true;

    m_updaterScript = runStartScript();
    if (m_updaterScript == ScriptRun::Missing)
        gx::logProblem("AppDelegate: no updater script (updater/main.lua); the game's scripts start only when it "
                       "hands over: add one that calls gx.AssetsManagerEx:getInstance():onLuaSuccess()");
}

void AppDelegate::onUpdateFinished()
{
    // The updater's answer and the review gate may both arrive; a second start would throw the game's state away.
    if (m_updateFinished) {
        gx::log("AppDelegate::onUpdateFinished: the game's scripts already started; ignored");
        return;
    }
    m_updateFinished = true;
    m_updateResult = updateResultOf(m_updateSkipped ? nullptr : m_updater, m_patchAtLaunch);

    gx::Director* director = gx::Director::getInstance();
    // The updater's scenes end now, whatever transition is asked or runs (exit and cleanup reach their handlers),
    // and its script timers are dropped, while the engine that holds those handlers still exists: the game's start
    // script finds no scene running.
    director->endEveryScene();
    director->getScheduler()->unscheduleAllScriptEntries();

    gx::ScriptEngineManager* manager = gx::ScriptEngineManager::getInstance();
    manager->removeScriptEngine();
    gx::LuaEngine* engine = gx::LuaEngine::getInstance();
    if (engine)
        manager->setScriptEngine(engine);
    else
        gx::log("AppDelegate::onUpdateFinished: no Lua state; the game's scripts cannot run");

    gx::FileUtils::getInstance()->setSearchPaths(m_savedSearchPaths);
    if (m_updater)
        m_updater->setLocalSearchPath(true);
    // Timelines are cached by file name: one the updater's scripts read may since have been patched.
    studio::timeline::ActionTimelineCache::getInstance()->purge();

    const gx::update::UpdaterVersionInfo info = gx::update::readVersionInfo();
    gx::CrashDump::setUserInfo("patch", std::to_string(info.patch));

    if (engine) {
        for (const char* path : kGameScriptPaths)
            engine->getLuaStack()->addSearchPath(path);
        if (m_gameStartHook)
            m_gameStartHook();
        m_gameScript = runStartScript();
    } else {
        m_gameScript = ScriptRun::NoLuaState;
    }

    if (m_updater) {
        m_updater->autorelease();
        m_updater = nullptr;
    }
}

AppDelegate::ScriptRun AppDelegate::runStartScript()
{
    auto* engine = dynamic_cast<gx::LuaEngine*>(gx::ScriptEngineManager::getInstance()->getScriptEngine());
    if (!engine)
        return ScriptRun::NoLuaState;
    const gx::LuaStack* stack = engine->getLuaStack();
    const bool missing = stack->findModule(kStartModule).empty();
    // A missing script is run all the same: require's error lists where it was looked for.
    engine->executeString(kStartScript);
    if (!stack->lastCallFailed()) {
        ++m_startScriptRuns;
        return ScriptRun::Ran;
    }
    return missing ? ScriptRun::Missing : ScriptRun::Failed;
}

AppDelegate::GameStart AppDelegate::getGameStart() const
{
    switch (m_gameScript) {
    case ScriptRun::Ran:
        return GameStart::Started;
    case ScriptRun::Failed:
    case ScriptRun::Missing:
        return GameStart::StartScriptFailed;
    case ScriptRun::NoLuaState:
        return GameStart::NoLuaState;
    case ScriptRun::NotRun:
        break;
    }
    switch (m_updaterScript) {
    case ScriptRun::Missing:
        return GameStart::NoUpdaterScript;
    case ScriptRun::Failed:
        return GameStart::UpdaterScriptFailed;
    case ScriptRun::NoLuaState:
        return GameStart::NoLuaState;
    case ScriptRun::NotRun:
    case ScriptRun::Ran:
        break;
    }
    return GameStart::Waiting;
}

std::string AppDelegate::getGameReport() const
{
    // A report longer than this is cut, so a runaway script cannot flood the one summary line.
    constexpr size_t kMaxReportBytes = 200;
    if (m_gameScript == ScriptRun::NotRun || m_gameScript == ScriptRun::NoLuaState)
        return std::string();
    auto* engine = dynamic_cast<gx::LuaEngine*>(gx::ScriptEngineManager::getInstance()->getScriptEngine());
    const gx::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack)
        return std::string();
    std::string report;
    // Read raw, and in a protected call: a game's strict-globals metatable must not raise here, nor a finalizer the
    // collector runs at the push.
    stack->guarded(0, [&](lua_State* L) {
        lua_pushstring(L, "gameReport"); // stack: name
        lua_rawget(L, LUA_GLOBALSINDEX); // stack: report
        if (lua_type(L, -1) == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            report.assign(text, std::min(length, kMaxReportBytes));
            // One line: breaks in it would split the summary.
            for (char& c : report)
                c = (c == '\n' || c == '\r') ? ' ' : c;
        }
        lua_pop(L, 1); // stack: (empty)
    });
    return report;
}

std::string AppDelegate::describeGameStart() const
{
    switch (getGameStart()) {
    case GameStart::Started:
        return "yes";
    case GameStart::StartScriptFailed:
        return "no (start script failed)";
    case GameStart::NoUpdaterScript:
        return "no (no updater script)";
    case GameStart::UpdaterScriptFailed:
        return "no (updater script failed)";
    case GameStart::NoLuaState:
        return "no (no Lua state)";
    case GameStart::Waiting:
        break;
    }
    return "no (update not finished)";
}
