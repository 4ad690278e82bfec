/*
 * Exercises the callback forms of the FileUtils operations, which run as FILE_IO tasks and report
 * back through a scheduler. The fixture installs its own scheduler, queues a marker task to learn
 * when the worker has caught up, and then updates the scheduler on the test thread, where the
 * callbacks append to one shared record. Tests compare that record and the disk with what they
 * asked for. A test that holds the worker has to open its gate before pumping, because the marker
 * waits behind the held task.
 */
#include "gx/files/file_utils.h"

#include "gx/base/async_task_pool.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/pump_until.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

using test::isDirectory;
using test::join;
using test::TempDir;
using TaskType = AsyncTaskPool::TaskType;

// Only a guard against a hang turning into a stuck run; no result depends on it.
constexpr auto kDeadlockGuard = std::chrono::seconds(30);
// Scheduler updates tried before a test gives up on its callbacks.
constexpr int kMaxPumps = 8;

// Opened once by one thread, waited on by another.
class Signal {
public:
    // The flag changes under the mutex, so a waiter cannot check it, miss the notification and
    // then sleep. It is not reset, so a wait that starts after this call returns at once.
    void set()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
        m_condition.notify_all();
    }
    // Gives false only when the guard time runs out with the flag still unset. The predicate
    // absorbs spurious wakeups and covers a signal that was set before the wait began.
    bool wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, kDeadlockGuard, [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_set = false;
};

// Counts an entry of any kind, file or directory. Any failure of stat reads as absent.
bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// One callback as the main thread saw it.
struct Call {
    std::string what;
    std::string result;
    // Compared with the test's own thread id, to show that the callback did not run on the worker.
    std::thread::id thread;
};

// The singleton rooted in a fresh temporary directory, and a scheduler of the test's own installed as the main
// one, so every completion can be pumped here.
class FileUtilsAsyncTest : public ::testing::Test {
protected:
    // The scheduler goes in before the test body makes a request, because a completion is
    // delivered to the scheduler that was installed at the time of the call. A failed assertion
    // here skips the body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_files = FileUtils::getInstance();
        ASSERT_NE(m_files, nullptr);
        m_files->setDefaultResourceRootPath(m_dir.path());
        detail::setMainThreadScheduler(m_scheduler);
    }
    void TearDown() override
    {
        // A test that left early through a failed assertion may not have opened its gate. Without
        // this the settle below would sit behind the held task until the guard time ran out.
        // Opening an open gate changes nothing.
        if (m_gate)
            m_gate->set();
        // Nothing of this test may still be queued when its directory and singleton go.
        settle();
        // Uninstalled before the release further down, so the main-scheduler setting does not go
        // on naming an object this fixture has given up.
        detail::setMainThreadScheduler(nullptr);
        // Completions give their scheduler reference back through the autorelease pool.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The one reference left is the fixture's own from construction. A higher count means that
        // some completion still holds the scheduler, and the release below would not be the last.
        EXPECT_EQ(1u, m_scheduler->getReferenceCount());
        m_scheduler->release();
        FileUtils::destroyInstance();
    }

    // Blocks the FILE_IO worker until the returned signal is set, so later requests wait behind it.
    std::shared_ptr<Signal> holdWorker()
    {
        // The task takes its own copy of the pointer, so the signal lives as long as either side
        // needs it. The fixture remembers the latest gate only, which is the one TearDown can
        // open.
        m_gate = std::make_shared<Signal>();
        AsyncTaskPool::getInstance()->enqueue(TaskType::FILE_IO, nullptr, nullptr, [gate = m_gate] { gate->wait(); });
        return m_gate;
    }
    // Waits until the worker has run everything queued so far (their completions are posted by then), then runs
    // one scheduler update.
    void settle()
    {
        // Shared with the task rather than kept on the stack: if the wait times out and this
        // function returns, the task can still set the signal later.
        auto reached = std::make_shared<Signal>();
        AsyncTaskPool::getInstance()->enqueue(TaskType::FILE_IO, nullptr, nullptr, [reached] { reached->set(); });
        // A failed assertion leaves only this helper, not the calling test, and skips the update.
        ASSERT_TRUE(reached->wait());
        m_scheduler->update(0.0f);
    }
    // Pumps until count callbacks have arrived, at most kMaxPumps updates.
    bool pumpUntil(size_t count)
    {
        // Tests for at least count, so that pumping stops even when too many callbacks arrive. The
        // return below then insists on the exact number: 3 calls where 2 were expected end the
        // pumping but give false.
        const auto arrived = [this, count] { return m_calls.size() >= count; };
        test::Pump pump{[this] { settle(); }};
        // No pause is needed between rounds, because settle() itself blocks until the worker has
        // caught up.
        pump.pause = std::chrono::milliseconds(0);
        pump.maxRounds = kMaxPumps;
        return (arrived() || test::pumpUntil(pump, arrived)) && m_calls.size() == count;
    }

    // Turns the answer into text, so that bool, size and list results fit the same Call record.
    // The label is captured by value because the callback runs long after this function's argument
    // is gone.
    std::function<void(bool)> flag(const std::string& what)
    {
        return [this, what](bool result) { add(what, result ? "true" : "false"); };
    }
    std::function<void(int64_t)> size(const std::string& what)
    {
        return [this, what](int64_t result) { add(what, std::to_string(result)); };
    }
    // Entries of one directory come in the system's order, so they are compared sorted.
    std::function<void(std::vector<std::string>)> list(const std::string& what, bool sorted)
    {
        return [this, what, sorted](std::vector<std::string> result) {
            // In byte order '.' (46) comes before '/' (47), so the entry ending in "/../" sorts
            // ahead of the one ending in "/./". The expected text of the list case relies on that.
            if (sorted)
                std::sort(result.begin(), result.end());
            add(what, join(result));
        };
    }
    void add(const std::string& what, const std::string& result)
    {
        // Takes no lock, which holds only while callbacks stay on the test thread. The thread id
        // is stored so that tests can check exactly that.
        m_calls.push_back({what, result, std::this_thread::get_id()});
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> whats;
        for (const Call& call : m_calls)
            whats.push_back(call.what);
        return whats;
    }

    TempDir m_dir;
    FileUtils* m_files = nullptr;
    // Starts with one reference, owned by the fixture and given back in TearDown.
    Scheduler* m_scheduler = new Scheduler();
    std::shared_ptr<Signal> m_gate;
    // Written by callbacks, which run on this (the main) thread only.
    std::vector<Call> m_calls;
};

