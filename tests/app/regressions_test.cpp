// Faults of the launch and the client program kept fixed.
#include "tests/app/client_process.h"
#include "tests/app/launch_test_support.h"
#include "tests/network/network_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/loopback_websocket_server.h"
#include "tests/support/http/patch_service.h"
#include "tests/support/http/test_certificates.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gx::test {
namespace {

using GameStart = AppDelegate::GameStart;

class Regression : public LaunchTest
{
};

// Start scripts were counted when tried, failing ones too, and nothing said why a game did not start.
TEST_F(Regression, OnlyStartScriptsThatRanWithoutErrorCountAndTheReasonIsKept)
{
    const struct
    {
        const char* what;
        const char* updater;
        const char* game;
        int runs;
        GameStart start;
        const char* description;
    } cases[] = {
        {"both run", kUpdaterAnswers, kGameMain, 2, GameStart::Started, "yes"},
        {"the game's fails", kUpdaterAnswers, "error('at start')", 1, GameStart::StartScriptFailed,
         "no (start script failed)"},
        {"the game's does not compile", kUpdaterAnswers, "local x = (", 1, GameStart::StartScriptFailed,
         "no (start script failed)"},
        {"the game has none", kUpdaterAnswers, nullptr, 1, GameStart::StartScriptFailed, "no (start script failed)"},
        {"no updater script", nullptr, kGameMain, 0, GameStart::NoUpdaterScript, "no (no updater script)"},
        {"the updater's fails", "error('in the updater')", kGameMain, 0, GameStart::UpdaterScriptFailed,
         "no (updater script failed)"},
        {"the updater waits", kUpdaterWaits, kGameMain, 1, GameStart::Waiting, "no (update not finished)"},
    };
    eachOnAFreshLaunch(cases, [&](const auto& c) {
        ::unlink(m_root.at("updater/main.lua").c_str());
        ::unlink(m_root.at("src/main.lua").c_str());
        if (c.updater)
            m_root.write("updater/main.lua", c.updater);
        if (c.game)
            m_root.write("src/main.lua", c.game);
        LogCapture log;
        launch();
        frame();
        frame();
        EXPECT_EQ(m_app->getStartScriptRuns(), c.runs) << c.what;
        EXPECT_EQ(m_app->getGameStart(), c.start) << c.what;
        EXPECT_EQ(m_app->describeGameStart(), c.description) << c.what;
        // Every failure is in the log.
        EXPECT_EQ(log.text().find("Lua error: ") != std::string::npos, c.start != GameStart::Started &&
                                                                         c.start != GameStart::Waiting)
            << c.what << ": " << log.text();
    });
}

// The sample's scripts report their errors themselves, on the standard error stream with a traceback.
TEST(SampleGame, TheSamplesErrorHandlerWritesToStandardError)
{
    LuaStack* stack = LuaStack::create();
    ASSERT_NE(stack, nullptr);
    stack->retain();
    const std::string handler = TempDir::read(GX_SAMPLE_DIR "/gx/report_errors.lua").value_or("");
    ASSERT_FALSE(handler.empty());
    stack->executeString(handler.c_str());
    LogCapture log;
    testing::internal::CaptureStderr();
    stack->executeString("local function broken() error('sample failure') end broken()");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("sample: Lua error: "), std::string::npos) << written;
    EXPECT_NE(written.find("sample failure"), std::string::npos) << written;
    EXPECT_NE(written.find("in function 'broken'"), std::string::npos) << written;
    EXPECT_EQ(log.text(), "") << "the script's handler alone reports";
    stack->release();
}

// The client's exit status and summary line tell a script author that the game did not start, and why.
TEST_F(Regression, TheClientExitsNonZeroWhenTheGameCannotStart)
{
    const struct
    {
        const char* what;
        const char* updater;
        const char* game;
        int status;
        const char* summary;
        const char* logged;
    } cases[] = {
        {"a game that starts", "gx.AssetsManagerEx:getInstance():onLuaSuccess()", "started = true", 0,
         "2 start scripts run, game started: yes", nullptr},
        {"a start script that fails", "gx.AssetsManagerEx:getInstance():onLuaSuccess()",
         "local function setUp() error('no level file') end\nsetUp()", 3,
         "1 start scripts run, game started: no (start script failed)", "src/main.lua:1: no level file"},
        {"no updater script", nullptr, "started = true", 4, "0 start scripts run, game started: no (no updater script)",
         "module 'main' not found"},
    };
    for (const auto& c : cases) {
        TempDir game;
        game.makeDirectory("res");
        if (c.updater)
            game.write("updater/main.lua", c.updater);
        game.write("src/main.lua", c.game);
        TempDir writable;
        std::vector<std::string> settings = writableSettings(writable);
        settings.push_back("GX_RESOURCE_ROOT=" + game.path());
        const ClientProcess run = runClientProcess({"--frames", "30", "--no-input"}, settings);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find(c.summary), std::string::npos) << c.what << "\n" << run.output;
        if (c.logged) {
            EXPECT_NE(run.output.find("Lua error: "), std::string::npos) << c.what << "\n" << run.output;
            EXPECT_NE(run.output.find(c.logged), std::string::npos) << c.what << "\n" << run.output;
        }
    }
}

// A script stuck in a loop inside a callback held the frame for ever: SIGTERM and SIGINT were only looked at between
// frames, so only SIGKILL ended the client. The stop request now interrupts the running script with a Lua error the
// author sees, and the client ends as after any stop.
TEST_F(Regression, Issue146_AStopRequestInterruptsAScriptStuckInALoop)
{
    TempDir game;
    game.makeDirectory("res");
    game.write("updater/main.lua", "gx.AssetsManagerEx:getInstance():onLuaSuccess()");
    // A loop through engine calls stays in the interpreter, where the hook runs. The first frame's callback fails
    // on purpose, so the log shows when the loop is about to start.
    game.write("src/main.lua", "local director = gx.Director:getInstance()\n"
                               "local started = false\n"
                               "director:getScheduler():scheduleScriptFunc(function()\n"
                               "  if not started then started = true error('the loop starts') end\n"
                               "  while true do director:getTotalFrames() end\n"
                               "end, 0, false)\n");
    TempDir writable;
    std::vector<std::string> settings = writableSettings(writable);
    settings.push_back("GX_RESOURCE_ROOT=" + game.path());
    const ClientProcess run = runClientProcess({"--forever", "--no-input"}, settings, 1.0, "the loop starts");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Lua error: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("interrupted"), std::string::npos) << run.output;
    EXPECT_NE(summaryOf(run).find("frames run"), std::string::npos) << run.output;
}

// Presenting a headless frame handed nothing to the driver, which kept every frame's draws: the peak grew about
// 36 KB a frame without end. After warm-up it now stays flat, also in a run of --forever stopped by SIGTERM.
TEST_F(Regression, HeadlessRunsKeepTheirMemoryFlatAfterWarmUp)
{
    // The options the test's own environment gives (the suppressions among them), with one more.
    [[maybe_unused]] auto sanitizerOptions = [](const char* name, const char* option) {
        const char* inherited = std::getenv(name);
        return std::string(name) + "=" + (inherited ? std::string(inherited) + " " : "") + option;
    };
    constexpr long kSlackKilobytes = 8 * 1024;
    TempDir writable;
    std::vector<std::string> settings = writableSettings(writable);
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer holds freed memory back (256 MB by default), which fills slowly over a long run: bound it,
    // so the peak measures the game.
    settings.push_back(sanitizerOptions("ASAN_OPTIONS", "quarantine_size_mb=16"));
#endif
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer's own access history grows over a long run (about 10 MB from 600 to 3000 frames, flat with
    // none kept): without it the peak measures the game.
    settings.push_back(sanitizerOptions("TSAN_OPTIONS", "history_size=0"));
#endif
    const std::vector<std::string> sample = {"--fixed-clock", "--size", "480x320"};
    auto framesOf = [&](const char* frames) {
        std::vector<std::string> arguments = sample;
        arguments.insert(arguments.end(), {"--frames", frames});
        return runClientProcess(arguments, settings);
    };
    const ClientProcess warm = framesOf("600");
    const ClientProcess longer = framesOf("3000");
    ASSERT_EQ(warm.status, 0) << warm.output;
    ASSERT_EQ(longer.status, 0) << longer.output;
    ASSERT_NE(summaryOf(longer).find("3000 frames run"), std::string::npos) << longer.output;
    EXPECT_LT(longer.peakKilobytes, warm.peakKilobytes + kSlackKilobytes)
        << "600 frames peaked at " << warm.peakKilobytes << " KB, 3000 at " << longer.peakKilobytes << " KB";

    std::vector<std::string> forever = sample;
    forever.push_back("--forever");
    // Stopped once the game plays (its replayed input has turned the sound off), not at a fixed time: on a loaded
    // machine the start scripts may still be running after seconds, and a stop then fails the start.
    const ClientProcess stopped = runClientProcess(forever, settings, 5.0, "sample game: sound off", 5.0);
    EXPECT_EQ(stopped.status, 0) << stopped.output;
    EXPECT_NE(summaryOf(stopped).find("frames run"), std::string::npos) << stopped.output;
    EXPECT_LT(stopped.peakKilobytes, warm.peakKilobytes + kSlackKilobytes)
        << summaryOf(stopped) << ": peaked at " << stopped.peakKilobytes << " KB";
}

std::string nobodyListens()
{
    return "http://127.0.0.1:" + std::to_string(unusedPort()) + "/version";
}

