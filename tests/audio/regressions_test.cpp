// Regression tests of the audio engines: faults found after they were built, run under both sanitizers too.
#include "gx/audio/engine/audio_device.h"
#include "gx/audio/simple/audio_manager.h"
#include "gx/audio/simple/simple_audio_engine.h"
#include "gx/platform/linux/stand_in_control.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/support/base/log_capture.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alc.h>
#include <AL/alext.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gx::test {
namespace {

using simple_audio::AudioManager;
using simple_audio::SimpleAudioEngine;

// Counts the places where the needle starts. The search resumes one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
size_t countOf(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// The simple engine over a loopback device, ended after each case.
class Regression : public ::testing::Test
{
protected:
    void SetUp() override
    {
        experimental::detail::setAudioDeviceOpener([] {
            experimental::detail::AudioDeviceOpening opening;
            opening.device = alcLoopbackOpenDeviceSOFT(nullptr);
            // Key and value pairs ended by a 0. A loopback context cannot be created without its
            // channels, sample type and rate.
            opening.contextAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT,           ALC_FREQUENCY,   44100,
                                         0};
            return opening;
        });
        StandInControl::resetAudioSession();
    }
    // Also runs when an ASSERT leaves the test early and skips the clean-up inside its loop, so
    // the mode and the opener never leak into the next test.
    void TearDown() override
    {
        endEngine();
        AudioManager::configure(simple_audio::kModeEffectsOnly);
        experimental::detail::setAudioDeviceOpener(nullptr);
        StandInControl::resetAudioSession();
    }
    // Runs after each case and again from TearDown, so both ends must accept being called when
    // nothing was started since the last time.
    static void endEngine()
    {
        SimpleAudioEngine::end();
        AudioManager::end();
    }
};

// Music played through the simple engine was silent with no word why (its manager's effects-only mode loads it and
// does not start it), and volumes set before the first load or play were dropped: each such call, the first of the
// engine's run, is now logged, and nothing else is.
TEST_F(Regression, Issue181_MusicNotStartedAndVolumesDroppedBeforeTheStartAreLoggedOnce)
{
    const std::string music = writeTone("issue181-music.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100);
    // A second file, because playing the loaded one again rewinds and starts it instead of leaving
    // it silent.
    const std::string other = writeTone("issue181-other.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100);
    ASSERT_FALSE(music.empty());
    const std::string notStarted = "is loaded, not started: the audio manager is in its effects-only mode";
    // The number is part of the match, so the cases that count this line set 0.3.
    const std::string dropped = "volume 0.30 is dropped: the engine has not started";
    const struct
    {
        const char* what;
        std::function<void(SimpleAudioEngine*)> calls;
        size_t notStartedLines, droppedLines;
        bool playing;
        float musicVolume;
    } cases[] = {
        {"music of a new file in the effects-only mode, twice",
         [&](SimpleAudioEngine* front) {
             // Two different files stay silent, yet one line is expected: the notice comes once
             // per engine run.
             front->playBackgroundMusic(music.c_str(), true);
             EXPECT_FALSE(front->willPlayBackgroundMusic());
             front->playBackgroundMusic(other.c_str(), true);
         },
         1, 0, false, 1.0f},
        {"music of the file already loaded, which rewinds and so plays",
         [&](SimpleAudioEngine* front) {
             // The preload makes the play find its file already loaded, which starts it even in
             // the effects-only mode.
             front->preloadBackgroundMusic(music.c_str());
             front->playBackgroundMusic(music.c_str(), true);
         },
         0, 0, true, 1.0f},
        {"music of a missing file, reported as missing",
         [&](SimpleAudioEngine* front) { front->playBackgroundMusic("issue181-missing.wav", true); }, 0, 0, false,
         1.0f},
        {"music in a mode that plays it",
         [&](SimpleAudioEngine* front) {
             // Changes the manager's mode for this case; the end of the loop sets it back.
             AudioManager::configure(simple_audio::kModeEffectsAndMusic);
             front->playBackgroundMusic(music.c_str(), true);
         },
         0, 0, true, 1.0f},
        {"volumes before any load or play",
         [&](SimpleAudioEngine* front) {
             // Three volumes are dropped but one line is expected, for the first call. Until the
             // engine starts, both getters answer 0.
             front->setBackgroundMusicVolume(0.3f);
             front->setEffectsVolume(0.3f);
             front->setBackgroundMusicVolume(0.3f);
             EXPECT_FLOAT_EQ(front->getEffectsVolume(), 0.0f);
         },
         0, 1, false, 0.0f},
        {"volumes after a preloaded effect",
         [&](SimpleAudioEngine* front) {
             // Loading an effect is enough to start the engine, so the volumes set after it are
             // kept and nothing is logged as dropped.
             front->preloadEffect(music.c_str());
             front->setBackgroundMusicVolume(0.3f);
             front->setEffectsVolume(0.3f);
             EXPECT_FLOAT_EQ(front->getEffectsVolume(), 0.3f);
         },
         0, 0, false, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimpleAudioEngine* front = SimpleAudioEngine::getInstance();
        ASSERT_NE(front, nullptr);
        // Made after getInstance, so the captured text begins with the case's own calls.
        LogCapture log;
        c.calls(front);
        EXPECT_EQ(front->isBackgroundMusicPlaying(), c.playing);
        EXPECT_FLOAT_EQ(front->getBackgroundMusicVolume(), c.musicVolume);
        // Taken before endEngine, so whatever ending the engine may log is not counted.
        const std::string text = log.text();
        EXPECT_EQ(countOf(text, notStarted), c.notStartedLines) << text;
        EXPECT_EQ(countOf(text, dropped), c.droppedLines) << text;
        // The case without a start sets the music volume first, so a line about the effects volume
        // would mean that a second drop was logged.
        EXPECT_EQ(text.find("the effects volume"), std::string::npos) << "only the first dropped volume\n" << text;
        // The next case needs a fresh run: the notices come once per run, and a loaded file or a
        // kept volume would change what it sees.
        endEngine();
        AudioManager::configure(simple_audio::kModeEffectsOnly);
    }
}

} // namespace
} // namespace gx::test
