// Downloader against the loopback server: delivery, the running limit, status and transfer failures, resuming,
// size limits and callbacks around destruction.
#include "gx/network/downloader.h"

#include "gx/files/file_utils.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/scheduler_pump.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gx::network {
namespace {

using namespace std::chrono_literals;
using test::HttpFault;
using test::HttpRequest;
using test::LoopbackHttpServer;

// Every wait gives up after this long, so a fault fails the test instead of hanging it.
constexpr auto kWaitCap = 20s;

// Makes repeatable bytes that look random, so content that is shifted, cut or joined in the wrong
// place does not compare equal. The same size and seed give the same string, and another seed
// gives other content.
std::string patterned(size_t size, unsigned seed = 1)
{
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte of the state, because the low bits of such a generator repeat after a
        // few steps. The unsigned arithmetic wraps by definition.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Returns -1 when the path cannot be examined, which keeps a file that is not there apart from an
// empty one of size 0.
int64_t fileSize(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// True for an empty file and for a folder too, since both can be examined.
bool exists(const std::string& path)
{
    return fileSize(path) >= 0;
}

// What the callbacks reported, in order, with the thread they ran on.
struct Event
{
    enum class Kind
    {
        Progress,
        FileSuccess,
        DataSuccess,
        Error,
    };
    // The numbers stay 0 and the strings empty unless the callback of that kind carries them.
    Event(Kind k, std::string identifier) : kind(k), id(std::move(identifier)) {}

    Kind kind;
    std::string id;
    int64_t received = 0;
    int64_t total = 0;
    int64_t expected = 0;
    int code = 0;
    int internal = 0;
    std::string text;
    std::string data;
    std::thread::id thread;
};

// Collects what a downloader reports, in the order it arrives. The callbacks hold a plain pointer
// to the recorder, so it must stay at its address for as long as callbacks can run.
class Recorder
{
public:
    void attach(Downloader& downloader)
    {
        downloader.onTaskProgress = [this](const DownloadTask& task, int64_t received, int64_t total,
                                           int64_t expected) {
            Event event(Event::Kind::Progress, task.identifier);
            event.received = received;
            event.total = total;
            event.expected = expected;
            add(std::move(event));
        };
        // A file task hands over no content here; tests read the result from disk.
        downloader.onFileTaskSuccess = [this](const DownloadTask& task) {
            add(Event(Event::Kind::FileSuccess, task.identifier));
        };
        downloader.onDataTaskSuccess = [this](const DownloadTask& task, std::vector<unsigned char>& data) {
            Event event(Event::Kind::DataSuccess, task.identifier);
            // Copies the body, because the vector belongs to the caller and is only lent for the
            // length of the callback.
            event.data.assign(data.begin(), data.end());
            add(std::move(event));
        };
        downloader.onTaskError = [this](const DownloadTask& task, int code, int internal, const std::string& text) {
            Event event(Event::Kind::Error, task.identifier);
            event.code = code;
            event.internal = internal;
            event.text = text;
            add(std::move(event));
        };
    }

    std::vector<Event> events;

    // Returns copies of the closing events, success or error, in arrival order. "*" stands for
    // every task; progress is left out, so the size tells how many tasks have ended.
    std::vector<Event> finals(const std::string& id = "*") const
    {
        std::vector<Event> found;
        for (const Event& e : events) {
            if (e.kind != Event::Kind::Progress && (id == "*" || e.id == id))
                found.push_back(e);
        }
        return found;
    }
    std::vector<Event> progress(const std::string& id) const
    {
        std::vector<Event> found;
        for (const Event& e : events) {
            if (e.kind == Event::Kind::Progress && e.id == id)
                found.push_back(e);
        }
        return found;
    }

private:
    // Notes the thread at the moment of the call. There is no lock: the callbacks are expected on
    // the test's own thread, which the first test checks for every event.
    void add(Event event)
    {
        event.thread = std::this_thread::get_id();
        events.push_back(std::move(event));
    }
};

// Gives each test its own folder, its own server and a writable path inside that folder, so
// relative storage paths stay within the test's files.
class DownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_writablePath.emplace(m_dir.at("writable/"));
        ASSERT_TRUE(m_server.isRunning());
    }
    void TearDown() override { m_writablePath.reset(); }

    // Callbacks are delivered by frames run on this thread, so a plain sleep would never see them.
    // Returns false when the time cap is reached.
    bool pumpUntil(const std::function<bool()>& done) { return test::pumpUntil(done, kWaitCap); }
    // Runs frames for a fixed time, for tests that must show that nothing more happens.
    void pumpFor(std::chrono::milliseconds span) { test::pumpFor(span); }
    // Counts the closing events of all tasks together and accepts more than the count, so a
    // surplus event must be caught by the checks that follow.
    bool pumpUntilFinals(const Recorder& recorder, size_t count)
    {
        return pumpUntil([&] { return recorder.finals().size() >= count; });
    }
    // Sleeps without running frames: the file grows on the downloader's thread, and no callback is
    // delivered meanwhile. The size must match exactly, so callers make the server stall at that
    // very byte.
    static bool waitForFileSize(const std::string& path, int64_t size)
    {
        const auto deadline = std::chrono::steady_clock::now() + kWaitCap;
        while (fileSize(path) != size) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // A downloader destroyed while it had received `kept` bytes of path's content into storage's partial file.
    void leavePartialFile(const std::string& path, const std::string& storage, int64_t kept, bool validators = true)
    {
        HttpFault stall = HttpFault::cutting(HttpFault::Cut::Stall, kept);
        // Without validators in the answer a later attempt cannot tell whether the content is
        // still the same.
        stall.noValidators = !validators;
        m_server.setFault(path, stall);
        {
            // The inner block ends the downloader while the server is stalled, which leaves the
            // transfer unfinished and its bytes on disk.
            Downloader downloader;
            Recorder recorder;
            recorder.attach(downloader);
            ASSERT_TRUE(downloader.createDownloadFileTask(m_server.url(path), storage, "partial"));
            ASSERT_TRUE(waitForFileSize(storage + ".tmp", kept));
        }
        // The next request must be served normally, and the log must start empty so that tests can
        // count their own requests from 0.
        m_server.clearFault(path);
        m_server.clearLog();
    }

    // Members are destroyed in reverse order, so the folder outlives the server and the writable
    // path.
    test::TempDir m_dir;
    LoopbackHttpServer m_server;

private:
    std::optional<test::ScopedWritablePath> m_writablePath;
};

TEST_F(DownloaderTest, FileTasksLandAtTheirPathAndDataTasksReturnTheirBody)
{
    const std::string content = patterned(300 * 1024);
    m_server.setFile("/res/a.bin", content);
    // Answers with the method and body it received, so one string shows both that the task was a
    // POST and what it carried.
    m_server.setHandler("/echo", [](const HttpRequest& request) {
        return test::HttpResponse{200, {}, request.method + " " + request.body};
    });

    // Bytes past the declared length are the server's fault and never reach the file.
    m_server.setFile("/res/surplus.bin", content);
    HttpFault surplus;
    surplus.surplus = "appended garbage";
    m_server.setFault("/res/surplus.bin", surplus);

    // The path handed to the task and the place where the file must appear differ for relative
    // paths and file URLs, so a case holds both.
    struct Case
    {
        const char* id;
        const char* path;
        std::string storagePath;
        std::string landsAt;
    };
    const Case cases[] = {
        {"absolute", "/res/a.bin", m_dir.at("out/deep/a.bin"), m_dir.at("out/deep/a.bin")},
        {"relative", "/res/a.bin", "patch/x.lua", m_dir.at("writable/patch/x.lua")},
        {"file URL", "/res/a.bin", "file://" + m_dir.at("out/url.bin"), m_dir.at("out/url.bin")},
        {"surplus", "/res/surplus.bin", m_dir.at("out/surplus.bin"), m_dir.at("out/surplus.bin")},
    };
    Downloader downloader;
    Recorder recorder;
    recorder.attach(downloader);
    for (const Case& c : cases)
        ASSERT_TRUE(downloader.createDownloadFileTask(m_server.url(c.path), c.storagePath, c.id));
    ASSERT_TRUE(downloader.createDownloadDataTask(m_server.url("/res/a.bin"), "get"));
    // The third argument is the request body; giving one turns the data task into a POST.
    ASSERT_TRUE(downloader.createDownloadDataTask(m_server.url("/echo"), "post", "a=1"));
    // Four file tasks and two data tasks make six closing events.
    ASSERT_TRUE(pumpUntilFinals(recorder, 6));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(recorder.finals(c.id).size(), 1u);
        EXPECT_EQ(recorder.finals(c.id)[0].kind, Event::Kind::FileSuccess);
        // Compares inside EXPECT_TRUE so that a failure does not print 300 KiB of bytes.
        EXPECT_TRUE(test::TempDir::read(c.landsAt) == content);
        // Success must leave neither the partial file nor the resume record beside the finished
        // one.
        EXPECT_FALSE(exists(c.landsAt + ".tmp"));
        EXPECT_FALSE(exists(c.landsAt + ".tmp.resume"));
    }
    ASSERT_EQ(recorder.finals("get").size(), 1u);
    EXPECT_TRUE(recorder.finals("get")[0].data == content);
    ASSERT_EQ(recorder.finals("post").size(), 1u);
    EXPECT_EQ(recorder.finals("post")[0].data, "POST a=1");
    EXPECT_EQ(m_server.requestsFor("/echo").at(0).header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(m_server.requestsFor("/res/a.bin").at(0).method, "GET");
    // Covers progress as well as closing events: each must have run on the thread that runs the
    // frames.
    for (const Event& e : recorder.events)
        EXPECT_EQ(e.thread, std::this_thread::get_id());
}

TEST_F(DownloaderTest, ProgressRisesToTheLengthAndFileTasksWithoutOneReportNone)
{
    const std::string content = patterned(1024 * 1024, 2);
    m_server.setFile("/sized", content);
    m_server.setFile("/chunked", content);
    // A chunked answer declares no length, so the downloader cannot know the size in advance.
    HttpFault chunked;
    chunked.chunked = true;
    m_server.setFault("/chunked", chunked);

    struct Case
    {
        const char* id;
        const char* path;
        bool file;
        int64_t expected; // in every report; 0: no report at all
    };
    const Case cases[] = {
        {"file with length", "/sized", true, 1024 * 1024},
        {"data with length", "/sized", false, 1024 * 1024},
        {"file, chunked", "/chunked", true, 0},
        {"data, chunked", "/chunked", false, -1},
    };
    Downloader downloader;
    Recorder recorder;
    recorder.attach(downloader);
    // The identifiers double as file names, which keeps the file tasks on separate paths.
    for (const Case& c : cases) {
        if (c.file) {
            downloader.createDownloadFileTask(m_server.url(c.path), m_dir.at(c.id), c.id);
        } else {
            downloader.createDownloadDataTask(m_server.url(c.path), c.id);
        }
    }
    ASSERT_TRUE(pumpUntilFinals(recorder, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(recorder.finals(c.id).size(), 1u);
        EXPECT_NE(recorder.finals(c.id)[0].kind, Event::Kind::Error);
        const std::vector<Event> reports = recorder.progress(c.id);
        // A file task with no known length reports no progress at all, while a data task does
        // report and gives -1 as the expected size.
        if (c.expected == 0) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_FALSE(reports.empty());
        int64_t previous = 0;
        int64_t steps = 0;
        for (const Event& e : reports) {
            // The total must grow with each report, so a repeated or empty report fails here.
            EXPECT_GT(e.total, previous);
            EXPECT_EQ(e.expected, c.expected);
            // File tasks report the bytes since the last report; data tasks all they hold.
            EXPECT_EQ(e.received, c.file ? e.total - previous : e.total);
            // With reports at 400 and 1024 KiB, a file task gives 400 + 624 = 1024, but a data
            // task gives 400 + 1024 = 1424. The sum has a fixed value only for file tasks, so the
            // last check below compares a data task's sum with itself.
            steps += e.received;
            previous = e.total;
        }
        EXPECT_EQ(previous, 1024 * 1024);
        EXPECT_EQ(steps, c.file ? 1024 * 1024 : steps);
    }
}

TEST_F(DownloaderTest, AtMostTheLimitRunAndWaitingTasksStartInCreationOrder)
{
    // The server takes these requests but does not finish them until released, so the test decides
    // when a running place becomes free.
    const HttpFault hold = HttpFault::holding();
    for (const char* path : {"/q0", "/q1", "/q2", "/q3", "/q4", "/late"}) {
        m_server.setFile(path, path);
        m_server.setFault(path, hold);
    }
    // Lists the paths in the order the requests reached the server, which shows the order in which
    // tasks started.
    auto arrived = [&] {
        std::vector<std::string> paths;
        for (const HttpRequest& r : m_server.requests())
            paths.push_back(r.path);
        return paths;
    };

    // The hints are the number of running tasks, the timeout in seconds and the suffix of the
    // partial file.
    Downloader downloader(DownloaderHints{2, 30, ".tmp"});
    Recorder recorder;
    recorder.attach(downloader);
    for (int i = 0; i < 5; ++i)
        downloader.createDownloadDataTask(m_server.url("/q" + std::to_string(i)), "q" + std::to_string(i));
    ASSERT_TRUE(m_server.waitForRequests(2));
    // Two requests have arrived already; the extra time gives a wrongly started third one the
    // chance to show itself.
    pumpFor(100ms);
    EXPECT_EQ(arrived(), (std::vector<std::string>{"/q0", "/q1"}));

    // One finished transfer frees one place, and the oldest waiting task must take it.
    m_server.release("/q0");
    ASSERT_TRUE(m_server.waitForRequests(3));
    EXPECT_EQ(arrived().back(), "/q2");
    // A task made while two run waits too, however the earlier ones were queued.
    downloader.createDownloadDataTask(m_server.url("/late"), "late");
    pumpFor(100ms);
    // Still three requests in all: /q1 and /q2 hold both places, so /q3, /q4 and the new task
    // wait.
    EXPECT_EQ(arrived().size(), 3u);

    m_server.release("/q1");
    ASSERT_TRUE(m_server.waitForRequests(4));
    EXPECT_EQ(arrived().back(), "/q3");
    // Frees both places at once; /q4 and then /late, the last two in the queue, fill them.
    for (const char* path : {"/q2", "/q3"})
        m_server.release(path);
    ASSERT_TRUE(m_server.waitForRequests(6));
    m_server.releaseAll();
    ASSERT_TRUE(pumpUntilFinals(recorder, 6));

    EXPECT_EQ(arrived(), (std::vector<std::string>{"/q0", "/q1", "/q2", "/q3", "/q4", "/late"}));
    // The server's own count covers the whole test, including moments between the checks above.
    EXPECT_EQ(m_server.maxConcurrentRequests(), 2);
    for (const Event& e : recorder.finals())
        EXPECT_EQ(e.kind, Event::Kind::DataSuccess) << e.id;
}

TEST_F(DownloaderTest, StatusErrorsFailFileTasksWithoutTouchingTheirFilesAndDataTasksTakeTheErrorPage)
{
    // The fault answers in place of the file, so this text turning up anywhere would mean the
    // fault was not applied.
    m_server.setFile("/missing", "never served");
    m_server.setFile("/moved", "never served");
    m_server.setFault("/missing", HttpFault::answering(404, "<html>no such file</html>"));
    m_server.setFault("/broken", HttpFault::answering(500, "<html>no such file</html>"));
    HttpFault moved;
    moved.redirectTo = "/missing";
    m_server.setFault("/moved", moved);

    struct Case
    {
        const char* id;
        const char* path;
        int status;
    };
    const Case cases[] = {
        {"404", "/missing", 404},
        {"500", "/broken", 500},
        {"404 after a redirect", "/moved", 404},
    };
    // Set up before the downloader, so its messages are caught from the first one.
    test::LogCapture log;
    Downloader downloader;
    Recorder recorder;
    recorder.attach(downloader);
    for (const Case& c : cases) {
        // An installed file, and a partial file of an earlier attempt: neither may change.
        m_dir.write(std::string("files/") + c.id, "installed");
        m_dir.write(std::string("files/") + c.id + ".tmp", "partial");
        // The query is there to be looked for later: it belongs in the task's error text but must
        // not reach the log.
        downloader.createDownloadFileTask(m_server.url(c.path) + "?token=secret", m_dir.at("files/") + c.id, c.id);
        downloader.createDownloadDataTask(m_server.url(c.path), std::string("data ") + c.id);
    }
    ASSERT_TRUE(pumpUntilFinals(recorder, 6));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<Event> file = recorder.finals(c.id);
        ASSERT_EQ(file.size(), 1u);
        EXPECT_EQ(file[0].kind, Event::Kind::Error);
        EXPECT_EQ(file[0].code, DownloadTask::ERROR_PLATFORM);
        // 0 because the transfer itself worked and only the status was bad; a failed connection
        // gives a value other than 0.
        EXPECT_EQ(file[0].internal, 0);
        // The text names the first request's URL, not the one redirected to.
        EXPECT_EQ(file[0].text, "Downloader: Failed to download " + m_server.url(c.path) +
                                    "?token=secret with status code (" + std::to_string(c.status) + ")");
        EXPECT_EQ(test::TempDir::read(m_dir.at("files/") + c.id), "installed");
        EXPECT_EQ(test::TempDir::read(m_dir.at("files/") + c.id + ".tmp"), "partial");

        const std::vector<Event> data = recorder.finals(std::string("data ") + c.id);
        ASSERT_EQ(data.size(), 1u);
        // A data task does not judge the status. Its caller receives the body of the error page as
        // a success and has to examine the content.
        EXPECT_EQ(data[0].kind, Event::Kind::DataSuccess);
        EXPECT_EQ(data[0].data, "<html>no such file</html>");
    }
    EXPECT_NE(log.text().find("Downloader: " + m_server.url("/missing") + " failed with status code (404)"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(log.text().find("secret"), std::string::npos);
}

// Separates two ways of failing: parameters refused before the create call returns, and requests
// that start and fail later.
TEST_F(DownloaderTest, BadParametersAreRefusedInsideTheCreateCallAndBadUrlsFailLater)
{
    const std::string kLeaves = "Storage path may not hold \"..\" or leave the writable folder.";
    m_dir.makeDirectory("writable");
    // The link sits inside the writable folder but leads to its parent. "out/x.bin" holds no "..",
    // so only following the link shows that it leaves the folder.
    ASSERT_EQ(::symlink(m_dir.path().c_str(), m_dir.at("writable/out").c_str()), 0);
    struct Case
    {
        const char* name;
        bool file;
        std::string url;
        std::string path;
        int code;
        std::string text; // checked when not empty
    };
    // Absolute paths outside the writable folder are accepted in the other tests; the one here is
    // refused for its "..". The three rows with -3 have well-formed parameters and fail only once
    // the transfer is tried.
    const Case cases[] = {
        {"file, empty URL", true, "", "a.bin", -1, "URL or storage path is empty."},
        {"file, empty path", true, "http://127.0.0.1:1/a", "", -1, "URL or storage path is empty."},
        {"data, empty URL", false, "", "", -1, "URL or is empty."},
        {"path climbing out", true, "http://127.0.0.1:1/a", "patch/../../.bashrc", -1, kLeaves},
        {"absolute path climbing out", true, "http://127.0.0.1:1/a", m_dir.at("a/../../b"), -1, kLeaves},
        {"path through a link out", true, "http://127.0.0.1:1/a", "out/x.bin", -1, kLeaves},
        {"malformed URL", false, "http://[nonsense", "", -3, ""},
        {"not a web scheme", true, "file:///etc/hostname", "copied", -3, ""},
        {"nothing listening", false, "http://127.0.0.1:1/a", "", -3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Downloader downloader;
        Recorder recorder;
        recorder.attach(downloader);
        const std::shared_ptr<const DownloadTask> task =
            c.file ? downloader.createDownloadFileTask(c.url, c.path, c.name)
                   : downloader.createDownloadDataTask(c.url, c.name);
        // No frame has run since the create call, so the one error must have been reported inside
        // it, and no task is returned.
        if (c.code == DownloadTask::ERROR_INVALID_PARAMETERS) {
            EXPECT_FALSE(task);
            ASSERT_EQ(recorder.finals().size(), 1u);
        } else {
            EXPECT_TRUE(task);
            // The task exists and nothing has been reported yet; the error needs frames to arrive.
            EXPECT_TRUE(recorder.finals().empty());
            ASSERT_TRUE(pumpUntilFinals(recorder, 1));
        }
        const Event e = recorder.finals()[0];
        EXPECT_EQ(e.kind, Event::Kind::Error);
        EXPECT_EQ(e.id, c.name);
        EXPECT_EQ(e.code, c.code);
        // A row without a text expects the transfer layer's own error number instead, whose
        // wording is not fixed here.
        if (!c.text.empty())
            EXPECT_EQ(e.text, c.text);
        else
            EXPECT_NE(e.internal, 0);
    }
    // /etc/hostname must not be copied through a file URL given as the source.
    EXPECT_FALSE(exists(m_dir.at("writable/copied")));
}

TEST_F(DownloaderTest, DestroyingMidDownloadLeavesThePartialFileAndTheNextTaskResumesIt)
{
    const std::string content = patterned(256 * 1024, 3);
    m_server.setFile("/big", content);
    const std::string storage = m_dir.at("big.bin");
    // Keeps 100 of the 256 KiB, so the next request must begin at byte 100 * 1024 = 102400.
    leavePartialFile("/big", storage, 100 * 1024);
    EXPECT_EQ(fileSize(storage + ".tmp"), 100 * 1024);
    EXPECT_FALSE(exists(storage));

    Downloader downloader;
    Recorder recorder;
    recorder.attach(downloader);
    // This downloader is a new object; what it continues from is the partial file left on disk.
    downloader.createDownloadFileTask(m_server.url("/big"), storage, "big");
    ASSERT_TRUE(pumpUntilFinals(recorder, 1));
    EXPECT_EQ(recorder.finals()[0].kind, Event::Kind::FileSuccess);
    EXPECT_EQ(test::TempDir::read(storage), content);
    EXPECT_FALSE(exists(storage + ".tmp"));
    EXPECT_FALSE(exists(storage + ".tmp.resume"));

    const std::vector<HttpRequest> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("range"), "bytes=102400-");
    // If-Range makes the range conditional: the server sends the rest only if the content still
    // has this tag, and the whole content otherwise.
    EXPECT_EQ(requests[0].header("if-range"), m_server.etagOf("/big"));
    EXPECT_EQ(requests[0].status, 206);
    // Progress counts the whole file, the kept part included.
    const std::vector<Event> reports = recorder.progress("big");
    ASSERT_FALSE(reports.empty());
    // Without the kept part the last total would be 156 KiB rather than 256.
    EXPECT_EQ(reports.back().total, 256 * 1024);
    EXPECT_EQ(reports.back().expected, 256 * 1024);
}

TEST_F(DownloaderTest, AResumedFileIsRightWhateverTheServerDoesWithTheRange)
{
    const std::string original = patterned(200 * 1024, 4);
    // Still longer than the 80 KiB already kept, so the old range remains valid for it and only
    // the validator shows that the content changed.
    const std::string changed = patterned(150 * 1024, 5);
    struct Case
    {
        const char* name;
        std::function<void(LoopbackHttpServer&)> serverChange;
        bool validators;
        // One entry per request in order; the refused range is the case that needs two.
        std::vector<std::string> rangesSent;
        std::vector<int> statuses;
        std::string expected;
    };
    const Case cases[] = {
        {"the server honours the range", [](LoopbackHttpServer&) {}, true, {"bytes=81920-"}, {206}, original},
        {"the server ignores the range",
         [](LoopbackHttpServer& s) {
             // The answer is the whole file with status 200. The kept bytes must be dropped;
             // appending would give 80 + 200 = 280 KiB.
             HttpFault f;
             f.ignoreRange = true;
             s.setFault("/f", f);
         },
         true,
         {"bytes=81920-"},
         {200},
         original},
        {"the server refuses the range",
         [](LoopbackHttpServer& s) {
             HttpFault f = HttpFault::answering(416);
             // Refuses only the first request, so the second attempt, made without a range, gets
             // the whole file.
             f.times = 1;
             s.setFault("/f", f);
         },
         true,
         {"bytes=81920-", ""},
         {416, 200},
         original},
        {"the content changed", [&](LoopbackHttpServer& s) { s.setFile("/f", changed); }, true, {"bytes=81920-"},
         {200}, changed},
        {"the first answer had no validator", [](LoopbackHttpServer&) {}, false, {""}, {200}, original},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew each round, because one case replaces the content.
        m_server.setFile("/f", original);
        const std::string storage = m_dir.at("f.bin");
        leavePartialFile("/f", storage, 80 * 1024, c.validators);
        // Must come after the partial file is left, since that step clears the fault set on this
        // path.
        c.serverChange(m_server);

        Downloader downloader;
        Recorder recorder;
        recorder.attach(downloader);
        downloader.createDownloadFileTask(m_server.url("/f"), storage, "f");
        ASSERT_TRUE(pumpUntilFinals(recorder, 1));
        EXPECT_EQ(recorder.finals()[0].kind, Event::Kind::FileSuccess) << recorder.finals()[0].text;
        EXPECT_TRUE(test::TempDir::read(storage) == c.expected);
        EXPECT_FALSE(exists(storage + ".tmp"));

        std::vector<std::string> ranges;
        std::vector<int> statuses;
        for (const HttpRequest& r : m_server.requests()) {
            ranges.push_back(r.header("range"));
            statuses.push_back(r.status);
        }
        // The finished file alone would not show a needless full download; the ranges and statuses
        // do.
        EXPECT_EQ(ranges, c.rangesSent);
        EXPECT_EQ(statuses, c.statuses);
        // All cases share one path and one file, so faults, log and result are cleared before the
        // next round.
        m_server.clearFaults();
        m_server.clearLog();
        ::unlink(storage.c_str());
    }
}

TEST_F(DownloaderTest, AServerFailingMidBodyIsReportedAndWhatIsStoredStays)
{
    const std::string content = patterned(200 * 1024, 6);
    m_server.setFile("/f", content);
    struct Case
    {
        const char* name;
        HttpFault fault;
        uint32_t timeout;
    };
    // Each fault sends the first 64 KiB and then fails in its own way, so the stored size is
    // known.
    auto cut = [](HttpFault::Cut how) { return HttpFault::cutting(how, 64 * 1024); };
    const Case cases[] = {
        {"connection reset", cut(HttpFault::Cut::Reset), 30},
        {"body shorter than its length", cut(HttpFault::Cut::Close), 30},
        {"server stops sending", cut(HttpFault::Cut::Stall), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string storage = m_dir.at("installed.bin");
        // Written again each round, because the retry at the end of the previous one replaced it.
        m_dir.write("installed.bin", "the installed version");
        m_server.setFault("/f", c.fault);

        test::LogCapture log;
        {
            // The inner block destroys this downloader before the files are checked and the retry
            // begins, so the two do not work on the same partial file.
            Downloader downloader(DownloaderHints{4, c.timeout, ".tmp"});
            Recorder recorder;
            recorder.attach(downloader);
            downloader.createDownloadFileTask(m_server.url("/f"), storage, "file");
            downloader.createDownloadDataTask(m_server.url("/f"), "data");
            ASSERT_TRUE(pumpUntilFinals(recorder, 2));
            for (const Event& e : recorder.finals()) {
                EXPECT_EQ(e.kind, Event::Kind::Error) << e.id;
                EXPECT_EQ(e.code, DownloadTask::ERROR_PLATFORM) << e.id;
                // The connection itself failed, so the transfer layer's error number must be
                // passed on.
                EXPECT_NE(e.internal, 0) << e.id;
            }
        }
        EXPECT_NE(log.text().find("Downloader: " + m_server.url("/f") + " failed: "), std::string::npos)
            << log.text();
        EXPECT_EQ(test::TempDir::read(storage), "the installed version");
        // Every byte that arrived before the failure must be on disk, or the range of the retry
        // below would start elsewhere.
        EXPECT_EQ(fileSize(storage + ".tmp"), 64 * 1024);

        // Once the server is well, the next attempt fetches only the rest.
        m_server.clearFault("/f");
        m_server.clearLog();
        Downloader downloader;
        Recorder recorder;
        recorder.attach(downloader);
        downloader.createDownloadFileTask(m_server.url("/f"), storage, "retry");
        ASSERT_TRUE(pumpUntilFinals(recorder, 1));
        EXPECT_EQ(recorder.finals()[0].kind, Event::Kind::FileSuccess);
        EXPECT_TRUE(test::TempDir::read(storage) == content);
        ASSERT_EQ(m_server.requests().size(), 1u);
        EXPECT_EQ(m_server.requests()[0].header("range"), "bytes=65536-");
    }
}

// The download itself can succeed here; the obstacle is on disk, and the error code must say so.
TEST_F(DownloaderTest, FilesThatCannotBePlacedFailWithAFileError)
{
    m_server.setFile("/f", "content");
    m_dir.makeDirectory("a folder");
    m_dir.write("a file", "x");
    struct Case
    {
        const char* name;
        std::string storagePath;
    };
    const Case cases[] = {
        {"the path is a folder", m_dir.at("a folder")},
        {"a parent is a file", m_dir.at("a file/inside.bin")},
    };
    // Both tasks run in one downloader, so the failure of one must not keep the other from
    // reporting.
    Downloader downloader;
    Recorder recorder;
    recorder.attach(downloader);
    for (const Case& c : cases)
        downloader.createDownloadFileTask(m_server.url("/f"), c.storagePath, c.name);
    ASSERT_TRUE(pumpUntilFinals(recorder, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(recorder.finals(c.name).size(), 1u);
        EXPECT_EQ(recorder.finals(c.name)[0].code, DownloadTask::ERROR_FILE_OPERATION);
    }
    // The file standing in the way of a folder must not be replaced to make room.
    EXPECT_EQ(test::TempDir::read(m_dir.at("a file")), "x");
}

TEST_F(DownloaderTest, TheSizeLimitStopsLargerContent)
{
    m_server.setFile("/small", patterned(1000));
    m_server.setFile("/large", patterned(5000));
    m_server.setFile("/large-chunked", patterned(5000));
    HttpFault chunked;
    chunked.chunked = true;
    m_server.setFault("/large-chunked", chunked);

    // With 4096 as the limit, 1000 bytes pass and 5000 do not.
    DownloaderHints hints;
    hints.maxSizeInBytes = 4096;
    Downloader downloader(hints);
    Recorder recorder;
    recorder.attach(downloader);
    downloader.createDownloadDataTask(m_server.url("/small"), "small");
    downloader.createDownloadDataTask(m_server.url("/large"), "large");
    // No length is declared here, so the limit can only be applied by counting the bytes as they
    // come in.
    downloader.createDownloadDataTask(m_server.url("/large-chunked"), "large chunked");
    downloader.createDownloadFileTask(m_server.url("/large-chunked"), m_dir.at("large.bin"), "large file");
    ASSERT_TRUE(pumpUntilFinals(recorder, 4));

    EXPECT_EQ(recorder.finals("small").at(0).kind, Event::Kind::DataSuccess);
    for (const char* id : {"large", "large chunked", "large file"}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(recorder.finals(id).size(), 1u);
        EXPECT_EQ(recorder.finals(id)[0].code, DownloadTask::ERROR_PLATFORM);
    }
    // Content that was stopped by the limit must not appear under its final name, even in part.
    EXPECT_FALSE(exists(m_dir.at("large.bin")));
}

TEST_F(DownloaderTest, NoCallbackRunsAfterTheDownloaderIsGone)
{
    m_server.setFile("/done", "done");
    m_server.setFile("/held", "held");
    m_server.setFault("/held", HttpFault::holding());
    m_server.setFault("/gone", HttpFault::answering(404));

    // Destroyed with finished transfers still queued for the main thread, and one in flight.
    Recorder recorder;
    {
        // The recorder is declared outside this block and outlives the downloader, so a late
        // callback would be recorded and not lost.
        Downloader downloader;
        recorder.attach(downloader);
        downloader.createDownloadDataTask(m_server.url("/done"), "done");
        downloader.createDownloadFileTask(m_server.url("/done"), m_dir.at("done.bin"), "done file");
        downloader.createDownloadFileTask(m_server.url("/held"), m_dir.at("held.bin"), "held");
        // Waits on the server's log and runs no frames, so the results of the two finished
        // transfers are still undelivered when the block ends.
        ASSERT_TRUE(m_server.waitFor([](const std::vector<HttpRequest>& log) {
            int completed = 0;
            for (const HttpRequest& r : log)
                completed += r.completed ? 1 : 0;
            return log.size() == 3 && completed == 2;
        }));
        // The server is done, but the downloader's thread may still be taking in the last bytes;
        // this gives it time to queue its results.
        std::this_thread::sleep_for(50ms);
    }
    // Whatever was queued gets its chance to run now, with the downloader already destroyed.
    pumpFor(100ms);
    EXPECT_TRUE(recorder.events.empty());

    // A callback that destroys its downloader ends the deliveries there.
    auto downloader = std::make_unique<Downloader>();
    int errors = 0;
    // The function being run is a member of the object it destroys, so the count is raised before
    // the reset and nothing is used after it.
    downloader->onTaskError = [&](const DownloadTask&, int, int, const std::string&) {
        ++errors;
        downloader.reset();
    };
    for (int i = 0; i < 3; ++i)
        downloader->createDownloadFileTask(m_server.url("/gone"), m_dir.at("gone" + std::to_string(i)));
    // The log still holds the three requests of the first half, so the new ones are entries 3 to
    // 5. All three failures must be there before any is delivered.
    ASSERT_TRUE(m_server.waitFor([](const std::vector<HttpRequest>& log) {
        return log.size() == 6 && log[3].completed && log[4].completed && log[5].completed;
    }));
    // The first delivery destroys the downloader, whose thread is joined by then: whatever it reported is queued
    // already, and a few more frames run it.
    ASSERT_TRUE(pumpUntil([&] { return errors > 0; }));
    pumpFor(100ms);
    // Three errors were ready; the first delivery destroyed the downloader, so the other two must
    // be dropped.
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(downloader);
}

TEST_F(DownloaderTest, HintsThatWouldStallOrSpoilTransfersAreMended)
{
    // No running tasks at all would leave every task waiting; no suffix would put partial bytes on the path itself.
    m_server.setFile("/f", patterned(32 * 1024, 9));
    m_server.setFault("/f", HttpFault::cutting(HttpFault::Cut::Stall, 1000));
    m_dir.write("kept.bin", "installed");
    // Asks for 0 running tasks and an empty suffix.
    Downloader downloader(DownloaderHints{0, 30, ""});
    Recorder recorder;
    recorder.attach(downloader);
    downloader.createDownloadFileTask(m_server.url("/f"), m_dir.at("kept.bin"), "f");
    // Shows both corrections at once: a task is running in spite of the limit of 0, and its bytes
    // go to a .tmp file in spite of the empty suffix.
    ASSERT_TRUE(waitForFileSize(m_dir.at("kept.bin.tmp"), 1000));
    EXPECT_EQ(test::TempDir::read(m_dir.at("kept.bin")), "installed");
    // Lets the stalled answer go on, so the same transfer can finish and replace the installed
    // file.
    m_server.release("/f");
    ASSERT_TRUE(pumpUntilFinals(recorder, 1));
    EXPECT_EQ(recorder.finals()[0].kind, Event::Kind::FileSuccess);
    EXPECT_TRUE(test::TempDir::read(m_dir.at("kept.bin")) == patterned(32 * 1024, 9));
}

// Two tasks for one path would share one partial file, so the second must wait for the first even
// when there is room to run both.
TEST_F(DownloaderTest, TasksForOnePathRunOneAfterTheOther)
{
    m_server.setFile("/first", patterned(64 * 1024, 7));
    m_server.setFile("/second", patterned(64 * 1024, 8));
    Downloader downloader;
    Recorder recorder;
    recorder.attach(downloader);
    const std::string storage = m_dir.at("shared.bin");
    downloader.createDownloadFileTask(m_server.url("/first"), storage, "first");
    downloader.createDownloadFileTask(m_server.url("/second"), storage, "second");
    ASSERT_TRUE(pumpUntilFinals(recorder, 2));
    EXPECT_EQ(recorder.finals()[0].id, "first");
    EXPECT_EQ(recorder.finals()[1].kind, Event::Kind::FileSuccess);
    // The later task has the last word on the content; mixed bytes of the two would match neither
    // pattern.
    EXPECT_TRUE(test::TempDir::read(storage) == patterned(64 * 1024, 8));
    // The order of the callbacks alone would not rule out an overlap; the server's count does.
    EXPECT_EQ(m_server.maxConcurrentRequests(), 1);
}

} // namespace
} // namespace gx::network
