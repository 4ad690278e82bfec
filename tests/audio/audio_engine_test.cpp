/*
 * Drives the audio engine through its static interface and checks limits, profiles, the life of an
 * id, callbacks, shutdown and the handling of the OpenAL context. Three kinds of time are kept
 * apart: rendering on the loopback device plays samples, m_now feeds the clock, and scheduler
 * updates let the engine notice what loading and rendering have done. A play therefore starts out
 * loading and needs pumped frames before it reports PLAYING. Engine state is shared by the whole
 * process, so tear-down ends the engine and restores its settings. A second fixture adds audio
 * interruptions and changes of the application's active state.
 */
#include "gx/audio/engine/audio_engine.h"
#include "gx/audio/simple/sound_engine.h"
#include "gx/audio/simple/simple_audio_engine.h"

#include "gx/events/event_dispatcher.h"
#include "gx/platform/application_notices.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/audio/audio_loopback.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace gx::test {
namespace {

using experimental::AudioEngine;
using experimental::AudioProfile;
using State = AudioEngine::AudioState;

constexpr int kRate = 44100;
// 0.1 s: ends after one rendered block of kEndFrames.
constexpr int64_t kShortFrames = 4410;
// Twice kShortFrames, 0.2 s at kRate, so a single block reaches well past the end of a short
// sound.
constexpr int kEndFrames = 8820;
// 10 s at kRate, far longer than any test renders, so a long sound does not end by itself even
// when it is not looping.
constexpr int64_t kLongFrames = 441000;

// The engine on a loopback device (sound time moves only when a test renders) and a clock the test steps.
class AudioEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs at each device opening and overwrites m_device, so a test that has two engines open
        // must save the first pointer before the second engine starts.
        experimental::detail::setAudioDeviceOpener([this] {
            experimental::detail::AudioDeviceOpening opening;
            m_device = alcLoopbackOpenDeviceSOFT(nullptr);
            opening.device = m_device;
            // Key and value pairs closed by 0. A loopback device has no format of its own, and
            // stereo 16-bit here is what makes the render buffers two shorts per frame.
            opening.contextAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT,           ALC_FREQUENCY,   kRate,
                                         0};
            return opening;
        });
        // Reads m_now at each call, so a test moves the clock just by adding to the member.
        utils::setClockSource([this] { return m_now; });
        // Tests run in parallel processes: each writes its own files.
        const std::string prefix =
            std::string("engine-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-";
        m_short = writeTone(prefix + "short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, kShortFrames);
        m_short2 = writeTone(prefix + "short2.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, kShortFrames);
        m_long = writeTone(prefix + "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, kLongFrames);
        m_broken = writeBytes(prefix + "broken.wav", "RIFF not really a sound");
        ASSERT_FALSE(m_short.empty());
        ASSERT_FALSE(m_long.empty());
    }
    void TearDown() override
    {
        // Both engines end first, while the opener and the clock still exist. Those two capture
        // this fixture and are cleared before it is destroyed.
        gx::simple_audio::SimpleAudioEngine::end();
        AudioEngine::end();
        // The limit and the enabled flag are set through static calls, so a test that changed them
        // would otherwise pass the change on to the next one in the process.
        AudioEngine::setMaxAudioInstance(AudioEngine::kMaxSources);
        AudioEngine::setEnabled(true);
        experimental::detail::setAudioDeviceOpener(nullptr);
        utils::setClockSource(nullptr);
    }

    static Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }

    // Runs scheduler frames of 0.05 s until done, at most 5 s.
    static bool pumpUntil(const std::function<bool()>& done)
    {
        // The time limit uses the real clock, because m_now stands still unless a test moves it
        // and would never reach a deadline.
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < until;) {
            // The update comes before the check, so at least one frame runs even when the
            // condition already holds.
            scheduler()->update(0.05f);
            if (done())
                return true;
            // Gives the decoding threads real time to work between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // An id that never gets to PLAYING, such as a refused one, costs the full 5 s and gives false.
    static bool waitPlaying(int id)
    {
        return pumpUntil([id] { return AudioEngine::getState(id) == State::PLAYING; });
    }
    // Plays the loopback device on past the end of every short sound, then lets the engine's update see it.
    void renderPastShortSounds()
    {
        // Two shorts for each stereo frame: 8820 frames need 17640 values.
        std::vector<short> out(static_cast<size_t>(kEndFrames) * 2);
        alcRenderSamplesSOFT(m_device, out.data(), kEndFrames);
        scheduler()->update(0.05f);
    }

    // The device opened last, and the one renderPastShortSounds plays on.
    ALCdevice* m_device = nullptr;
    double m_now = 1000.0;

public:
    // Public because a derived test class may not reach a protected base member through a plain
    // AudioEngineTest reference, which is how the uncache callbacks get at these paths.
    std::string m_short, m_short2, m_long, m_broken;
};

// Fills the limit of 24 with 11 playing, 1 paused and 12 loading ids, so the next play is refused
// only if all three states count.
TEST_F(AudioEngineTest, GlobalLimitCountsLoadingPausedAndPlayingIds)
{
    std::vector<int> ids;
    for (int i = 0; i < 12; ++i)
        ids.push_back(AudioEngine::play2d(m_long, true));
    for (int id : ids)
        ASSERT_TRUE(waitPlaying(id));
    AudioEngine::pause(ids[0]);
    ASSERT_EQ(AudioEngine::getState(ids[0]), State::PAUSED);
    for (int i = 0; i < 12; ++i) // these stay loading: no frame runs
        ASSERT_NE(AudioEngine::play2d(m_long, true), AudioEngine::INVALID_AUDIO_ID);

    testing::internal::CaptureStdout();
    const int refused = AudioEngine::play2d(m_long);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(refused, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NE(text.find("Fail to play " + m_long + " cause by limited max instance of AudioEngine"),
              std::string::npos);

    // A freed slot plays again at once: stop returns with the id gone and its source free.
    AudioEngine::stop(ids[3]);
    // An id that no longer exists reads as ERROR, so throughout these tests ERROR means gone and
    // not just failed.
    EXPECT_EQ(AudioEngine::getState(ids[3]), State::ERROR);
    EXPECT_NE(AudioEngine::play2d(m_long), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioEngineTest, MaxAudioInstanceAcceptsOneToTwentyFour)
{
    const struct
    {
        int value;
        bool accepted;
        int stored;
    } cases[] = {{0, false, 24}, {25, false, 24}, {-1, false, 24}, {24, true, 24}, {1, true, 1}};
    for (const auto& c : cases) {
        // Starting from 24 each time shows that a refused value leaves the old limit alone and is
        // not clamped: 0 leaves 24, not 1.
        AudioEngine::setMaxAudioInstance(24);
        EXPECT_EQ(AudioEngine::setMaxAudioInstance(c.value), c.accepted) << c.value;
        EXPECT_EQ(AudioEngine::getMaxAudioInstance(), c.stored) << c.value;
    }
}

TEST_F(AudioEngineTest, ProfileLimits)
{
    // Each step advances the clock, optionally stops the oldest live id, then plays under the profile.
    struct Step
    {
        // Seconds added to the clock since the step before, not since the start of the case.
        double advance;
        bool stopOldest;
        bool accepted;
        // Part of the log line expected from a refusal; null where the output is not checked.
        const char* text;
    };
    const struct
    {
        const char* name;
        // 0 sets no count limit: the tiny delay case has three looping sounds alive at once.
        uint32_t maxInstances;
        // Seconds that must pass between plays under one profile. With 0.5, a play 0.2 s after the
        // first is refused, and one a further 0.6 s on, 0.8 s after the first, is accepted. A
        // delay of 0.00005 lets three plays through at the same instant.
        double minDelay;
        std::vector<Step> steps;
    } cases[] = {
        {"count",
         2,
         0.0,
         {{0, false, true, nullptr},
          {0, false, true, nullptr},
          {0, false, false, "cause by limited max instance of AudioProfile"},
          {0, true, true, nullptr}}},
        {"delay",
         0,
         0.5,
         {{0, false, true, nullptr},
          {0.2, false, false, "cause by limited minimum delay"},
          {0.6, false, true, nullptr}}},
        {"tiny delay", 0, 0.00005, {{0, false, true, nullptr}, {0, false, true, nullptr}, {0, false, true, nullptr}}},
    };
    for (const auto& c : cases) {
        AudioProfile profile;
        profile.name = c.name;
        profile.maxInstances = c.maxInstances;
        profile.minDelay = c.minDelay;
        std::vector<int> live;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            m_now += step.advance;
            if (step.stopOldest) {
                // Needs an earlier accepted step, since front() of an empty vector is undefined.
                AudioEngine::stop(live.front());
                live.erase(live.begin());
            }
            // Capturing around this one play ties the text to this step, so an earlier refusal
            // cannot satisfy the check.
            testing::internal::CaptureStdout();
            const int id = AudioEngine::play2d(m_long, true, 1.0f, &profile);
            const std::string text = testing::internal::GetCapturedStdout();
            EXPECT_EQ(id != AudioEngine::INVALID_AUDIO_ID, step.accepted) << c.name << " step " << i;
            if (step.text) {
                EXPECT_NE(text.find(step.text), std::string::npos) << c.name << " step " << i << ": " << text;
            }
            if (id != AudioEngine::INVALID_AUDIO_ID) {
                live.push_back(id);
                ASSERT_NE(AudioEngine::getProfile(id), nullptr);
                EXPECT_EQ(AudioEngine::getProfile(id)->name, c.name);
            }
        }
        // Clears the looping ids before the next case; the cases also use different profile names,
        // so their counts do not mix.
        AudioEngine::stopAll();
    }
}

TEST_F(AudioEngineTest, DefaultProfilePointerUsesTheDefaultRecordAndACopyTheNamedOne)
{
    // Before the default record exists, plays face no profile limit.
    const int before = AudioEngine::play2d(m_long);
    EXPECT_EQ(AudioEngine::getProfile(before), nullptr);

    AudioProfile* defaults = AudioEngine::getDefaultProfile();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(AudioEngine::getDefaultProfile(), defaults);
    // Written through the pointer into the engine's own record, so it applies to later plays
    // without being registered again.
    defaults->maxInstances = 1;
    // Accepted although the earlier play is still alive: that one was started without a profile,
    // so it takes no place in the default record's limit of 1.
    const int first = AudioEngine::play2d(m_long, false, 1.0f, defaults);
    EXPECT_EQ(AudioEngine::getProfile(first), defaults);
    // No profile now counts against the default record, which is full.
    EXPECT_EQ(AudioEngine::play2d(m_long), AudioEngine::INVALID_AUDIO_ID);

    // The default record is recognised by its address. A copy has another address and is looked up
    // by name, which gives it a separate record with its own count, so it plays while the default
    // one is full.
    AudioProfile copy = *defaults;
    const int named = AudioEngine::play2d(m_long, false, 1.0f, &copy);
    ASSERT_NE(named, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NE(AudioEngine::getProfile(named), defaults);
    EXPECT_EQ(AudioEngine::getProfile(named), AudioEngine::getProfile(""));
}

TEST_F(AudioEngineTest, LifeCycleOfAnId)
{
    const int id = AudioEngine::play2d(m_long, false, 0.5f);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    // Same frame: still loading, so pause, time and duration are neutral.
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::INITIALIZING);
    // -1 stands for a length not known yet, the same value an unknown id gives.
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), -1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 0.0f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 1.0f));

    ASSERT_TRUE(waitPlaying(id));
    // 441000 frames at 44100 per second.
    EXPECT_NEAR(AudioEngine::getDuration(id), 10.0f, 0.01f);
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 2.0f));
    // Nothing renders after the seek, so the position stays where it was set and can be compared
    // this closely.
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 2.0f, 0.01f);
    // The same call that had no effect during loading now takes hold.
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    AudioEngine::setLoop(id, true);
    EXPECT_TRUE(AudioEngine::isLoop(id));

    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(AudioEngineTest, VolumesAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float played;
        float set;
        // Values outside 0 to 1 move to the nearer end, so -2 is stored as 0 and 3 as 1, while NaN
        // is stored as full volume.
        float stored;
    } cases[] = {{1.5f, -2.0f, 0.0f}, {nan, 0.25f, 0.25f}, {0.5f, nan, 1.0f}, {-1.0f, 3.0f, 1.0f}};
    for (const auto& c : cases) {
        const int id = AudioEngine::play2d(m_long, false, c.played);
        // NaN needs its own branch: comparisons with it are false, so max(0, NaN) returns 0 and
        // the expected value would be silence instead of 1.
        const float playedStored = std::isnan(c.played) ? 1.0f : std::min(1.0f, std::max(0.0f, c.played));
        // Read before any frame runs, so a volume is available while the sound is still loading.
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), playedStored) << c.played;
        // From here the sound is playing, so setVolume is tried in a different state from the
        // volume given to play2d.
        ASSERT_TRUE(waitPlaying(id));
        AudioEngine::setVolume(id, c.set);
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), c.stored) << c.set;
        AudioEngine::stop(id);
    }
}