// --help printed the usage as a refusal (status 2), and a missing --input file given by its absolute path replayed
// nothing without a word: the usage is printed with status 0, and a missing file is logged however it is named.
TEST_F(Regression, TheClientPrintsItsUsageAndNamesAMissingInputFile)
{
    TempDir writable;
    const std::string absent = writable.at("absent-input.txt");
    const struct
    {
        std::vector<std::string> arguments;
        bool runs;
        std::string shown;
    } cases[] = {
        {{"--help"}, false, "usage: "},
        {{"-h", "--frames", "5"}, false, "--input FILE"},
        {{"--frames", "5", "--input", absent}, true, "no file \"" + absent + "\""},
        {{"--frames", "5", "--input", "src/absent-input.txt"}, true, "no file \"src/absent-input.txt\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> settings = writableSettings(writable);
        settings.push_back("GX_RESOURCE_ROOT=" GX_TEMPLATE_DIR);
        const ClientProcess run = runClientProcess(c.arguments, settings);
        EXPECT_EQ(run.status, 0) << c.shown << "\n" << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << c.shown << "\n" << run.output;
        EXPECT_EQ(run.output.find("frames run, ") != std::string::npos, c.runs) << c.shown << "\n" << run.output;
    }
}

// A game folder given as the client's argument was refused as an unknown option, with no word on where it goes.
TEST_F(Regression, AGameFolderGivenAsAnArgumentIsPointedToGxResourceRoot)
{
    TempDir writable;
    const ClientProcess run = runClientProcess({"/path/to/game"}, writableSettings(writable));
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("unknown option /path/to/game (the game folder is given by GX_RESOURCE_ROOT"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("usage: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("frames run, "), std::string::npos) << run.output;
}

// A load that needs a missing file answered nil, an empty object or a sound id and said nothing. Each names the
// file and the search paths tried, once however often the game asks; existence checks and loads made while the
// popup-notify flag is off stay silent, and every result is what it was.
TEST_F(Regression, MissingFilesAreNamedOnceWithTheSearchPathsTried)
{
    TempDir game;
    game.write("updater/main.lua", "gx.AssetsManagerEx:getInstance():onLuaSuccess()");
    game.write("res/empty.plist", "");
    game.write("src/main.lua", R"(
local function tryAll()
    local sprite = gx.Sprite:create("res/heroo.png")
    local frame = gx.SpriteFrame:create("res/frame.png", {x = 0, y = 0, width = 4, height = 4})
    local button = gxui.Button:create("res/button.png")
    local item = gx.MenuItemImage:create("res/menu.png", "res/menu.png")
    local sound = gx.SimpleAudioEngine:getInstance():playEffect("res/boom.wav")
    local ttf = gx.Label:createWithTTF("x", "res/missing.ttf", 12)
    local fnt = gx.Label:createWithBMFont("res/missing.fnt", "x")
    gx.SpriteFrameCache:getInstance():addSpriteFrames("res/sheet.plist")
    gx.SpriteFrameCache:getInstance():addSpriteFrames("res/empty.plist")
    local particles = gx.ParticleSystemQuad:create("res/sparks.plist")
    return string.format("sprite %s, frame %s, button %s, item %s, sound %s, ttf %s, fnt %s, particles %s",
        tostring(sprite), tostring(frame ~= nil), tostring(button ~= nil), tostring(item ~= nil), type(sound),
        tostring(ttf), tostring(fnt), tostring(particles))
end
local director = gx.Director:getInstance()
director:runWithScene(gx.Scene:create())
local files = gx.FileUtils:getInstance()
files:isFileExist("res/probe.png")
files:setPopupNotify(false)
gx.Sprite:create("res/quiet.png")
files:setPopupNotify(true)
gameReport = tryAll()
director:getScheduler():scheduleScriptFunc(function() tryAll() end, 0, false)
)");
    TempDir writable;
    std::vector<std::string> settings = writableSettings(writable);
    settings.push_back("GX_RESOURCE_ROOT=" + game.path());
    const ClientProcess run = runClientProcess({"--frames", "20", "--no-input"}, settings);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(summaryOf(run).find("game started: yes, sprite nil, frame true, button true, item true, sound number, "
                                  "ttf nil, fnt nil, particles nil, Lua errors: 0"),
              std::string::npos)
        << run.output;

    std::string folder = game.path();
    if (folder.back() != '/')
        folder += '/';
    const std::string searched = "not found in the search paths (" + folder;
    for (const char* name : {"res/heroo.png", "res/frame.png", "res/button.png", "res/menu.png", "res/boom.wav",
                             "res/missing.ttf", "res/missing.fnt", "res/sheet.plist", "res/sparks.plist"}) {
        const std::string line = std::string("missing file \"") + name + "\": " + searched;
        const size_t at = run.output.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << run.output;
        const std::string quoted = std::string("\"") + name + "\"";
        EXPECT_EQ(run.output.find(quoted), run.output.rfind(quoted)) << name << " is named more than once\n"
                                                                    << run.output;
    }
    const std::string unusable = "unusable file \"res/empty.plist\": is empty or not a property list";
    EXPECT_NE(run.output.find(unusable), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(unusable), run.output.rfind(unusable)) << run.output;
    for (const char* silent : {"res/probe.png", "res/quiet.png"})
        EXPECT_EQ(run.output.find(silent), std::string::npos) << silent << "\n" << run.output;
}

// A main.lua at the game folder's root ran as the updater's script: the loader tried the bare name first.
TEST_F(Regression, ARootMainLuaIsNotTakenForTheUpdatersScript)
{
    TempDir game;
    game.write("main.lua", "gx.AssetsManagerEx:getInstance():onLuaSuccess()");
    game.write("src/main.lua", "started = true");
    TempDir writable;
    std::vector<std::string> settings = writableSettings(writable);
    settings.push_back("GX_RESOURCE_ROOT=" + game.path());
    const ClientProcess run = runClientProcess({"--frames", "30", "--no-input"}, settings);
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_NE(run.output.find("no updater script (updater/main.lua)"), std::string::npos) << run.output;
    EXPECT_NE(summaryOf(run).find("game started: no (no updater script)"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("version query"), std::string::npos) << run.output;
}

// A failing handler left the game on its title and the summary said only "game started: yes": it counts the run's
// Lua errors now, and the exit status stays as it was.
TEST_F(Regression, TheSummaryCountsTheRunsLuaErrors)
{
    const struct
    {
        const char* what;
        const char* game;
        const char* counted;
    } cases[] = {
        {"a clean run", "started = true", "game started: yes, Lua errors: 0"},
        {"a handler failing twice, then cancelled",
         "local calls, id = 0, nil\n"
         "id = gx.Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
         "    calls = calls + 1\n"
         "    if calls == 2 then gx.Director:getInstance():getScheduler():unscheduleScriptEntry(id) end\n"
         "    error('the handler fails')\n"
         "end, 0, false)\n",
         "game started: yes, Lua errors: 2"},
    };
    for (const auto& c : cases) {
        TempDir game;
        game.write("updater/main.lua", "gx.AssetsManagerEx:getInstance():onLuaSuccess()");
        game.write("src/main.lua", c.game);
        TempDir writable;
        std::vector<std::string> settings = writableSettings(writable);
        settings.push_back("GX_RESOURCE_ROOT=" + game.path());
        const ClientProcess run = runClientProcess({"--frames", "30", "--no-input"}, settings);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find(c.counted), std::string::npos) << c.what << "\n" << run.output;
    }
}

// The template's error handler started its trace at itself; it starts at the failing function now.
TEST(TemplateGame, TheErrorHandlersTraceStartsAtTheFailingLine)
{
    const std::string main = TempDir::read(GX_TEMPLATE_DIR "/src/main.lua").value_or("");
    const size_t begin = main.find("function __G__TRACKBACK__");
    const size_t end = main.find("\nend\n", begin);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    LuaStack* stack = LuaStack::create();
    ASSERT_NE(stack, nullptr);
    stack->retain();
    stack->executeString(main.substr(begin, end + 4 - begin).c_str());
    // The handler's writes are kept in a table in place of the standard error stream.
    stack->executeString("written = {} io.stderr = {write = function(_, text) written[#written + 1] = text end}");
    stack->executeString("local function broken()\n  local level = nil\n  return level.name\nend\nbroken()");
    stack->executeString("text = table.concat(written)");
    lua_State* L = stack->getLuaState();
    lua_getglobal(L, "text");
    const std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    const size_t trace = text.find("stack traceback:\n\t");
    ASSERT_NE(trace, std::string::npos) << text;
    // The first Lua frame: a C function that raised on the failing line's behalf may stand before it.
    size_t at = trace + 18;
    while (text.compare(at, 4, "[C]:") == 0 && text.find("\n\t", at) != std::string::npos)
        at = text.find("\n\t", at) + 2;
    const std::string first = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(first.find(":3: in function 'broken'"), std::string::npos) << text;
    EXPECT_EQ(text.find("__G__TRACKBACK__"), std::string::npos) << text;
    stack->release();
}

// An offline run logged a line per stand-in service and "no version URL is set" once per round of retries (32
// times): the stand-ins share one line at start, and a failure that repeats is logged once with its count.
TEST_F(Regression, AnOfflineRunNamesItsStandInsOnceAndCountsRepeatedFailures)
{
    TempDir writable;
    const ClientProcess run = runClientProcess({"--frames", "200", "--fixed-clock", "--no-input"},
                                               writableSettings(writable));
    ASSERT_EQ(run.status, 0) << run.output;
    const struct
    {
        const char* line;
        bool shown;
    } cases[] = {
        {"stand-ins on this target: the publisher SDK's store, web view, third-party sign-in and install attribution "
         "answer as scripted, no crash-report client",
         true},
        // The SDK starts and signs in on this target: the line must not say it is absent.
        {"no publisher SDK", false},
        {"no version URL is set\n", true},
        {"the version query failed: URL or storage path is empty. (-1, 0)\n", true},
        {"no publisher services on this target", false},
        {"no review-state service on this target", false},
        {"startCrashReportUpload", false},
    };
    // The updater's retries are the system's own diagnostics: they are in the debug log.
    const std::string logged = run.output + TempDir::read(writable.at("files/debug.log")).value_or("");
    for (const auto& c : cases) {
        const size_t at = logged.find(c.line);
        EXPECT_EQ(at != std::string::npos, c.shown) << c.line << "\n" << logged;
        EXPECT_EQ(at, logged.rfind(c.line)) << c.line << " is logged more than once\n" << logged;
    }
    EXPECT_NE(logged.find("no version URL is set ("), std::string::npos) << logged;
}

// A plain run printed eight unrelated lines (the SDK's, the updater's retries) and the sample its SDK's debug
// lines: the client's output holds the stand-ins line, the summary and what the game itself writes; the system's
// diagnostics go to debug.log in the writable folder, each text as it was.
TEST_F(Regression, TheClientsOutputIsQuietAndTheSystemsDiagnosticsGoToTheDebugLog)
{
    TempDir writable;
    const ClientProcess run = runClientProcess({"--frames", "400", "--fixed-clock", "--size", "480x320"},
                                               writableSettings(writable));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(summaryOf(run).find("game started: yes"), std::string::npos) << run.output;
    ASSERT_EQ(summaryOf(run).substr(summaryOf(run).size() - 15), ", Lua errors: 0") << run.output;
    size_t begin = 0;
    while (begin < run.output.size()) {
        const size_t end = run.output.find('\n', begin);
        const std::string line = run.output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // The sample writes its own lines (and its script errors, of which there are none) to standard error; the
        // offline run leaves a scripted line for the SDK's web view without its view, a problem of the replay's.
        const bool allowed = line.rfind("stand-ins on this target: ", 0) == 0 || line.rfind("gx-client: ", 0) == 0 ||
                             line.rfind("sample game: ", 0) == 0 || line.rfind("InputReplay: ", 0) == 0;
        EXPECT_TRUE(allowed) << "unexpected line: " << line << "\n" << run.output;
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    const std::string debugLog = TempDir::read(writable.at("files/debug.log")).value_or("");
    // The sample's music through the simple audio engine is loaded, not started: the engine says why there.
    for (const char* text : {"SDK configuration incomplete: ", "SDKImpl::login --------------\n",
                             "no version URL is set\n", "I/AudioEngine: OpenAL was initialized successfully!\n",
                             "is loaded, not started: the audio manager is in its effects-only mode"})
        EXPECT_NE(debugLog.find(text), std::string::npos) << text << "\n" << debugLog;
    EXPECT_EQ(debugLog.find("AudioEngine-inl"), std::string::npos) << debugLog;
}

// A missing GX_RESOURCE_ROOT ran the client over nothing with status 0, and a second client over the same writable
// folder installed its partial files under the first: both are refused with a line and status 2.
TEST_F(Regression, TheClientDoesNotStartOverAMissingResourceRootOrAWritableFolderInUse)
{
    TempDir writable;
    writable.makeDirectory("files");
    writable.write("a file", "x");
    const struct
    {
        const char* what;
        std::string setting;
        const char* reason;
    } cases[] = {
        {"a missing resource root", "GX_RESOURCE_ROOT=" + writable.at("none"), "does not exist"},
        {"a resource root that is a file", "GX_RESOURCE_ROOT=" + writable.at("a file"), "is not a folder"},
    };
    for (const auto& c : cases) {
        const ClientProcess run = runClient(writable, nobodyListens(), 1, {c.setting});
        EXPECT_EQ(run.status, 2) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find("GX_RESOURCE_ROOT"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(run.output.find("frames run"), std::string::npos) << c.what << "\n" << run.output;
    }

    // Another client holds the folder.
    const int held = ::open(writable.at("files/gx-client.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const ClientProcess second = runClient(writable, nobodyListens(), 1);
    EXPECT_EQ(second.status, 2) << second.output;
    EXPECT_NE(second.output.find("is in use by another running client"), std::string::npos) << second.output;
    EXPECT_FALSE(std::filesystem::exists(writable.at("files/patch"))) << "the second client wrote into the folder";
    ::close(held);

    const ClientProcess alone = runClient(writable, nobodyListens(), 1);
    EXPECT_EQ(alone.status, 0) << alone.output;
    EXPECT_NE(summaryOf(alone).find("1 frames run"), std::string::npos) << alone.output;
}

// The summary said "offline" whenever no patch came, also when the service had answered and the patch was
// refused; "offline" stays for no answer at all.
TEST_F(Regression, TheSummarySaysRefusedWhenTheServiceAnsweredAndOfflineWhenNothingDid)
{
    TempDir patches;
    ASSERT_EQ(std::system(("python3 '" GX_SAMPLE_PATCH_SCRIPT "' '" + patches.path() + "' >/dev/null").c_str()), 0);
    // A patch no client can install.
    std::filesystem::remove(patches.at("1/res/version.plist"));
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    PatchService service(server, patches.path(), kTestUpdaterKey);
    server.setHandler("/failing", [](const HttpRequest&) {
        HttpResponse response;
        response.status = 500;
        return response;
    });
    const struct
    {
        const char* what;
        std::string versionUrl;
        const char* result;
    } cases[] = {
        {"a patch without res/version.plist", service.versionUrl(), "update: refused,"},
        {"status 500", server.url("/failing"), "update: refused,"},
        {"nothing listens", nobodyListens(), "update: offline,"},
    };
    for (const auto& c : cases) {
        TempDir writable;
        const ClientProcess run = runClient(writable, c.versionUrl, 120);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find(c.result), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find("game started: yes"), std::string::npos) << c.what << "\n" << run.output;
    }
}

// The lines every game script below starts with: a scene of its own, running.
constexpr const char kOwnScene[] = "local d = gx.Director:getInstance()\n"
                                   "local scene = gx.Scene:create()\n"
                                   "if d:getRunningScene() then d:replaceScene(scene) else d:runWithScene(scene) end\n";

// The updater's script of a game that has nothing to update.
constexpr const char kUpdaterHandsOver[] = "gx.AssetsManagerEx:getInstance():onLuaSuccess()";

// Runs the game script as a game's src/main.lua on the client, with the arguments; the named files of the sample's
// res/ folder are copied into the game's. debugLog, when given, receives the run's debug.log. gameFiles are written
// into the game's folder (name, text) and settings ("NAME=value") added.
ClientProcess runGame(const std::string& script, const std::vector<std::string>& arguments,
                      const std::vector<StopRequest>& stops = {}, const std::vector<std::string>& sampleFiles = {},
                      std::string* debugLog = nullptr, const std::string& updater = kUpdaterHandsOver,
                      const std::vector<std::pair<std::string, std::string>>& gameFiles = {},
                      const std::vector<std::string>& moreSettings = {})
{
    TempDir game;
    game.makeDirectory("res");
    for (const std::string& name : sampleFiles)
        std::filesystem::copy_file(std::string(GX_SAMPLE_DIR) + "/res/" + name, game.at("res/" + name));
    game.write("updater/main.lua", updater);
    game.write("src/main.lua", script);
    for (const auto& file : gameFiles)
        game.write(file.first, file.second);
    TempDir writable;
    std::vector<std::string> settings = writableSettings(writable);
    settings.push_back("GX_RESOURCE_ROOT=" + game.path());
    settings.insert(settings.end(), moreSettings.begin(), moreSettings.end());
    const ClientProcess run = runClientProcess(arguments, settings, stops);
    if (debugLog)
        *debugLog = TempDir::read(writable.at("files/debug.log")).value_or("");
    return run;
}

const std::vector<std::string> kScriptRun = {"--frames", "150", "--fixed-clock", "--no-input", "--size", "480x320"};

// A drawScene from inside a frame (from a capture's callback, which a failed capture calls inside the draw, or from
// a draw handler) switched scenes under the draw, which went on walking the cameras of the scene it had freed. The
// call is refused with a Lua error, and the game goes on.
TEST_F(Regression, Issue159_AScriptStartingAFrameInsideAFrameGetsALuaError)
{
    const struct
    {
        const char* what;
        const char* script;
    } cases[] = {
        // A capture's callback runs inside a frame: inside the draw when another capture is still being saved,
        // else from the main-thread queue in a later frame's update, once its save is done, which on a loaded
        // machine may come after the last frame. Only the second request's is certain to run: refused at once (one
        // capture a frame), it runs in the next frame's update. Whichever runs gets the error.
        {"captures whose callbacks switch scenes and draw",
         "local function switchAndDraw() d:replaceScene(gx.Scene:create()) d:drawScene() end\n"
         "gx.utils:captureScreen(switchAndDraw, 'a.png')\n"
         "gx.utils:captureScreen(function()\n"
         "  gx.utils:captureScreen(switchAndDraw, 'c.png')\n"
         "  switchAndDraw()\n"
         "end, 'b.png')\n"},
        {"a draw handler that switches scenes and draws",
         "local n = gx.GLNode:create()\n"
         "n:registerScriptDrawHandler(function() d:replaceScene(gx.Scene:create()) d:drawScene() end)\n"
         "scene:addChild(n)\n"},
        {"a draw handler that switches scenes and runs a frame",
         "local n = gx.GLNode:create()\n"
         "n:registerScriptDrawHandler(function() d:replaceScene(gx.Scene:create()) d:mainLoop(1 / 60) end)\n"
         "scene:addChild(n)\n"},
    };
    for (const auto& c : cases) {
        const ClientProcess run = runGame(std::string(kOwnScene) + c.script, kScriptRun);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find("150 frames run"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find("game started: yes"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(summaryOf(run).find("Lua errors: 0"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find("Lua error: "), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find("called from inside a frame"), std::string::npos) << c.what << "\n" << run.output;
    }
}

// Runs the script from a scheduled function on the second frame, when the game's scene is the running one.
std::string onSecondFrame(const std::string& script)
{
    return "local frames = 0\n"
           "d:getScheduler():scheduleScriptFunc(function()\n"
           "  frames = frames + 1\n"
           "  if frames == 2 then\n" +
           script +
           "\n  end\n"
           "end, 0, false)\n";
}

// A game script, and the text of the Lua error the engine refuses it with (null: the script does no wrong).
struct GameScript
{
    const char* what;
    std::string script;
    const char* error;
};

// Each script's run (with the named files of the sample's res/ folder): the frames all ran, with no sanitizer report
// and no signal, and with no Lua error, or with the script's error seen.
void expectEachScriptEndsItsFrames(const std::vector<GameScript>& cases,
                                   const std::vector<std::string>& sampleFiles = {})
{
    for (const auto& [what, script, error] : cases) {
        const ClientProcess run = runGame(std::string(kOwnScene) + script, kScriptRun, {}, sampleFiles);
        EXPECT_EQ(run.status, 0) << what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find("150 frames run"), std::string::npos) << what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find("game started: yes"), std::string::npos) << what << "\n" << run.output;
        EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << what << "\n" << run.output;
        EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << what << "\n" << run.output;
        if (!error) {
            EXPECT_NE(summaryOf(run).find(", Lua errors: 0"), std::string::npos) << what << "\n" << run.output;
            continue;
        }
        EXPECT_EQ(summaryOf(run).find(", Lua errors: 0"), std::string::npos) << what << "\n" << run.output;
        EXPECT_NE(run.output.find("Lua error: "), std::string::npos) << what << "\n" << run.output;
        EXPECT_NE(run.output.find(error), std::string::npos) << what << "\n" << run.output;
    }
}

// A bare rich element has the text kind's tag: the layout handled it as a text element and read past its end.
// Every object whose kind a script sets or builds is checked for its real class before it is handled as that kind.
TEST_F(Regression, Issue164_AnObjectOfOneKindIsNeverHandledAsAnother)
{
    const char* const kBare = "the element is a bare RichElement, which shows nothing";
    expectEachScriptEndsItsFrames({
        {"a bare rich element pushed",
         onSecondFrame("local rt = gxui.RichText:create() scene:addChild(rt)\n"
                       "rt:pushBackElement(gxui.RichElement:new())"),
         kBare},
        {"a bare rich element inserted",
         onSecondFrame("local rt = gxui.RichText:create() scene:addChild(rt)\n"
                       "rt:insertElement(gxui.RichElement:new(), 0)"),
         kBare},
        {"a bare rich element among others, laid out without a size",
         "local rt = gxui.RichText:create() rt:ignoreContentAdaptWithSize(true) scene:addChild(rt)\n"
         "rt:pushBackElement(gxui.RichElementNewLine:create(1))\n"
         "assert(not pcall(rt.pushBackElement, rt, gxui.RichElement:new()))\n"
         "rt:pushBackElement(gxui.RichElementText:create(2, {r = 255, g = 255, b = 255, a = 255}, 255, 'x', "
         "'Arial', 12))\n"
         "rt:formatText()",
         nullptr},
        // Copying a sprite record gives a plain display record the sprite kind; a bone's data listed it.
        {"a plain display record of the sprite kind",
         onSecondFrame("local dd = gxs.DisplayData:create() dd:copy(gxs.SpriteDisplayData:create())\n"
                       "local bd = gxs.BoneData:create() bd:addDisplayData(dd)\n"
                       "local a = gxs.Armature:create() scene:addChild(a) local b = gxs.Bone:create('b')\n"
                       "a:addBone(b, '') b:setBoneData(bd) b:changeDisplayWithIndex(0, true)"),
         nullptr},
    });
}

// A transition added below its own outgoing scene (the running scene) drew, entered and exited itself through that
// scene until the stack ran out. No link a script makes may lead a tree back to itself: the walks would not end.
TEST_F(Regression, Issue164_NoLinkLeadsATreeBackToItself)
{
    const char* const kLeadsBack = "the child's tree leads back to this node";
    const std::string kTransition = "local t = gx.TransitionFade:create(1, gx.Scene:create())\n";
    expectEachScriptEndsItsFrames({
        {"a transition as a child of its outgoing scene",
         onSecondFrame("scene:addChild(gx.TransitionFade:create(1, gx.Scene:create()))"), kLeadsBack},
        {"a page turn as a child of its outgoing scene",
         onSecondFrame("scene:addChild(gx.TransitionPageTurn:create(1, gx.Scene:create(), false))"), kLeadsBack},
        {"a grid transition as a child of its outgoing scene",
         onSecondFrame("scene:addChild(gx.TransitionSplitCols:create(1, gx.Scene:create()))"), kLeadsBack},
        {"a transition below a node that joins its outgoing scene",
         onSecondFrame(kTransition + "local n = gx.Node:create() n:addChild(t) scene:addChild(n)"), kLeadsBack},
        {"a transition as the stencil of a node that joins its outgoing scene",
         onSecondFrame(kTransition + "scene:addChild(gx.ClippingNode:create(t))"), kLeadsBack},
        {"a transition as the target of a node grid that joins its outgoing scene",
         onSecondFrame(kTransition + "local g = gx.NodeGrid:create() g:setTarget(t) scene:addChild(g)"),
         kLeadsBack},
        {"a transition as a protected child of its outgoing scene's widget",
         onSecondFrame(kTransition + "local w = gxui.Widget:create() scene:addChild(w) w:addProtectedChild(t)"),
         kLeadsBack},
        {"a transition in a parallax of its outgoing scene",
         onSecondFrame(kTransition + "local p = gx.ParallaxNode:create() scene:addChild(p)\n"
                                     "p:addChild(t, 0, {x = 1, y = 1}, {x = 0, y = 0})"),
         kLeadsBack},
        {"a transition taking its own holder in",
         onSecondFrame("local x = gx.Scene:create() local t = gx.TransitionFade:create(1, x) x:addChild(t)\n"
                       "d:replaceScene(t)"),
         kLeadsBack},
        {"a render texture's sprite holding the render texture",
         onSecondFrame("local rt = gx.RenderTexture:create(8, 8) local s = gx.Sprite:create() rt:setSprite(s)\n"
                       "scene:addChild(s) s:addChild(rt)"),
         kLeadsBack},
        {"a render texture's sprite above it",
         onSecondFrame("local rt = gx.RenderTexture:create(8, 8) local s = gx.Sprite:create() scene:addChild(s)\n"
                       "s:addChild(rt) rt:setSprite(s)"),
         "the render texture or one of its ancestors cannot be its sprite"},
        {"an armature's bone showing the scene that holds the armature",
         onSecondFrame("local a = gxs.Armature:create() scene:addChild(a) local b = gxs.Bone:create('b')\n"
                       "a:addBone(b, '') b:addDisplay(scene, 0) b:changeDisplayWithIndex(0, true)"),
         "the bone or one of its ancestors cannot be its display"},
        {"an armature's bone showing a node that later takes the armature in",
         onSecondFrame("local a = gxs.Armature:create() local b = gxs.Bone:create('b') a:addBone(b, '')\n"
                       "local n = gx.Node:create() scene:addChild(n) b:addDisplay(n, 0)\n"
                       "b:changeDisplayWithIndex(0, true) n:addChild(a)"),
         kLeadsBack},
        {"a bone showing the armature it joins",
         onSecondFrame("local a = gxs.Armature:create() scene:addChild(a) local b = gxs.Bone:create('b')\n"
                       "b:addDisplay(a, 0) b:changeDisplayWithIndex(0, true) a:addBone(b, '')"),
         kLeadsBack},
        {"a child bone showing its parent bone's armature",
         onSecondFrame("local a = gxs.Armature:create() scene:addChild(a) local p = gxs.Bone:create('p')\n"
                       "a:addBone(p, '') local c = gxs.Bone:create('c') gxs.Armature:create():addBone(c, '')\n"
                       "c:addDisplay(a, 0) c:changeDisplayWithIndex(0, true) p:addChildBone(c)"),
         kLeadsBack},
        {"a transition that ends as it should", "d:replaceScene(gx.TransitionFade:create(0.1, gx.Scene:create()))",
         nullptr},
    });
}

// A game that popped its only scene, or called endToLua, ended the client with status 0 and no summary line: a job
// checking the line failed with nothing to explain it. The run is reported, and the line says the game ended it.
TEST_F(Regression, Issue159_TheSummarySaysWhenTheGameEndedTheRun)
{
    for (const char* call : {"d:popScene()", "d:endToLua()"}) {
        for (const bool later : {false, true}) {
            // At once in the start script, or from a callback of the fifth frame.
            const std::string ending = later ? std::string("local frames = 0\n"
                                                           "d:getScheduler():scheduleScriptFunc(function()\n"
                                                           "  frames = frames + 1\n"
                                                           "  if frames == 5 then ") +
                                                   call + " end\nend, 0, false)\n"
                                             : std::string(call) + "\n";
            const std::string what = std::string(call) + (later ? " later" : " at once");
            const ClientProcess run = runGame(std::string(kOwnScene) + "gameReport = 'level 3'\n" + ending, kScriptRun);
            const std::string summary = summaryOf(run);
            EXPECT_EQ(run.status, 0) << what << "\n" << run.output;
            EXPECT_NE(summary.find(", game started: yes, level 3, game ended: by the script, Lua errors: 0"),
                      std::string::npos)
                << what << "\n" << run.output;
            EXPECT_EQ(summary.find("150 frames run"), std::string::npos) << what << "\n" << run.output;
            EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << what << "\n" << run.output;
        }
    }
}

// A draw handler runs inside the renderer's walk of its queues, after the frame's other commands were queued. One
// that made a render texture (a new render queue) moved the queues under the walk; one that captured a node, or drew
// a render texture at once, started a render inside the render; and one that changed a node drawn after it freed
// what that node's queued command read at the flush (its program state, its atlas or quads, its texture, a label's
// batch node, the meshes and program state of a removed skeleton, whose commands its batch pool keeps). A render from
// inside a render is refused with a Lua error; the rest is drawn from what was queued, and nothing is freed under the
// flush.
TEST_F(Regression, Issue164_ADrawHandlerChangingWhatTheFrameDrawsFreesNothingUnderTheFlush)
{
    // A GL node drawn first; `once` runs its change in the handler of the 40th frame, when particles are out. Every
    // frame is drawn: idle ones would otherwise be skipped, and the 40th draw never come.
    const std::string handler = "d:setDirtyDrawEnable(false)\n"
                                "local g = gx.GLNode:create() scene:addChild(g, -1)\n"
                                "local frames = 0\n"
                                "local function once(f)\n"
                                "  g:registerScriptDrawHandler(function()\n"
                                "    frames = frames + 1 if frames == 40 then f() end\n"
                                "  end)\n"
                                "end\n"
                                "local cache = d:getTextureCache()\n";
    const char* const kNested = "called from inside a render";
    const std::vector<std::string> files = {"spark.png",  "ui_box.png",  "pixel.png", "pixel.fnt", "sparks.plist",
                                            "flyer.json", "flyer.atlas", "flyer.png", "level.tmx", "tiles.png"};
    expectEachScriptEndsItsFrames({
        {"render textures made in the handler", handler +
         "g:registerScriptDrawHandler(function() for i = 1, 8 do gx.RenderTexture:create(8, 8) end end)\n", nullptr},
        {"a node captured in the handler", handler +
         "local s = gx.Sprite:create('res/spark.png') scene:addChild(s, 1)\n"
         "g:registerScriptDrawHandler(function() gx.utils:captureNode(s) end)\n", kNested},
        {"a node captured as a sprite in the handler", handler +
         "local s = gx.Sprite:create('res/spark.png') scene:addChild(s, 1)\n"
         "g:registerScriptDrawHandler(function() gx.utils:captureNodeSprite(s) end)\n", kNested},
        {"a render texture drawn at once in the handler", handler +
         "local rt = gx.RenderTexture:create(8, 8) rt:retain()\n"
         "g:registerScriptDrawHandler(function() rt:drawOnce() end)\n", kNested},
        {"a program state replaced", handler +
         "local prog = gx.GLProgramCache:getInstance():getGLProgram('ShaderPositionTextureColor_noMVP')\n"
         "local s = gx.Sprite:create('res/spark.png') s:setGLProgramState(gx.GLProgramState:create(prog))\n"
         "scene:addChild(s, 1)\n"
         "g:registerScriptDrawHandler(function() s:setGLProgramState(gx.GLProgramState:create(prog)) end)\n", nullptr},
        {"a sprite's texture replaced and dropped", handler +
         "local s = gx.Sprite:create('res/spark.png') scene:addChild(s, 1)\n"
         "once(function() local old = s:getTexture() s:setTexture(cache:addImage('res/ui_box.png'))\n"
         "  cache:removeTexture(old) end)\n", nullptr},
        {"a sprite frame from another texture", handler +
         "local s = gx.Sprite:create('res/spark.png') scene:addChild(s, 1)\n"
         "once(function() local old = s:getTexture()\n"
         "  s:setSpriteFrame(gx.SpriteFrame:create('res/ui_box.png', {x = 0, y = 0, width = 8, height = 8}))\n"
         "  cache:removeTexture(old) end)\n", nullptr},
        {"a nine-slice sprite made whole", handler +
         "local s = gx.Sprite:create('res/ui_box.png') scene:addChild(s, 1)\n"
         "s:setCenterRectNormalized({x = 0.25, y = 0.25, width = 0.5, height = 0.5})\n"
         "once(function() s:setCenterRectNormalized({x = 0, y = 0, width = 1, height = 1}) end)\n", nullptr},
        {"a blend function", handler +
         "local s = gx.Sprite:create('res/spark.png') scene:addChild(s, 1)\n"
         "g:registerScriptDrawHandler(function() s:setBlendFunc({src = 1, dst = 0}) end)\n", nullptr},
        {"a character-map label's text grown", handler +
         "local l = gx.LabelAtlas:_create('12', 'res/pixel.png', 8, 8, 48) scene:addChild(l, 1)\n"
         "once(function() l:setString(string.rep('1234567890', 20)) end)\n", nullptr},
        {"an atlas node's atlas dropped", handler +
         "local l = gx.LabelAtlas:_create('12', 'res/pixel.png', 8, 8, 48) scene:addChild(l, 1)\n"
         "once(function() l:setTextureAtlas(nil) end)\n", nullptr},
        {"a bitmap-font label's text and font", handler +
         "local l = gx.Label:createWithBMFont('res/pixel.fnt', 'AB') scene:addChild(l, 1)\n"
         "g:registerScriptDrawHandler(function()\n"
         "  l:setString(string.rep('ABC', 50)) l:setBMFontFilePath('res/pixel.fnt') end)\n", nullptr},
        {"a sprite batch's atlas dropped", handler +
         "local b = gx.SpriteBatchNode:create('res/spark.png') scene:addChild(b, 1)\n"
         "b:addChild(gx.Sprite:createWithTexture(b:getTexture()))\n"
         "once(function() b:setTextureAtlas(nil) end)\n", nullptr},
        {"a particle system's total grown", handler +
         "local p = gx.ParticleSystemQuad:create('res/sparks.plist') scene:addChild(p, 1)\n"
         "once(function() p:setTotalParticles(2000) end)\n", nullptr},
        {"a particle system's texture replaced and dropped", handler +
         "local p = gx.ParticleSystemQuad:create('res/sparks.plist') scene:addChild(p, 1)\n"
         "once(function() local old = p:getTexture() p:setTexture(cache:addImage('res/ui_box.png'))\n"
         "  cache:removeTexture(old) end)\n", nullptr},
        {"a draw node's buffers grown", handler +
         "local n = gx.DrawNode:create() scene:addChild(n, 1)\n"
         "g:registerScriptDrawHandler(function() n:clear()\n"
         "  for i = 1, 300 do n:drawDot({x = i, y = i}, 5, {r = 1, g = 0, b = 0, a = 1}) end end)\n", nullptr},
        {"a bitmap-font label's effects and font changed", handler +
         "local l = gx.Label:createWithBMFont('res/pixel.fnt', 'AB') scene:addChild(l, 1)\n"
         "once(function() l:enableShadow() l:setCharMap('res/pixel.png', 8, 8, 48) end)\n", nullptr},
        {"a skeleton with a program state of its own removed", handler +
         "local prog = gx.GLProgramCache:getInstance():getGLProgram('ShaderPositionTextureColor_noMVP')\n"
         "local k = sn.SkeletonAnimation:create('res/flyer.json', 'res/flyer.atlas', 1) scene:addChild(k, 1)\n"
         "k:setGLProgramState(gx.GLProgramState:create(prog))\n"
         "once(function() k:removeFromParent() end)\n", nullptr},
        {"a fast tile layer's cells and program state changed, then its map removed", handler +
         "local prog = gx.GLProgramCache:getInstance():getGLProgram('ShaderPositionTextureColor_noMVP')\n"
         "local map = gxexp.TMXTiledMap:create('res/level.tmx') scene:addChild(map, 1)\n"
         "local layer = map:getLayer('ground')\n"
         "layer:setGLProgramState(gx.GLProgramState:create(prog))\n"
         "g:registerScriptDrawHandler(function()\n"
         "  frames = frames + 1\n"
         "  if frames < 40 then\n"
         "    layer:setTileGID(frames % 2 + 1, {x = 0, y = 0})\n"
         "    layer:setGLProgramState(gx.GLProgramState:create(prog))\n"
         "  elseif frames == 40 then map:removeFromParent() end\n"
         "end)\n", nullptr},
        {"the GL node removing itself", handler +
         "scene:addChild(gx.Sprite:create('res/spark.png'), 1)\n"
         "g:registerScriptDrawHandler(function() g:removeFromParent() end)\n", nullptr},
        {"the node removed", handler +
         "local s = gx.Sprite:create('res/spark.png') scene:addChild(s, 1)\n"
         "once(function() s:removeFromParent() end)\n", nullptr},
        {"the node's parent removed and freed", handler +
         "local p = gx.Node:create() scene:addChild(p, 1) p:addChild(gx.Sprite:create('res/spark.png'))\n"
         "once(function() p:removeFromParent() end)\n", nullptr},
        {"the scene replaced", handler +
         "scene:addChild(gx.Sprite:create('res/spark.png'), 1)\n"
         "once(function() d:replaceScene(gx.Scene:create()) end)\n", nullptr},
    }, files);
}

// The engine called out and the callee freed what the engine went on using: an inner action replaced from a CallFunc
// its composite runs, a panel closed by its list view's scroll event while the visit walks it, a skeleton freed by a
// draw handler drawn before it, a camera removed by a draw handler the first camera saw, a track entry freed by the
// handlers its own addition notified. Nothing is destroyed before the turn that let it go ends: each run ends its
// frames cleanly.
TEST_F(Regression, Issue168_WhatTheEngineStillUsesOutlivesTheCallThatFreedIt)
{
    const std::vector<std::string> files = {"ui_button.png", "flyer.json", "flyer.atlas", "flyer.png"};
    const std::string composite = "local n = gx.Node:create() scene:addChild(n)\n"
                                  "local rep\n";
    expectEachScriptEndsItsFrames(
        {
            {"a repeat's inner action replaced from a CallFunc it runs", composite +
             "rep = gx.Repeat:create(gx.Sequence:create({gx.DelayTime:create(0.01),\n"
             "  gx.CallFunc:create(function() rep:setInnerAction(gx.DelayTime:create(1)) end),\n"
             "  gx.DelayTime:create(0.01)}), 5)\n"
             "n:runAction(rep)\n", nullptr},
            {"a repeat-forever's inner action replaced from a CallFunc it runs", composite +
             "rep = gx.RepeatForever:create(gx.Sequence:create({gx.DelayTime:create(0.01),\n"
             "  gx.CallFunc:create(function() rep:setInnerAction(gx.DelayTime:create(1)) end)}))\n"
             "n:runAction(rep)\n", nullptr},
            {"a speed's inner action replaced from a CallFunc it runs", composite +
             "rep = gx.Speed:create(gx.Sequence:create({gx.DelayTime:create(0.01),\n"
             "  gx.CallFunc:create(function() rep:setInnerAction(gx.DelayTime:create(1)) end),\n"
             "  gx.DelayTime:create(0.01)}), 2)\n"
             "n:runAction(rep)\n", nullptr},
            {"a running sequence initialised again from a CallFunc it runs", composite +
             "rep = gx.Sequence:create({gx.DelayTime:create(0.01),\n"
             "  gx.CallFunc:create(function() rep:initWithTwoActions(gx.DelayTime:create(1), gx.DelayTime:create(1))\n"
             "  end), gx.DelayTime:create(0.01)})\n"
             "n:runAction(rep)\n", nullptr},
            {"a list view's scroll event closing the panel that holds it",
             "local panel = gx.Node:create() scene:addChild(panel)\n"
             "local lv = gxui.ListView:create() lv:setContentSize({width = 200, height = 100}) panel:addChild(lv)\n"
             "lv:addScrollViewEventListener(function() if panel then panel:removeFromParent() panel = nil end end)\n"
             "local frame = 0\n"
             "d:getScheduler():scheduleScriptFunc(function() frame = frame + 1\n"
             "  if frame == 2 then for i = 1, 5 do local b = gxui.Button:create('res/ui_button.png')\n"
             "    b:setScale9Enabled(true)\n"
             "    b:setContentSize({width = 180, height = 40}) lv:pushBackCustomItem(b) end end end, 0, false)\n",
             nullptr},
            {"a skeleton visited first and drawn last, freed by a draw handler drawn before it",
             "local sk = sn.SkeletonAnimation:create('res/flyer.json', 'res/flyer.atlas', 1) sk:setPosition(240, 160)\n"
             "sk:setAnimation(0, 'flap', true) sk:setGlobalZOrder(10) scene:addChild(sk, -1)\n"
             "local g = gx.GLNode:create() scene:addChild(g, 1)\n"
             "local k = 0\n"
             "g:registerScriptDrawHandler(function() k = k + 1\n"
             "  if k == 5 then sk:removeFromParent() sk = nil collectgarbage() end end)\n", nullptr},
            {"a second camera removed by a draw handler the first camera saw",
             "local cam = gx.Camera:createOrthographic(480, 320, 1, 1000) cam:setCameraFlag(2) cam:setDepth(5)\n"
             "scene:addChild(cam)\n"
             "local g = gx.GLNode:create() scene:addChild(g)\n"
             "local k = 0\n"
             "g:registerScriptDrawHandler(function() k = k + 1\n"
             "  if k == 3 and cam then cam:removeFromParent() cam = nil end end)\n", nullptr},
            {"a skeleton's tracks cleared by the handlers its added animation notifies",
             "local sk = sn.SkeletonAnimation:create('res/flyer.json', 'res/flyer.atlas', 1) scene:addChild(sk)\n"
             "for t = 0, 5 do sk:registerSinewEventHandler(function() sk:clearTracks() end, t) end\n"
             "sk:setAnimation(0, 'flap', true)\n"
             "local frame = 0\n"
             "d:getScheduler():scheduleScriptFunc(function() frame = frame + 1\n"
             "  if frame == 4 then sk:addAnimation(0, 'glide', false, 0) end\n"
             "  if frame == 6 then sk:setAnimation(0, 'flap', true) sk:addEmptyAnimation(0, 0.1, 0) end\n"
             "  if frame == 8 then sk:setAnimation(0, 'flap', true) sk:setEmptyAnimation(0, 0.1) end\n"
             "end, 0, false)\n", nullptr},
        },
        files);
}

// A first SIGINT or SIGTERM while a loop the JIT compiled runs (which no interrupt hook reaches) printed nothing, and
// the user waited without a word. The first request says the run stops after the frame and that a second one stops
// it at once; the second does, with the status of its signal.
TEST_F(Regression, Issue159_AFirstStopRequestSaysWhatItDoesAndASecondStopsTheRunAtOnce)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer hands a program its signals only at calls it makes, and a compiled loop makes none";
#endif
    const std::string script = "local started = false\n"
                               "d:getScheduler():scheduleScriptFunc(function()\n"
                               "  if not started then started = true error('the loop starts') end\n"
                               "  local x = 0\n"
                               "  while true do x = x + 1 end\n"
                               "end, 0, false)\n";
    const char* const firstLine =
        "stop requested: the run stops after this frame; a second SIGINT or SIGTERM stops it at once\n";
    for (const int signal : {SIGINT, SIGTERM}) {
        const ClientProcess run =
            runGame(std::string(kOwnScene) + script, {"--forever", "--no-input"},
                    {{signal, "the loop starts", 1.0, {}}, {signal, "stop requested: ", 0.5, {}}});
        EXPECT_EQ(run.status, 128 + signal) << run.output;
        EXPECT_NE(run.output.find(firstLine), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(firstLine), run.output.rfind(firstLine)) << "said once\n" << run.output;
        EXPECT_NE(run.output.find("gx-client: stopped at once by a second stop request\n"), std::string::npos)
            << run.output;
        EXPECT_EQ(summaryOf(run).find("frames run"), std::string::npos) << run.output;
    }
}

// A script that frees an object from inside a callback the engine runs for that object: the engine went on with the
// object after the call (a node's update reading its components, an added node's enter walk). Each run ends its
// frames cleanly.
TEST_F(Regression, Issue164_AnObjectFreedByItsOwnCallbackOutlivesTheCall)
{
    expectEachScriptEndsItsFrames({
        {"a sprite's update handler removing the sprite",
         "local n = gx.Sprite:create() scene:addChild(n)\n"
         "n:scheduleUpdateWithPriorityLua(function() n:removeFromParent() end, 0)\n", nullptr},
        {"a node's update handler removing the node at a negative priority",
         "local n = gx.Node:create() scene:addChild(n)\n"
         "n:scheduleUpdateWithPriorityLua(function() n:removeFromParent() end, -5)\n", nullptr},
        {"an enter handler removing its node and giving back the script's reference",
         "local n = gx.Node:create() n:retain()\n"
         "n:registerScriptHandler(function(e) if e == 'enter' then n:removeFromParent() n:release() end end)\n"
         "local s = d:getScheduler() local id\n"
         "id = s:scheduleScriptFunc(function() s:unscheduleScriptEntry(id) scene:addChild(n) end, 0, false)\n",
         nullptr},
        {"a stencil's enter handler replacing the stencil and giving back the script's reference",
         "local c = gx.ClippingNode:create() c:retain()\n"
         "local st = gx.Node:create() st:retain()\n"
         "st:registerScriptHandler(function(e)\n"
         "  if e == 'enter' then c:setStencil(gx.Node:create()) st:release() end end)\n"
         "c:setStencil(st)\n"
         "local s = d:getScheduler() local id\n"
         "id = s:scheduleScriptFunc(function() s:unscheduleScriptEntry(id)\n"
         "  scene:addChild(c) c:release() end, 0, false)\n", nullptr},
        {"a pending scene's cleanup handler replacing it in turn",
         "local s2 = gx.Scene:create() s2:retain() local done = false\n"
         "s2:registerScriptHandler(function(e)\n"
         "  if e == 'cleanup' and not done then done = true d:replaceScene(gx.Scene:create()) end end)\n"
         "local s = d:getScheduler() local id\n"
         "id = s:scheduleScriptFunc(function() s:unscheduleScriptEntry(id)\n"
         "  d:replaceScene(s2) s2:release() d:replaceScene(gx.Scene:create()) end, 0, false)\n", nullptr},
        {"a CallFunc removing the node that runs it",
         "local n = gx.Node:create() scene:addChild(n)\n"
         "n:runAction(gx.Sequence:create({gx.CallFunc:create(function() n:removeFromParent() end),\n"
         "  gx.DelayTime:create(1)}))\n", nullptr},
    });
}

// An engine loop re-entered from a callback it runs: an action manager's update from inside a CallFunc that the same
// update steps stepped and freed the sequence the outer update was in the middle of. The inner update is refused
// with a Lua error naming it; what the callback does besides is kept, and the game goes on.
TEST_F(Regression, Issue164_ALoopReenteredFromItsOwnCallbackRefusesOrSurvives)
{
    expectEachScriptEndsItsFrames({
        {"the action manager's update from a CallFunc it steps",
         "local n = gx.Node:create() scene:addChild(n)\n"
         "n:runAction(gx.Sequence:create({gx.CallFunc:create(function() d:getActionManager():update(0)\n"
         "  n:stopAllActions() end), gx.DelayTime:create(1)}))\n",
         "ActionManager::update: called from inside its own update"},
        {"a script's own action manager updated from a CallFunc it steps",
         "local am = gx.ActionManager:new() local n = gx.Node:create() scene:addChild(n)\n"
         "am:addAction(gx.Sequence:create({gx.CallFunc:create(function() am:update(0) am:removeAllActions() end),\n"
         "  gx.DelayTime:create(1)}), n, false)\n"
         "am:update(0) am:update(0.1)\n",
         "ActionManager::update: called from inside its own update"},
        {"a custom event dispatched again from its own listener, which removes every listener",
         "local ed = d:getEventDispatcher() local depth = 0\n"
         "ed:addEventListenerWithFixedPriority(gx.EventListenerCustom:create('again', function()\n"
         "  depth = depth + 1 if depth < 3 then ed:dispatchCustomEvent('again') end\n"
         "  ed:removeAllEventListeners() end), 1)\n"
         "ed:dispatchCustomEvent('again')\n",
         nullptr},
    });
}

// Finalizers that raise stopped the client: met by the engine's push of a scheduled function ("PANIC: unprotected
// error in call to Lua API", status 1), or by an object's removal from Lua as it died inside the main chunk's calls
// (std::terminate, SIGABRT). Neither left a summary line. A finalizer's error is now a script error like any other:
// counted, shown, and the frames go on, wherever the collector runs it.
TEST_F(Regression, Issue164_AFinalizersErrorIsCountedAndTheRunGoesOn)
{
    // raising(n): n proxies whose finalizers raise, left for the collector. The report is read at the end all the same.
    const std::string raising = "gameReport = 'kept'\n"
                                "local function raising(n) for i = 1, n do "
                                "getmetatable(newproxy(true)).__gc = function() error('finalizer raised') end end end\n";
    const struct
    {
        const char* what;
        const char* script;
    } cases[] = {
        {"made by a scheduled function each frame",
         "d:getScheduler():scheduleScriptFunc(function() raising(300) end, 0, false)\n"},
        {"made by the main chunk, met once the frames run",
         "collectgarbage('stop') raising(3000) collectgarbage('restart')\n"
         "d:getScheduler():scheduleScriptFunc(function() raising(100) end, 0, false)\n"},
        {"left waiting at each frame's end, for the engine's next use of the state",
         "d:getScheduler():scheduleScriptFunc(function() raising(8) pcall(collectgarbage) collectgarbage('restart') "
         "end, 0, false)\n"},
        {"left waiting after each draw handler, whose arguments the engine makes",
         "local g = gx.GLNode:create() scene:addChild(g)\n"
         "g:registerScriptDrawHandler(function() raising(8) pcall(collectgarbage) collectgarbage('restart') end)\n"},
    };
    for (const auto& c : cases) {
        const ClientProcess run = runGame(std::string(kOwnScene) + raising + c.script, kScriptRun);
        const std::string summary = summaryOf(run);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_NE(summary.find("150 frames run"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_NE(summary.find("game started: yes, kept, Lua errors: "), std::string::npos) << c.what << "\n"
                                                                                           << run.output;
        EXPECT_EQ(summary.find("Lua errors: 0"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find("finalizer raised"), std::string::npos) << c.what << "\n" << run.output;
    }
    // The loop left in the main chunk as it stands: the collector meets the errors inside the chunk, which then fails
    // like any start script (status 3), or in a later frame, or not within the run. Whichever, the run is reported.
    const ClientProcess run = runGame(std::string(kOwnScene) + "for i = 1, 3000 do\n"
                                                               "  getmetatable(newproxy(true)).__gc = function() "
                                                               "error('finalizer raised') end\n"
                                                               "end\n",
                                      kScriptRun);
    EXPECT_TRUE(run.status == 0 || run.status == 3) << run.output;
    EXPECT_NE(summaryOf(run), "") << run.output;
    EXPECT_EQ(summaryOf(run).find("game started: no") != std::string::npos,
              run.output.find("finalizer raised") != std::string::npos && run.status == 3)
        << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
}

// Holding the collector around the engine's own work restarted its pace each time: one event a frame with an object
// pushed for its listener made the collector start a cycle as soon as the last ended, and run 60% more cycles for the
// same garbage. The engine's frequent pushes leave the pace alone; counted by a sentinel finalized once a cycle.
TEST_F(Regression, Issue164_TheEnginesPushesLeaveTheCollectorsPaceAlone)
{
    const std::string script = "local cycles = 0 local sink = {}\n"
                               "local function sentinel()\n"
                               "  getmetatable(newproxy(true)).__gc = function() cycles = cycles + 1 sentinel() end\n"
                               "end\n"
                               "sentinel()\n"
                               "local ed = d:getEventDispatcher()\n"
                               "local listener = gx.EventListenerCustom:create('tick', function() end)\n"
                               "ed:addEventListenerWithFixedPriority(listener, 1)\n"
                               "d:getScheduler():scheduleScriptFunc(function()\n"
                               "  for i = 1, 20000 do sink[i % 64] = {i} end\n"
                               "  if dispatch then ed:dispatchCustomEvent('tick') end\n"
                               "  gameReport = 'cycles ' .. cycles\n"
                               "end, 0, false)\n";
    int cycles[2] = {};
    for (const bool dispatch : {false, true}) {
        const ClientProcess run =
            runGame(std::string(kOwnScene) + "dispatch = " + (dispatch ? "true\n" : "false\n") + script, kScriptRun);
        const std::string summary = summaryOf(run);
        const size_t at = summary.find("cycles ");
        ASSERT_NE(at, std::string::npos) << run.output;
        cycles[dispatch] = std::atoi(summary.c_str() + at + 7);
    }
    EXPECT_GT(cycles[false], 10);
    EXPECT_LE(cycles[true], cycles[false] + cycles[false] / 10) << "cycles without events " << cycles[false];
}

// The run ended by itself with no Lua error and no sanitizer report, and its "PROBE " lines are the probes, in order.
void expectProbes(const char* what, const ClientProcess& run, const std::vector<std::string>& probes)
{
    EXPECT_EQ(run.status, 0) << what << "\n" << run.output;
    EXPECT_NE(summaryOf(run).find(", Lua errors: 0"), std::string::npos) << what << "\n" << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << what << "\n" << run.output;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << what << "\n" << run.output;
    std::vector<std::string> printed;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("PROBE ", 0) == 0)
            printed.push_back(line.substr(6));
    }
    EXPECT_EQ(probes, printed) << what << "\n" << run.output;
}

// Everyday scene flow scripts on the client, as a game writes them. A scene change asked while a fade ran
// was lost and left input off; enumerateChildren skipped every other child its callback removed; a listener that
// filed itself again from its own handler missed the events of idle frames.
TEST_F(Regression, Issue169_EverydaySceneFlowDoesWhatTheReferenceSays)
{
    const struct
    {
        const char* what;
        const char* script;
        std::vector<std::string> probes;
    } cases[] = {
        {"scene changes asked while fades run",
         "local k = 0\n"
         "local function P(s) io.stderr:write('PROBE ' .. s .. '\\n') end\n"
         "local function level(n) local s = gx.Scene:create() "
         "s:registerScriptHandler(function(ev) P('level ' .. n .. ' ' .. ev) end) return s end\n"
         "d:getScheduler():scheduleScriptFunc(function()\n"
         "  k = k + 1\n"
         "  if k == 20 then d:replaceScene(gx.TransitionFade:create(0.3, level(1))) end\n"
         "  if k == 40 then d:replaceScene(gx.TransitionFade:create(0.3, level(2))) end\n"
         "  if k == 80 then d:replaceScene(gx.TransitionFade:create(0.3, level(3))) end\n"
         "  if k == 110 then P('enabled ' .. tostring(d:getEventDispatcher():isEnabled())) end\n"
         "  if k == 120 then d:replaceScene(level(4)) end\n"
         "end, 0, false)\n",
         {"level 1 enter", "level 1 enterTransitionFinish", "level 1 exitTransitionStart", "level 2 enter",
          "level 1 exit", "level 2 enterTransitionFinish", "level 1 cleanup", "level 2 exitTransitionStart",
          "level 3 enter", "level 2 exit", "level 3 enterTransitionFinish", "level 2 cleanup", "enabled true",
          "level 3 exitTransitionStart", "level 3 exit", "level 3 cleanup", "level 4 enter",
          "level 4 enterTransitionFinish", "level 4 exit", "level 4 cleanup"}},
        {"every enemy removed by name",
         "for i = 1, 10 do local n = gx.Node:create() n:setName('e' .. i) scene:addChild(n) end\n"
         "local seen = {}\n"
         "scene:enumerateChildren('e.*', function(n) seen[#seen + 1] = n:getName() n:removeFromParent() "
         "return false end)\n"
         "io.stderr:write('PROBE visited ' .. table.concat(seen, ',') .. '\\n')\n",
         {"visited e1,e2,e3,e4,e5,e6,e7,e8,e9,e10"}},
        {"a once listener filed again from its handler in an idle scene",
         "local ed = d:getEventDispatcher()\n"
         "local k, calls = 0, 0\n"
         "local function subscribe()\n"
         "  local l\n"
         "  l = gx.EventListenerCustom:create('tick', function()\n"
         "    calls = calls + 1 ed:removeEventListener(l) subscribe()\n"
         "  end)\n"
         "  ed:addEventListenerWithFixedPriority(l, 1)\n"
         "end\n"
         "subscribe()\n"
         "d:getScheduler():scheduleScriptFunc(function()\n"
         "  k = k + 1\n"
         "  if k % 10 == 0 then ed:dispatchCustomEvent('tick') end\n"
         "  if k == 145 then io.stderr:write('PROBE heard ' .. calls .. ' of 14\\n') end\n"
         "end, 0, false)\n",
         {"heard 14 of 14"}},
    };
    for (const auto& c : cases)
        expectProbes(c.what, runGame(std::string(kOwnScene) + c.script, kScriptRun), c.probes);
}

// ---- Issue 174

// The frames of a run that goes on until the game ends it (or the run is killed, after two minutes).
constexpr int kUntilTheGameEnds = 0;

// Runs the game script for up to the frames (kUntilTheGameEnds: as long as it takes), with the scripted input (none
// when empty).
ClientProcess runGameWithInput(const std::string& script, int frames, const std::string& replay)
{
    TempDir input;
    std::vector<std::string> arguments = {"--fixed-clock", "--size", "480x320"};
    if (frames == kUntilTheGameEnds)
        arguments.push_back("--forever");
    else
        arguments.insert(arguments.end(), {"--frames", std::to_string(frames)});
    if (replay.empty()) {
        arguments.push_back("--no-input");
    } else {
        input.write("replay.txt", replay);
        arguments.insert(arguments.end(), {"--input", input.at("replay.txt")});
    }
    return runGame(script, arguments);
}

// The lines every scene flow script below starts with: P prints a probe, named(n) makes a scene that prints its
// events as "n event".
constexpr const char kNamedScenes[] = R"lua(
local d = gx.Director:getInstance()
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
local function named(n)
  local s = gx.Scene:create()
  s:registerScriptHandler(function(ev) P(n .. ' ' .. ev) end)
  return s
end
)lua";

// Seven scene changes, asked in turn each time the asker calls askNext, well apart (a still screen,
// unless the skipping director has just drawn its frame of the second), and the game's end at its next call. Each
// scene says whether it entered at once (in the frame of the ask or the next) or how late; the end says whether any
// change was asked while the director skipped frames.
constexpr const char kStillScreenChanges[] = R"lua(
local d = gx.Director:getInstance()
local k, still, asked, done, skipped = 0, false, nil, 0, 0
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
local function named(n)
  local s = gx.Scene:create()
  s:registerScriptHandler(function(ev)
    if ev == 'enter' and asked then
      P(n .. ' enters ' .. (k - asked <= 1 and 'at once' or 'after ' .. (k - asked) .. ' frames'))
      asked = nil
    end
  end)
  return s
end
local steps = {
  {'pushScene', function() d:pushScene(named('b')) end},
  {'pushScene', function() d:pushScene(named('c')) end},
  {'popToSceneStackLevel', function() d:popToSceneStackLevel(2) end},
  {'replaceScene', function() d:replaceScene(named('d')) end},
  {'popScene', function() d:popScene() end},
  {'pushScene', function() d:pushScene(named('e')) end},
  {'popToRootScene', function() d:popToRootScene() end},
}
function askNext()
  done = done + 1
  local step = steps[done]
  if not step then
    P('asked while frames were skipped: ' .. (skipped > 0 and 'yes' or 'no'))
    d:popScene()
    return
  end
  P(step[1] .. ' asked')
  if still then skipped = skipped + 1 end
  asked = k
  step[2]()
end
d:runWithScene(named('a'))
d:getScheduler():scheduleScriptFunc(function()
  k = k + 1
  still = d:isInDrawSkipping()
  if frame then frame() end
end, 0, false)
)lua";

// After ten frames with nothing marked the director draws about once a second, and a scene switches only in a drawn
// frame: of the scene changes only replaceScene marked the frame, and a key did not mark it as a touch does. A
// dialog that BACK closed with popScene stayed up to a second, and the next BACK popped the screen under it. Every
// scene change, whoever asks it, now marks the frame and switches in the next main-loop pass.
TEST_F(Regression, Issue174_ASceneChangeAskedOnAStillScreenAppliesInTheNextPass)
{
    std::string taps;
    std::string keys;
    for (int i = 0; i < 8; ++i) {
        const std::string at = std::to_string(30 + 25 * i);
        const std::string after = std::to_string(31 + 25 * i);
        taps += at + " touch-began 1 50% 50%\n" + after + " touch-ended 1 50% 50%\n";
        keys += at + " key-down BACK\n" + after + " key-up BACK\n";
    }
    const struct
    {
        const char* who;
        const char* asker;
        std::string replay;
        // The asks come at fixed frames, most of them while the director skips frames.
        bool whileSkipping;
        // The frames the run may take: those of the fixed frames with room to spare, or as long as the network
        // thread takes (#179: on a busy machine it took longer than a count of frames).
        int frames;
    } cases[] = {
        {"a timer", "function frame() if k > 5 and k % 25 == 5 then askNext() end end\n", "", true, 50000},
        {"a key",
         "local keys = gx.EventListenerKeyboard:create()\n"
         "keys:registerScriptHandler(function(code) if code == 6 then askNext() end end, 38)\n"
         "d:getEventDispatcher():addEventListenerWithFixedPriority(keys, 1)\n",
         keys, true, 50000},
        {"a touch",
         "local touches = gx.EventListenerTouchOneByOne:create()\n"
         "touches:registerScriptHandler(function() askNext() return true end, 40)\n"
         "d:getEventDispatcher():addEventListenerWithFixedPriority(touches, 1)\n",
         taps, true, 50000},
        // A connection nobody answers fails some hundreds of frames later, whenever the network thread reports it,
        // which is most often just after a drawn frame.
        {"a network callback",
         "local nextAt = 30\n"
         "function frame()\n"
         "  if not nextAt or k < nextAt then return end\n"
         "  nextAt = nil\n"
         "  ws = gx.WebSocket:create('ws://127.0.0.1:1/')\n"
         "  ws:registerScriptHandler(function() nextAt = k + 1 askNext() end, 3)\n"
         "end\n",
         "", false, kUntilTheGameEnds},
    };
    std::vector<std::string> probes;
    for (const char* change : {"pushScene b", "pushScene c", "popToSceneStackLevel b", "replaceScene d", "popScene a",
                               "pushScene e", "popToRootScene a"}) {
        const std::string words = change;
        const size_t space = words.find(' ');
        probes.push_back(words.substr(0, space) + " asked");
        probes.push_back(words.substr(space + 1) + " enters at once");
    }
    for (const auto& c : cases) {
        const ClientProcess run = runGameWithInput(std::string(kStillScreenChanges) + c.asker, c.frames, c.replay);
        std::vector<std::string> expected = probes;
        const bool skipped = run.output.find("PROBE asked while frames were skipped: yes") != std::string::npos;
        EXPECT_TRUE(skipped || !c.whileSkipping) << c.who << "\n" << run.output;
        expected.push_back(std::string("asked while frames were skipped: ") + (skipped ? "yes" : "no"));
        expectProbes(c.who, run, expected);
        EXPECT_NE(summaryOf(run).find("game ended: by the script"), std::string::npos) << c.who << "\n" << run.output;
    }
}

// popToSceneStackLevel let the running scene go at once, so a replaceScene asked after it in the same handler found
// nothing running and pushed: "quit to menu" from a pause screen left the game under the menu (its updates going on
// when it had resumed them), and BACK on the menu brought it back. Changes asked together now apply as if in order,
// and each scene taken off the stack gets one exit and one cleanup. BACK pops every 20 frames from frame 40.
TEST_F(Regression, Issue174_PoppingToALevelThenReplacingOrPushingAppliesInOrder)
{
    const std::string flow = std::string(kNamedScenes) +
                             "local k = 0\n"
                             "d:runWithScene(named('game'))\n"
                             "d:getScheduler():scheduleScriptFunc(function()\n"
                             "  k = k + 1\n"
                             "  if k == 3 then d:pushScene(named('pause')) end\n"
                             "  if k == 6 and options then d:pushScene(named('options')) end\n"
                             "  if k == 20 then quit() end\n"
                             "  if k >= 40 and k % 20 == 0 then P('back') d:popScene() end\n"
                             "end, 0, false)\n";
    const std::vector<std::string> gameUnderPause = {"game enter", "game enterTransitionFinish",
                                                     "game exitTransitionStart", "game exit", "pause enter",
                                                     "pause enterTransitionFinish"};
    const std::vector<std::string> underOptions = {"pause exitTransitionStart", "pause exit", "options enter",
                                                   "options enterTransitionFinish"};
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const struct
    {
        const char* what;
        const char* quit;
        std::vector<std::string> probes;
    } cases[] = {
        {"popToRootScene then replaceScene", "function quit() d:popToRootScene() d:replaceScene(named('menu')) end",
         join({gameUnderPause,
               {"game cleanup", "pause exitTransitionStart", "pause exit", "pause cleanup", "menu enter",
                "menu enterTransitionFinish", "back", "menu exit", "menu cleanup"}})},
        {"popToSceneStackLevel(2) of three then replaceScene",
         "options = true function quit() d:popToSceneStackLevel(2) d:replaceScene(named('menu')) end",
         join({gameUnderPause, underOptions,
               {"pause cleanup", "options exitTransitionStart", "options exit", "options cleanup", "menu enter",
                "menu enterTransitionFinish", "back", "menu exitTransitionStart", "menu exit", "menu cleanup",
                "game enter", "game enterTransitionFinish", "back", "game exit", "game cleanup"}})},
        {"popToRootScene then pushScene", "function quit() d:popToRootScene() d:pushScene(named('menu')) end",
         join({gameUnderPause,
               {"pause exitTransitionStart", "pause exit", "pause cleanup", "menu enter", "menu enterTransitionFinish",
                "back", "menu exitTransitionStart", "menu exit", "menu cleanup", "game enter",
                "game enterTransitionFinish", "back", "game exit", "game cleanup"}})},
        {"popToSceneStackLevel(2) of three then pushScene",
         "options = true function quit() d:popToSceneStackLevel(2) d:pushScene(named('menu')) end",
         join({gameUnderPause, underOptions,
               {"options exitTransitionStart", "options exit", "options cleanup", "menu enter",
                "menu enterTransitionFinish", "back", "menu exitTransitionStart", "menu exit", "menu cleanup",
                "pause enter", "pause enterTransitionFinish", "back", "pause exitTransitionStart", "pause exit",
                "pause cleanup", "game enter", "game enterTransitionFinish", "back", "game exit", "game cleanup"}})},
        {"popToRootScene then replaceScene with a fade",
         "function quit() d:popToRootScene() d:replaceScene(gx.TransitionFade:create(0.2, named('menu'))) end",
         join({gameUnderPause,
               {"game cleanup", "pause exitTransitionStart", "menu enter", "pause exit", "menu enterTransitionFinish",
                "pause cleanup", "back", "menu exit", "menu cleanup"}})},
    };
    for (const auto& c : cases) {
        const ClientProcess run = runGameWithInput(flow + c.quit + "\n", 150, "");
        expectProbes(c.what, run, c.probes);
        EXPECT_NE(summaryOf(run).find("game ended: by the script"), std::string::npos) << c.what << "\n" << run.output;
    }
}

// A reset forgot its next scene and then ran handlers (its scenes' exits, the "director_reset" listeners, among them
// a web socket's, which closes and runs its close handler): a scene one asked for stayed as the next scene after the
// stack let it go, and the next frame switched to freed memory. A fade's incoming scene, and the scenes under the
// top, never got their exit and cleanup. Changes asked during the reset are dropped; every scene it tears down gets
// its exit and cleanup. The second frame runs second(), the fifth restarts.
TEST_F(Regression, Issue174_ARestartEndsEverySceneAndDropsTheChangesItsHandlersAsk)
{
    // A handshake the server never answers keeps the socket connecting until the restart closes it.
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setFault("/socket", HttpFault::holding());
    const std::string socket = "ws://127.0.0.1:" + std::to_string(server.port()) + "/socket";
    const std::string restart = "local c = 0\n"
                                "d:getScheduler():scheduleScriptFunc(function()\n"
                                "  c = c + 1\n"
                                "  if c == 2 and second then second() end\n"
                                "  if c == 5 then d:restart() end\n"
                                "end, 0, false)\n";
    const struct
    {
        const char* what;
        std::string script;
        std::vector<std::string> probes;
    } cases[] = {
        {"a web socket's close handler that shows a scene",
         "d:runWithScene(named('game'))\n"
         "ws = gx.WebSocket:create('" + socket + "')\n"
         "ws:registerScriptHandler(function() P('closed') d:replaceScene(named('disconnected')) end, 2)\n",
         {"game enter", "game enterTransitionFinish", "game exit", "game cleanup", "closed"}},
        {"a director_reset listener that pushes a scene",
         "d:runWithScene(named('game'))\n"
         "d:getEventDispatcher():addEventListenerWithFixedPriority(gx.EventListenerCustom:create('director_reset', "
         "function() P('reset') d:pushScene(named('notice')) end), 1)\n",
         {"game enter", "game enterTransitionFinish", "game exit", "game cleanup", "reset"}},
        {"exit and cleanup handlers that replace and pop, over a scene below",
         "d:runWithScene(named('below'))\n"
         "function second()\n"
         "  local game = gx.Scene:create()\n"
         "  game:registerScriptHandler(function(ev)\n"
         "    P('game ' .. ev)\n"
         "    if ev == 'exit' then d:replaceScene(named('other')) end\n"
         "    if ev == 'cleanup' then d:popScene() end\n"
         "  end)\n"
         "  d:pushScene(game)\n"
         "end\n",
         {"below enter", "below enterTransitionFinish", "below exitTransitionStart", "below exit", "game enter",
          "game enterTransitionFinish", "game exit", "game cleanup", "below cleanup"}},
        // The fade lets go of the scene it leaves, then of the one it leads to (#191); ended before its hand-over,
        // it takes its incoming scene off with it, whose entry never finished (#198).
        {"a fade that has not handed over",
         "d:runWithScene(named('game'))\n"
         "function second() d:replaceScene(gx.TransitionFade:create(1, named('next'))) end\n",
         {"game enter", "game enterTransitionFinish", "game exitTransitionStart", "next enter", "game exit",
          "next exit", "game cleanup", "next cleanup"}},
        {"a pushed fade that has not handed over",
         "d:runWithScene(named('game'))\n"
         "function second() d:pushScene(gx.TransitionFade:create(1, named('next'))) end\n",
         {"game enter", "game enterTransitionFinish", "game exitTransitionStart", "next enter", "game exit",
          "next exit", "next cleanup", "game cleanup"}},
    };
    for (const auto& c : cases) {
        const ClientProcess run = runGameWithInput(std::string(kNamedScenes) + c.script + restart, 60, "");
        expectProbes(c.what, run, c.probes);
        EXPECT_NE(summaryOf(run).find("60 frames run"), std::string::npos) << c.what << "\n" << run.output;
    }
}

// A keyboard listener filed with scene-graph priority for a node that runs, after its first node had left the scene,
// kept the pause that node's exit gave it: alive, enabled and never refused, it heard no key again. It now takes the
// state of the node it is filed for. Keys at frames 5, 20 and 100; c counts frames.
TEST_F(Regression, Issue174_AListenerMovedToARunningNodeHearsItsKeys)
{
    const std::string keys = "5 key-down RIGHT_ARROW\n7 key-up RIGHT_ARROW\n20 key-down BACK\n22 key-up BACK\n"
                             "100 key-down BACK\n102 key-up BACK\n";
    const std::string nodes =
        "local d = gx.Director:getInstance() local scene = gx.Scene:create() d:runWithScene(scene)\n"
        "local a, b, later = gx.Node:create(), gx.Node:create(), gx.Node:create()\n"
        "scene:addChild(a) scene:addChild(b) later:retain()\n"
        "local ed = d:getEventDispatcher()\n"
        "local kl = gx.EventListenerKeyboard:create() kl:retain()\n"
        "kl:registerScriptHandler(function(code) io.stderr:write('PROBE key ' .. code .. '\\n') end, 38)\n"
        "ed:addEventListenerWithSceneGraphPriority(kl, a)\n"
        "local c = 0\n"
        "d:getScheduler():scheduleScriptFunc(function()\n"
        "  c = c + 1 move(c)\n"
        "  if c == 140 then kl:release() later:release() end\n"
        "end, 0, false)\n";
    const struct
    {
        const char* what;
        const char* move;
        std::vector<std::string> probes;
    } cases[] = {
        {"to a node that runs, the frame after the first left",
         "function move(c) if c == 8 then a:removeFromParent() end "
         "if c == 9 then ed:addEventListenerWithSceneGraphPriority(kl, b) end end",
         {"key 27", "key 6", "key 6"}},
        {"to a node that runs, as the first leaves",
         "function move(c) if c == 8 then a:removeFromParent() ed:addEventListenerWithSceneGraphPriority(kl, b) end "
         "end",
         {"key 27", "key 6", "key 6"}},
        {"between two nodes that run",
         "function move(c) if c == 8 then ed:addEventListenerWithSceneGraphPriority(kl, b) end end",
         {"key 27", "key 6", "key 6"}},
        {"to a node that enters later",
         "function move(c) if c == 8 then a:removeFromParent() ed:addEventListenerWithSceneGraphPriority(kl, later) "
         "end if c == 50 then scene:addChild(later) end end",
         {"key 27", "key 6"}},
    };
    for (const auto& c : cases)
        expectProbes(c.what, runGameWithInput(nodes + c.move + "\n", 150, keys), c.probes);
}

// The end-of-turn drain ran destructors outside any turn: the layer multiplex's destructor cleans up its layers, whose
// handler found the dying multiplex at count 0 as its parent, and a retain and a release destroyed it a second time.
// Its layers' handlers now find it once alive (the removal's cleanup) and then find no parent. The table of
// destructors that call out is LuaFreedInCallbackTest.Issue173_ADestructorsCallsOutCannotHandItsObjectBack.
TEST_F(Regression, Issue173_AnObjectsDestructorsCannotHandItBackToAScript)
{
    const std::string script =
        "local a, b = gx.Layer:create(), gx.Layer:create()\n"
        "local m = gx.LayerMultiplex:create(a, b) scene:addChild(m)\n"
        "local revived = false\n"
        "a:registerScriptHandler(function(ev)\n"
        "  if ev ~= 'cleanup' then return end\n"
        "  local p = a:getParent()\n"
        "  if p and p:getReferenceCount() == 0 and not revived then revived = true p:retain() p:release() end\n"
        "  io.stderr:write('PROBE parent ' .. (p and 'found' or 'nil') .. ', revived ' .. tostring(revived) .. '\\n')\n"
        "end)\n"
        "local k = 0\n"
        "d:getScheduler():scheduleScriptFunc(function() k = k + 1 if k == 3 then m:removeFromParent() m = nil end "
        "end, 0, false)\n";
    expectProbes("the multiplex's layers cleaned up by its destructor",
                 runGame(std::string(kOwnScene) + script, kScriptRun),
                 {"parent found, revived false", "parent nil, revived false"});
}

// The renderer kept a turn open from its first queued command to its flush: commands queued after the frame's flush
// (a "director_after_draw" listener drawing into a render texture) kept it open past every frame, and nothing let go
// was destroyed again. What a turn queued is drawn before the turn ends, and each frame destroys what it let go.
TEST_F(Regression, Issue173_CommandsQueuedAfterTheFlushKeepNothingAlivePastTheirFrame)
{
    const std::string script =
        "local rt = gx.RenderTexture:create(32, 32) rt:retain()\n"
        "local drawing = gx.EventListenerCustom:create('director_after_draw', function() rt:begin() rt:endToLua() end)\n"
        "d:getEventDispatcher():addEventListenerWithFixedPriority(drawing, 1)\n"
        "local made, k = {}, 0\n"
        "d:getScheduler():scheduleScriptFunc(function()\n"
        "  k = k + 1\n"
        "  if k > 20 then return end\n"
        "  local n = gx.Node:create() n:retain() made[k] = n\n"
        "  if k > 1 then made[k - 1]:release() end\n"
        "  if k == 20 then local alive = 0\n"
        "    for i = 1, 18 do if pcall(made[i].getReferenceCount, made[i]) then alive = alive + 1 end end\n"
        "    io.stderr:write('PROBE alive at 20: ' .. alive .. '\\n')\n"
        "    made[20]:release() d:getEventDispatcher():removeEventListener(drawing) rt:release() end\n"
        "end, 0, false)\n";
    expectProbes("an after-draw listener drawing into a render texture",
                 runGame(std::string(kOwnScene) + script, kScriptRun), {"alive at 20: 0"});
}

// A purge asked in the turn that let the old level go found its textures still held, and freed nothing of it: the
// device held two levels' textures until some later purge. Asked when the next level's scene enters, or in the handler
// that clears the level, the purge also frees what that turn let go once it is destroyed.
TEST_F(Regression, Issue173_APurgeAskedInATurnFreesWhatThatTurnLetGo)
{
    const std::string common =
        "local tc = d:getTextureCache()\n"
        "local function cached(name) return tc:getCachedTextureInfo():find(name, 1, true) ~= nil end\n"
        "local frames = gx.SpriteFrameCache:getInstance()\n"
        "frames:addSpriteFrames('res/sheet.plist')\n"
        "local A = gx.Scene:create() A:addChild(gx.Sprite:create('res/tiles.png'))\n"
        "A:addChild(gx.Sprite:createWithSpriteFrameName('ship.png'))\n"
        "d:replaceScene(A)\n"
        "local function report(when) io.stderr:write('PROBE ' .. when .. ': tiles ' .. tostring(cached('tiles.png'))\n"
        "  .. ', frame ' .. tostring(frames:getSpriteFrame('ship.png') ~= nil) .. '\\n') end\n"
        "local k = 0\n";
    const struct
    {
        const char* what;
        std::string script;
    } cases[] = {
        {"when the next level's scene enters",
         "d:getScheduler():scheduleScriptFunc(function()\n"
         "  k = k + 1\n"
         "  if k == 10 then\n"
         "    local B = gx.Scene:create()\n"
         "    B:registerScriptHandler(function(ev) if ev == 'enter' then\n"
         "      frames:removeUnusedSpriteFrames() tc:removeUnusedTextures()\n"
         "    end end)\n"
         "    d:replaceScene(B)\n"
         "  end\n"
         "  if k == 12 then report('next level') end\n"
         "end, 0, false)\n"},
        {"in the handler that clears the level",
         "d:getScheduler():scheduleScriptFunc(function()\n"
         "  k = k + 1\n"
         "  if k == 10 then A:removeAllChildren() frames:removeUnusedSpriteFrames() tc:removeUnusedTextures() end\n"
         "  if k == 12 then report('next level') end\n"
         "end, 0, false)\n"},
        {"by a script's predicate, in the handler that clears the level",
         "d:getScheduler():scheduleScriptFunc(function()\n"
         "  k = k + 1\n"
         "  if k == 10 then A:removeAllChildren() frames:removeUnusedSpriteFrames()\n"
         "    tc:removeLongTimeUnusedTexturesWithCallback(function(idle, texture) return texture ~= nil end, 0, -1)\n"
         "  end\n"
         "  if k == 12 then report('next level') end\n"
         "end, 0, false)\n"},
    };
    for (const auto& c : cases) {
        expectProbes(c.what,
                     runGame(std::string(kOwnScene) + common + c.script, kScriptRun, {},
                             {"tiles.png", "sheet.plist", "sheet.png"}),
                     {"next level: tiles false, frame false"});
    }
}

// ---- Issue 179

// The lines every script below starts with: P prints a probe; S(name, asks) makes a scene that prints its events as
// "name event", holds a helper from its enter to its cleanup as a game's scene holds what it shows, and runs
// asks[event] at each of its events of that name; A runs first, with asksOfA; at[k] runs on frame k.
constexpr const char kAskingScenes[] = R"lua(
local d = gx.Director:getInstance()
local k = 0
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
local function S(name, asks)
  local s = gx.Scene:create()
  local helper
  s:registerScriptHandler(function(ev)
    P(name .. ' ' .. ev)
    if ev == 'enter' then helper = gx.Node:create() helper:retain() end
    if ev == 'cleanup' and helper then helper:release() end
    if asks and asks[ev] then asks[ev]() end
  end)
  return s
end
local at, asksOfA = {}, {}
d:runWithScene(S('A', asksOfA))
d:getScheduler():scheduleScriptFunc(function() k = k + 1 if at[k] then at[k]() end end, 0, false)
)lua";

// A scene change asked from a handler that a change runs (the cleanup of a scene a pop to the root takes off, the
// cleanup of a pending scene a replace takes off, the exit of the scene a switch leaves) was applied at once, inside
// that change: a pop to the root cleaned up for ever the scene whose cleanup pushed; a pop asked there nested cleanups
// until the stack ran out; a replace took the asked scene off in place of its own, which got its cleanup twice; a
// switch entered the asked scene in place of the one pending. Such a change now applies once that change is done, in
// the order asked. A fade replaced in the pass that asked for it gave its incoming scene no cleanup; it gets it.
// Every scene that entered gets one exit and one cleanup, by the run's end at the latest.
TEST_F(Regression, Issue179_ASceneChangeAskedFromAHandlerAppliesOnceTheChangeRunningItIsDone)
{
    // A, then B, C and D pushed on frames 2 to 4 (each case pushes C on frame 3).
    const std::vector<std::string> fourScenes = {"A enter", "A enterTransitionFinish", "A exitTransitionStart",
                                                 "A exit", "B enter", "B enterTransitionFinish",
                                                 "B exitTransitionStart", "B exit", "C enter",
                                                 "C enterTransitionFinish", "C exitTransitionStart", "C exit",
                                                 "D enter", "D enterTransitionFinish"};
    const char* const pushFour = "at[2] = function() d:pushScene(S('B')) end\n"
                                 "at[4] = function() d:pushScene(S('D')) end\n";
    const struct
    {
        const char* what;
        std::string script;
        // After those of the four scenes, when they are pushed.
        std::vector<std::string> probes;
    } cases[] = {
        {"a pop to the root whose cleanup of C pushes, then a replace",
         std::string(pushFour) +
             "at[3] = function() d:pushScene(S('C', {cleanup = function() d:pushScene(S('F')) end})) end\n"
             "at[6] = function() d:popToRootScene() d:replaceScene(S('E')) end\n",
         {"C cleanup", "B cleanup", "F cleanup", "D exitTransitionStart", "D exit", "D cleanup", "E enter",
          "E enterTransitionFinish", "E exit", "E cleanup", "A cleanup"}},
        {"a pop to the root whose cleanup of C pops",
         std::string(pushFour) +
             "at[3] = function() d:pushScene(S('C', {cleanup = function() d:popScene() end})) end\n"
             "at[6] = function() d:popToRootScene() end\n",
         {"C cleanup", "B cleanup", "A cleanup", "D exit", "D cleanup"}},
        {"a pop to a level whose cleanup of C replaces",
         std::string(pushFour) +
             "at[3] = function() d:pushScene(S('C', {cleanup = function() d:replaceScene(S('F')) end})) end\n"
             "at[6] = function() d:popToSceneStackLevel(2) end\n",
         {"C cleanup", "B cleanup", "D exitTransitionStart", "D exit", "D cleanup", "F enter",
          "F enterTransitionFinish", "F exit", "F cleanup", "A cleanup"}},
        {"a push and a replace in one handler, the pushed scene's cleanup pushing",
         "at[2] = function()\n"
         "  d:pushScene(S('B', {cleanup = function() d:pushScene(S('D')) end})) d:replaceScene(S('C'))\n"
         "end\n",
         {"A enter", "A enterTransitionFinish", "B cleanup", "A exitTransitionStart", "A exit", "D enter",
          "D enterTransitionFinish", "D exit", "D cleanup", "C cleanup", "A cleanup"}},
        {"a replace whose switch runs an exit that pushes",
         "asksOfA.exit = function() d:pushScene(S('C')) end\n"
         "at[2] = function() d:replaceScene(S('B')) end\n",
         {"A enter", "A enterTransitionFinish", "A exitTransitionStart", "A exit", "A cleanup", "B enter", "B enterTransitionFinish",
          "B exitTransitionStart", "B exit", "C enter", "C enterTransitionFinish", "C exit", "C cleanup",
          "B cleanup"}},
        // The replace takes the place of the fade, which has not started (#191): C gets only its cleanup.
        {"a fade followed by a replace in the pass that asked for it",
         "at[2] = function() d:replaceScene(gx.TransitionFade:create(0.3, S('C'))) d:replaceScene(S('D')) end\n",
         {"A enter", "A enterTransitionFinish", "C cleanup", "A exitTransitionStart", "A exit", "A cleanup",
          "D enter", "D enterTransitionFinish", "D exit", "D cleanup"}},
    };
    for (const auto& c : cases) {
        const ClientProcess run = runGameWithInput(std::string(kAskingScenes) + c.script, 30, "");
        std::vector<std::string> expected;
        if (c.script.rfind(pushFour, 0) == 0)
            expected = fourScenes;
        expected.insert(expected.end(), c.probes.begin(), c.probes.end());
        expectProbes(c.what, run, expected);
    }
}

// Filed again for a running node the script had paused (a game layer under a pause menu), or moved to such a node, a
// scene-graph listener was delivered while its node stayed paused (#174 made filing take only the node's running
// state). It stays paused until the node resumes, on frame 5; moved to a running node that is not paused, it is
// delivered. "ping" is sent on frames 3, 4 and 6; the listener was filed for N on the first frame.
TEST_F(Regression, Issue179_AListenerFiledForAPausedNodeStaysPausedUntilItResumes)
{
    const std::string common =
        "local ed = d:getEventDispatcher()\n"
        "local N, M = gx.Node:create(), gx.Node:create() scene:addChild(N) scene:addChild(M)\n"
        "local k = 0\n"
        "local l = gx.EventListenerCustom:create('ping', function() io.stderr:write('PROBE heard ' .. k .. '\\n') end)\n"
        "l:retain()\n"
        "ed:addEventListenerWithSceneGraphPriority(l, N)\n"
        "d:getScheduler():scheduleScriptFunc(function()\n"
        "  k = k + 1\n"
        "  if k == 2 then file() end\n"
        "  if k == 3 or k == 4 or k == 6 then ed:dispatchEvent(gx.EventCustom:new('ping')) end\n"
        "  if k == 5 then N:resume() M:resume() end\n"
        "  if k == 7 then l:release() end\n"
        "end, 0, false)\n";
    const struct
    {
        const char* what;
        const char* file;
        std::vector<std::string> probes;
    } cases[] = {
        {"filed again for its paused node", "function file() N:pause() ed:addEventListenerWithSceneGraphPriority(l, N) end",
         {"heard 6"}},
        {"new, for a paused node",
         "function file() ed:removeEventListener(l) N:pause() ed:addEventListenerWithSceneGraphPriority(l, N) end",
         {"heard 6"}},
        {"moved to a paused node", "function file() M:pause() ed:addEventListenerWithSceneGraphPriority(l, M) end",
         {"heard 6"}},
        {"moved from its paused node to a running one",
         "function file() N:pause() ed:addEventListenerWithSceneGraphPriority(l, M) end",
         {"heard 3", "heard 4", "heard 6"}},
    };
    for (const auto& c : cases) {
        expectProbes(c.what, runGame(std::string(kOwnScene) + common + c.file + "\n", kScriptRun), c.probes);
    }
}

// A web socket ran its close handler when it closed and again when the client ended, after its summary line (the
// director's reset closed it once more): a chat screen's "reconnect in 0.5 s" was asked again during shutdown. Four
// sockets in turn, each made when the one before has closed: the server sends a close frame, the game calls
// ws:close(), the server drops the connection, nobody listens. The game ends a few frames after the last close.
TEST_F(Regression, Issue179_AWebSocketsCloseHandlerRunsOnceHoweverItClosed)
{
    using namespace std::chrono_literals;
    test::LoopbackWebSocketServer closing;
    test::LoopbackWebSocketServer plain;
    test::LoopbackWebSocketServer dropping;
    ASSERT_TRUE(closing.isRunning() && plain.isRunning() && dropping.isRunning());
    // Ends the first and third connections once the client has said they are open (the server's side opens before
    // the client has read the answer): with a close frame, and by dropping it.
    std::atomic<bool> over{false};
    std::thread ender([&] {
        bool closed = false;
        bool dropped = false;
        while (!over.load() && !(closed && dropped)) {
            if (!closed && !closing.messages().empty()) {
                closing.sendClose(1000);
                closed = true;
            }
            if (!dropped && !dropping.messages().empty()) {
                dropping.dropConnections();
                dropped = true;
            }
            std::this_thread::sleep_for(5ms);
        }
    });
    const std::string script =
        std::string(kOwnScene) +
        "local P = function(s) io.stderr:write('PROBE ' .. s .. '\\n') end\n"
        "local ends = {{'close frame', '" + closing.url() + "', 'say'}, {'ws:close()', '" + plain.url() +
        "', 'close'}, {'dropped', '" + dropping.url() + "', 'say'}, {'refused', 'ws://127.0.0.1:" +
        std::to_string(test::unusedPort()) +
        "/'}}\n"
        "local k, endAt, sockets = 0, nil, {}\n"
        "local function open(i)\n"
        "  local e = ends[i]\n"
        "  if not e then endAt = k + 5 return end\n"
        "  local ws = gx.WebSocket:create(e[2])\n"
        "  sockets[i] = ws\n"
        "  ws:registerScriptHandler(function() P(e[1] .. ' open')\n"
        "    if e[3] == 'close' then ws:close() elseif e[3] == 'say' then ws:sendString('open') end end, 0)\n"
        "  ws:registerScriptHandler(function() P(e[1] .. ' error') end, 3)\n"
        "  ws:registerScriptHandler(function() P(e[1] .. ' closed') open(i + 1) end, 2)\n"
        "end\n"
        "open(1)\n"
        "d:getScheduler():scheduleScriptFunc(function()\n"
        "  k = k + 1\n"
        "  if k == endAt then P('end') d:popScene() end\n"
        "end, 0, false)\n";
    const ClientProcess run = runGameWithInput(script, kUntilTheGameEnds, "");
    over.store(true);
    ender.join();
    expectProbes("four sockets", run,
                 {"close frame open", "close frame closed", "ws:close() open", "ws:close() closed", "dropped open",
                  "dropped closed", "refused error", "refused closed", "end"});
    EXPECT_NE(summaryOf(run).find("game ended: by the script"), std::string::npos) << run.output;
}

// ---- Issue 178

// The lines the scripts below add to kOwnScene: P prints a probe; later(n, f) runs f once, n frames from now, from a
// scheduled function.
constexpr const char kLater[] = R"lua(
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
local frame, waiting = 0, {}
function later(n, f) waiting[#waiting + 1] = {frame + n, f} end
d:getScheduler():scheduleScriptFunc(function()
  frame = frame + 1
  for i = #waiting, 1, -1 do
    local w = waiting[i]
    if w[1] <= frame then table.remove(waiting, i) w[2]() end
  end
end, 0, false)
local tc, frames, states = d:getTextureCache(), gx.SpriteFrameCache:getInstance(), gx.GLProgramStateCache:getInstance()
local function cached(file) return tc:getTextureForKey(file) ~= nil end
local function alive(o) return o ~= nil and pcall(o.getReferenceCount, o) end
)lua";

// Runs kOwnScene, kLater and the script on the client, with the sample's images, sheet and scripted input.
ClientProcess runLater(const std::string& script, const std::string& replay = "")
{
    TempDir input;
    std::vector<std::string> arguments = {"--frames", "30", "--fixed-clock", "--size", "480x320"};
    if (replay.empty()) {
        arguments.push_back("--no-input");
    } else {
        input.write("replay.txt", replay);
        arguments.insert(arguments.end(), {"--input", input.at("replay.txt")});
    }
    return runGame(std::string(kOwnScene) + kLater + script, arguments, {},
                   {"flyer.png", "pixel.png", "sheet.plist", "sheet.png", "spark.png", "tiles.png", "ui_bar.png",
                    "ui_box.png"});
}

// A purge's repeat at the turn's end ran the whole purge again on the cache as it was then, so it also removed what
// the same handler loaded after asking for it: the next level's preload was gone the next frame. The old level here
// uses tiles, spark, the sheet's ship and a program state; a handler lets it go, purges and loads. What was loaded, or
// asked for again, after the purge stays; what the old level alone used goes.
TEST_F(Regression, Issue178_APurgeThenALoadInOneHandlerKeepsWhatWasLoaded)
{
    const std::string issue = R"lua(
local old = gx.Node:create() scene:addChild(old)
later(3, function()
  old:removeFromParent()
  frames:removeUnusedSpriteFrames() tc:removeUnusedTextures()
  frames:addSpriteFrames('res/sheet.plist') tc:addImage('res/tiles.png')
end)
later(4, function()
  P('frame ' .. tostring(frames:getSpriteFrame('ship.png') ~= nil) .. ', sprite ' ..
    tostring(gx.Sprite:createWithSpriteFrameName('ship.png') ~= nil) .. ', tiles ' .. tostring(cached('res/tiles.png')))
end)
)lua";
    expectProbes("the issue's level change", runLater(issue), {"frame true, sprite true, tiles true"});

    const std::string level = R"lua(
local function program()
  return gx.GLProgram:createWithByteArrays('attribute vec4 a_position; void main() { gl_Position = a_position; }',
    'void main() { gl_FragColor = vec4(1.0); }')
end
local mine, other = program(), program()
frames:addSpriteFrames('res/sheet.plist')
local old = gx.Node:create() scene:addChild(old)
old:addChild(gx.Sprite:create('res/tiles.png')) old:addChild(gx.Sprite:create('res/spark.png'))
old:addChild(gx.Sprite:createWithSpriteFrameName('ship.png'))
local users = {gx.Sprite:create(), gx.Sprite:create()}
users[1]:setGLProgramState(states:getGLProgramState(mine)) users[2]:setGLProgramState(states:getGLProgramState(other))
users[1]:retain() users[2]:retain()
local otherState, kept = states:getGLProgramState(other), nil
function letGo() old:removeFromParent() users[1]:release() users[2]:release() end
later(4, function()
  P('tiles ' .. tostring(cached('res/tiles.png')) .. ', spark ' .. tostring(cached('res/spark.png')) ..
    ', ship ' .. tostring(gx.Sprite:createWithSpriteFrameName('ship.png') ~= nil) ..
    ', states ' .. tostring(alive(kept)) .. ' ' .. tostring(alive(otherState)))
end)
)lua";
    const struct
    {
        const char* what;
        const char* handler;
        const char* probe;
    } cases[] = {
        {"unused textures, then the old level's image",
         "later(2, function() letGo() tc:removeUnusedTextures() tc:addImage('res/tiles.png') end)\n",
         "tiles true, spark false, ship true, states false true"},
        {"long unused textures, then the old level's image",
         "later(2, function() letGo() tc:removeLongTimeUnusedTextures(0, -1) tc:addImage('res/tiles.png') end)\n",
         "tiles true, spark false, ship true, states false true"},
        {"textures a script's predicate takes, then the old level's image",
         "later(2, function() letGo()\n"
         "  tc:removeLongTimeUnusedTexturesWithCallback(function() return true end, 0, -1)\n"
         "  tc:addImage('res/tiles.png') end)\n",
         "tiles true, spark false, ship true, states false true"},
        {"unused sprite frames and textures, then the old level's sheet and image",
         "later(2, function() letGo() frames:removeUnusedSpriteFrames() tc:removeUnusedTextures()\n"
         "  frames:addSpriteFrames('res/sheet.plist') tc:addImage('res/tiles.png') end)\n",
         "tiles true, spark false, ship true, states false true"},
        {"unused program states, then the old level's program's state",
         "later(2, function() letGo() states:removeUnusedGLProgramState() kept = states:getGLProgramState(mine) end)\n",
         "tiles true, spark true, ship true, states true false"},
    };
    for (const auto& c : cases)
        expectProbes(c.what, runLater(level + c.handler), {c.probe});
}

// A purge's repeats ran with the count asked, each as often as rounds came, and one that reached its count stayed
// registered: seven images let go in one handler and a purge of two removed all seven. The count asked bounds the call
// and its repeats together (-1 stops after the first removal), also over later rounds and frames.
TEST_F(Regression, Issue178_APurgesCountBoundsItsRepeats)
{
    const std::string images = R"lua(
local files = {'flyer', 'pixel', 'sheet', 'spark', 'tiles', 'ui_bar', 'ui_box'}
local sprites = {}
for i, f in ipairs(files) do sprites[i] = gx.Sprite:create('res/' .. f .. '.png') scene:addChild(sprites[i]) end
local function left()
  local n = 0
  for _, f in ipairs(files) do if cached('res/' .. f .. '.png') then n = n + 1 end end
  return n
end
local calls = 0
local function yes() calls = calls + 1 return true end
later(2, function()
  for _, s in ipairs(sprites) do s:removeFromParent() end
  P('removed at once ' .. purge())
end)
later(4, function() P('left ' .. left() .. ', offered ' .. calls) end)
later(6, function() local n = gx.Node:create() scene:addChild(n) n:removeFromParent() end)
later(8, function() P('left ' .. left() .. ', offered ' .. calls) end)
)lua";
    const struct
    {
        const char* purge;
        const char* left;
    } cases[] = {
        {"tc:removeUnusedTextures(2)", "left 5, offered 0"},
        {"tc:removeUnusedTextures(-1)", "left 6, offered 0"},
        {"tc:removeUnusedTextures()", "left 0, offered 0"},
        {"tc:removeLongTimeUnusedTextures(2, -1)", "left 5, offered 0"},
        {"tc:removeLongTimeUnusedTextures(-1, -1)", "left 6, offered 0"},
        {"tc:removeLongTimeUnusedTexturesWithCallback(yes, 2, -1)", "left 5, offered 2"},
        {"tc:removeLongTimeUnusedTexturesWithCallback(yes, -1, -1)", "left 6, offered 1"},
        {"tc:removeLongTimeUnusedTexturesWithCallback(yes, 0, -1)", "left 0, offered 7"},
    };
    for (const auto& c : cases) {
        const std::string script = images + "function purge() return " + c.purge + " end\n";
        expectProbes(c.purge, runLater(script), {"removed at once 0", c.left, c.left});
    }
}

// A purge predicate that removed and reloaded the texture it was shown kept the turn's end running for ever: each
// repeat destroyed a texture, which made another round, whose repeat found the new texture. A purge call and its
// repeats offer each texture to the predicate at most once, whatever the predicate loads, removes or purges.
TEST_F(Regression, Issue178_APurgePredicateIsOfferedEachTextureOnce)
{
    const std::string issue = R"lua(
tc:addImage('res/flyer.png')
local calls = 0
tc:removeLongTimeUnusedTexturesWithCallback(function(idle, t)
  calls = calls + 1
  tc:removeTextureForKey('res/flyer.png') tc:addImage('res/flyer.png') return true
end, 0, -1)
later(2, function() P('offered ' .. calls .. ', flyer ' .. tostring(cached('res/flyer.png'))) end)
)lua";
    expectProbes("the issue's predicate, in the start script", runLater(issue), {"offered 1, flyer true"});

    // Two images the handler lets go, so the purge's repeat offers them.
    const std::string letGo = R"lua(
local a, b = gx.Sprite:create('res/flyer.png'), gx.Sprite:create('res/tiles.png')
scene:addChild(a) scene:addChild(b)
local calls = 0
local function offered(idle, t) calls = calls + 1 act(t) return true end
later(2, function()
  a:removeFromParent() b:removeFromParent()
  tc:removeLongTimeUnusedTexturesWithCallback(offered, 0, -1)
end)
later(4, function()
  P('offered ' .. calls .. ', flyer ' .. tostring(cached('res/flyer.png')) .. ', tiles ' ..
    tostring(cached('res/tiles.png')) .. ', spark ' .. tostring(cached('res/spark.png')))
end)
)lua";
    const struct
    {
        const char* what;
        const char* act;
        const char* probe;
    } cases[] = {
        {"removes and reloads the image it is shown",
         "function act(t) local key = tc:getTextureFilePath(t) tc:removeTextureForKey(key) tc:addImage(key) end",
         "offered 2, flyer true, tiles true, spark false"},
        {"loads an image", "function act() tc:addImage('res/spark.png') end",
         "offered 2, flyer false, tiles false, spark true"},
        {"purges the textures", "function act() tc:removeUnusedTextures() end",
         "offered 1, flyer false, tiles false, spark false"},
        {"purges the sprite frames", "function act() frames:removeUnusedSpriteFrames() end",
         "offered 2, flyer false, tiles false, spark false"},
    };
    for (const auto& c : cases)
        expectProbes(c.what, runLater(std::string(c.act) + "\n" + letGo), {c.probe});
}

