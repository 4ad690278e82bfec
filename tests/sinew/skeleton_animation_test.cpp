/*
 * Drives animation nodes through whole frames of a test screen and checks when time reaches a
 * track, which calls are refused, what listeners hear and how thread mode hands its results back.
 * The common fixture writes a rig and an atlas, runs a scene, and puts the director's settings
 * back afterwards. The threaded tests build on it: a second thread draws, the pool runs the node's
 * task, and the main thread then renders and runs what the workers posted. That order matters, as
 * node state is read only once the pool is idle, and references drop only after the posted work
 * has run.
 */
#include "gx/sinew/skeleton_animation.h"

#include "gx/base/turn.h"
#include "gx/sinew/animation_state.h"
#include "gx/sinew/bone.h"
#include "gx/sinew/skeleton_worker_pool.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skin.h"
#include "gx/events/event_dispatcher.h"
#include "gx/renderer/renderer.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/scene/scene.h"
#include "tests/sinew/skeleton_node_support.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/base/requirements.h"

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {

using sinew::SkeletonAnimation;

/** An animation node that shows its worker state. */
class ThreadedAnimation : public SkeletonAnimation
{
public:
    // Non-zero from the draw that starts a task until that task has finished; a second draw in
    // between sees it and starts no other.
    int busy() const { return m_busy.load(); }
    // The lock covers only the reading of the pointer, which a worker may be replacing. Look into
    // the pool itself only after waitForIdle.
    sinew::BatchThreadPool* prepared()
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        return m_preparedPool;
    }
};

class SinewSkeletonAnimation : public gx::test::SinewNodeTest
{
protected:
    void SetUp() override
    {
        SinewNodeTest::SetUp();
        // Returning from the base SetUp does not leave this one, so a stopped set-up has to be
        // checked here; scene then stays null.
        if (gx::test::setUpStopped())
            return;
        std::ifstream in(std::string(GX_SINEW_FIXTURES) + "/rig-basic.json");
        std::stringstream text;
        text << in.rdbuf();
        dir.write("rig-basic.json", text.str());
        dir.write("basic.atlas", "page.png\nsize: 4,4\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
                                 "quad\n  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n"
                                 "  index: -1\n");
        scene = gx::Scene::create();
        screen.run(scene);
    }

    // GoogleTest calls this even when SetUp stopped early, so it touches the director alone and
    // not scene, which may be null.
    void TearDown() override
    {
        screen.director()->setSinewThreadDrawEnabled(false);
        screen.director()->setSinewInterval(1.0f / 60.0f);
    }

    /** "rig-basic" under the scene (or parent), initialised at the given sinew interval. */
    template <typename Node = SkeletonAnimation>
    Node* addRig(float interval, gx::Node* parent = nullptr)
    {
        // The interval belongs to the director, not to the node: it stays in force for nodes added
        // before and after, until the next addRig or TearDown.
        screen.director()->setSinewInterval(interval);
        auto* node = new Node();
        EXPECT_TRUE(node->initWithJsonFile(dir.at("rig-basic.json"), dir.at("basic.atlas"), 1.0f));
        (parent != nullptr ? parent : scene)->addChild(node);
        // Gives up the reference from new, so the parent holds the only one. The returned pointer
        // is borrowed: removeFromParent frees the node unless the test has retained it or a turn
        // is open.
        node->release();
        return node;
    }

    gx::Scene* scene = nullptr;
};

