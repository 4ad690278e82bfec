// gx.Downloader from scripts against a loopback server: construction and its bad input, file and data tasks with
// their callbacks, the writable-folder confinement of storage paths, failing handlers, and collection while
// transfers run.
#include "gx/files/file_utils.h"
#include "tests/files/file_test_support.h"
#include "tests/network/network_test_support.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/loopback_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace gx {
namespace {

using namespace std::chrono_literals;

// Drives script downloads against an HTTP server on the loopback interface and checks what the Lua
// handlers were told. Handlers append lines to the Lua table events through record(), and the C++
// side reads them back with eventCount() and event(). Where callbacks are due later, a test pumps
// until enough lines exist; where none may come, it pumps for a fixed time and then looks. The
// globals WRITABLE and OUTSIDE give the snippets paths inside and next to the writable folder.
class LuaDownloaderTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        ASSERT_TRUE(m_server.isRunning());
        m_dir.write("writable/keep.txt", "keep");
        m_writablePath.emplace(m_dir.at("writable/"));
        // table.concat() takes only strings and numbers, so handlers hand record() values such as
        // type(text) and not a raw table or nil. In describe(), '..' would raise on nil, so a data
        // task must give an empty string as its storagePath.
        run("events = {}\n"
            "function record(...) events[#events + 1] = table.concat({...}, ' ') end\n"
            "function describe(task) return task.identifier .. '|' .. task.requestURL .. '|' .. task.storagePath end");
        setGlobal("URL", m_server.url("/"));
        setGlobal("WRITABLE", m_dir.at("writable/"));
        setGlobal("OUTSIDE", m_dir.at("outside.txt"));
    }

    void TearDown() override
    {
        // Runs while the engine and the writable path are still in place. In Lua an object
        // outlives the collection that runs its finalizer; the second one frees its memory.
        run("d = nil collectgarbage() collectgarbage()");
        m_writablePath.reset();
        LuaBindingTest::TearDown();
    }

    void setGlobal(const char* name, const std::string& value)
    {
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }

    // If the snippet failed, its error text would reach std::stoul(), which throws on text that
    // does not start with a number.
    size_t eventCount() { return static_cast<size_t>(std::stoul(outcome("return #events"))); }
    std::string event(int index) { return outcome("return events[" + std::to_string(index) + "]"); }

    test::TempDir m_dir;
    test::LoopbackHttpServer m_server;

private:
    std::optional<test::ScopedWritablePath> m_writablePath;
};

TEST_F(LuaDownloaderTest, ConstructionArgumentsAndReceiversAreChecked)
{
    struct Row
    {
        const char* snippet;
        const char* expected;
    };
    // select('#', ...) counts the returned values, so "0" tells a call that returns nothing from
    // one that returns nil.
    const Row rows[] = {
        {"return tostring(gx.Downloader.new())", "[gx.Downloader]"},
        {"return tostring(gx.Downloader.new({countOfMaxProcessingTasks = 2}))", "[gx.Downloader]"},
        {"return select('#', gx.Downloader.new(5))", "0"},
        {"return select('#', gx.Downloader.new({}, 'last is not a table'))", "0"},
        {"return package.loaded['gx.Downloader'] == gx.Downloader", "true"},
        {"return select('#', gx.Downloader.new():createDownloadDataTask())", "0"},
        {"return select('#', gx.Downloader.new():createDownloadFileTask(URL .. 'a'))", "0"},
        {"return gx.Downloader.new():createDownloadDataTask(URL .. 'a').identifier", ""},
        {"return describe(gx.Downloader.new():createDownloadDataTask(URL .. 'a', 'id'))",
         "id|http://127.0.0.1:PORT/a|"},
        {"return select('#', gx.Downloader.new():setOnTaskError())", "0"},
        {"local d = gx.Downloader.new() d.setOnTaskError(d, 5)",
         "bad argument #2 to 'setOnTaskError' (should be a function)"},
        // A method call does not count its receiver.
        {"gx.Downloader.new():setOnTaskError(5)", "bad argument #1 to 'setOnTaskError' (should be a function)"},
        {"local d = gx.Downloader.new() d.createDownloadDataTask({}, URL)",
         "bad argument #1 to 'createDownloadDataTask' (gx.Downloader expected, got table)"},
        {"local d = gx.Downloader.new() d:__gc() return d:createDownloadDataTask(URL)",
         "gx.Downloader: the downloader was already collected"},
    };
    // The port is known only at run time, so it replaces the four letters: with port 40123,
    // ":PORT/a" becomes ":40123/a".
    const std::string port = std::to_string(m_server.port());
    for (const Row& row : rows) {
        std::string expected = row.expected;
        const size_t at = expected.find("PORT");
        if (at != std::string::npos)
            expected.replace(at, 4, port);
        EXPECT_EQ(outcome(row.snippet), expected) << row.snippet;
    }
    // The rows leave unreferenced downloaders with requests just started. Collecting them and then
    // pumping lets late completions arrive while the engine still exists.
    run("collectgarbage() collectgarbage()");
    test::pumpFor(50ms);
}

TEST_F(LuaDownloaderTest, AnEmptyUrlReportsMinusOneAndZeroInsideTheCall)
{
    // Nothing pumps between this call and the count below, so the handler must have run before
    // createDownloadDataTask() returned. The line holds the identifier, an empty URL and storage
    // path, then -1, 0 and the type of the message.
    EXPECT_EQ(outcome("d = gx.Downloader.new()\n"
                      "d:setOnTaskError(function(task, code, internal, text)\n"
                      "  record(describe(task), code, internal, type(text)) end)\n"
                      "return select('#', d:createDownloadDataTask('', 'empty'))"),
              "0");
    ASSERT_EQ(eventCount(), 1u);
    EXPECT_EQ(event(1), "empty|| -1 0 string");
}

