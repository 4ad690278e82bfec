#include "gx/audio/engine/audio_cache.h"

#include "gx/audio/engine/audio_decoder.h"
#include "gx/base/scheduler.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/audio/audio_loopback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace gx::test {
namespace {

using experimental::AudioCache;
using experimental::AudioDecoder;
using State = AudioCache::State;

// Caches make OpenAL buffers, so a context is current throughout; load callbacks arrive through the scheduler.
class AudioCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_audio.isOpen()); }
    void TearDown() override { m_scheduler->release(); }

    std::unique_ptr<AudioCache> makeCache(const std::string& path)
    {
        auto cache = std::make_unique<AudioCache>();
        cache->setFullPath(path);
        cache->setScheduler(m_scheduler);
        return cache;
    }

    // Runs the cache's read task on a worker thread, as the engine's pool does; returns what it printed.
    static std::string read(AudioCache& cache)
    {
        ::testing::internal::CaptureStdout();
        std::thread worker(cache.makeReadTask());
        worker.join();
        return ::testing::internal::GetCapturedStdout();
    }

    // Runs one main-thread frame, which delivers posted load callbacks.
    void frame() { m_scheduler->update(0.016f); }

    static ALint bufferProperty(const AudioCache& cache, ALenum property)
    {
        ALint value = -1;
        alGetBufferi(cache.getBufferId(), property, &value);
        return value;
    }

    LoopbackAudio m_audio;
    Scheduler* m_scheduler = new Scheduler();
};

TEST_F(AudioCacheTest, DecodesSmallFilesWholeAndPrimesLargerOnes)
{
    struct Case
    {
        const char* name;
        int rate;
        int channels;
        int64_t frames;
        uint32_t blockFrames; // 0: one static buffer
        int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    };
    // 1 MiB of PCM is the limit: 262,144 stereo or 524,288 mono frames stay whole, one frame more streams.
    const Case cases[] = {
        {"static-stereo.wav", 44100, 2, 262144, 0},  {"stream-stereo.wav", 44100, 2, 262145, 2205},
        {"static-mono.wav", 22050, 1, 524288, 0},    {"stream-mono.wav", 22050, 1, 524289, 1102},
        {"tenth-second.wav", 44100, 2, 4410, 0},
        {"static.flac", 44100, 2, 44100, 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"static.ogg", 44100, 2, 44100, 0, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeTone(c.name, c.format, c.rate, c.channels, c.frames);
        auto cache = makeCache(path);
        EXPECT_EQ(read(*cache), "");
        ASSERT_EQ(cache->getState(), State::READY);
        EXPECT_TRUE(cache->isLoadingFinished());
        EXPECT_EQ(cache->getSampleRate(), c.rate);
        EXPECT_EQ(cache->getFormat(), c.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
        EXPECT_FLOAT_EQ(cache->getDuration(), static_cast<float>(c.frames) / c.rate);
        EXPECT_EQ(cache->getTotalFrames(), static_cast<uint32_t>(c.frames));
        EXPECT_EQ(cache->getQueueBufferFrames(), c.blockFrames);
        const int bytesPerFrame = 2 * c.channels;
        if (c.blockFrames == 0) {
            EXPECT_EQ(cache->getFramesRead(), static_cast<uint32_t>(c.frames));
            ASSERT_TRUE(alIsBuffer(cache->getBufferId()));
            EXPECT_EQ(bufferProperty(*cache, AL_SIZE), c.frames * bytesPerFrame);
            EXPECT_EQ(bufferProperty(*cache, AL_FREQUENCY), c.rate);
            EXPECT_EQ(bufferProperty(*cache, AL_CHANNELS), c.channels);
            continue;
        }
        EXPECT_EQ(cache->getBufferId(), AudioCache::kInvalidBufferId);
        // The three blocks are the file's first frames, in order.
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(path.c_str()));
        std::vector<char> expected(3 * c.blockFrames * bytesPerFrame);
        decoder.readFixedFrames(3 * c.blockFrames, expected.data());
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(cache->getQueueBufferSize(i), static_cast<int>(c.blockFrames) * bytesPerFrame);
            EXPECT_EQ(0, std::memcmp(cache->getQueueBuffer(i), &expected[i * c.blockFrames * bytesPerFrame],
                                     c.blockFrames * bytesPerFrame))
                << "block " << i;
        }
    }
}

