#pragma once
// AppDelegate: the game's application: the launch that runs the updater's scripts, then the game's.

#include "gx/platform/application.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gx::update {
class AssetsManagerEx;
} // namespace gx::update

/**
 * The launch hands control to the updater's scripts first; when they are done (or when the review gate skips
 * them), the completion step starts the game's scripts in a fresh Lua state over the patched search paths.
 */
class AppDelegate : public gx::Application
{
public:
    /** Whole seconds since 1970, UTC. */
    using Clock = std::function<int64_t()>;

    /** A review build skips the update check up to this time (2023-09-14 16:12:52 UTC). */
    static constexpr int64_t kReviewGateEnd = 1694707972;

    /** The application, on the system clock. */
    AppDelegate();
    /** Gives up the launch's reference to the updater, if the completion step never ran. */
    ~AppDelegate() override;

    /** 8 bits per colour channel and alpha, 24-bit depth, 8-bit stencil, no multisampling. */
    void initGLContextAttrs() override;
    /** The launch sequence; true. */
    bool applicationDidFinishLaunching() override;
    /** Stops the director's animation. */
    void applicationDidEnterBackground() override;
    /** Starts the director's animation. */
    void applicationWillEnterForeground() override;

    /** Saves the search paths, creates the updater, installs the Lua engine and runs the updater's main script. */
    void startUpdater();
    /** The completion step: a fresh Lua engine, the patched search paths and the game's main script; runs once. */
    void onUpdateFinished();

    /** Called once, right before the game's start script runs (after the updater's hand-over). */
    void setGameStartHook(std::function<void()> hook) { m_gameStartHook = std::move(hook); }

    /** Replaces the clock of the review gate. */
    void setClock(Clock clock) { m_clock = std::move(clock); }
    /** How many start scripts ("require 'main'") have run without error: the updater's, then the game's. */
    int getStartScriptRuns() const { return m_startScriptRuns; }

    /** How far the game got. */
    enum class GameStart
    {
        /** The updater has not handed over (yet). */
        Waiting,
        /** The game's start script ran without error. */
        Started,
        /** The game's start script failed (its error is logged, or reported to the script's own handler). */
        StartScriptFailed,
        /** No updater script was found, so nothing hands over to the game. */
        NoUpdaterScript,
        /** The updater's start script failed before it handed over. */
        UpdaterScriptFailed,
        /** No Lua state could be opened. */
        NoLuaState,
    };
    GameStart getGameStart() const;
    /** "yes", or "no" and why: "no (start script failed)", "no (no updater script)", "no (updater script failed)",
     *  "no (update not finished)", "no (no Lua state)". */
    std::string describeGameStart() const;
    /** What the update came to once the game's scripts started: "patched to N", "up to date", "refused" (the
     *  service answered, but no patch was installed) or "offline" (no answer); "not finished" before, "skipped"
     *  when the review gate skipped it. */
    const std::string& getUpdateResult() const { return m_updateResult; }
    /** The game's own words for the summary: the text in the global "gameReport" of the game's Lua state, up to
     *  200 bytes of it; empty when the game set none (or set something that is not text). */
    std::string getGameReport() const;

private:
    enum class ScriptRun
    {
        NotRun,
        Ran,
        Failed,
        Missing,
        NoLuaState,
    };
    ScriptRun runStartScript();

    std::vector<std::string> m_savedSearchPaths;
    gx::update::AssetsManagerEx* m_updater = nullptr;
    bool m_expansionMappingLoaded = false;
    bool m_updateFinished = false;
    bool m_updateSkipped = false;
    int m_startScriptRuns = 0;
    ScriptRun m_updaterScript = ScriptRun::NotRun;
    ScriptRun m_gameScript = ScriptRun::NotRun;
    int32_t m_patchAtLaunch = 0;
    std::string m_updateResult = "not finished";
    Clock m_clock;
    std::function<void()> m_gameStartHook;
};