TEST_F(FileUtilsAsyncTest, EachOperationCallsBackOnTheMainThreadWithItsResult)
{
    const std::string root = m_dir.path();
    const std::string tree = root + "tree";
    // Seven bytes, the "7" that the size case expects.
    m_dir.write("present.txt", "1234567");
    m_dir.write("gone.txt", "x");
    m_dir.write("r1.txt", "r");
    m_dir.write("p1.txt", "p");
    m_dir.write("doomed/inner/f.txt", "f");
    m_dir.write("tree/sub/b.txt", "b");
    m_dir.makeDirectory("empty");

    Data data;
    // Holds a zero byte and a 255, so a write that stopped at a terminator or went through text
    // would show up in the comparison below.
    const unsigned char bytes[] = {0, 1, 2, 255};
    data.copy(bytes, sizeof(bytes));
    const ValueMap map = {{"name", Value("gx")}, {"count", Value(3)}};
    const ValueVector vector = {Value("a"), Value(2)};

    // start receives the case's own name and passes it on as the label, so the recorded call can
    // be matched with the case by index.
    struct Case {
        std::string what;
        std::function<void(const std::string& what)> start;
        std::string expected;
    };
    // The requests run in this order against one directory, so cases that change the disk use
    // names of their own. Failure has several forms: a bare name that resolves to nothing has size
    // 0, while an absolute path with no file gives -1. A missing directory and an empty tree both
    // list as nothing. The flat list includes the "." and ".." entries, the recursive one does
    // not.
    const std::vector<Case> cases = {
        {"write string", [&](auto& w) { m_files->writeStringToFile("text", root + "s.txt", flag(w)); }, "true"},
        {"write string, no directory",
         [&](auto& w) { m_files->writeStringToFile("text", root + "none/s.txt", flag(w)); }, "false"},
        {"write data", [&](auto& w) { m_files->writeDataToFile(data, root + "d.bin", flag(w)); }, "true"},
        {"write map", [&](auto& w) { m_files->writeValueMapToFile(map, root + "m.plist", flag(w)); }, "true"},
        {"write vector", [&](auto& w) { m_files->writeValueVectorToFile(vector, root + "v.plist", flag(w)); }, "true"},
        {"write vector holding NONE",
         [&](auto& w) { m_files->writeValueVectorToFile({Value()}, root + "n.plist", flag(w)); }, "false"},
        {"file exists", [&](auto& w) { m_files->isFileExist("present.txt", flag(w)); }, "true"},
        {"file missing", [&](auto& w) { m_files->isFileExist("missing.txt", flag(w)); }, "false"},
        {"directory exists", [&](auto& w) { m_files->isDirectoryExist(tree, flag(w)); }, "true"},
        {"directory missing", [&](auto& w) { m_files->isDirectoryExist(root + "nowhere", flag(w)); }, "false"},
        {"create directory", [&](auto& w) { m_files->createDirectory(root + "new/deep", flag(w)); }, "true"},
        {"remove directory", [&](auto& w) { m_files->removeDirectory(root + "doomed", flag(w)); }, "true"},
        {"remove file", [&](auto& w) { m_files->removeFile("gone.txt", flag(w)); }, "true"},
        {"remove missing file", [&](auto& w) { m_files->removeFile("missing.txt", flag(w)); }, "false"},
        {"rename in directory", [&](auto& w) { m_files->renameFile(root, "r1.txt", "r2.txt", flag(w)); }, "true"},
        {"rename path", [&](auto& w) { m_files->renameFile(root + "p1.txt", root + "p2.txt", flag(w)); }, "true"},
        {"rename missing", [&](auto& w) { m_files->renameFile(root + "no1", root + "no2", flag(w)); }, "false"},
        {"size", [&](auto& w) { m_files->getFileSize("present.txt", size(w)); }, "7"},
        {"size of unknown name", [&](auto& w) { m_files->getFileSize("missing.txt", size(w)); }, "0"},
        {"size of missing path", [&](auto& w) { m_files->getFileSize(root + "missing.txt", size(w)); }, "-1"},
        {"list", [&](auto& w) { m_files->listFilesAsync("tree", list(w, true)); },
         tree + "/../|" + tree + "/./|" + tree + "/sub/"},
        {"list missing", [&](auto& w) { m_files->listFilesAsync("nowhere", list(w, true)); }, ""},
        {"list tree", [&](auto& w) { m_files->listFilesRecursivelyAsync("tree", list(w, false)); },
         tree + "/sub/|" + tree + "/sub/b.txt"},
        {"list empty tree", [&](auto& w) { m_files->listFilesRecursivelyAsync("empty", list(w, false)); }, ""},
    };
    // Every operation is requested before the first pump, so the order check below covers the
    // whole batch and not one request at a time.
    for (const Case& c : cases)
        c.start(c.what);
    // Passing means that m_calls has exactly one entry per case, which makes the shared index in
    // the loop below valid.
    ASSERT_TRUE(pumpUntil(cases.size()));

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cases[i].what, m_calls[i].what) << "callbacks come in call order";
        EXPECT_EQ(cases[i].expected, m_calls[i].result);
        EXPECT_EQ(std::this_thread::get_id(), m_calls[i].thread);
    }

    // The callbacks said "true"; from here on the disk is checked for the same thing. A file that
    // cannot be read compares as "?" and fails the check instead of throwing.
    EXPECT_EQ("text", TempDir::read(root + "s.txt").value_or("?"));
    // The length is given explicitly because the literal begins with a zero byte and would
    // otherwise make an empty string.
    EXPECT_EQ(std::string("\0\1\2\xff", 4), TempDir::read(root + "d.bin").value_or("?"));
    const ValueMap written = m_files->getValueMapFromFile(root + "m.plist");
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ("gx", written.at("name").asString());
    EXPECT_EQ(3, written.at("count").asInt());
    const ValueVector writtenVector = m_files->getValueVectorFromFile(root + "v.plist");
    ASSERT_EQ(2u, writtenVector.size());
    EXPECT_EQ("a", writtenVector[0].asString());
    EXPECT_TRUE(isDirectory(root + "new/deep"));
    EXPECT_FALSE(exists(root + "doomed"));
    EXPECT_FALSE(exists(root + "gone.txt"));
    EXPECT_TRUE(exists(root + "r2.txt"));
    EXPECT_TRUE(exists(root + "p2.txt"));
}