TEST_F(AudioEngineTest, UnknownIdsAndPathsGiveNeutralValues)
{
    EXPECT_EQ(AudioEngine::play2d("no/such/sound.wav"), AudioEngine::INVALID_AUDIO_ID);
    // 0 is the first id the engine hands out, and it counts as unknown here only because the one
    // play before the loop was refused.
    for (int id : {-1, 0, 77}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(AudioEngine::isLoop(id));
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.0f);
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_NE(text.find("AudioEngine::isLoop-->The audio instance " + std::to_string(id) + " is non-existent"),
                  std::string::npos);
        EXPECT_NE(text.find("AudioEngine::getVolume-->The audio instance " + std::to_string(id) + " is non-existent"),
                  std::string::npos);
        EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
        EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), -1.0f);
        EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 0.0f);
        EXPECT_FALSE(AudioEngine::setCurrentTime(id, 0.0f));
        EXPECT_EQ(AudioEngine::getProfile(id), nullptr);
        // These have no result to compare; the point is that they return normally for an id that
        // does not exist.
        AudioEngine::pause(id);
        AudioEngine::resume(id);
        AudioEngine::stop(id);
    }
}

TEST_F(AudioEngineTest, FinishCallbackRunsOnlyWhenASoundEndsByItself)
{
    std::vector<std::pair<int, std::string>> finished;
    auto record = [&finished](int id, const std::string& path) { finished.emplace_back(id, path); };
    const int ends = AudioEngine::play2d(m_short);
    const int stopped = AudioEngine::play2d(m_short2);
    ASSERT_TRUE(waitPlaying(ends) && waitPlaying(stopped));
    AudioEngine::setFinishCallback(ends, record);
    AudioEngine::setFinishCallback(stopped, record);
    // Stopped before any sound time passes, so only the other sound can reach its end in the
    // render below.
    AudioEngine::stop(stopped);
    renderPastShortSounds();
    ASSERT_TRUE(pumpUntil([ends] { return AudioEngine::getState(ends) == State::ERROR; }));
    // One frame more, so a late or repeated callback would show up in the count.
    scheduler()->update(0.05f);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].first, ends);
    EXPECT_EQ(finished[0].second, m_short);
}