TEST_F(AudioCacheTest, LengthsThatLie)
{
    struct Case
    {
        const char* what;
        int64_t reported;
        int64_t actual;
        uint32_t totalFrames;
        uint32_t framesRead;
        uint32_t blockFrames;
        const char* printed;
    };
    const Case cases[] = {
        // Frames past the reported end are kept and played, but the duration keeps the reported length.
        {"under-reported", 1000, 1500, 1500, 1500, 0, ""},
        // A file that goes on decoding is cut at the static limit instead of growing the buffer without bound.
        {"never ends", 1000, 10000000, 262144, 262144, 0, "W/AudioCache (214)"},
        // A truncated file reads what is there; the rest is silence.
        {"truncated", 4000, 3000, 4000, 3000, 0, ""},
        // A header claiming a huge length over a short file streams; its blocks end in silence.
        {"huge length, short file", 400000, 3000, 400000, 0, 2205, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioFile file;
        file.reportedFrames = c.reported;
        file.actualFrames = c.actual;
        FakeAudioFileOpener opener(file);
        auto cache = makeCache("lying.wav");
        EXPECT_EQ(read(*cache).rfind(c.printed, 0), 0u);
        ASSERT_EQ(cache->getState(), State::READY);
        EXPECT_FLOAT_EQ(cache->getDuration(), static_cast<float>(c.reported) / 44100);
        EXPECT_EQ(cache->getTotalFrames(), c.totalFrames);
        EXPECT_EQ(cache->getFramesRead(), c.framesRead);
        EXPECT_EQ(cache->getQueueBufferFrames(), c.blockFrames);
        if (c.blockFrames == 0) {
            EXPECT_EQ(bufferProperty(*cache, AL_SIZE), static_cast<ALint>(c.totalFrames * 4));
            continue;
        }
        // Block 0 is whole, block 1 holds the last 795 frames then silence, block 2 is silent.
        auto sample = [&](int block, uint32_t frame) {
            return reinterpret_cast<const int16_t*>(cache->getQueueBuffer(block))[frame * 2];
        };
        EXPECT_EQ(sample(0, 2204), fakeSample(2204));
        EXPECT_EQ(sample(1, 794), fakeSample(2999));
        EXPECT_EQ(sample(1, 795), 0);
        EXPECT_EQ(peak(std::vector<short>(reinterpret_cast<const short*>(cache->getQueueBuffer(2)),
                                          reinterpret_cast<const short*>(cache->getQueueBuffer(2)) + 2205 * 2)),
                  0);
    }
}

TEST_F(AudioCacheTest, CallbacksRunOnceWithTheFinalState)
{
    std::string tone = writeTone("callbacks.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 2205);
    struct Case
    {
        const char* what;
        FakeAudioFile file;
        bool useFake;
        bool ready;
        const char* printed;
    };
    FakeAudioFile rateZero;
    rateZero.rate = 0;
    FakeAudioFile seekToEndFails;
    seekToEndFails.failSeekTo = 1000;
    FakeAudioFile seekToStartFails;
    seekToStartFails.failSeekTo = 0;
    FakeAudioFile noBlockFrames; // 10 Hz: a 0.05 s block holds no frame
    noBlockFrames.rate = 10;
    noBlockFrames.reportedFrames = noBlockFrames.actualFrames = 1000000;
    const Case cases[] = {
        {"ready", {}, false, true, ""},
        {"missing file", {}, false, false, "E/AudioDecoder (65)"},
        {"rate 0", rateZero, true, false, "E/AudioDecoder (74)"},
        {"seek to the end fails", seekToEndFails, true, false,
         "E/AudioCache (192): (!decoder.seek(totalFrames)) failed, message: AudioDecoder::seek(1000) error\n"},
        {"seek to the start fails", seekToStartFails, true, false,
         "E/AudioCache (224): (!decoder.seek(0)) failed, message: AudioDecoder::seek(0) failed!\n"},
        {"no frames per block", noBlockFrames, true, false,
         "E/AudioCache (284): (_queBufferFrames == 0) failed, message: _queBufferFrames == 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FakeAudioFileOpener> opener;
        if (c.useFake)
            opener = std::make_unique<FakeAudioFileOpener>(c.file);
        auto cache = makeCache(c.useFake ? "fake.wav" : c.ready ? tone : "/no/such/sound.wav");

        // Waiting callbacks see the final state, never LOADING, so none added meanwhile is left unrun.
        std::vector<State> played;
        std::vector<bool> loaded;
        cache->addPlayCallback([&] { played.push_back(cache->getState()); });
        cache->addPlayCallback([&] { played.push_back(cache->getState()); });
        cache->addLoadCallback([&](bool ok) { loaded.push_back(ok); });
        EXPECT_EQ(read(*cache).rfind(c.printed, 0), 0u);
        const State final = c.ready ? State::READY : State::FAILED;
        EXPECT_EQ(cache->getState(), final);
        EXPECT_EQ(played, (std::vector<State>{final, final}));
        EXPECT_TRUE(loaded.empty()) << "load callbacks wait for the main thread";
        frame();
        EXPECT_EQ(loaded, std::vector<bool>{c.ready});
        frame();
        EXPECT_EQ(loaded.size(), 1u);
        if (!c.ready) {
            EXPECT_EQ(cache->getBufferId(), AudioCache::kInvalidBufferId);
        }

        // Once finished, new callbacks are answered at once, on the caller's thread.
        cache->addPlayCallback([&] { played.push_back(cache->getState()); });
        cache->addLoadCallback([&](bool ok) { loaded.push_back(ok); });
        EXPECT_EQ(played.size(), 3u);
        EXPECT_EQ(loaded, (std::vector<bool>{c.ready, c.ready}));
        ::testing::internal::CaptureStdout();
        cache.reset();
        std::string released = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(released.rfind(c.ready ? "" : "W/AudioCache (144)", 0), 0u) << released;
    }
}

TEST_F(AudioCacheTest, ReleaseWaitsForItsTaskAndDeliversNothingAfter)
{
    struct Case
    {
        const char* what;
        bool started; // the task runs before the release begins
    };
    const Case cases[] = {{"task still queued", false}, {"task decoding", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // About 60 ms of slow decoding for a 0.8 MB static file.
        FakeAudioFile slow;
        slow.reportedFrames = slow.actualFrames = 200000;
        slow.readDelay = std::chrono::milliseconds(2);
        FakeAudioFileOpener opener(slow);
        auto cache = makeCache("slow.wav");
        int answers = 0;
        cache->addLoadCallback([&](bool) { ++answers; });
        std::function<void()> task = cache->makeReadTask();
        std::thread worker([&] {
            if (!c.started)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            task();
        });
        if (c.started) {
            while (cache->getState() == State::INITIAL)
                std::this_thread::yield();
        }
        ::testing::internal::CaptureStdout();
        cache.reset(); // blocks until the worker took the task
        ::testing::internal::GetCapturedStdout();
        worker.join();
        EXPECT_EQ(opener.opens(), c.started ? 1 : 0) << "a task that finds its cache released only skips";
        frame();
        EXPECT_EQ(answers, 0);
    }

    // A task dropped unrun (its pool stopped) does not hold the release forever.
    auto cache = makeCache("never-read.wav");
    cache->makeReadTask();
    ::testing::internal::CaptureStdout();
    cache.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("W/AudioCache (144)", 0), 0u);
}

} // namespace
} // namespace gx::test