TEST_F(FileUtilsAsyncTest, WritesBeforeTheCallbackAndLeavesTheCallersObjectsAlone)
{
    const std::string path = m_dir.at("out.txt");
    const std::string mapPath = m_dir.at("out.plist");
    std::string text = "kept";
    // NONE values sit at the top level and one level down, so the checks below can tell whether
    // compaction reached the nested map and whose copy it touched.
    ValueMap map = {{"key", Value("value")}, {"hole", Value()}, {"inner", Value(ValueMap{{"gap", Value()}})}};

    // The file is read inside the callback, so the record holds what was on disk at that moment
    // and not what arrived by the end of the test.
    m_files->writeStringToFile(text, path, [&](bool written) {
        add("text", written ? TempDir::read(path).value_or("missing") : "not written");
    });
    m_files->writeValueMapToFile(map, mapPath, [&](bool written) {
        add("map", written && exists(mapPath) ? "written" : "not written");
    });
    ASSERT_TRUE(pumpUntil(2));

    EXPECT_EQ("kept", m_calls[0].result) << "the file holds the text when the callback runs";
    EXPECT_EQ("written", m_calls[1].result);
    EXPECT_EQ("kept", text);
    // Only the task's own copy of the map was compacted.
    ASSERT_EQ(3u, map.size());
    EXPECT_EQ(Value::Type::NONE, map.at("hole").getType());
    EXPECT_EQ(1u, map.at("inner").asValueMap().size());
    const ValueMap written = m_files->getValueMapFromFile(mapPath);
    EXPECT_EQ(1u, written.count("key"));
    EXPECT_EQ(0u, written.count("hole"));
    // Dropping "gap" leaves "inner" in place as an empty map; a container is not removed for
    // having become empty.
    EXPECT_TRUE(written.at("inner").asValueMap().empty());
}