TEST_F(SinewSkeletonAnimation, TimeAppliesAtTheIntervalScaledByTheTimeScale)
{
    struct Case {
        const char* name;
        float interval;
        float timeScale;
        std::vector<float> trackTimes; // after each 1/60 s frame
    };
    const float f = 1.0f / 60.0f;
    // At 1/30 the first 1/60 s frame is too short and applies nothing; the second brings the sum
    // to 2/60 and applies it whole, hence 0, 2f, 2f, 4f. No time is lost by waiting. The time
    // scale multiplies what is applied: 2 * 1/60 per frame gives 2f, 4f, 6f, 8f.
    const Case cases[] = {
        {"every frame applies at 1/60", 1.0f / 60.0f, 1.0f, {f, 2 * f, 3 * f, 4 * f}},
        {"every second frame applies two frames' time at 1/30", 1.0f / 30.0f, 1.0f, {0, 2 * f, 2 * f, 4 * f}},
        {"time scale 2 applies twice the time", 1.0f / 60.0f, 2.0f, {2 * f, 4 * f, 6 * f, 8 * f}},
        {"before the first start the interval is below 0: every update applies", 0.0f, 1.0f, {f, 2 * f, 3 * f, 4 * f}},
    };
    for (const Case& c : cases) {
        SkeletonAnimation* node = addRig(c.interval);
        node->setTimeScale(c.timeScale);
        // Setting an animation does not advance it, so the entry starts at 0. The entry belongs to
        // the node's state and is not to be read after the node is removed below.
        snTrackEntry* entry = node->setAnimation(0, "walk", true);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->trackTime, 0.0f) << c.name;
        for (size_t i = 0; i < c.trackTimes.size(); ++i) {
            screen.drawFrame();
            EXPECT_NEAR(entry->trackTime, c.trackTimes[i], 1e-6f) << c.name << ", frame " << i + 1;
        }
        // Frees the node, so that it does not go on animating during the next case.
        node->removeFromParent();
    }
}

TEST_F(SinewSkeletonAnimation, OnlyNodesVisitedInThePreviousFrameAdvanceAndNoneCatchesUp)
{
    gx::Node* holder = gx::Node::create();
    scene->addChild(holder);
    SkeletonAnimation* hidden = addRig(1.0f / 60.0f, holder);
    hidden->setVisible(false); // a hidden node itself is still visited
    SkeletonAnimation* moved = addRig(1.0f / 60.0f);
    snTrackEntry* underHolder = hidden->setAnimation(0, "walk", true);
    snTrackEntry* readded = moved->setAnimation(0, "walk", true);
    const float f = 1.0f / 60.0f;
    screen.drawFrame();
    EXPECT_NEAR(underHolder->trackTime, f, 1e-6f);

    // Two ways of leaving the drawn tree: hiding the parent keeps the visit from reaching the
    // child, while removal takes the node out of the scene altogether.
    holder->setVisible(false);
    // The scene holds the only reference, so without this the removal would destroy the node and
    // its entry. The release after addChild balances it.
    moved->retain();
    moved->removeFromParent();
    for (int i = 0; i < 5; ++i)
        screen.drawFrame();
    // A frame updates before it visits. In the first of the five frames the node still counts as
    // visited from the frame before and goes from f to 2f; the other four add nothing.
    EXPECT_NEAR(underHolder->trackTime, 2 * f, 1e-6f) << "the frame that found it unvisited was its last";
    EXPECT_NEAR(readded->trackTime, f, 1e-6f);

    holder->setVisible(true);
    scene->addChild(moved);
    moved->release();
    screen.drawFrame(); // visited again, after this frame's update
    screen.drawFrame();
    // Eight frames have been drawn by now, but the track stands at 3f: of the last two, the first
    // only marks the node as visited and the second advances it by a single f, not by the time
    // missed.
    EXPECT_NEAR(underHolder->trackTime, 3 * f, 1e-6f);
    EXPECT_NEAR(readded->trackTime, 2 * f, 1e-6f);
}

TEST_F(SinewSkeletonAnimation, UnknownNamesAndTracksAreRefusedWithALogLine)
{
    SkeletonAnimation* node = addRig(1.0f / 60.0f);
    EXPECT_EQ(node->setAnimation(0, "fly", true), nullptr);
    EXPECT_NE(log.text().find("Sinew: Animation not found: fly"), std::string::npos);
    EXPECT_EQ(node->addAnimation(0, "swim", false, 0.5f), nullptr);
    EXPECT_NE(log.text().find("Sinew: Animation not found: swim"), std::string::npos);
    // Starts the log afresh, so that the refusals of tracks are looked for without the lines about
    // names.
    log.restart();
    EXPECT_EQ(node->setAnimation(-1, "walk", true), nullptr);
    EXPECT_EQ(node->addAnimation(-3, "walk", true), nullptr);
    EXPECT_NE(log.text().find("track -1 refused"), std::string::npos);
    EXPECT_NE(log.text().find("track -3 refused"), std::string::npos);
    // Covers the unknown names too: had one of the four refused calls made room for its track
    // before failing, the count would be above 0.
    EXPECT_EQ(node->getState()->tracksCount, 0) << "the tracks are unchanged";

    // addAnimation queues without posing; setAnimation poses at once.
    snTrackEntry* walk = node->addAnimation(0, "walk", false);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->trackTime, 0.0f);
    EXPECT_EQ(node->findAnimation("walk"), walk->animation);
    EXPECT_EQ(node->findAnimation("fly"), nullptr);
}