// A GL node whose draw handler drew into the render texture it was being drawn into queued its drawing into the
// commands being drawn: the render ran the handler again and again and never ended, from the start script, a frame or
// a touch. The begin is refused with a Lua error and the game goes on; a handler drawing into another texture draws,
// and two handlers drawing into each other's textures are refused where the drawing would come back.
TEST_F(Regression, Issue178_AGLNodeCannotDrawIntoTheRenderTextureItIsDrawnInto)
{
    const std::string nodes = R"lua(
local rt, second = gx.RenderTexture:create(64, 64), gx.RenderTexture:create(64, 64)
rt:retain() second:retain()
local sprite = gx.Sprite:create('res/flyer.png') sprite:retain()
local g, h = gx.GLNode:create(), gx.GLNode:create()
g:retain() h:retain()
local calls = 0
local function into(target, node) return function() calls = calls + 1 target:begin() node:visit() target:endToLua() end end
function draw() rt:begin() g:visit() rt:endToLua() end
later(10, function()
  P('handlers ran ' .. calls)
  for _, o in ipairs({rt, second, sprite, g, h}) do o:release() end
end)
)lua";
    const std::string own = "g:registerScriptDrawHandler(into(rt, sprite))\n";
    const std::string touch = "local touches = gx.EventListenerTouchOneByOne:create()\n"
                              "touches:registerScriptHandler(function() draw() return true end, 40)\n"
                              "d:getEventDispatcher():addEventListenerWithFixedPriority(touches, 1)\n";
    const struct
    {
        const char* what;
        std::string script;
        std::string replay;
        int errors;
        const char* probe;
    } cases[] = {
        {"from the start script", own + "draw()\n", "", 1, "handlers ran 1"},
        {"from a frame", own + "later(3, draw)\n", "", 1, "handlers ran 1"},
        {"from a touch", own + touch, "3 touch-began 1 50% 50%\n4 touch-ended 1 50% 50%\n", 1, "handlers ran 1"},
        {"as a child of the texture drawing itself",
         own + "rt:setAutoDraw(true) rt:addChild(g) rt:visit()\n",
         "", 1, "handlers ran 1"},
        {"into a second texture", "g:registerScriptDrawHandler(into(second, sprite))\ndraw()\n", "", 0,
         "handlers ran 1"},
        {"into a second texture, whose node draws into the first",
         "g:registerScriptDrawHandler(into(second, h)) h:registerScriptDrawHandler(into(rt, g))\ndraw()\n", "", 1,
         "handlers ran 2"},
    };
    for (const auto& c : cases) {
        const ClientProcess run = runLater(nodes + c.script, c.replay);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find("30 frames run"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find("Lua errors: " + std::to_string(c.errors)), std::string::npos)
            << c.what << "\n" << run.output;
        EXPECT_EQ(c.errors != 0, run.output.find("RenderTexture::begin: refused") != std::string::npos)
            << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find("PROBE " + std::string(c.probe)), std::string::npos) << c.what << "\n" << run.output;
    }
}

