#pragma once
// Sound files for the audio tests, written at test start with libsndfile (sine tones of known rate and length), and a
// stand-in platform file for what real files rarely show.

#include "gx/platform/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace gx::test {

constexpr double kToneHz = 441.0;

/** The folder the fixtures go in, below the test's working folder: one per process, since ctest runs tests in
 *  parallel processes that would otherwise rewrite each other's files. It goes when the process ends. */
inline std::string audioFixtureDir()
{
    static const struct Folder
    {
        std::string path;
        Folder() : path(std::filesystem::absolute("audio-fixtures/" + std::to_string(getpid())).string())
        {
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    return folder.path + "/";
}

/** Writes interleaved 16-bit samples as a sound file and returns the full path, "" on failure. */
inline std::string writePcm(const std::string& name, int format, int rate, int channels, const std::vector<short>& pcm)
{
    std::string path = audioFixtureDir() + name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return "";
    // One write: libsndfile's MP3 encoder loses the tone when it is fed in several blocks.
    const auto frames = static_cast<sf_count_t>(pcm.size() / static_cast<size_t>(channels));
    sf_count_t written = sf_writef_short(file, pcm.data(), frames);
    sf_close(file);
    return written == frames ? path : "";
}

/** Half-scale tone samples (every channel the same) for the first `toneFrames` of `frames`, silence after. */
inline std::vector<short> toneSamples(int rate, int channels, int64_t frames, int64_t toneFrames)
{
    std::vector<short> pcm(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int64_t i = 0; i < std::min(frames, toneFrames); ++i) {
        double t = static_cast<double>(i) / rate;
        auto v = static_cast<short>(std::lround(16384.0 * std::sin(2.0 * M_PI * kToneHz * t)));
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i * channels + c)] = v;
    }
    return pcm;
}

/** Writes `frames` frames of a half-scale tone (every channel the same) and returns the full path, "" on failure. */
inline std::string writeTone(const std::string& name, int format, int rate, int channels, int64_t frames)
{
    return writePcm(name, format, rate, channels, toneSamples(rate, channels, frames, frames));
}

/** Writes bytes as a file and returns its full path. */
inline std::string writeBytes(const std::string& name, const std::string& bytes)
{
    std::string path = audioFixtureDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

/** The largest sample magnitude. */
inline short peak(const std::vector<short>& pcm)
{
    short best = 0;
    for (short s : pcm)
        best = std::max<short>(best, static_cast<short>(std::abs(s)));
    return best;
}

/** The sample a FakeAudioFile holds at a frame (every channel the same): never 0, so silence shows where none was. */
inline int16_t fakeSample(int64_t frame)
{
    return static_cast<int16_t>(frame % 20000 + 1);
}

/**
 * A stand-in platform file: odd rates, lengths that lie, failing reads and seeks, slow decoding. It reports
 * `reportedFrames` but reads `actualFrames` of fakeSample.
 */
struct FakeAudioFile : AudioFile
{
    double rate = 44100;
    uint32_t channels = 2;
    int64_t reportedFrames = 1000;
    int64_t actualFrames = 1000;
    int clientStatus = 0;
    int readStatus = 0;
    int seekStatus = 0;
    // A seek to this frame fails (-1: none).
    int64_t failSeekTo = -1;
    std::chrono::microseconds readDelay{0};
    int64_t position = 0;

    int fileFormat(AudioFileFormat& out) override
    {
        out.sampleRate = rate;
        out.channels = channels;
        return 0;
    }
    int setClientFormat(double, uint32_t) override { return clientStatus; }
    int lengthFrames(int64_t& out) override
    {
        out = reportedFrames;
        return 0;
    }
    int read(uint32_t frames, int16_t* pcm, uint32_t& outRead) override
    {
        if (readDelay.count() > 0)
            std::this_thread::sleep_for(readDelay);
        if (readStatus != 0)
            return readStatus;
        auto n = static_cast<uint32_t>(std::min<int64_t>(frames, std::max<int64_t>(0, actualFrames - position)));
        for (uint32_t i = 0; i < n; ++i)
            std::fill(pcm + i * channels, pcm + (i + 1) * channels, fakeSample(position + i));
        position += n;
        outRead = n;
        return 0;
    }
    int seek(int64_t frame) override
    {
        if (seekStatus != 0 || frame == failSeekTo || frame > std::max(actualFrames, reportedFrames))
            return seekStatus != 0 ? seekStatus : -5;
        position = frame;
        return 0;
    }
};

/** Puts copies of a fake file in place of every sound file while it lives, and counts the opens. */
class FakeAudioFileOpener
{
public:
    explicit FakeAudioFileOpener(FakeAudioFile proto)
    {
        auto opens = m_opens;
        detail::setAudioFileOpener([proto, opens](const char*, int& status) {
            ++*opens;
            status = 0;
            return std::make_unique<FakeAudioFile>(proto);
        });
    }
    ~FakeAudioFileOpener() { detail::setAudioFileOpener(nullptr); }
    FakeAudioFileOpener(const FakeAudioFileOpener&) = delete;
    FakeAudioFileOpener& operator=(const FakeAudioFileOpener&) = delete;

    int opens() const { return m_opens->load(); }

private:
    std::shared_ptr<std::atomic<int>> m_opens = std::make_shared<std::atomic<int>>(0);
};

} // namespace gx::test
