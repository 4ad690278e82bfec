// The video player: a new player's settings, the playback states and the events they send, seeking in whole
// seconds, looping, scene changes, the native frame, clones, bad sources, and an end of video that arrives after the
// widget is gone.
#include "gx/ui/video_player.h"

#include "gx/platform/linux/stand_in_control.h"
#include "gx/platform/linux/web_video_views_linux.h"
#include "gx/platform/video_view_wrapper.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/scene.h"
#include "tests/support/base/requirements.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace gx::experimental::ui {
namespace {

using Events = std::vector<int>;

// Holds at most one player at a time and collects its events as plain integers. Reports from the
// native player wait in the main queue, so a test sees them only after draining it.
class VideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override { Director::getInstance(); }
    // The test's reference goes first, then the pool's, which destroys the player. The queue is
    // drained last, so a report still waiting runs with the player gone but with the fixture and
    // its event list still alive.
    void TearDown() override
    {
        if (m_player)
            m_player->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        StandInControl::drainMainQueue();
    }

    // A held player whose events land in m_events.
    VideoPlayer* makePlayer()
    {
        // The pool owns the reference from create(), so the extra retain keeps the player across
        // pool clears. The member is overwritten without a release: a test that calls this twice
        // must release the first player and reset the member in between.
        m_player = VideoPlayer::create();
        m_player->retain();
        m_player->addEventListener(
            [this](Ref*, VideoPlayer::EventType event) { m_events.push_back(static_cast<int>(event)); });
        return m_player;
    }

    // The native player made last, not necessarily the one of m_player: after a clone it is the
    // clone's. It is null once that player has been destroyed.
    static GXVideoPlayerLinux* native() { return StandInControl::lastVideoPlayer(); }

    VideoPlayer* m_player = nullptr;
    Events m_events;
};

// These must match the integer values of VideoPlayer::EventType, because the listener casts each
// event to int before storing it.
constexpr int kPlaying = 0;
constexpr int kPaused = 1;
constexpr int kStopped = 2;
constexpr int kCompleted = 3;

TEST_F(VideoPlayerTest, ANewPlayerHasNoControlsIgnoresTouchesAndWaitsForASource)
{
    VideoPlayer* player = makePlayer();
    EXPECT_FALSE(native()->showsPlaybackControls());
    EXPECT_FALSE(native()->isUserInteractionEnabled());
    EXPECT_FALSE(native()->isResizeAspect());
    EXPECT_EQ(VideoPlayer::StyleType::NONE, player->getStyle());
    // Without a source none of these calls reaches the native player or sends an event; they are
    // dropped rather than kept for later.
    player->play();
    player->stop();
    player->seekTo(3);
    player->pause();
    player->resume();
    EXPECT_TRUE(m_events.empty());
    EXPECT_FALSE(native()->hasPlayer());
    EXPECT_TRUE(native()->getCalls().empty());

    player->setStyle(VideoPlayer::StyleType::DEFAULT);
    EXPECT_TRUE(native()->showsPlaybackControls());
    player->setFullScreenEnabled(true);
    EXPECT_FALSE(player->isFullScreenEnabled());
}