// ---- Issue 186

// The last line the client printed itself: the game's probes (on standard error) left out.
std::string lastClientLineOf(const ClientProcess& run)
{
    std::string last;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("PROBE ", 0) != 0)
            last = line;
    }
    return last;
}

// A run that made a web socket ended with an empty debug.log: the sockets the closing Lua state let go reached for
// the director, which was already gone, and a director made again emptied the log; the socket's own line came after
// the summary. Each run logs a line from its start (a console port out of range) and one from its end (a scene
// change its exit handler asks while the director resets), and ends once its network events are in (the first as
// the issue's script: its frames run out).
TEST_F(Regression, Issue186_DebugLogKeepsEveryLineOfARunThatMadeWebSockets)
{
    using namespace std::chrono_literals;
    LoopbackHttpServer http;
    http.setFile("/reply", "hello");
    http.setFile("/file", "downloaded");
    LoopbackWebSocketServer plain;
    LoopbackWebSocketServer closing;
    LoopbackWebSocketServer holding;
    holding.setHoldHandshakes(true);
    ASSERT_TRUE(http.isRunning() && plain.isRunning() && closing.isRunning() && holding.isRunning());
    // Sends a close frame once the client has said it is open.
    std::atomic<bool> over{false};
    std::thread ender([&] {
        while (!over.load() && closing.messages().empty())
            std::this_thread::sleep_for(5ms);
        if (!over.load())
            closing.sendClose(1000);
    });
    const std::string refused = "ws://127.0.0.1:" + std::to_string(unusedPort()) + "/";
    const std::string logged = std::string(kOwnScene) + R"lua(
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
d:getConsole():listenOnTCP(70000)
scene:registerScriptHandler(function(ev) if ev == 'exit' then d:replaceScene(gx.Scene:create()) end end)
local done = false
local k = 0
d:getScheduler():scheduleScriptFunc(function() k = k + 1 if done then P('end') d:popScene() done = false end end, 0, false)
local function socket(url, onOpen, onClosed)
  local ws = gx.WebSocket:create(url)
  ws:registerScriptHandler(function() P('open') if onOpen then onOpen(ws) end end, 0)
  ws:registerScriptHandler(function() P('error') end, 3)
  ws:registerScriptHandler(function() P('closed') if onClosed then onClosed() end end, 2)
  return ws
end
)lua";
    const struct
    {
        const char* what;
        std::string script;
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {"the issue's socket, refused and closed on the 8th frame",
         "local ws = gx.WebSocket:create('" + refused + "')\n"
         "d:getScheduler():scheduleScriptFunc(function() if k == 8 then ws:close() end end, 0, false)\n",
         {"--frames", "100"}, nullptr},
        {"refused and never closed", "socket('" + refused + "', nil, function() done = true end)\n", {}, refused.c_str()},
        {"closed by the script", "socket('" + plain.url() + "', function(ws) ws:close() end, function() done = true end)\n",
         {}, nullptr},
        {"closed by the server",
         "socket('" + closing.url() + "', function(ws) ws:sendString('open') end, function() done = true end)\n", {},
         nullptr},
        {"still opening at the end", "socket('" + holding.url() + "')\ndone = true\n", {}, nullptr},
        {"open at the end, beside a request and a download",
         "local left = 3\n"
         "local function arrived(what) P(what) left = left - 1 if left == 0 then d:popScene() end end\n"
         "keep = socket('" + plain.url() + "', function() arrived('socket') end)\n"
         "local xhr = gx.XMLHttpRequest:new()\n"
         "xhr:registerScriptHandler(function() if xhr.readyState == 4 then arrived('reply ' .. xhr.responseText) end end)\n"
         "xhr:open('GET', '" + http.url("/reply") + "')\n"
         "xhr:send()\n"
         "local dl = gx.Downloader.new()\n"
         "dl:setOnFileTaskSuccess(function() arrived('download') end)\n"
         "dl:setOnTaskError(function(_, _, _, text) P('download failed ' .. text) end)\n"
         "dl:createDownloadFileTask('" + http.url("/file") + "', gx.FileUtils:getInstance():getWritablePath() .. 'file')\n",
         {}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--fixed-clock", "--no-input", "--size", "480x320"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        if (c.arguments.empty())
            arguments.push_back("--forever");
        std::string debugLog;
        const ClientProcess run = runGame(logged + c.script, arguments, {}, {}, &debugLog);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_EQ(lastClientLineOf(run), summaryOf(run)) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find(", Lua errors: 0"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(run.output.find("WebSocket: "), std::string::npos) << c.what << "\n" << run.output;
        for (const char* text : {"Console: port 70000 is outside 0 to 65535\n",
                                 "Director: a scene change asked while the director resets is dropped\n"})
            EXPECT_NE(debugLog.find(text), std::string::npos) << c.what << ": " << text << "\n" << debugLog;
        if (c.line) {
            EXPECT_NE(debugLog.find(std::string("WebSocket: cannot connect to ") + c.line), std::string::npos)
                << c.what << "\n" << debugLog;
        }
    }
    over.store(true);
    ender.join();
}

// A purge asked in a turn freed at the turn's end what the game asked the cache for by name right after it: a frame
// looked up with getSpriteFrame and a texture with getTextureForKey were gone two frames later, though loads kept
// theirs. Every road that hands a cached entry to the game counts as asking for it: what the turn looked up after the
// purge stays, and what the old level alone used and nothing asked for goes.
TEST_F(Regression, Issue186_WhatAPurgesTurnLooksUpAfterItStays)
{
    const std::string issue = R"lua(
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
local d = gx.Director:getInstance() local scene = gx.Scene:create() d:runWithScene(scene)
local sfc, tc = gx.SpriteFrameCache:getInstance(), d:getTextureCache()
sfc:addSpriteFrames("res/sheet.plist")
local s = gx.Sprite:createWithSpriteFrameName("ship.png") scene:addChild(s)
local frame, tex
local k = 0
d:getScheduler():scheduleScriptFunc(function() k = k + 1
  if k == 3 then
    s:removeFromParent()
    sfc:removeUnusedSpriteFrames() tc:removeUnusedTextures()
    frame = sfc:getSpriteFrame("ship.png")
    if not frame then sfc:addSpriteFrames("res/sheet.plist") frame = sfc:getSpriteFrame("ship.png") end
    tex = tc:getTextureForKey("res/sheet.png")
    P("asked: " .. tostring(frame ~= nil) .. " " .. tostring(tex ~= nil))
  elseif k == 5 then
    P("two frames later: " .. tostring(sfc:getSpriteFrame("ship.png") ~= nil) .. " " ..
      tostring(tc:getTextureForKey("res/sheet.png") ~= nil) .. " " .. tostring(frame == sfc:getSpriteFrame("ship.png")))
  end
end, 0, false)
)lua";
    expectProbes("the issue's level change",
                 runGame(issue, {"--frames", "10", "--fixed-clock", "--no-input", "--size", "480x320"}, {},
                         {"sheet.plist", "sheet.png"}),
                 {"asked: true true", "two frames later: true true true"});

    // The old level uses three frames, two images and two program states; a handler lets it go, purges, and the next
    // level asks for one of each by name, and the animation cache for another frame.
    const std::string level = R"lua(
local function program()
  return gx.GLProgram:createWithByteArrays('attribute vec4 a_position; void main() { gl_Position = a_position; }',
    'void main() { gl_FragColor = vec4(1.0); }')
end
local mine, other = program(), program()
local animations = gx.AnimationCache:getInstance()
frames:addSpriteFrames('res/sheet.plist')
local old = gx.Node:create() scene:addChild(old)
for _, name in ipairs({'ship.png', 'star.png', 'gem.png'}) do old:addChild(gx.Sprite:createWithSpriteFrameName(name)) end
old:addChild(gx.Sprite:create('res/tiles.png')) old:addChild(gx.Sprite:create('res/spark.png'))
local users = {gx.Sprite:create(), gx.Sprite:create()}
users[1]:setGLProgramState(states:getGLProgramState(mine)) users[2]:setGLProgramState(states:getGLProgramState(other))
for _, u in ipairs(users) do old:addChild(u) end
local otherState = states:getGLProgramState(other)
local frame, texture, state
later(2, function()
  old:removeFromParent()
  purge()
  frame, texture = frames:getSpriteFrame('ship.png'), tc:getTextureForKey('res/tiles.png')
  state = states:getGLProgramState(mine)
  animations:addAnimationsWithDictionary({animations = {fly = {frames = {'star.png'}, delay = 0.1}}}, 'res/fly.plist')
end)
later(4, function()
  P('asked: ship ' .. tostring(alive(frame)) .. ', tiles ' .. tostring(alive(texture)) .. ', state ' ..
    tostring(alive(state)) .. ', fly ' .. tostring(animations:getAnimation('fly') ~= nil and
    frames:getSpriteFrame('star.png') ~= nil) .. '; not asked: gem ' ..
    tostring(frames:getSpriteFrame('gem.png') ~= nil) .. ', spark ' .. tostring(cached('res/spark.png')) ..
    ', state ' .. tostring(alive(otherState)))
end)
)lua";
    const struct
    {
        const char* purge;
        const char* probe;
    } cases[] = {
        {"frames:removeUnusedSpriteFrames() tc:removeUnusedTextures()",
         "asked: ship true, tiles true, state true, fly true; not asked: gem false, spark false, state true"},
        {"d:purgeCachedData()",
         "asked: ship true, tiles true, state true, fly true; not asked: gem false, spark false, state true"},
        {"tc:removeLongTimeUnusedTextures(0, -1)",
         "asked: ship true, tiles true, state true, fly true; not asked: gem true, spark false, state true"},
        {"tc:removeLongTimeUnusedTexturesWithCallback(function() return true end, 0, -1)",
         "asked: ship true, tiles true, state true, fly true; not asked: gem true, spark false, state true"},
        {"states:removeUnusedGLProgramState()",
         "asked: ship true, tiles true, state true, fly true; not asked: gem true, spark true, state false"},
    };
    for (const auto& c : cases)
        expectProbes(c.purge, runLater("function purge() " + std::string(c.purge) + " end\n" + level), {c.probe});
}