TEST_F(FileUtilsAsyncTest, WritesToOnePathLandInCallOrder)
{
    const std::string path = m_dir.at("log.txt");
    constexpr int kWrites = 12;
    std::vector<std::string> expected;
    for (int i = 0; i < kWrites; ++i) {
        const std::string text = "text " + std::to_string(i);
        expected.push_back(text);
        // Each payload is handed over by moving, the way a caller done with it would.
        std::string payload = text;
        // The label is the separate string text, since payload is given away here.
        m_files->writeStringToFile(std::move(payload), path, flag(text));
    }
    ASSERT_TRUE(pumpUntil(kWrites));

    EXPECT_EQ(expected, names());
    // With 12 writes to one path the last to land must be "text 11"; any other content means that
    // writes overtook each other.
    EXPECT_EQ("text " + std::to_string(kWrites - 1), TempDir::read(path).value_or("?"));
}

TEST_F(FileUtilsAsyncTest, RunsOffTheMainThreadOneAtATimeInRequestOrder)
{
    const std::string dir = m_dir.at("work");
    // Held from the start, so the checks before the gate opens see a state in which no request can
    // have run.
    std::shared_ptr<Signal> gate = holdWorker();

    // Each step depends on the one before: the write needs the new directory, the listing must see
    // x.txt before the removal, and the last query must find the directory gone. Running two of
    // them out of order would change a result below.
    m_files->createDirectory(dir, flag("create"));
    m_files->writeStringToFile("x", dir + "/x.txt", flag("write"));
    // Other work of the same task type queues behind the file operations.
    AsyncTaskPool::getInstance()->enqueue(TaskType::FILE_IO, [this](void*) { add("other", ""); }, nullptr, [] {});
    m_files->listFilesRecursivelyAsync(dir, list("list", false));
    m_files->removeDirectory(dir, flag("remove"));
    m_files->isDirectoryExist(dir, flag("exists"));

    // An update with the worker still held has nothing to deliver, so a callback recorded here
    // would have to come from work done during the call itself.
    m_scheduler->update(0.0f);
    EXPECT_FALSE(exists(dir)) << "nothing runs on the calling thread";
    EXPECT_TRUE(m_calls.empty());

    gate->set();
    // Five file operations plus the plain task labelled "other".
    ASSERT_TRUE(pumpUntil(6));
    EXPECT_EQ((std::vector<std::string>{"create", "write", "other", "list", "remove", "exists"}), names());
    EXPECT_EQ("true", m_calls[0].result);
    EXPECT_EQ("true", m_calls[1].result);
    EXPECT_EQ(dir + "/x.txt", m_calls[3].result);
    EXPECT_EQ("true", m_calls[4].result);
    EXPECT_EQ("false", m_calls[5].result);
    for (const Call& call : m_calls)
        EXPECT_EQ(std::this_thread::get_id(), call.thread);
}