TEST_F(AudioEngineTest, FileThatFailsToDecodeDisappearsWithoutCallback)
{
    bool called = false;
    testing::internal::CaptureStdout();
    const int id = AudioEngine::play2d(m_broken);
    // The file exists, so play2d hands out an id; that its content is no sound comes out later,
    // during decoding.
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::setFinishCallback(id, [&called](int, const std::string&) { called = true; });
    EXPECT_TRUE(pumpUntil([id] { return AudioEngine::getState(id) == State::ERROR; }));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(called);

    // Starts as true so that only a callback reporting failure can end the wait.
    bool answer = true;
    AudioEngine::preload(m_broken, [&answer](bool ok) { answer = ok; });
    EXPECT_TRUE(pumpUntil([&answer] { return !answer; }));
}

TEST_F(AudioEngineTest, FinishCallbackPlayingWhileEverySourceIsBusyIsRefused)
{
    const int shortId = AudioEngine::play2d(m_short);
    std::vector<int> ids{shortId};
    // Together with the short sound this takes every source. The long ones loop, so rendering
    // frees none of them.
    for (int i = 1; i < AudioEngine::kMaxSources; ++i)
        ids.push_back(AudioEngine::play2d(m_long, true));
    for (int id : ids)
        ASSERT_TRUE(waitPlaying(id));
    // 0 would be a valid id, so the value changes to INVALID_AUDIO_ID only if the callback ran and
    // its play was refused.
    int replay = 0;
    // A sound still holds its source while its finish callback runs, so playing again from inside
    // finds no free one.
    AudioEngine::setFinishCallback(shortId, [&replay, this](int, const std::string&) {
        replay = AudioEngine::play2d(m_short);
    });
    renderPastShortSounds();
    ASSERT_TRUE(pumpUntil([shortId] { return AudioEngine::getState(shortId) == State::ERROR; }));
    EXPECT_EQ(replay, AudioEngine::INVALID_AUDIO_ID);
    // After the callback the source is free again.
    EXPECT_NE(AudioEngine::play2d(m_short), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioEngineTest, FinishCallbacksThatChangeTheEngineDuringItsUpdate)
{
    // Two sounds end in one update; the first callback acts on the engine, the second must still be safe to run.
    const struct
    {
        const char* name;
        // Runs inside the engine's update, while it is still handling the sounds that ended; other
        // is the looping sound that has not.
        std::function<void(AudioEngineTest&, int other)> act;
    } cases[] = {
        {"stop", [](AudioEngineTest&, int other) { AudioEngine::stop(other); }},
        {"stopAll", [](AudioEngineTest&, int) { AudioEngine::stopAll(); }},
        {"uncache own file", [](AudioEngineTest& t, int) { AudioEngine::uncache(t.m_short); }},
        {"uncache other file", [](AudioEngineTest& t, int) { AudioEngine::uncache(t.m_long); }},
        {"uncacheAll", [](AudioEngineTest&, int) { AudioEngine::uncacheAll(); }},
        {"end", [](AudioEngineTest&, int) { AudioEngine::end(); }},
    };
    for (const auto& c : cases) {
        // The two short sounds use different files, so uncaching m_short hits one of them and
        // leaves the other's file alone.
        const int a = AudioEngine::play2d(m_short);
        const int b = AudioEngine::play2d(m_short2);
        const int other = AudioEngine::play2d(m_long, true);
        ASSERT_TRUE(waitPlaying(a) && waitPlaying(b) && waitPlaying(other)) << c.name;
        int calls = 0;
        // Both callbacks carry the same action, so the test holds whichever of them runs first.
        AudioEngine::setFinishCallback(a, [&](int, const std::string&) {
            ++calls;
            c.act(*this, other);
        });
        AudioEngine::setFinishCallback(b, [&](int, const std::string&) {
            ++calls;
            c.act(*this, other);
        });
        renderPastShortSounds();
        // The result is dropped because the checks below repeat the condition for each id and name
        // the case.
        pumpUntil([&] { return AudioEngine::getState(a) == State::ERROR && AudioEngine::getState(b) == State::ERROR; });
        EXPECT_EQ(AudioEngine::getState(a), State::ERROR) << c.name;
        EXPECT_EQ(AudioEngine::getState(b), State::ERROR) << c.name;
        // Either 1 or 2 is right: an action such as stopAll or end may remove the second sound
        // before its callback has run.
        EXPECT_GE(calls, 1) << c.name;
        AudioEngine::stopAll();
        // The engine still plays afterwards.
        const int next = AudioEngine::play2d(m_short);
        EXPECT_TRUE(waitPlaying(next)) << c.name;
        // The next case starts on a fresh engine with nothing left over from this one.
        AudioEngine::end();
    }
}

TEST_F(AudioEngineTest, EndWithSoundsPlayingAndReadsQueuedNeitherHangsNorKeepsIds)
{
    FakeAudioFile slow;
    // Slow reads keep decoding under way when end() is called, instead of letting it finish first.
    slow.readDelay = std::chrono::milliseconds(20);
    FakeAudioFileOpener opener(slow);
    const int playing = AudioEngine::play2d(m_short);
    AudioProfile profile;
    profile.name = "kept";
    for (int i = 0; i < 10; ++i) // more files than decoding threads: some reads stay queued
        AudioEngine::play2d(writeTone("engine-end-queued" + std::to_string(i) + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                      kRate, 1, kShortFrames),
                            false, 1.0f, &profile);
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getState(playing), State::ERROR);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(AudioEngine::getProfile("kept"), nullptr);
    // A later play starts a new engine, whose ids count from 0 again.
    EXPECT_EQ(AudioEngine::play2d(m_short), 0);
}

