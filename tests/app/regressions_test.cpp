// Faults of the launch and the client program kept fixed.
#include "tests/app/client_process.h"
#include "tests/app/launch_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::test {
namespace {

using GameStart = AppDelegate::GameStart;

class Regression : public LaunchTest
{
};

// Start scripts were counted when tried, failing ones too, and nothing said why a game did not start.
TEST_F(Regression, Issue71_OnlyStartScriptsThatRanWithoutErrorCountAndTheReasonIsKept)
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
TEST(SampleGame, Issue71_TheSamplesErrorHandlerWritesToStandardError)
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
TEST_F(Regression, Issue71_TheClientExitsNonZeroWhenTheGameCannotStart)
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

// Presenting a headless frame handed nothing to the driver, which kept every frame's draws: the peak grew about
// 36 KB a frame without end. After warm-up it now stays flat, also in a run of --forever stopped by SIGTERM.
TEST_F(Regression, Issue71_HeadlessRunsKeepTheirMemoryFlatAfterWarmUp)
{
    constexpr long kSlackKilobytes = 8 * 1024;
    TempDir writable;
    const std::vector<std::string> settings = writableSettings(writable);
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
    const ClientProcess stopped = runClientProcess(forever, settings, 5.0);
    EXPECT_EQ(stopped.status, 0) << stopped.output;
    EXPECT_NE(summaryOf(stopped).find("frames run"), std::string::npos) << stopped.output;
    EXPECT_LT(stopped.peakKilobytes, warm.peakKilobytes + kSlackKilobytes)
        << summaryOf(stopped) << ": peaked at " << stopped.peakKilobytes << " KB";
}

} // namespace
} // namespace gx::test
