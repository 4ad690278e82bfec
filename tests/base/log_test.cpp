/*
 * Checks the exact text that log, RepeatedLog and GX_ASSERT leave in a LogCapture, also when
 * several threads write at once. The capture is a fixture member, so a test starts with its own
 * and reads it after the calls are done. TearDown destroys the script engine manager, because the
 * assertion test installs an engine that must not reach later tests.
 */
#include "gx/base/log.h"
#include "gx/base/repeated_log.h"

#include "gx/base/script_engine_manager.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

class LogTest : public ::testing::Test
{
protected:
    void TearDown() override { ScriptEngineManager::destroyInstance(); }

    test::LogCapture m_log;
};

TEST_F(LogTest, WritesOneLinePerCallIncludingLongTexts)
{
    const std::string longText(40000, 'x');
    log("a=%d", 1);
    log("%s", longText.c_str());
    // An empty text still writes its newline, which is why the expected text ends in two of them.
    log("%s", "");
    EXPECT_EQ("a=1\n" + longText + "\n\n", m_log.text());
}

TEST_F(LogTest, RepeatedLinesAreLoggedOnceWithTheirCount)
{
    const struct
    {
        std::vector<std::string> lines;
        std::string logged; // after the log goes
    } cases[] = {
        {{"a"}, "a\n"},
        {{"a", "a", "a"}, "a\na (3 times in all)\n"},
        {{"a", "a", "b", "a"}, "a\na (2 times in all)\nb\na\n"},
        {{"a", "b", "b"}, "a\nb\nb (2 times in all)\n"},
    };
    for (const auto& c : cases) {
        m_log.restart();
        {
            // The destructor writes a count that is still pending, so the object must be gone
            // before the capture is read. For a, a, b, a the arrival of b first writes "a (2 times
            // in all)", and the last a starts a new run.
            RepeatedLog repeated;
            for (const std::string& line : c.lines)
                repeated.line(line);
        }
        EXPECT_EQ(c.logged, m_log.text());
    }
}

TEST_F(LogTest, ConcurrentLinesStayWhole)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                log("thread %d line %03d %s", t, i, "................................");
        });
    for (auto& thread : threads)
        thread.join();
    std::string text = m_log.text();
    size_t lines = 0, start = 0;
    // A whole line has 7 + 1 + 6 + 3 + 1 + 32 = 50 characters, so a split or mixed line shows up
    // as another length.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        EXPECT_EQ(50u, end - start) << text.substr(start, end - start);
    EXPECT_EQ(800u, lines);
}

TEST_F(LogTest, AssertIsOfferedToScriptsBeforeLogging)
{
    GX_ASSERT(false, "no engine");
    auto* engine = test::RecordingScriptEngine::install();
    GX_ASSERT(false, "declined");
    engine->takeAsserts = true;
    GX_ASSERT(false, "taken");
    GX_ASSERT(true, "never");
    EXPECT_EQ((std::vector<std::string>{"declined", "taken"}), engine->asserts);
    EXPECT_EQ("Assert failed: no engine\nAssert failed: declined\n", m_log.text());
}

} // namespace
} // namespace gx