TEST_F(SinewSkeletonAnimation, BoneQueriesAnswerFromTheSkeletonAndZeroWithoutTheBone)
{
    SkeletonAnimation* node = addRig(1.0f / 60.0f);
    snBone* hip = node->findBone("hip");
    ASSERT_NE(hip, nullptr);
    // Written straight into the bone with no transform update afterwards: the shear queries have
    // to read these two fields, while the rotations expected for "hip" stay at 90.
    hip->shearX = 5.0f;
    hip->shearY = -4.0f;
    struct Case {
        const char* bone;
        float (SkeletonAnimation::*query)(const std::string&) const;
        float expected;
    };
    // Zero is an answer for real bones too: "root" has an X rotation of 0, just like the absent
    // "tail". The value alone does not tell whether a bone exists; findBone does.
    const Case cases[] = {
        {"hip", &SkeletonAnimation::getBoneRotation, 90.0f},  {"hip", &SkeletonAnimation::getBoneRotationX, 90.0f},
        {"root", &SkeletonAnimation::getBoneRotationY, 90.0f}, {"hip", &SkeletonAnimation::getBoneScaleX, 1.0f},
        {"hip", &SkeletonAnimation::getBoneScaleY, 1.0f},     {"hip", &SkeletonAnimation::getBoneShearX, 5.0f},
        {"hip", &SkeletonAnimation::getBoneShearY, -4.0f},    {"root", &SkeletonAnimation::getBoneRotationX, 0.0f},
        {"tail", &SkeletonAnimation::getBoneRotation, 0.0f},  {"tail", &SkeletonAnimation::getBoneRotationX, 0.0f},
        {"tail", &SkeletonAnimation::getBoneScaleX, 0.0f},    {"tail", &SkeletonAnimation::getBoneShearY, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR((node->*c.query)(c.bone), c.expected, 1e-4f) << c.bone;
    EXPECT_NEAR(node->getBonePosition("hip").x, 0.0f, 1e-5f);
    EXPECT_EQ(node->getBonePosition("hip").y, 10.0f);
    EXPECT_EQ(node->getBonePosition("tail"), gx::Vec2(0, 0));
}

TEST_F(SinewSkeletonAnimation, ListenersHearTheEntryLifeInOrder)
{
    SkeletonAnimation* node = addRig(1.0f / 60.0f);
    node->initialize(); // again: a new state over the old one, nothing leaked
    std::vector<std::string> heard;
    // The listeners hold a reference to heard, a local of this test, so the track is cleared, and
    // its last listeners called, before the test returns.
    const auto hear = [&](const char* what) { return [&heard, what](snTrackEntry*) { heard.push_back(what); }; };
    node->setStartListener(hear("start"));
    node->setInterruptListener(hear("interrupt"));
    node->setEndListener(hear("end"));
    node->setCompleteListener(hear("complete"));
    node->setDisposeListener(hear("dispose"));
    node->setEventListener([&](snTrackEntry*, snEvent* event) {
        heard.push_back(std::string("event ") + (event != nullptr ? "set" : "null"));
    });
    ASSERT_NE(node->setAnimation(0, "walk", false), nullptr);
    // 100 frames at 1/60 s make about 1.67 s, enough to pass the end once. Since the animation
    // does not loop, "complete" comes once and the entry then stays on its track until clearTrack
    // ends and disposes it.
    for (int i = 0; i < 100; ++i) // "walk" lasts 1.5 s
        screen.drawFrame();
    node->clearTrack(0);
    // Stops the test before heard.end() - 3 could reach in front of the vector: one "start" and
    // the three closing calls are the least expected.
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(heard.front(), "start");
    const std::vector<std::string> last(heard.end() - 3, heard.end());
    EXPECT_EQ(last, (std::vector<std::string>{"complete", "end", "dispose"}));
    // Looks at what lies between "start" and the last three. Written as i + 3 < size, because size
    // - 3 would wrap round for a shorter unsigned size. An interrupt in the middle would fail
    // here.
    for (size_t i = 1; i + 3 < heard.size(); ++i)
        EXPECT_EQ(heard[i], "event set");
}

TEST_F(SinewSkeletonAnimation, AListenerThatRemovesTheNodeDoesNotFreeItMidCall)
{
    struct Case {
        const char* name;
        void (*arm)(SkeletonAnimation*, std::function<void(snTrackEntry*)>);
        void (*act)(SkeletonAnimation*);
    };
    // In each case the listener runs from inside the node's own call. The interrupt case needs the
    // "walk" set beforehand, since only an entry already on the track can be interrupted.
    const Case cases[] = {
        {"end, while clearing a track", [](SkeletonAnimation* n, auto f) { n->setEndListener(f); },
         [](SkeletonAnimation* n) { n->clearTrack(0); }},
        {"dispose, while clearing every track", [](SkeletonAnimation* n, auto f) { n->setDisposeListener(f); },
         [](SkeletonAnimation* n) { n->clearTracks(); }},
        {"interrupt, while setting an animation", [](SkeletonAnimation* n, auto f) { n->setInterruptListener(f); },
         [](SkeletonAnimation* n) { n->setAnimation(0, "walk", true); }},
        {"complete, while updating", [](SkeletonAnimation* n, auto f) { n->setCompleteListener(f); },
         [](SkeletonAnimation* n) {
             // 2 s in one step goes past the 1.5 s of "walk", so "complete" is called within this
             // update.
             n->update(2.0f);
         }},
    };
    for (const Case& c : cases) {
        SkeletonAnimation* node = addRig(1.0f / 60.0f);
        ASSERT_NE(node->setAnimation(0, "walk", false), nullptr);
        bool removed = false;
        c.arm(node, [&removed, node](snTrackEntry*) {
            // The flag keeps a further call of the listener from removing the node a second time.
            if (!removed)
                node->removeFromParent(); // the scene held the only reference
            removed = true;
        });
        {
            // Called as a script or the frame's update calls it: inside a turn, which keeps the node to its end.
            const gx::Turn turn;
            // The listener drops the last reference while this call is still using the node; the
            // turn puts off the freeing until the closing brace. The flag is declared outside the
            // block, so it still exists if the listener is called as the node goes.
            c.act(node);
        }
        // From here the node may be gone, so only the flag is looked at.
        EXPECT_TRUE(removed) << c.name;
    }
}

TEST_F(SinewSkeletonAnimation, ANodeWithoutSkeletonAnswersEmpty)
{
    SkeletonAnimation* fromNew = new SkeletonAnimation();
    // Both ways of making a node without files: the one from create() needs no release by the
    // test, the one from new is released by hand after the loop.
    for (SkeletonAnimation* node : {SkeletonAnimation::create(), fromNew}) {
        node->initialize();
        EXPECT_EQ(node->getState(), nullptr);
        EXPECT_EQ(node->setAnimation(0, "walk", true), nullptr);
        EXPECT_EQ(node->addAnimation(0, "walk", true), nullptr);
        EXPECT_EQ(node->setEmptyAnimation(0, 0.1f), nullptr);
        EXPECT_EQ(node->findAnimation("walk"), nullptr);
        EXPECT_FALSE(node->setSkin("alt"));
        EXPECT_EQ(node->getBonePosition("hip"), gx::Vec2(0, 0));
        EXPECT_EQ(node->getBoneRotationX("hip"), 0.0f);
        // These four calls answer nothing; the test passes if they return without touching the
        // state or skeleton that the node lacks.
        node->setToSetupPose();
        node->clearTracks();
        node->update(1.0f);
        node->forceUpdate();
    }
    fromNew->release();
}

// ---- Thread mode: the test thread draws off the recorded thread while the main thread waits for it.

class SinewThreadedAnimation : public SinewSkeletonAnimation
{
protected:
    // The node chooses its thread path by the thread that calls draw, so a real second thread is
    // needed. The join makes the draw complete before the test goes on, which leaves the pool's
    // workers as the only others at the node.
    void drawOffThread(SkeletonAnimation* node)
    {
        std::thread drawer([&] { node->draw(screen.renderer(), gx::Mat4::IDENTITY, 0); });
        drawer.join();
    }

    /** Vertices the renderer draws from what is queued now. */
    size_t renderQueued()
    {
        gx::Renderer* renderer = screen.renderer();
        // Cleared first, so that the count covers this render alone and not earlier frames.
        renderer->clearDrawStats();
        renderer->render();
        renderer->clean();
        return renderer->getDrawnVertices();
    }

    /** Runs what the workers posted to the main thread (the tasks' releases). */
    void runPosted() { screen.director()->getScheduler()->update(0.0f); }
};

TEST_F(SinewThreadedAnimation, DrawsQueueWhatTheWorkerPreparedAFrameEarlier)
{
    auto* node = addRig<ThreadedAnimation>(0.0f);
    ASSERT_NE(node->setAnimation(0, "walk", true), nullptr);
    screen.director()->setSinewThreadDrawEnabled(true);
    EXPECT_FALSE(node->isInThread()) << "the recorded thread draws at once";
    bool offThread = false;
    std::thread([&] { offThread = node->isInThread(); }).join();
    EXPECT_TRUE(offThread);

    // Taken before any task exists; the counts below are measured against it.
    const unsigned references = node->getReferenceCount();
    {
        // Every worker waits until both draws are made, so the node's task cannot have run in between.
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        // There must be at least as many blockers as workers. A worker left free could finish the
        // task between the two draws, and the second draw would then rightly start another.
        for (int i = 0; i < 4; ++i)
            SkeletonWorkerPool::getInstance()->enqueue([started] { started.wait(); });
        drawOffThread(node);
        drawOffThread(node);
        // The running task holds one reference to the node, so that removal from the scene cannot
        // free it under the worker.
        EXPECT_EQ(node->getReferenceCount(), references + 1) << "two draws before the task ran start one task";
        EXPECT_NE(node->busy(), 0);
        // Has to come before waitForIdle, which would otherwise wait for the blockers without end.
        go.set_value();
    }
    SkeletonWorkerPool::getInstance()->waitForIdle();
    EXPECT_EQ(node->busy(), 0);
    EXPECT_EQ(renderQueued(), 0u) << "the first draw had nothing prepared";
    sinew::BatchThreadPool* pool = node->prepared();
    ASSERT_NE(pool, nullptr);
    EXPECT_FALSE(pool->getPreparedCommands().empty());
    // The worker does not release the node itself but posts the release to the main thread, so an
    // idle pool is not enough for the count to fall back.
    runPosted();
    EXPECT_EQ(node->getReferenceCount(), references);

    drawOffThread(node);
    SkeletonWorkerPool::getInstance()->waitForIdle();
    EXPECT_GT(renderQueued(), 0u) << "the second draw queues the prepared commands";
    runPosted();

    // Queued set-up and skin changes run at the start of the next task; the answer is "queued".
    std::thread([&] {
        EXPECT_TRUE(node->setSkin("alt"));
        // No entry exists yet when the call is only queued, so the answer is a fixed marker that
        // says "accepted". The real entry is made later by the task.
        EXPECT_EQ(node->setAnimation(1, "walk", false), SkeletonAnimation::queuedEntry());
    }).join();
    // Still only track 0: nothing has drawn since, so no task has run the queued calls. The next
    // draw starts one, and both changes show after it.
    EXPECT_EQ(node->getState()->tracksCount, 1);
    drawOffThread(node);
    SkeletonWorkerPool::getInstance()->waitForIdle();
    runPosted();
    EXPECT_EQ(node->getState()->tracksCount, 2);
    EXPECT_STREQ(node->getSkeleton()->skin->name, "alt");
}

TEST_F(SinewThreadedAnimation, TheScriptUpdateEventOfAWorkerTaskArrivesOnTheMainThread)
{
    auto* node = addRig<ThreadedAnimation>(0.0f);
    gx::test::RecordingScriptEngine* engine = gx::test::RecordingScriptEngine::install();
    node->scheduleUpdateWithPriorityLua(7, 0);
    screen.director()->setSinewThreadDrawEnabled(true);
    // Forgets earlier ticks, so that those found below come from this task.
    engine->ticks.clear();
    drawOffThread(node);
    SkeletonWorkerPool::getInstance()->waitForIdle();
    EXPECT_TRUE(engine->ticks.empty()) << "nothing reached the script engine from the worker";
    // runPosted updates the scheduler, which would call the handler by itself as well. With the
    // node unscheduled, the one tick expected can only be the one the worker posted.
    screen.director()->getScheduler()->unscheduleUpdate(node);
    runPosted();
    ASSERT_EQ(engine->ticks.size(), 1u);
    EXPECT_EQ(engine->ticks[0].handler, 7);
    // The engine is shared by the whole process; removing it keeps later tests from reporting to
    // it.
    gx::ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST_F(SinewThreadedAnimation, ANodeTakenOutDuringItsTaskPreparesAgainOnceBack)
{
    auto* node = addRig<ThreadedAnimation>(0.0f);
    screen.director()->setSinewThreadDrawEnabled(true);
    node->retain();
    node->removeFromParent();
    drawOffThread(node);
    SkeletonWorkerPool::getInstance()->waitForIdle();
    runPosted();
    // The count has to return to 0 although nothing was prepared, or later draws would take the
    // task for still running and start no other.
    EXPECT_EQ(node->busy(), 0);
    EXPECT_EQ(node->prepared(), nullptr);
    scene->addChild(node);
    node->release();
    drawOffThread(node);
    SkeletonWorkerPool::getInstance()->waitForIdle();
    runPosted();
    EXPECT_NE(node->prepared(), nullptr);
}

TEST_F(SinewThreadedAnimation, SwitchingOffTrimsIdlePoolsToTenAtTheNextUpdate)
{
    struct Case {
        const char* name;
        bool onAgain;
        size_t left;
    };
    addRig(1.0f / 60.0f); // the first node registers the director listeners
    const Case cases[] = {{"off, after-draw, update", false, 10}, {"on again before the trim runs", true, 15}};
    for (const Case& c : cases) {
        sinew::BatchThreadPool::trim(false); // earlier tests may have left more than 15
        std::vector<sinew::BatchThreadPool*> held;
        // Each acquire adds one to held, so the first argument differs every time (1000, 1001 and
        // so on) and no pool is handed out twice. All are held until there are 15 and only then
        // released, which leaves them idle and open to trimming.
        while (sinew::BatchThreadPool::pools().size() < 15)
            held.push_back(sinew::BatchThreadPool::acquire(1000 + held.size(), nullptr));
        for (sinew::BatchThreadPool* pool : held)
            sinew::BatchThreadPool::release(pool, true);
        ASSERT_EQ(sinew::BatchThreadPool::pools().size(), 15u) << c.name;
        // Switched on first so that switching off is a real change. The trim then takes two more
        // steps: the after-draw event posts it and the scheduler's update runs it, so 15 pools
        // stay until runPosted and 10 remain. Switching on again in between makes the posted trim
        // leave all 15.
        screen.director()->setSinewThreadDrawEnabled(true);
        screen.director()->setSinewThreadDrawEnabled(false);
        screen.director()->getEventDispatcher()->dispatchCustomEvent("director_after_draw");
        if (c.onAgain)
            screen.director()->setSinewThreadDrawEnabled(true);
        EXPECT_EQ(sinew::BatchThreadPool::pools().size(), 15u) << c.name << ": nothing before the update";
        runPosted();
        EXPECT_EQ(sinew::BatchThreadPool::pools().size(), c.left) << c.name;
        // The second case ends with thread mode on. Going through the whole sequence once more
        // leaves it off with no trim waiting for the next case.
        screen.director()->setSinewThreadDrawEnabled(false);
        screen.director()->getEventDispatcher()->dispatchCustomEvent("director_after_draw");
        runPosted();
    }
}

} // namespace
