// TextureCache on its loading threads: one load per callback key, answers in the per-frame step, queue order,
// unbinding, files that fail, quitting with requests queued, and the per-frame step leaving when nothing is out.
// These tests also run under ThreadSanitizer.
#include "gx/renderer/texture_cache.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/internal/texture_loading.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"
#include "tests/support/scheduler_pump.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

using namespace std::chrono_literals;

// Records the files the loading threads decode, in order, and holds the threads that load a held file until it is
// released.
class LoadGate
{
public:
    // The hook captures this, so the gate must outlive every load that can still call it. In the
    // fixture m_cache is declared after m_gate and is therefore destroyed first.
    LoadGate()
    {
        detail::setTextureLoadHook([this](const std::string& fullPath) { enter(fullPath); });
    }
    ~LoadGate() { detail::setTextureLoadHook(nullptr); }

    // Takes the bare file name, since enter() strips the folder. A hold has an effect only on
    // loads that reach enter() after it, so call it before requesting the file.
    void hold(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.insert(name);
    }
    void release(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.erase(name);
        // One condition variable serves both the held loading threads and waitForLoads(), so each
        // change has to wake all waiters, who then recheck their own condition.
        m_changed.notify_all();
    }
    void releaseAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.clear();
        m_changed.notify_all();
    }
    // Waits (at most 5 s) until count decodes have started.
    bool waitForLoads(size_t count)
    {
        // The count is cumulative since the gate was built, not since the last call. On a timeout
        // the result is false, which lets a test fail instead of hanging.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 5s, [&] { return m_loads.size() >= count; });
    }
    std::vector<std::string> loads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_loads;
    }

private:
    // Runs on the loading thread, called by the hook before the decode goes on.
    void enter(const std::string& fullPath)
    {
        // "/tmp/t/b1.png" becomes "b1.png". Without a slash rfind gives npos, and npos + 1 wraps
        // to 0, so the whole name is kept.
        const std::string name = fullPath.substr(fullPath.rfind('/') + 1);
        std::unique_lock<std::mutex> lock(m_mutex);
        // Recorded before the wait, so a held load already counts as started; waitForLoads()
        // relies on this. The wait gives up the mutex, so other threads can enter while this one
        // is parked.
        m_loads.push_back(name);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_held.count(name) == 0; });
    }

    // Guards m_held and m_loads, which the test thread and the loading threads both use.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_held;
    std::vector<std::string> m_loads;
};

// What one callback received.
struct Answer
{
    // Kept apart from texture because null is a valid answer and must differ from no answer.
    bool called = false;
    Texture2D* texture = nullptr;
};

class TextureCacheAsync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        // The default pixel format is shared by all tests in the process, so it is saved here and
        // put back in TearDown.
        m_savedDefault = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        for (const char* name : {"a.png", "x.png", "y.png", "z.png", "s.png"})
            writePng(name, 2);
        for (const char* prefix : {"b", "d"}) {
            for (int i = 1; i <= 4; ++i)
                writePng(prefix + std::to_string(i) + ".png", 2);
        }
        // Built before any test counts GL errors.
        GLProgramCache::getInstance();
        // c.png is the only 4 pixel wide image and the others are 2 wide, so a texture's width
        // shows whether it came from c.png.
        writePng("c.png", 4);
        // This file exists, so its request reaches a loading thread and fails in the decode,
        // unlike a missing file, which is answered during the call.
        m_dir.write("broken.png", "not an image");
    }
    void TearDown() override
    {
        // The gate opens first: a thread parked in it cannot finish its load, and waitForQuit
        // would wait for it. The pool is cleared while m_gl still exists, as members are destroyed
        // only after TearDown.
        m_gate.releaseAll();
        m_cache.waitForQuit();
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
        Texture2D::setDefaultAlphaPixelFormat(m_savedDefault);
    }

    void writePng(const std::string& name, int side) const
    {
        const std::vector<unsigned char> pixels(static_cast<size_t>(side * side * 4), 255);
        const test::Bytes png = test::encodePng(side, side, test::PngColour::Rgba, pixels);
        m_dir.write(name, std::string(png.begin(), png.end()));
    }

    // The callback keeps just the pointer, so the Answer must stay alive for as long as the
    // request may still be answered.
    std::function<void(Texture2D*)> recordInto(Answer* answer)
    {
        return [answer](Texture2D* texture) {
            answer->called = true;
            answer->texture = texture;
        };
    }

    // Runs frames of the scheduler (which answers) until done, at most 5 s.
    bool pumpUntil(const std::function<bool()>& done) { return test::pumpUntil(done, 5s); }
    bool stepScheduled() const
    {
        return Director::getInstance()->getScheduler()->isScheduled(detail::kTextureAsyncStepKey, &m_cache);
    }
    // Occupies the four loading threads with held loads of prefix1.png to prefix4.png.
    void occupyAllThreads(const std::string& prefix = "b")
    {
        // Earlier loads stay in the list, so the wait is for four more than there were, for
        // example 5 + 4 = 9 on a second use.
        const size_t before = m_gate.loads().size();
        for (int i = 1; i <= 4; ++i) {
            const std::string name = prefix + std::to_string(i) + ".png";
            m_gate.hold(name);
            m_cache.addImageAsync(name, nullptr);
        }
        ASSERT_TRUE(m_gate.waitForLoads(before + 4));
    }

    // Order matters: destruction runs backwards, so the cache goes first, then the gate its
    // threads call, the folder they read and last the GL context its textures need.
    test::HeadlessGL m_gl{1, 1};
    test::TempDir m_dir;
    LoadGate m_gate;
    TextureCache m_cache;
    Texture2D::PixelFormat m_savedDefault = Texture2D::PixelFormat::AUTO;
};