// ---- Issue 191

// An updater that fades to its last scene and hands over in the same handler: the client's hand-over popped the
// stack to level 0, which waited behind the fade, and the game's Lua state replaced the updater's before the fade
// ended. The splash's exit and cleanup and the last scene's cleanup never ran, the game's start script found the
// splash running, and the game's first scene entered 20 frames late. The hand-over now ends every updater scene in
// the updater's state, whatever transition is asked or runs; the game starts with no scene and its first scene
// enters in the first frame. The updater counts its frames in k; its fade, asked on frame 3, lasts 10 seconds of the
// host's clock, which the update keeps.
TEST_F(Regression, Issue191_TheHandOverToTheGameEndsEveryUpdaterSceneWhateverTransitionIsAskedOrRuns)
{
    const std::string updater = R"lua(
local d = gx.Director:getInstance()
local k = 0
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
local function named(n)
  local s = gx.Scene:create()
  s:registerScriptHandler(function(ev) P(n .. ' ' .. ev .. ' @' .. k) end)
  return s
end
d:runWithScene(named('splash'))
d:getScheduler():scheduleScriptFunc(function()
  k = k + 1
  if k == 3 then d:replaceScene(gx.TransitionFade:create(10, named('last'))) end
  if k == handOverAt then gx.AssetsManagerEx:getInstance():onLuaSuccess() end
end, 0, false)
)lua";
    const std::string game = R"lua(