TEST_F(AudioEngineTest, EndTellsScriptsWhichProfilesWereFreed)
{
    RecordingScriptEngine* scripts = RecordingScriptEngine::install();
    AudioProfile named;
    named.name = "music";
    AudioEngine::play2d(m_long, false, 1.0f, &named);
    AudioProfile* defaults = AudioEngine::getDefaultProfile();
    // Both pointers are taken before end() frees the records; afterwards they are only compared as
    // addresses and never followed.
    AudioProfile* record = AudioEngine::getProfile("music");
    AudioEngine::end();
    const std::string type = typeid(AudioProfile).name();
    // The order matters in this comparison: the named record is reported first, the default one
    // last.
    std::vector<std::pair<const void*, std::string>> expected{{record, type}, {defaults, type}};
    EXPECT_EQ(scripts->removedPlainObjects, expected);
    ScriptEngineManager::destroyInstance();
}

TEST_F(AudioEngineTest, UpdateComesBackAfterTheDirectorReset)
{
    const int id = AudioEngine::play2d(m_short);
    ASSERT_TRUE(waitPlaying(id));
    // The director's reset drops every timer, then announces itself.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    // The event has to get to its listeners, so the dispatcher is switched on for it and then put
    // back as it was.
    dispatcher->setEnabled(true);
    // This also drops the engine's own update timer. Unless the event brings it back, nobody
    // notices that the sound ended and the wait below runs out.
    scheduler()->unscheduleAll();
    dispatcher->dispatchCustomEvent("director_reset");
    dispatcher->setEnabled(wasEnabled);
    renderPastShortSounds();
    EXPECT_TRUE(pumpUntil([id] { return AudioEngine::getState(id) == State::ERROR; }));
}