TEST_F(VideoPlayerTest, PlaybackStatesSendOneEventPerChange)
{
    struct Case {
        const char* name;
        std::function<void(VideoPlayer*)> run;
        Events events;
        std::vector<std::string> calls;
    };
    // A second play or a second stop changes no state, so it adds neither an event nor a native
    // call. A stop reaches the native player as "seek 0" followed by "pause", and resume after it
    // does nothing because only a paused player resumes.
    const Case cases[] = {
        {"play twice", [](VideoPlayer* p) { p->play(); p->play(); }, {kPlaying}, {"play"}},
        {"pause while not playing", [](VideoPlayer* p) { p->pause(); }, {}, {}},
        {"pause and resume", [](VideoPlayer* p) { p->play(); p->pause(); p->resume(); },
         {kPlaying, kPaused, kPlaying}, {"play", "pause", "play"}},
        {"resume after stop", [](VideoPlayer* p) { p->play(); p->stop(); p->resume(); }, {kPlaying, kStopped},
         {"play", "seek 0", "pause"}},
        {"stop right after a new source", [](VideoPlayer* p) { p->stop(); p->stop(); }, {kStopped},
         {"seek 0", "pause"}},
        {"a new source stops the old one", [](VideoPlayer* p) { p->play(); p->setURL("https://example.org/b.mp4"); },
         {kPlaying, kStopped}, {"play", "seek 0", "pause"}},
        {"seeks in whole seconds", [](VideoPlayer* p) {
             // The fraction is cut off, not rounded, so 2.9 seeks to 2. Negative and NaN positions
             // both become 0.
             p->seekTo(2.9f);
             p->seekTo(-4.0f);
             p->seekTo(std::numeric_limits<float>::quiet_NaN());
         },
         {}, {"seek 2", "seek 0", "seek 0"}},
    };
    for (const Case& c : cases) {
        VideoPlayer* player = makePlayer();
        player->setURL("https://example.org/a.mp4");
        c.run(player);
        EXPECT_EQ(c.events, m_events) << c.name;
        EXPECT_EQ(c.calls, native()->getCalls()) << c.name;
        // The expected state is read from the last event: "pause and resume" ends with kPlaying,
        // so the player must say it is playing, while a case without events must say it is not.
        EXPECT_EQ(!m_events.empty() && m_events.back() == kPlaying, player->isPlaying()) << c.name;
        // This drops only the test's reference; the pool keeps the old player until TearDown. The
        // next case still talks to its own native player, since native() returns the newest.
        m_player->release();
        m_player = nullptr;
        m_events.clear();
    }
}

TEST_F(VideoPlayerTest, TheEndOfTheVideoCompletesAndLoopsWhenAsked)
{
    VideoPlayer* player = makePlayer();
    player->setFileName("no/such/video.mp4");
    EXPECT_FALSE(native()->hasPlayer()); // a missing file gives no source

    player->setURL("https://example.org/a.mp4");
    EXPECT_FALSE(native()->isFileURL());
    // The native setting is 1 for a player that does not loop and changes to 2 as soon as looping
    // is switched on, without loading the source again.
    EXPECT_EQ(1, native()->getActionAtItemEnd());
    EXPECT_TRUE(native()->isObservingItemEnd());
    player->play();
    // Posting only queues the end of the video. The completion is heard when the queue is drained
    // on the next line.
    native()->postItemEnd();
    StandInControl::drainMainQueue();
    EXPECT_EQ((Events{kPlaying, kCompleted}), m_events);
    EXPECT_FALSE(player->isPlaying());

    m_events.clear();
    player->setLooping(true);
    EXPECT_EQ(2, native()->getActionAtItemEnd());
    // Clearing the calls here leaves only those of the loop itself, so the exact list below shows
    // that looping rewinds and then plays.
    native()->clearCalls();
    native()->postItemEnd();
    StandInControl::drainMainQueue();
    // Completion is reported on every pass, before the playing event that starts the next one.
    EXPECT_EQ((Events{kCompleted, kPlaying}), m_events);
    EXPECT_EQ((std::vector<std::string>{"seek 0", "play"}), native()->getCalls());
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, LeavingTheScenePausesAndHidesComingBackResumesAndShows)
{
    test::ScreenDirector screen(480, 320);
    GX_REQUIRE_GL(screen.isValid());
    VideoPlayer* player = makePlayer();
    // With the anchor at the bottom-left corner, the position is that corner and the frame can be
    // worked out directly. The fractional numbers show the cut to whole points: 160.6 gives 160,
    // 90.4 gives 90, 20.5 gives 20 and 199.6 gives 199.
    player->setAnchorPoint(Vec2::ZERO);
    player->setContentSize(Size(160.6f, 90.4f));
    player->setPosition(Vec2(20.5f, 30));
    player->setURL("https://example.org/a.mp4");
    EXPECT_EQ(screen.director()->getOpenGLView()->getEAGLView(), native()->getSuperview());
    Scene* scene = Scene::create();
    scene->addChild(player);
    screen.run(scene);
    // Whole points from the top-left: y = 320 − (30 + 90.4) = 199.6.
    EXPECT_TRUE(native()->getFrame().equals(Rect(20, 199, 160, 90)));
    player->play();

    // The player survives leaving its parent because the fixture retains it. Leaving pauses a
    // playing video, and entering again below resumes it without another play call.
    player->removeFromParent();
    EXPECT_EQ((Events{kPlaying, kPaused}), m_events);
    EXPECT_TRUE(native()->isHidden());
    player->setVisible(true); // outside the running scene: stays hidden
    EXPECT_TRUE(native()->isHidden());
    scene->addChild(player);
    EXPECT_EQ((Events{kPlaying, kPaused, kPlaying}), m_events);
    EXPECT_FALSE(native()->isHidden());
    player->setVisible(false);
    EXPECT_TRUE(native()->isHidden());
}