local d = gx.Director:getInstance()
local k = 0
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
P('game starts; running scene: ' .. tostring(d:getRunningScene()))
local scene = gx.Scene:create()
scene:registerScriptHandler(function(ev) P('game ' .. ev .. (ev:find('enter') and ' @' .. k or '')) end)
d:runWithScene(scene)
d:getScheduler():scheduleScriptFunc(function() k = k + 1 end, 0, false)
)lua";
    // The game's scene ends with the run.
    const std::vector<std::string> gameRuns = {"game starts; running scene: nil", "game enter @0",
                                               "game enterTransitionFinish @0", "game exit", "game cleanup"};
    const auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct
    {
        const char* what;
        int handOverAt;
        std::vector<std::string> probes;
    } cases[] = {
        {"the fade asked in the handler that hands over", 3,
         then({"splash enter @0", "splash enterTransitionFinish @0", "splash exit @3", "splash cleanup @3",
               "last cleanup @3"},
              gameRuns)},
        // Ended before its own hand-over, the fade takes its incoming scene off with it (#198).
        {"the fade running when it hands over", 5,
         then({"splash enter @0", "splash enterTransitionFinish @0", "splash exitTransitionStart @3",
               "last enter @3", "splash exit @5", "last exit @5", "splash cleanup @5", "last cleanup @5"},
              gameRuns)},
    };
    for (const auto& c : cases) {
        const ClientProcess run = runGame(game, {"--frames", "60", "--fixed-clock", "--no-input", "--size", "480x320"},
                                          {}, {}, nullptr,
                                          "handOverAt = " + std::to_string(c.handOverAt) + "\n" + updater);
        expectProbes(c.what, run, c.probes);
    }
}