TEST_F(AudioEngineTest, DisabledEngineStopsEverythingAndRefuses)
{
    const int id = AudioEngine::play2d(m_long);
    bool called = false;
    // Set while the sound is still loading; disabling the engine must not count as the sound
    // reaching its end.
    AudioEngine::setFinishCallback(id, [&called](int, const std::string&) { called = true; });
    AudioEngine::setEnabled(false);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_EQ(AudioEngine::play2d(m_long), AudioEngine::INVALID_AUDIO_ID);
    // -1 marks a callback that never ran. No frame is pumped before the check, so a disabled
    // engine has to answer inside the preload call.
    int answer = -1;
    AudioEngine::preload(m_long, [&answer](bool ok) { answer = ok ? 1 : 0; });
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(called);
}

TEST_F(AudioEngineTest, UncacheStopsEveryIdOfThePath)
{
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(AudioEngine::play2d(m_long, true));
    const int kept = AudioEngine::play2d(m_short, true);
    for (int id : ids)
        ASSERT_TRUE(waitPlaying(id));
    AudioEngine::uncache(m_long);
    for (int id : ids)
        EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    // Not compared with PLAYING, because nothing waited for this sound and it may still be
    // loading.
    EXPECT_NE(AudioEngine::getState(kept), State::ERROR);
    // The path decodes again on its next play.
    EXPECT_TRUE(waitPlaying(AudioEngine::play2d(m_long)));
}