TEST_F(TextureCacheAsync, OneLoadServesEveryRequestOfAKey)
{
    Answer first;
    Answer second;
    m_cache.addImageAsync("a.png", recordInto(&first), "key");
    // Another file under the same callback key: requests are grouped by key, not by path, so c.png
    // is never decoded and its callback gets the 2 pixel wide a.png.
    m_cache.addImageAsync("c.png", recordInto(&second), "key");
    EXPECT_FALSE(first.called) << "answered in a later frame, not during the call";
    EXPECT_TRUE(stepScheduled());

    ASSERT_TRUE(pumpUntil([&] { return first.called && second.called; }));
    ASSERT_NE(nullptr, first.texture);
    EXPECT_EQ(first.texture, second.texture) << "the second request gets the first one's texture";
    EXPECT_EQ(2, first.texture->getPixelsWide());
    EXPECT_EQ(std::vector<std::string>{"a.png"}, m_gate.loads());
    EXPECT_EQ(first.texture, m_cache.getTextureForKey("a.png"));
    EXPECT_EQ(nullptr, m_cache.getTextureForKey("c.png"));
    EXPECT_FALSE(stepScheduled()) << "nothing out, so the per-frame step is gone";

    // Cached now: answered during the call.
    Answer cached;
    m_cache.addImageAsync("a.png", recordInto(&cached));
    EXPECT_TRUE(cached.called);
    EXPECT_EQ(first.texture, cached.texture);
}

TEST_F(TextureCacheAsync, MissingFilesAreAnsweredWithNullAtOnce)
{
    for (const char* name : {"missing.png", "", "/nowhere/missing.png"}) {
        Answer answer;
        // A non-null start value, so that the null checked below can only have come from the
        // callback.
        answer.texture = reinterpret_cast<Texture2D*>(&answer);
        m_cache.addImageAsync(name, recordInto(&answer));
        EXPECT_TRUE(answer.called) << name;
        EXPECT_EQ(nullptr, answer.texture) << name;
    }
    EXPECT_FALSE(stepScheduled());
}

TEST_F(TextureCacheAsync, FailedLoadsAnswerTheirWholeGroupWithNull)
{
    Answer broken[2];
    m_cache.addImageAsync("broken.png", recordInto(&broken[0]), "broken");
    // a.png is a good image, but it joins the group of "broken" and shares the failure of the load
    // that group began with.
    m_cache.addImageAsync("a.png", recordInto(&broken[1]), "broken");

    // An upload GL refuses is a failed texture, not a texture without a name.
    m_gate.hold("c.png");
    Answer refused;
    m_cache.addImageAsync("c.png", recordInto(&refused));
    // Two loads: broken.png and c.png. a.png starts none.
    ASSERT_TRUE(m_gate.waitForLoads(2));
    test::GLCallRecorder recorder;
    recorder.injectErrors({GL_NO_ERROR, GL_OUT_OF_MEMORY});
    m_gate.release("c.png");

    ASSERT_TRUE(pumpUntil([&] { return broken[0].called && broken[1].called && refused.called; }));
    EXPECT_EQ(nullptr, broken[0].texture);
    EXPECT_EQ(nullptr, broken[1].texture);
    EXPECT_EQ(nullptr, refused.texture);
    EXPECT_TRUE(m_cache.getCachedTextureKeys().empty());
    EXPECT_FALSE(stepScheduled());
}

TEST_F(TextureCacheAsync, ARequestForTheFrontIsLoadedBeforeThoseWaiting)
{
    occupyAllThreads();
    Answer back;
    Answer front;
    // The last argument picks the end of the queue: true appends, false puts the request in front.
    m_cache.addImageAsync("x.png", recordInto(&back), "x", true);
    m_cache.addImageAsync("y.png", recordInto(&front), "y", false);

    // Frees exactly one thread while three stay held, so the fifth load, index 4, is that thread's
    // first choice from the queue.
    m_gate.release("b1.png");
    ASSERT_TRUE(m_gate.waitForLoads(5));
    EXPECT_EQ("y.png", m_gate.loads()[4]);
    m_gate.releaseAll();
    ASSERT_TRUE(pumpUntil([&] { return back.called && front.called; }));
    EXPECT_NE(nullptr, back.texture);
    EXPECT_NE(nullptr, front.texture);
    // The held b files may be answered later than x and y, so the step can outlast both answers
    // and is pumped for rather than checked at once.
    EXPECT_TRUE(pumpUntil([&] { return !stepScheduled(); }));
}