TEST_F(FileUtilsAsyncTest, ResolvesNamesWhenCalled)
{
    m_dir.write("extra/late.txt", "late");
    // With the worker held, all four operations run after the search path was added. Names looked
    // up on the worker would therefore give "true" and "4" for the first pair too; "false" and "0"
    // show that lookup happens in the call.
    std::shared_ptr<Signal> gate = holdWorker();

    m_files->isFileExist("late.txt", flag("exists before"));
    m_files->getFileSize("late.txt", size("size before"));
    m_files->addSearchPath(m_dir.at("extra/"));
    m_files->isFileExist("late.txt", flag("exists after"));
    m_files->getFileSize("late.txt", size("size after"));

    gate->set();
    ASSERT_TRUE(pumpUntil(4));
    EXPECT_EQ("false", m_calls[0].result) << "a search path added after the call is not seen by it";
    EXPECT_EQ("0", m_calls[1].result);
    EXPECT_EQ("true", m_calls[2].result);
    EXPECT_EQ("4", m_calls[3].result);
}

TEST_F(FileUtilsAsyncTest, EmptyCallbackStillRunsTheOperation)
{
    const std::string path = m_dir.at("quiet.txt");
    m_files->writeStringToFile("quiet", path, nullptr);
    m_files->removeFile(m_dir.at("nothing"), nullptr);
    // There is no callback to count, so one settle takes the place of pumpUntil: its marker runs
    // after both operations and proves them finished.
    settle();

    EXPECT_EQ("quiet", TempDir::read(path).value_or("?"));
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(FileUtilsAsyncTest, CallbackGoesToTheSchedulerCurrentAtTheCall)
{
    // Keeps the operation unfinished while the scheduler is swapped, so the choice of scheduler at
    // the call and at completion can be told apart.
    std::shared_ptr<Signal> gate = holdWorker();
    m_files->isDirectoryExist(m_dir.path(), flag("exists"));

    // A scheduler installed while the operation waits does not receive its callback.
    Scheduler* later = new Scheduler();
    detail::setMainThreadScheduler(later);
    gate->set();
    // A marker of its own instead of settle(), which would also update m_scheduler and deliver the
    // callback too early for the check below.
    auto reached = std::make_shared<Signal>();
    AsyncTaskPool::getInstance()->enqueue(TaskType::FILE_IO, nullptr, nullptr, [reached] { reached->set(); });
    ASSERT_TRUE(reached->wait());
    later->update(0.0f);
    // Put back before later is released, so the installed scheduler is not one that has been given
    // up.
    detail::setMainThreadScheduler(m_scheduler);
    later->release();
    // The operation has finished by now, but its completion waits in m_scheduler, which has not
    // been updated since.
    EXPECT_TRUE(m_calls.empty());

    ASSERT_TRUE(pumpUntil(1));
    EXPECT_EQ("true", m_calls[0].result);
    EXPECT_EQ(std::this_thread::get_id(), m_calls[0].thread);
}

} // namespace
} // namespace gx