TEST_F(AudioEngineTest, KeepsToItsOwnContextWhileAnotherIsCurrent)
{
    // The engine makes its context first, so the one created below is the stranger that becomes
    // current afterwards.
    ASSERT_TRUE(AudioEngine::lazyInit());
    // Another OpenAL user makes its own context current, as the simple engine does.
    ALCdevice* otherDevice = alcLoopbackOpenDeviceSOFT(nullptr);
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,            kRate,           0};
    ALCcontext* other = alcCreateContext(otherDevice, attributes);
    ASSERT_NE(other, nullptr);
    alcMakeContextCurrent(other);
    ALuint otherSource = 0;
    // Source names are plain numbers that can repeat from one device to another. A play or stop
    // issued under the wrong context could land on this source and move it out of AL_INITIAL.
    alGenSources(1, &otherSource);

    bool finished = false;
    const int id = AudioEngine::play2d(m_short);
    ASSERT_TRUE(waitPlaying(id)); // decoded into a buffer on a worker thread, under the engine's context
    AudioEngine::setFinishCallback(id, [&finished](int, const std::string&) { finished = true; });
    // Made current again because the engine's calls above may have switched contexts; the update
    // now has to find its own.
    alcMakeContextCurrent(other);
    renderPastShortSounds();
    EXPECT_TRUE(pumpUntil([&finished] { return finished; }));

    // The other context's source was never touched.
    alcMakeContextCurrent(other);
    ALint state = 0;
    alGetSourcei(otherSource, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_INITIAL);
    alDeleteSources(1, &otherSource);
    // A context should not be current when it is destroyed, and a device can be closed only once
    // its contexts are gone, which fixes the order of these three calls.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(other);
    alcCloseDevice(otherDevice);
}