TEST_F(TextureCacheAsync, UnbindingBeforeTheLoadStartsSkipsTheDecode)
{
    occupyAllThreads();
    Answer unbound;
    // All threads are parked, so neither request can be taken before it is unbound. One is unbound
    // by its key, the other by the call for all keys.
    m_cache.addImageAsync("z.png", recordInto(&unbound), "z");
    m_cache.unbindImageAsync("z");
    Answer other;
    m_cache.addImageAsync("x.png", recordInto(&other), "x");
    m_cache.unbindAllImageAsync();
    m_gate.releaseAll();

    ASSERT_TRUE(pumpUntil([&] { return !stepScheduled(); })) << "every request still completes";
    EXPECT_FALSE(unbound.called);
    EXPECT_FALSE(other.called);
    for (const std::string& load : m_gate.loads())
        EXPECT_TRUE(load != "z.png" && load != "x.png") << load;
    EXPECT_EQ(nullptr, m_cache.getTextureForKey("z.png"));
}

TEST_F(TextureCacheAsync, ALaterRequestTakesUpAnUnboundLoad)
{
    // Unbound and asked for again before any thread took it.
    occupyAllThreads();
    Answer dropped;
    Answer wanted;
    m_cache.addImageAsync("z.png", recordInto(&dropped), "z");
    m_cache.unbindImageAsync("z");
    m_cache.addImageAsync("z.png", recordInto(&wanted), "z");
    m_gate.releaseAll();
    ASSERT_TRUE(pumpUntil([&] { return wanted.called; }));
    EXPECT_NE(nullptr, wanted.texture);
    // Taking up the load again does not bring back the callback that was unbound.
    EXPECT_FALSE(dropped.called);

    // Asked for again after a thread skipped it, before that was answered: it is loaded after all.
    occupyAllThreads("d");
    Answer droppedToo;
    Answer wantedToo;
    Answer sentinel;
    m_cache.addImageAsync("x.png", recordInto(&droppedToo), "x");
    m_cache.unbindImageAsync("x");
    // The sentinel is queued behind x.png, so once its decode starts, x.png has already been
    // passed over.
    m_cache.addImageAsync("s.png", recordInto(&sentinel), "s");
    m_gate.release("d1.png");
    // The freed thread skipped x.png before it took s.png.
    ASSERT_TRUE(m_gate.waitForLoads(10));
    // Ten loads: b1 to b4, z.png, d1 to d4 and s.png. The skipped x.png is not among them.
    EXPECT_EQ("s.png", m_gate.loads().back());
    // No frame has run since x.png was skipped, so its request is still unanswered and the new one
    // joins it.
    m_cache.addImageAsync("x.png", recordInto(&wantedToo), "x");
    m_gate.releaseAll();
    ASSERT_TRUE(pumpUntil([&] { return wantedToo.called && sentinel.called; }));
    EXPECT_NE(nullptr, wantedToo.texture);
    EXPECT_FALSE(droppedToo.called);
    EXPECT_TRUE(pumpUntil([&] { return !stepScheduled(); }));
}

TEST_F(TextureCacheAsync, QuittingFreesQueuedRequestsUnanswered)
{
    occupyAllThreads();
    // Each queued callback holds a copy of the token, so its use count tells how many callbacks
    // still exist: three plus the local one makes 4.
    auto token = std::make_shared<int>(0);
    int answers = 0;
    for (const char* name : {"x.png", "y.png", "z.png"})
        m_cache.addImageAsync(name, [token, &answers](Texture2D*) { ++answers; });
    EXPECT_EQ(4, token.use_count());

    // The held threads go on once waitForQuit has asked them to stop.
    std::thread releaser([this] {
        // The pause lets waitForQuit begin first. If the gate opened earlier, the freed threads
        // could go on to the queued files.
        std::this_thread::sleep_for(50ms);
        m_gate.releaseAll();
    });
    m_cache.waitForQuit();
    releaser.join();
    EXPECT_EQ(1, token.use_count()) << "the queued requests are freed";
    EXPECT_EQ(4u, m_gate.loads().size()) << "and never loaded";
    EXPECT_TRUE(pumpUntil([&] { return !stepScheduled(); })) << "the loads in hand are still answered";
    // The loads in hand are the b files with null callbacks, so completing them adds nothing to
    // the count.
    EXPECT_EQ(0, answers);

    // A later request starts the threads again.
    Answer again;
    m_cache.addImageAsync("a.png", recordInto(&again));
    ASSERT_TRUE(pumpUntil([&] { return again.called; }));
    EXPECT_NE(nullptr, again.texture);
}

} // namespace
} // namespace gx
