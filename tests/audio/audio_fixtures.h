#pragma once
// Sound files for the audio tests, written at test start with libsndfile: sine tones of known rate and length.

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace gx::test {

constexpr double kToneHz = 441.0;

/** The folder the fixtures go in, below the test's working folder. */
inline std::string audioFixtureDir()
{
    std::filesystem::create_directories("audio-fixtures");
    return std::filesystem::absolute("audio-fixtures").string() + "/";
}

/** Writes `frames` frames of a half-scale tone (every channel the same) and returns the full path, "" on failure. */
inline std::string writeTone(const std::string& name, int format, int rate, int channels, int64_t frames)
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
    std::vector<short> pcm(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int64_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        auto v = static_cast<short>(std::lround(16384.0 * std::sin(2.0 * M_PI * kToneHz * t)));
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i * channels + c)] = v;
    }
    sf_count_t written = sf_writef_short(file, pcm.data(), frames);
    sf_close(file);
    return written == frames ? path : "";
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

} // namespace gx::test
