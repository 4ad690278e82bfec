#include "gx/audio/engine/audio_player.h"

#include "gx/audio/engine/audio_cache.h"
#include "gx/base/scheduler.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/audio/audio_loopback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace gx::test {
namespace {

using experimental::AudioCache;
using experimental::AudioPlayer;

constexpr int kRate = 44100;
constexpr int kBlock = 2205; // one 0.05 s streaming buffer at 44,100 Hz
// 262,145 stereo frames: one frame over the static limit, so the file streams.
constexpr int64_t kStreamFrames = 262145;

// Players on a loopback device: sound time moves only when a test renders, and the test stands in for OpenAL's
// buffers-processed notification, so a stream is fed exactly one buffer per rendered block.
class AudioPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_audio.isOpen());
        alGenSources(1, &m_source);
    }
    void TearDown() override
    {
        alDeleteSources(1, &m_source);
        m_scheduler->release();
    }

    std::unique_ptr<AudioCache> readyCache(const std::string& path)
    {
        auto cache = std::make_unique<AudioCache>();
        cache->setFullPath(path);
        cache->setScheduler(m_scheduler);
        std::thread worker(cache->makeReadTask());
        worker.join();
        return cache;
    }

    std::unique_ptr<AudioPlayer> makePlayer(AudioCache* cache, bool loop, float volume = 1.0f)
    {
        auto player = std::make_unique<AudioPlayer>();
        player->setSource(m_source);
        player->setCache(cache);
        player->setLoop(loop);
        player->setVolume(volume);
        return player;
    }

    ALint sourceState() const
    {
        ALint state = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        return state;
    }

    // Renders one block, then wakes the stream and waits until it has refilled what the source finished.
    std::vector<short> step(AudioPlayer& player)
    {
        std::vector<short> out = m_audio.render(kBlock);
        player.wakeRotateThread();
        // Up to 10 s for the rotation thread's refill: a loaded machine may run it late, never the player wrongly.
        // A stream is refilled once its queue is full again (between unqueueing and queueing, nothing is processed
        // yet the queue is short); a stream that does not loop is settled once a refill has found the file's end.
        const int64_t blocks = (kStreamFrames + kBlock - 1) / kBlock;
        // The time rises before each refill, so it passes the last one's only once a refill found the file's end.
        const float endTime = (blocks - AudioCache::kQueueBufferCount + 1) * AudioCache::kQueueBufferSeconds - 1e-4f;
        for (int i = 0; i < 20000 && sourceState() == AL_PLAYING; ++i) {
            ALint processed = 0, queued = 0;
            alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
            alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
            const bool full = !player.isStreaming() || queued >= AudioCache::kQueueBufferCount;
            if ((processed == 0 && full) || (!player.isLoop() && player.getCurrentTime() >= endTime))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return out;
    }

    static std::string streamFile()
    {
        return writeTone("stream.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2, kStreamFrames);
    }

    LoopbackAudio m_audio;
    Scheduler* m_scheduler = new Scheduler();
    ALuint m_source = 0;
};

// Frames of the left channel up to the last one above the level, and the longest run of quiet frames before it.
struct Sounding
{
    size_t frames = 0;
    size_t longestGap = 0;
};
Sounding sounding(const std::vector<short>& stereo, short level)
{
    Sounding result;
    size_t gap = 0;
    for (size_t i = 0; i < stereo.size() / 2; ++i) {
        if (std::abs(stereo[i * 2]) > level) {
            result.longestGap = std::max(result.longestGap, gap);
            result.frames = i + 1;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return result;
}

short peakOf(const std::vector<short>& stereo, size_t fromFrame, size_t toFrame)
{
    return peak(std::vector<short>(stereo.begin() + fromFrame * 2, stereo.begin() + toFrame * 2));
}

TEST_F(AudioPlayerTest, StaticSoundPlaysOnceOrLoopsAtItsVolume)
{
    auto cache = readyCache(writeTone("static-0.1s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2, 4410));
    struct Case
    {
        bool loop;
        float volume;
    };
    const Case cases[] = {{false, 1.0f}, {true, 1.0f}, {false, 0.5f}};
    short fullPeak = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << ", volume " << c.volume);
        auto player = makePlayer(cache.get(), c.loop, c.volume);
        ASSERT_TRUE(player->play2d());
        EXPECT_TRUE(player->isReady());
        EXPECT_FALSE(player->isStreaming());
        EXPECT_EQ(sourceState(), AL_PLAYING);

        // The mixer's output lags its sources by a few hundred frames: look inside each render, not at its edges.
        short first = peakOf(m_audio.render(4410), 1000, 4000);
        if (c.volume == 1.0f)
            fullPeak = first;
        EXPECT_NEAR(first, fullPeak * c.volume, fullPeak * 0.02);
        short second = peakOf(m_audio.render(4410), 2000, 4410);
        if (c.loop) {
            EXPECT_EQ(sourceState(), AL_PLAYING) << "OpenAL loops it";
            EXPECT_NEAR(second, first, first * 0.02);
        } else {
            EXPECT_EQ(sourceState(), AL_STOPPED) << "the engine reads this as the end";
            EXPECT_LT(second, 16);
        }
        player.reset();
        EXPECT_EQ(sourceState(), AL_STOPPED);
    }
    EXPECT_GT(fullPeak, 4000);
}

TEST_F(AudioPlayerTest, StreamPlaysTheWholeFileThenStops)
{
    auto cache = readyCache(streamFile());
    ASSERT_GT(cache->getQueueBufferFrames(), 0u);
    auto player = makePlayer(cache.get(), false);
    ASSERT_TRUE(player->play2d());
    EXPECT_TRUE(player->isStreaming());

    std::vector<short> out;
    std::vector<float> times;
    for (int i = 0; i < 200 && sourceState() == AL_PLAYING; ++i) {
        std::vector<short> block = step(*player);
        out.insert(out.end(), block.begin(), block.end());
        times.push_back(player->getCurrentTime());
    }
    EXPECT_EQ(sourceState(), AL_STOPPED) << "the engine reads this as the end";
    // The play time starts at 0 and rises by 0.05 for each refilled buffer, never past the duration.
    ASSERT_GT(times.size(), 100u);
    EXPECT_FLOAT_EQ(times[0], 0.05f);
    EXPECT_NEAR(times[9], 0.5f, 1e-4);
    for (float t : times)
        EXPECT_LE(t, cache->getDuration());
    // Every frame of the file sounded, without a gap: the priming blocks, then the rotation thread's refills.
    Sounding s = sounding(out, 1000);
    EXPECT_NEAR(static_cast<double>(s.frames), kStreamFrames, 100);
    EXPECT_LT(s.longestGap, 60u) << "a tone of 441 Hz crosses the level every 50 frames";
}

TEST_F(AudioPlayerTest, LoopingStreamWrapsItsTimeAndKeepsSounding)
{
    auto cache = readyCache(streamFile());
    auto player = makePlayer(cache.get(), true);
    ASSERT_TRUE(player->play2d());

    float last = 0.0f;
    bool wrapped = false;
    for (int i = 0; i < 200 && !wrapped; ++i) {
        step(*player);
        wrapped = player->getCurrentTime() < last;
        last = player->getCurrentTime();
    }
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(player->getCurrentTime(), 0.0f);
    std::vector<short> after;
    for (int i = 0; i < 10; ++i) {
        std::vector<short> block = step(*player);
        after.insert(after.end(), block.begin(), block.end());
    }
    EXPECT_EQ(sourceState(), AL_PLAYING);
    Sounding s = sounding(after, 1000);
    EXPECT_GT(s.frames, after.size() / 2 - kBlock);
    EXPECT_LT(s.longestGap, 60u) << "the file starts again without a gap";
}

TEST_F(AudioPlayerTest, SetTimeMovesTheStreamWithinItsLength)
{
    // A tone for the first 3 s of 6 s: a jump to 4 s is heard as silence once the queued buffers played.
    const int64_t frames = 6 * kRate;
    auto cache = readyCache(writePcm("half-silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2,
                                     toneSamples(kRate, 2, frames, 3 * kRate)));
    auto player = makePlayer(cache.get(), false);
    ASSERT_TRUE(player->play2d());
    const float duration = cache->getDuration();

    struct Case
    {
        float time;
        bool accepted;
    };
    const Case cases[] = {{duration, false},
                          {-0.1f, false},
                          {std::numeric_limits<float>::quiet_NaN(), false},
                          {duration + 1.0f, false},
                          {4.0f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(player->setTime(c.time), c.accepted) << c.time;
    EXPECT_EQ(player->getCurrentTime(), 4.0f);

    // The three buffers queued before the jump still play the tone; then (after the mixer's lag) the silent part.
    EXPECT_GT(peak(step(*player)), 4000);
    EXPECT_NEAR(player->getCurrentTime(), 4.0f, 1e-4) << "the first refill applies the jump";
    step(*player);
    EXPECT_GT(peak(step(*player)), 4000);
    step(*player);
    EXPECT_LT(peak(step(*player)), 16);
    EXPECT_NEAR(player->getCurrentTime(), 4.2f, 1e-4);

    player->destroy();
    EXPECT_FALSE(player->setTime(1.0f));
    EXPECT_FALSE(player->setLoop(true));
    EXPECT_EQ(sourceState(), AL_STOPPED);
}

TEST_F(AudioPlayerTest, DestroyWhileLoadingWaitsAndThePlayNeverStarts)
{
    struct Case
    {
        const char* what;
        bool loading; // the read task runs when destroy begins
    };
    const Case cases[] = {{"cache loading", true}, {"cache still initial", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioFile slow;
        slow.reportedFrames = slow.actualFrames = 100000;
        slow.readDelay = std::chrono::milliseconds(2);
        FakeAudioFileOpener opener(slow);
        AudioCache cache;
        cache.setFullPath("slow.wav");
        cache.setScheduler(m_scheduler);
        auto player = makePlayer(&cache, false);
        std::atomic<int> plays{0};
        std::atomic<bool> started{false};
        cache.addPlayCallback([&] {
            plays.store(1);
            started.store(player->play2d());
        });
        std::function<void()> task = cache.makeReadTask();
        std::thread worker;
        if (c.loading) {
            worker = std::thread(task);
            while (cache.getState() == AudioCache::State::INITIAL)
                std::this_thread::yield();
        }

        player->destroy();
        // Loading: destroy returned only after the data (and the play waiting for it) was done with.
        EXPECT_EQ(cache.isLoadingFinished(), c.loading);
        EXPECT_EQ(plays.load(), c.loading ? 1 : 0);
        if (!c.loading)
            worker = std::thread(task);
        worker.join();
        EXPECT_EQ(plays.load(), 1);
        EXPECT_FALSE(started.load());
        EXPECT_FALSE(player->isReady());
        EXPECT_TRUE(player->isRemovable());
        EXPECT_NE(sourceState(), AL_PLAYING);
    }
}

TEST_F(AudioPlayerTest, DestroyOfAPlayingStreamEndsWhenNothingRenders)
{
    // The queued sound is let play out, but a device that never renders must not hold destroy.
    auto cache = readyCache(streamFile());
    auto player = makePlayer(cache.get(), true);
    ASSERT_TRUE(player->play2d());
    step(*player);
    ASSERT_EQ(sourceState(), AL_PLAYING);
    player->destroy();
    EXPECT_EQ(sourceState(), AL_STOPPED);
    ALint queued = -1;
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 0);
    EXPECT_TRUE(player->isRemovable());
    EXPECT_FALSE(player->isReady());
}

TEST_F(AudioPlayerTest, PlayRefusesDataThatIsNotReady)
{
    FakeAudioFile broken;
    broken.rate = 0;
    FakeAudioFileOpener opener(broken);
    ::testing::internal::CaptureStdout();
    auto failed = readyCache("broken.wav");
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(failed->getState(), AudioCache::State::FAILED);

    AudioCache* caches[] = {failed.get(), nullptr};
    for (AudioCache* cache : caches) {
        auto player = makePlayer(cache, false);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(player->play2d());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "E/AudioPlayer (175): alBuffer isn't ready for play!\n");
        EXPECT_TRUE(player->isRemovable());
        EXPECT_FALSE(player->isReady());
        EXPECT_NE(sourceState(), AL_PLAYING);
    }
    ::testing::internal::CaptureStdout();
    failed.reset();
    ::testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace gx::test