TEST_F(LuaDownloaderTest, FileTasksReportProgressAndSuccessAndA404TheErrorHandler)
{
    const std::string body(200000, 'x');
    m_server.setFile("/big.bin", body);
    // The second setOnTaskProgress() call has to displace the first handler, whose lines would
    // otherwise raise the event count past 2. The new one overwrites last on each call, so only
    // the final progress report is compared.
    run("d = gx.Downloader.new()\n"
        "d:setOnTaskProgress(function() record('replaced handler') end)\n"
        "d:setOnTaskProgress(function(task, now, total, expected)\n"
        "  last = {task.identifier, total, expected} end)\n"
        "d:setOnFileTaskSuccess(function(task) record('done', describe(task)) end)\n"
        "d:setOnTaskError(function(task, code, internal) record('error', task.identifier, code) end)\n"
        "d:createDownloadFileTask(URL .. 'big.bin', WRITABLE .. 'sub/big.bin', 'big')\n"
        "d:createDownloadFileTask(URL .. 'missing.bin', WRITABLE .. 'missing.bin', 'missing')");
    ASSERT_TRUE(test::pumpUntil([&] { return eventCount() >= 2; }));
    // Extra time for a surplus callback to show up as a third line.
    test::pumpFor(20ms);
    ASSERT_EQ(eventCount(), 2u);
    const std::string first = event(1), second = event(2);
    const std::string done = "done big|" + m_server.url("/big.bin") + "|" + m_dir.at("writable/sub/big.bin");
    EXPECT_TRUE((first == done && second == "error missing -3") || (second == done && first == "error missing -3"))
        << first << " / " << second;
    EXPECT_EQ(outcome("return table.concat(last, ' ')"), "big 200000 200000");
    EXPECT_EQ(test::TempDir::read(m_dir.at("writable/sub/big.bin")), body);
    EXPECT_FALSE(test::TempDir::read(m_dir.at("writable/missing.bin")));
}

TEST_F(LuaDownloaderTest, StoragePathsOutsideTheWritableFolderAreRefused)
{
    test::LogCapture log;
    // These are Lua expressions pasted into the snippet. The third begins with the writable folder
    // but climbs out through '..', so comparing prefixes alone would let it pass.
    const char* paths[] = {"OUTSIDE", "'relative.txt'", "WRITABLE .. '../outside.txt'", "'/etc/gx-never.txt'"};
    run("d = gx.Downloader.new()\n"
        "d:setOnTaskError(function(task, code, internal) record(code, internal) end)");
    for (const char* path : paths) {
        run("events = {}");
        EXPECT_EQ(outcome(std::string("return select('#', d:createDownloadFileTask(URL .. 'a', ") + path + "))"),
                  "0")
            << path;
        EXPECT_EQ(event(1), "-1 0") << path;
    }
    EXPECT_NE(log.text().find("gx.Downloader: refused the storage path \"" + m_dir.at("outside.txt") + "\""),
              std::string::npos)
        << log.text();
    test::pumpFor(50ms);
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_FALSE(test::TempDir::read(m_dir.at("outside.txt")));
}

TEST_F(LuaDownloaderTest, AFailingHandlerIsLoggedAndLaterCallbacksStillRun)
{
    test::LogCapture log;
    m_server.setFile("/a", "a");
    m_server.setFile("/b", "b");
    // record() comes before error(), so a failing call still leaves its line. With a limit of one
    // task, 'a' finishes before 'b' starts, which fixes the order "ab".
    run("d = gx.Downloader.new({countOfMaxProcessingTasks = 1})\n"
        "d:setOnFileTaskSuccess(function(task) record(task.identifier) error('boom ' .. task.identifier) end)\n"
        "d:createDownloadFileTask(URL .. 'a', WRITABLE .. 'a', 'a')\n"
        "d:createDownloadFileTask(URL .. 'b', WRITABLE .. 'b', 'b')");
    ASSERT_TRUE(test::pumpUntil([&] { return eventCount() >= 2; }));
    EXPECT_EQ(event(1) + event(2), "ab");
    EXPECT_NE(log.text().find("gx.Downloader: the setOnFileTaskSuccess handler failed:"), std::string::npos);
    EXPECT_NE(log.text().find("boom b"), std::string::npos);
    EXPECT_EQ(m_server.maxConcurrentRequests(), 1);
}

TEST_F(LuaDownloaderTest, CollectingTheDownloaderMidTransferStopsItsCallbacks)
{
    m_server.setFile("/held", std::string(1000, 'h'));
    m_server.setFault("/held", test::HttpFault::holding());
    // d is local and the handlers do not capture it, so after this run the script has no reference
    // left and the downloader can be collected.
    run("local d = gx.Downloader.new()\n"
        "d:setOnTaskProgress(function() record('progress') end)\n"
        "d:setOnFileTaskSuccess(function() record('success') end)\n"
        "d:setOnTaskError(function() record('error') end)\n"
        "d:createDownloadFileTask(URL .. 'held', WRITABLE .. 'held', 'held')\n"
        "d:createDownloadDataTask(URL .. 'held', 'data')");
    // Both requests must have arrived first; otherwise the collection could come before the
    // transfers began.
    ASSERT_TRUE(m_server.waitForRequests(2));
    run("collectgarbage() collectgarbage()");
    // The held replies go out only after the collection, so a callback that still fired would
    // record a line during the pump.
    m_server.releaseAll();
    test::pumpFor(100ms);
    EXPECT_EQ(eventCount(), 0u);
    EXPECT_FALSE(test::TempDir::read(m_dir.at("writable/held")));
}

} // namespace
} // namespace gx