// A game that ended itself from a main-queue task (an SDK answer) was purged inside the loop, and the client's end
// cancelled the requests still hanging only after the purge had emptied the engine; on every road a request asked by
// a handler the purge ran started a thread that ran on through the exit. Whatever ends the run, the network ends
// first (each request cancelled and its thread joined), then the purge with its handlers, whose requests are refused
// without reaching the network, then the Lua state.
TEST_F(Regression, Issue200_TheClientsEndEndsTheNetworkBeforeThePurgeOnEveryRoad)
{
    LoopbackHttpServer http;
    http.setFault("/held", HttpFault::holding());
    http.setFile("/late", "late");
    TestCertificates certificates;
    ASSERT_TRUE(certificates.isReady());
    LoopbackHttpServer sdk;
    ASSERT_TRUE(sdk.useTls(certificates.certificate("server"), certificates.key("server")));
    sdk.setHandler("/state", [](const HttpRequest&) { return HttpResponse{200, {}, R"({"code":"1000","tag":"open"})"}; });
    sdk.setFault("/state", HttpFault::holding());
    ASSERT_TRUE(http.isRunning() && sdk.isRunning());
    // The SDK asks for the review state at launch; its answer reaches the game through the main queue once the
    // server lets it go, after the game asked.
    const std::string list =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>pzx</key><array><dict>"
        "<key>sgpli</key><string>c2FtcGxlL2d4c2FtcGxlL2NvbS5leGFtcGxlLmd4c2FtcGxlL2VuLzA=</string>"
        "<key>you</key><string>" + sdk.url("/state?") + "</string></dict></array></dict></plist>\n";
    const StopRequest answer{0, "PROBE asked", 0, [&] {
        ASSERT_TRUE(sdk.waitFor([](const std::vector<HttpRequest>& log) { return !log.empty(); }));
        sdk.release("/state");
    }};
    const std::string game = std::string(kOwnScene) + R"lua(
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
scene:registerScriptHandler(function(ev)
  if ev ~= 'exit' then return end
  d:replaceScene(gx.Scene:create())
  local late = gx.XMLHttpRequest:new() late:open('GET', ')lua" + http.url("/late") + R"lua(') late:send()
end)
for i = 1, 8 do
  local xhr = gx.XMLHttpRequest:new() xhr:open('GET', ')lua" + http.url("/held") + R"lua(?' .. i) xhr:send()
end
local k = 0
function atFrame(n, f) d:getScheduler():scheduleScriptFunc(function() k = k + 1 if k == n then f() end end, 0, false) end
P('sent')
)lua";
    const struct
    {
        const char* what;
        std::string ending;
        std::vector<std::string> arguments;
        std::vector<StopRequest> stops;
        bool endedByTheGame;
    } cases[] = {
        {"the frames run out", "", {"--frames", "30"}, {}, false},
        {"the game pops its last scene in a frame", "atFrame(5, function() d:popScene() end)", {"--forever"}, {}, true},
        {"the game calls endToLua in a frame", "atFrame(5, function() d:endToLua() end)", {"--forever"}, {}, true},
        {"the game pops its last scene from a main-queue task",
         "LuaObjcBridge.callStaticMethod('SDKDelegate', 'proxy', {funcName = 'getShenHeState', bundle = '{}',\n"
         "  callback = function(state) P('answered ' .. tostring(state)) d:popScene() end})\nP('asked')",
         {"--forever"}, {answer}, true},
        {"a stop request", "", {"--forever"}, {StopRequest{SIGTERM, "PROBE sent", 0.2, {}}}, false},
    };
    for (const auto& c : cases) {
        http.clearLog();
        sdk.clearLog();
        std::vector<std::string> arguments = {"--fixed-clock", "--no-input", "--size", "480x320"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string debugLog;
        const ClientProcess run = runGame(game + c.ending, arguments, c.stops, {}, &debugLog, kUpdaterHandsOver,
                                          {{"List.plist", list}}, {"GX_SDK_CA_CERTIFICATE=" + certificates.caDer()});
        const std::string summary = summaryOf(run);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_NE(summary.find(", Lua errors: 0"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(summary.find("game ended: by the script") != std::string::npos, c.endedByTheGame)
            << c.what << "\n" << run.output;
        const bool answered = !c.stops.empty() && c.stops[0].action;
        if (answered) {
            EXPECT_NE(run.output.find("PROBE answered open"), std::string::npos) << c.what << "\n" << run.output;
        }
        // The purge runs the scene's exit handler, whose request is refused; the director's reset then drops the
        // scene change it asked, with a line of its own.
        const size_t dropped = debugLog.find("Director: a scene change asked while the director resets is dropped");
        ASSERT_NE(dropped, std::string::npos) << c.what << "\n" << debugLog;
        const size_t refused =
            debugLog.find("HttpClient: GET " + http.url("/late") + ": refused: the client's requests have ended\n");
        EXPECT_LT(refused, dropped) << c.what << "\n" << debugLog;
        const size_t purge = std::min(refused, dropped);
        const std::string cancelled = "HttpClient: GET " + http.url("/held") + " failed: cancelled\n";
        size_t before = 0;
        for (size_t at = debugLog.find(cancelled); at != std::string::npos && at < purge;
             at = debugLog.find(cancelled, at + 1))
            ++before;
        EXPECT_EQ(before, 8u) << c.what << ": every request is cancelled before the purge\n" << debugLog;
        EXPECT_EQ(debugLog.find(cancelled, purge), std::string::npos) << c.what << "\n" << debugLog;
        // The SDK's transfer still held at the end is cancelled before the purge too.
        const size_t review = debugLog.find("URLSession: POST " + sdk.url("/state") + " failed: cancelled\n");
        EXPECT_EQ(review != std::string::npos && review < purge, !answered) << c.what << "\n" << debugLog;
        EXPECT_TRUE(http.requestsFor("/late").empty()) << c.what;
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << c.what << "\n" << run.output;
    }
}

// ---- Issue 204

// The client's end refused only the requests of an HTTP client made before it: a game whose first request was asked
// by its last scene's exit or cleanup handler (its session's stats) reached the server, and so did every downloader
// task and web socket those handlers asked, on every road of the end. Once the client's end has ended the network,
// nothing reaches it: each connection is refused on its own road with a line in debug.log, whether its downloader or
// socket was made then or long before, and a message on a socket opened before is not sent.
TEST_F(Regression, Issue204_NothingTheLastScenesHandlersAskReachesTheNetwork)
{
    LoopbackHttpServer http;
    http.setFile("/early", "early");
    LoopbackWebSocketServer ws;
    ASSERT_TRUE(http.isRunning() && ws.isRunning());
    const std::string game = std::string(kOwnScene) + "local HTTP, WS = '" + http.url("") + "', '" + ws.url("") +
                             "'\n" + R"lua(
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
local folder = gx.FileUtils:getInstance():getWritablePath()
-- A downloader and a socket made before the end, each used once it works.
local ready = 0
local function oneReady(what) P(what) ready = ready + 1 if ready == 2 and popWhenReady then d:popScene() end end
local early = gx.Downloader.new()
early:setOnFileTaskSuccess(function() oneReady('downloaded') end)
early:createDownloadFileTask(HTTP .. '/early', folder .. 'early')
local open = gx.WebSocket:create(WS .. '/open')
open:registerScriptHandler(function() oneReady('open') end, 0)
keep = {}
local function ask(ev)
  local xhr = gx.XMLHttpRequest:new() xhr:open('POST', HTTP .. '/xhr-from-' .. ev) xhr:send('stats')
  local dl = gx.Downloader.new()
  dl:createDownloadDataTask(HTTP .. '/dl-from-' .. ev)
  dl:createDownloadFileTask(HTTP .. '/file-from-' .. ev, folder .. ev)
  early:createDownloadFileTask(HTTP .. '/early-from-' .. ev, folder .. 'early-' .. ev)
  local socket = gx.WebSocket:create(WS .. '/ws-from-' .. ev)
  socket:registerScriptHandler(function() P('ws-from-' .. ev .. ' closed') end, 2)
  keep[#keep + 1] = {dl, socket}
  open:sendString('from-' .. ev)
  P('asked from ' .. ev)
end
scene:registerScriptHandler(function(ev) if ev == 'exit' or ev == 'cleanup' then ask(ev) end end)
)lua";
    const struct
    {
        const char* what;
        const char* popWhenReady;
        std::vector<std::string> arguments;
    } cases[] = {
        {"the frames run out", "false", {"--frames", "40"}},
        {"the game pops its last scene", "true", {"--forever"}},
    };
    for (const auto& c : cases) {
        http.clearLog();
        ws.clearLog();
        std::vector<std::string> arguments = {"--fixed-clock", "--no-input", "--size", "480x320"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string debugLog;
        const ClientProcess run =
            runGame("popWhenReady = " + std::string(c.popWhenReady) + "\n" + game, arguments, {}, {}, &debugLog);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find(", Lua errors: 0"), std::string::npos) << c.what << "\n" << run.output;
        for (const char* ev : {"exit", "cleanup"}) {
            const std::string from = std::string("-from-") + ev;
            EXPECT_NE(run.output.find("PROBE asked from " + std::string(ev) + "\n"), std::string::npos)
                << c.what << "\n" << run.output;
            // A refused socket is closed before it is established, and told so once.
            const std::string closed = "PROBE ws" + from + " closed\n";
            const size_t first = run.output.find(closed);
            EXPECT_NE(first, std::string::npos) << c.what << "\n" << run.output;
            EXPECT_EQ(run.output.find(closed, first + 1), std::string::npos) << c.what << "\n" << run.output;
            const size_t ended = debugLog.find("network: ended; no connection of any kind starts from here\n");
            EXPECT_NE(ended, std::string::npos) << c.what << "\n" << debugLog;
            for (const std::string& line :
                 {"HttpClient: POST " + http.url("/xhr" + from) + ": refused: the client's requests have ended\n",
                  "Downloader: " + http.url("/dl" + from) + " is refused: the network has ended\n",
                  "Downloader: " + http.url("/file" + from) + " is refused: the network has ended\n",
                  "Downloader: " + http.url("/early" + from) + " is refused: the network has ended\n",
                  "WebSocket: " + ws.url("/ws" + from) + " is refused: the network has ended\n"}) {
                const size_t at = debugLog.find(line);
                EXPECT_NE(at, std::string::npos) << c.what << ": " << line << debugLog;
                EXPECT_LT(ended, at) << c.what << ": " << line << debugLog;
            }
        }
        for (const HttpRequest& request : http.requests())
            EXPECT_EQ(request.path.find("-from-"), std::string::npos) << c.what << ": " << request.path;
        for (const WebSocketHandshake& handshake : ws.handshakes())
            EXPECT_EQ(handshake.target.find("-from-"), std::string::npos) << c.what << ": " << handshake.target;
        EXPECT_TRUE(ws.messages().empty()) << c.what << ": a message sent at the end reached the server";
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << c.what << "\n" << run.output;
    }
}

// A key handler that ended the run and then ran a main-loop pass itself had the director purged under it: the process
// exited from the director's destructor inside the handler, with no summary line and none of the client's end (the
// network, the URL session, the sound). A purge asked in a pass run from inside a script waits for the client's own
// pass, so every road of the end goes through the client's end, in its order; a pass or frame the script runs after
// asking the end returns to it.
TEST_F(Regression, Issue204_AnEndAskedInsideAScriptsOwnMainLoopPassGoesThroughTheClientsEnd)
{
    LoopbackHttpServer http;
    http.setFault("/held", HttpFault::holding());
    ASSERT_TRUE(http.isRunning());
    const std::string game = std::string(kOwnScene) + "local HTTP = '" + http.url("") + "'\n" + R"lua(
local function P(s) io.stderr:write('PROBE ' .. s .. '\n') end
scene:registerScriptHandler(function(ev)
  if ev ~= 'exit' then return end
  P('exit')
  local late = gx.XMLHttpRequest:new() late:open('GET', HTTP .. '/late') late:send()
end)
local held = gx.XMLHttpRequest:new() held:open('GET', HTTP .. '/held') held:send()
local keys = gx.EventListenerKeyboard:create()
keys:registerScriptHandler(function(code)
  if code ~= 6 then return end
  ending()
  P('returned')
end, 38)
d:getEventDispatcher():addEventListenerWithFixedPriority(keys, 1)
)lua";
    const struct
    {
        const char* what;
        const char* ending;
        bool purgeWaits;
    } cases[] = {
        {"endToLua, then mainLoop()", "d:endToLua() d:mainLoop()", true},
        {"a pop of the last scene, then mainLoop()", "d:popScene() d:mainLoop()", true},
        {"endToLua, then mainLoop(dt)", "d:endToLua() d:mainLoop(1 / 60)", true},
        {"a pop of the last scene, then drawScene()", "d:popScene() d:drawScene()", false},
    };
    for (const auto& c : cases) {
        http.clearLog();
        std::string debugLog;
        const ClientProcess run =
            runGame(game + "function ending() " + c.ending + " end\n",
                    {"--forever", "--fixed-clock", "--size", "480x320", "--input", "src/keys.txt"}, {}, {}, &debugLog,
                    kUpdaterHandsOver, {{"src/keys.txt", "20 key-down BACK\n21 key-up BACK\n"}});
        const std::string summary = summaryOf(run);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_NE(summary.find(", game ended: by the script, Lua errors: 0"), std::string::npos)
            << c.what << "\n" << run.output;
        // The script's own pass returns to it; the purge, with the exit handler, runs at the client's end.
        const size_t returned = run.output.find("PROBE returned\n");
        EXPECT_NE(returned, std::string::npos) << c.what << "\n" << run.output;
        EXPECT_LT(returned, run.output.find("PROBE exit\n")) << c.what << "\n" << run.output;
        EXPECT_EQ(debugLog.find("Director::mainLoop: the end is asked; the purge waits for the host's pass outside "
                                "this turn\n") != std::string::npos,
                  c.purgeWaits)
            << c.what << "\n" << debugLog;
        // The end's steps in order: the network (the request still held is cancelled), then the purge, whose exit
        // handler's request is refused.
        const size_t ended = debugLog.find("network: ended; no connection of any kind starts from here\n");
        const size_t cancelled = debugLog.find("HttpClient: GET " + http.url("/held") + " failed: cancelled\n");
        const size_t refused =
            debugLog.find("HttpClient: GET " + http.url("/late") + ": refused: the client's requests have ended\n");
        EXPECT_NE(ended, std::string::npos) << c.what << "\n" << debugLog;
        EXPECT_LT(ended, cancelled) << c.what << "\n" << debugLog;
        EXPECT_LT(cancelled, refused) << c.what << "\n" << debugLog;
        EXPECT_NE(refused, std::string::npos) << c.what << "\n" << debugLog;
        EXPECT_TRUE(http.requestsFor("/late").empty()) << c.what;
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << c.what << "\n" << run.output;
    }
}

} // namespace
} // namespace gx::test