TEST_F(VideoPlayerTest, ClonesCopySettingsButLoadNothing)
{
    VideoPlayer* player = makePlayer();
    player->setURL("https://example.org/a.mp4");
    player->setLooping(true);
    player->setKeepAspectRatioEnabled(true);
    EXPECT_TRUE(native()->isResizeAspect());
    // Kept because native() returns the clone's native player from the next line on.
    GXVideoPlayerLinux* original = native();
    auto* clone = dynamic_cast<VideoPlayer*>(player->clone());
    ASSERT_NE(nullptr, clone);
    ASSERT_NE(original, native());
    EXPECT_EQ("https://example.org/a.mp4", clone->getURL());
    EXPECT_TRUE(clone->isLooping());
    EXPECT_TRUE(clone->isKeepAspectRatioEnabled());
    // The clone knows the URL but has not loaded it, so play has nothing to start until a source
    // is set on the clone itself.
    EXPECT_FALSE(native()->hasPlayer());
    clone->play();
    EXPECT_TRUE(native()->getCalls().empty());
    EXPECT_TRUE(m_events.empty());
}

TEST_F(VideoPlayerTest, NothingReachesAPlayerThatIsGone)
{
    int heard = 0;
    {
        VideoPlayer* player = VideoPlayer::create();
        player->addEventListener([&heard](Ref*, VideoPlayer::EventType) { ++heard; });
        player->setURL("https://example.org/a.mp4");
        player->play();
        // The end is queued while the player still lives, and the pool then drops the only
        // reference. The queued report must therefore notice that its player has gone instead of
        // calling it.
        native()->postItemEnd();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(1, heard); // the play; destruction stops without an event
    EXPECT_EQ(nullptr, native());
    StandInControl::drainMainQueue();
    EXPECT_EQ(1, heard);

    // A listener that releases the player on completion ends the loop there.
    VideoPlayer* player = VideoPlayer::create();
    player->retain();
    PoolManager::getInstance()->getCurrentPool()->clear(); // the test's reference is the last
    player->setURL("https://example.org/a.mp4");
    player->setLooping(true);
    // The release on completion destroys the player inside its own callback. Looping would
    // normally go on with a seek and a play, so the code after the callback must check that the
    // player still exists. A null native player at the end shows that the release really was the
    // last.
    player->addEventListener([](Ref* sender, VideoPlayer::EventType event) {
        if (event == VideoPlayer::EventType::COMPLETED)
            sender->release();
    });
    native()->postItemEnd();
    StandInControl::drainMainQueue();
    EXPECT_EQ(nullptr, native());
}

} // namespace
} // namespace gx::experimental::ui