TEST_F(AudioEngineTest, PlaysAlongsideTheSimpleEngine)
{
    // Each engine on a loopback device of its own; both hand out source name 1 first.
    ASSERT_TRUE(AudioEngine::lazyInit());
    // Saved now, because the simple engine opens its device through the same opener and replaces
    // m_device.
    ALCdevice* experimentalDevice = m_device;
    auto* simple = gx::simple_audio::SimpleAudioEngine::getInstance();
    unsigned effect = simple->playEffect(m_long.c_str(), true, 1.0f, 0.0f, 1.0f);
    ALCdevice* simpleDevice = m_device;
    ASSERT_NE(simpleDevice, experimentalDevice);
    ASSERT_NE(effect, simple_audio::kResultMuted);
    const int id = AudioEngine::play2d(m_long, true);
    ASSERT_TRUE(waitPlaying(id));
    // A first block takes in what changed (OpenAL fades stops out), the second is measured.
    auto loudness = [](ALCdevice* device) {
        std::vector<short> out(2048 * 2);
        // Each call writes over the same buffer, so peak sees the third block alone, 4096 frames
        // after the first began.
        alcRenderSamplesSOFT(device, out.data(), 2048);
        alcRenderSamplesSOFT(device, out.data(), 2048);
        alcRenderSamplesSOFT(device, out.data(), 2048);
        return peak(out);
    };
    // On the 16-bit scale, which goes up to 32767, above 1000 counts as sounding and below 50 as
    // silent.
    EXPECT_GT(loudness(experimentalDevice), 1000);
    EXPECT_GT(loudness(simpleDevice), 1000);

    // Stopping the simple engine's effect, while the other engine's context is current, stops only that effect.
    simple->stopEffect(effect);
    EXPECT_LT(loudness(simpleDevice), 50);
    EXPECT_GT(loudness(experimentalDevice), 1000);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);

    // Started again so that both engines sound before the pause, and silence on one device can be
    // told from silence on both.
    effect = simple->playEffect(m_long.c_str(), true, 1.0f, 0.0f, 1.0f);
    AudioEngine::pauseAll();
    EXPECT_LT(loudness(experimentalDevice), 50);
    EXPECT_GT(loudness(simpleDevice), 1000);
    AudioEngine::resumeAll();
    simple->pauseAllEffects();
    EXPECT_GT(loudness(experimentalDevice), 1000);
    EXPECT_LT(loudness(simpleDevice), 50);
}

// The context follows interruptions and the application's active state; the director pauses while the session is
// still interrupted when the application comes back.
class AudioEngineSessionTest : public AudioEngineTest
{
protected:
    void TearDown() override
    {
        // The base ends the engines first, so the resets and the notice below no longer meet a
        // running one.
        AudioEngineTest::TearDown();
        StandInControl::resetAudioSession();
        StandInControl::resetDevice();
        // A test may leave the application inactive or the director paused, and both states would
        // last into the next test.
        ApplicationNotices::post(ApplicationNotices::Notice::DID_BECOME_ACTIVE);
        if (Director::getInstance()->isPaused())
            Director::getInstance()->resume();
    }
};

enum class Event
{
    Began,
    Ended,
    EndedFailing,
    Resign,
    BecomeActive,
    BecomeActiveFailing,
};

// Turns a table entry into the platform call behind it. The failing events first arrange for the
// activation to fail and then fall through to the plain event, because the session is activated
// while that event is being handled.
void post(Event event)
{
    switch (event) {
    case Event::Began:
        StandInControl::postAudioInterruption(true);
        break;
    case Event::EndedFailing:
        StandInControl::failAudioSessionActivation(1, 561017449);
        [[fallthrough]];
    case Event::Ended:
        StandInControl::postAudioInterruption(false);
        break;
    case Event::Resign:
        ApplicationNotices::post(ApplicationNotices::Notice::WILL_RESIGN_ACTIVE);
        break;
    case Event::BecomeActiveFailing:
        StandInControl::failAudioSessionActivation(1, 561017449);
        [[fallthrough]];
    case Event::BecomeActive:
        ApplicationNotices::post(ApplicationNotices::Notice::DID_BECOME_ACTIVE);
        break;
    }
}

TEST_F(AudioEngineSessionTest, InterruptionsAndActiveStateMoveTheContextAndTheDirector)
{
    struct Step
    {
        Event event;
        // State expected after the event: whether the engine's context is the current one.
        bool contextCurrent;
        bool directorPaused;
        const char* text;
    };
    const struct
    {
        const char* name;
        // Decides how interruptions arrive: a version starting with 5 uses the old listener, the
        // others use notifications.
        const char* version;
        // Steps build on each other. In the first case an interruption alone keeps the context,
        // resigning then releases it, becoming active while still interrupted pauses the director,
        // and the end of the interruption restores both. In the second, resigning alone keeps the
        // context, and the interruption that follows releases it.
        std::vector<Step> steps;
    } cases[] = {
        {"began while active releases on resign",
         "11.0",
         {{Event::Began, true, false, "D/AudioEngine: AVAudioSessionInterruptionTypeBegan, application == "},
          {Event::Resign, false, false, "D/AudioEngine: UIApplicationWillResignActiveNotification, alcMakeContextCurrent"},
          {Event::BecomeActive, false, true, "D/AudioEngine: Audio session is still interrupted, pause director!"},
          {Event::Ended, true, false, "D/AudioEngine: AVAudioSessionInterruptionTypeEnded, director was paused"}}},
        {"began while inactive releases at once",
         "11.0",
         {{Event::Resign, true, false, "D/AudioEngine: UIApplicationWillResignActiveNotification"},
          {Event::Began, false, false, "D/AudioEngine: AVAudioSessionInterruptionTypeBegan, application != "},
          {Event::Ended, false, false, "D/AudioEngine: AVAudioSessionInterruptionTypeEnded, application != "},
          {Event::BecomeActive, true, false, "D/AudioEngine: UIApplicationDidBecomeActiveNotification, alcMakeContext"}}},
        {"activation failing keeps the context released",
         "11.0",
         {{Event::Resign, true, false, nullptr},
          {Event::Began, false, false, nullptr},
          {Event::Ended, false, false, nullptr},
          {Event::BecomeActiveFailing, false, false, "E/AudioEngine: UIApplicationDidBecomeActiveNotification, "
                                                     "AVAudioSession setActive fail, 561017449"}}},
        {"ended while active with activation failing",
         "11.0",
         {{Event::Began, true, false, nullptr},
          {Event::EndedFailing, true, false, "E/AudioEngine: AVAudioSessionInterruptionTypeEnded, AVAudioSession "
                                             "setActive fail, 561017449"}}},
        {"system below 6 listens through the old interface",
         "5.1",
         {{Event::Began, false, false, nullptr},
          {Event::EndedFailing, true, false, "Error setting audio session active! 561017449"}}},
    };
    for (const auto& c : cases) {
        // Set before the engine starts, since the kind of listener is chosen at start-up.
        StandInControl::setSystemVersion(c.version);
        ASSERT_TRUE(AudioEngine::lazyInit()) << c.name;
        // Taken right after start-up, while the engine's context is known to be current; the steps
        // compare against this pointer.
        ALCcontext* engineContext = alcGetCurrentContext();
        ASSERT_NE(engineContext, nullptr);
        EXPECT_EQ(StandInControl::hasLegacyInterruptionListener(), c.version[0] == '5') << c.name;
        EXPECT_TRUE(StandInControl::isAudioSessionAmbient()) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            testing::internal::CaptureStdout();
            post(step.event);
            const std::string text = testing::internal::GetCapturedStdout();
            EXPECT_EQ(alcGetCurrentContext() == engineContext, step.contextCurrent) << c.name << " step " << i;
            EXPECT_EQ(Director::getInstance()->isPaused(), step.directorPaused) << c.name << " step " << i;
            if (step.text) {
                EXPECT_NE(text.find(step.text), std::string::npos) << c.name << " step " << i << ": " << text;
            }
        }
        // While released, the engine's own operations leave the context alone.
        if (alcGetCurrentContext() == nullptr) {
            // Reached after the case whose last activation fails: a play must not bring the
            // context back by itself.
            AudioEngine::play2d(m_short);
            EXPECT_EQ(alcGetCurrentContext(), nullptr) << c.name;
        }
        // Ended before the session is reset and the notice is posted, so neither acts on this
        // case's engine and the next case starts a new one.
        AudioEngine::end();
        StandInControl::resetAudioSession();
        ApplicationNotices::post(ApplicationNotices::Notice::DID_BECOME_ACTIVE);
        if (Director::getInstance()->isPaused())
            Director::getInstance()->resume();
    }
}

} // namespace
} // namespace gx::test
