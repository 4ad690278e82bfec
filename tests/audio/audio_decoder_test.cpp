#include "gx/audio/engine/audio_decoder.h"

#include "gx/platform/audio_file.h"
#include "tests/audio/audio_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace gx::test {
namespace {

using experimental::AudioDecoder;

// Sign changes per second of channel 0, which is twice the tone's frequency whatever the format did to the level. The
// hysteresis keeps the near-silent noise at a lossy encoder's edges from counting.
double measuredHz(const std::vector<short>& pcm, uint32_t channels, uint32_t rate)
{
    size_t frames = pcm.size() / channels;
    int crossings = 0;
    int sign = 0;
    for (size_t i = 0; i < frames; ++i) {
        short v = pcm[i * channels];
        int now = v > 2000 ? 1 : v < -2000 ? -1 : sign;
        crossings += sign != 0 && now != sign;
        sign = now;
    }
    return crossings * static_cast<double>(rate) / (2.0 * static_cast<double>(frames));
}

struct FormatCase
{
    const char* name;
    int format;
    int rate;
    int channels;
    bool lossless; // exact length and seeking
    // libsndfile's MP3 round trip (its encoder, then its decoder) leaves clicks at each 1,152-frame boundary, which
    // the frequency count cannot tell from the tone: only the level is checked there.
    bool clicks = false;
};

class DecoderFormats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(DecoderFormats, OpensReadsAndSeeks)
{
    const FormatCase& c = GetParam();
    const int64_t frames = c.rate / 2;
    std::string path = writeTone(c.name, c.format, c.rate, c.channels, frames);
    ASSERT_FALSE(path.empty()) << "libsndfile cannot write " << c.name;

    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(path.c_str()));
    EXPECT_EQ(decoder.getSampleRate(), static_cast<uint32_t>(c.rate));
    EXPECT_EQ(decoder.getChannelCount(), static_cast<uint32_t>(c.channels));
    EXPECT_EQ(decoder.getBytesPerFrame(), 2u * c.channels);
    if (c.lossless)
        EXPECT_EQ(decoder.getTotalFrames(), static_cast<uint32_t>(frames));
    else // encoders pad to their own block sizes
        EXPECT_NEAR(decoder.getTotalFrames(), frames, c.rate / 10);

    std::vector<short> all(static_cast<size_t>(decoder.getTotalFrames()) * c.channels);
    uint32_t got = decoder.readFixedFrames(decoder.getTotalFrames(), reinterpret_cast<char*>(all.data()));
    EXPECT_EQ(got, decoder.getTotalFrames());
    if (!c.clicks) {
        EXPECT_NEAR(measuredHz(all, c.channels, c.rate), kToneHz, 5.0);
    }
    // A half-scale tone, whatever the source's sample size.
    EXPECT_GT(peak(all), 8000);
    EXPECT_EQ(decoder.read(100, reinterpret_cast<char*>(all.data())), 0u) << "the end reads nothing";

    // Seeking back lands on the same samples as the first pass.
    const uint32_t at = decoder.getTotalFrames() / 3;
    ASSERT_TRUE(decoder.seek(at));
    std::vector<short> part(256 * static_cast<size_t>(c.channels));
    ASSERT_EQ(decoder.readFixedFrames(256, reinterpret_cast<char*>(part.data())), 256u);
    if (c.lossless)
        EXPECT_EQ(0, std::memcmp(part.data(), &all[static_cast<size_t>(at) * c.channels], part.size() * 2));
    else if (!c.clicks)
        EXPECT_NEAR(measuredHz(part, c.channels, c.rate), kToneHz, 0.3 * kToneHz);
    else
        EXPECT_GT(peak(part), 8000);

    decoder.close();
    EXPECT_FALSE(decoder.isOpened());
    EXPECT_EQ(decoder.getTotalFrames(), 0u);
    EXPECT_EQ(decoder.getSampleRate(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Audio, DecoderFormats,
    ::testing::Values(FormatCase{"mono22k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, true},
                      FormatCase{"stereo44k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, true},
                      FormatCase{"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1, true},
                      FormatCase{"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, true},
                      FormatCase{"rifx.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 44100, 1, true},
                      FormatCase{"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, true},
                      FormatCase{"tone.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 44100, 2, true},
                      FormatCase{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, true},
                      FormatCase{"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, true},
                      FormatCase{"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, false},
                      FormatCase{"tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, false},
                      FormatCase{"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, false, true}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == '.')
                ch = '_';
        return n;
    });

std::string openAndCapture(const char* path, bool expectOpen)
{
    AudioDecoder decoder;
    ::testing::internal::CaptureStdout();
    bool opened = decoder.open(path);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(opened, expectOpen) << out;
    EXPECT_EQ(decoder.isOpened(), expectOpen);
    if (!expectOpen) {
        EXPECT_EQ(decoder.getTotalFrames() + decoder.getSampleRate() + decoder.getChannelCount() +
                      decoder.getBytesPerFrame(),
                  0u);
        EXPECT_EQ(decoder.read(10, std::vector<char>(40).data()), 0u);
    }
    return out;
}

TEST(AudioDecoder, RefusesWhatItCannotPlayWithItsReason)
{
    std::string sixChannels = writeTone("six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 6, 1000);
    std::string stereo = writeTone("refuse-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1000);
    std::string m4a = writeBytes("song.m4a", std::string("\0\0\0\x20"
                                                         "ftypM4A \0\0\0\0",
                                                         16) +
                                                 std::string(64, 'x'));
    std::string text = writeBytes("notes.wav", "these are not sound samples");
    struct Case
    {
        std::string path;
        const char* expected;
    };
    const Case cases[] = {
        {"", "E/AudioDecoder (57): (path == nullptr || strlen(path) == 0) "
             "failed, message: Invalid path!\n"},
        {"/no/such/file.wav", "E/AudioDecoder (65): (status != noErr) failed, "
                              "message: ExtAudioFileOpenURL FAILED"},
        {sixChannels, "E/AudioDecoder (73): (fileFormat.mChannelsPerFrame > 2) "
                      "failed, message: Unsupported Format, "
                      "channel count is greater than stereo!\n"},
        {stereo.substr(0, stereo.size() - 4) + "\xff\xfe.wav",
         "E/AudioDecoder (62): (fileURL == nullptr) failed, message: Converting "
         "path to CFURLRef failed!\n"},
        {m4a, "E/AudioDecoder (65)"},
        {text, "E/AudioDecoder (65)"},
    };
    for (const Case& c : cases) {
        std::string out = openAndCapture(c.path.c_str(), false);
        EXPECT_EQ(out.rfind(c.expected, 0), 0u) << c.path << " printed: " << out;
    }
    EXPECT_EQ(openAndCapture(nullptr, false).rfind("E/AudioDecoder (57)", 0), 0u);
}

TEST(AudioDecoder, RefusesBrokenFormatsThePlatformReports)
{
    struct Case
    {
        double rate;
        int64_t length;
        int clientStatus;
        const char* expected;
    };
    const Case cases[] = {
        {0.0, 1000, 0, "E/AudioDecoder (74)"},
        {0.5, 1000, 0, "E/AudioDecoder (74)"},
        {44100, 0, 0,
         "E/AudioDecoder (99): (totalFrames <= 0) failed, message: Total frames "
         "is 0"},
        {44100, -3, 0, "E/AudioDecoder (99)"},
        {44100, 0xFFFFFFFFll, 0, "E/AudioDecoder (100)"},
        {44100, 1ll << 40, 0, "E/AudioDecoder (100)"},
        {44100, 1000, -9,
         "E/AudioDecoder (92): (status != noErr) failed, message: "
         "ExtAudioFileSetProperty FAILED, "
         "Error = -9\n"},
    };
    for (const Case& c : cases) {
        FakeAudioFile proto;
        proto.rate = c.rate;
        proto.reportedFrames = c.length;
        proto.clientStatus = c.clientStatus;
        FakeAudioFileOpener opener(proto);
        std::string out = openAndCapture("fake.wav", false);
        EXPECT_EQ(out.rfind(c.expected, 0), 0u) << c.rate << " Hz, " << c.length << " frames: " << out;
    }
    FakeAudioFile largest;
    largest.reportedFrames = 0xFFFFFFFEll;
    FakeAudioFileOpener opener(largest);
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open("fake.wav"));
    EXPECT_EQ(decoder.getTotalFrames(), 0xFFFFFFFEu);
}

TEST(AudioDecoder, ReadAndSeekGuards)
{
    std::string path = writeTone("guards.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 4000);
    AudioDecoder decoder;
    std::vector<char> buf(4000 * 4, 0x55);

    struct Case
    {
        std::function<bool()> call;
        const char* expected;
    };
    const Case closed[] = {
        {[&] { return decoder.read(10, buf.data()) == 0; },
         "E/AudioDecoder (136): (!isOpened()) failed, message: decoder isn't "
         "openned\n"},
        {[&] { return !decoder.seek(0); }, "E/AudioDecoder (179): (!isOpened()) failed, message: decoder isn't "
                                           "openned\n"},
    };
    const Case open[] = {
        {[&] { return decoder.read(0, buf.data()) == 0; },
         "E/AudioDecoder (138): (framesToRead == 0) failed, message: frameToRead "
         "is 0\n"},
        {[&] { return decoder.read(AudioDecoder::INVALID_FRAME_INDEX, buf.data()) == 0; },
         "E/AudioDecoder (137): (framesToRead == INVALID_FRAME_INDEX) failed, "
         "message: frameToRead is "
         "INVALID_FRAME_INDEX\n"},
        {[&] { return decoder.read(10, nullptr) == 0; },
         "E/AudioDecoder (139): (pcmBuf == nullptr) failed, message: pcmBuf is "
         "nullptr\n"},
        {[&] { return !decoder.seek(0xFFFFFFFFu); },
         "E/AudioDecoder (180): (frameOffset == INVALID_FRAME_INDEX) failed, "
         "message: frameIndex is "
         "INVALID_FRAME_INDEX\n"},
    };
    auto run = [](const Case& c) {
        ::testing::internal::CaptureStdout();
        bool refused = c.call();
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(refused) << c.expected;
        EXPECT_EQ(out, c.expected);
    };
    for (const Case& c : closed)
        run(c);
    ASSERT_TRUE(decoder.open(path.c_str()));
    for (const Case& c : open)
        run(c);

    // 300 frames before the end, a fixed read of 1,000 returns 300 and zeroes the other 700.
    ASSERT_TRUE(decoder.seek(decoder.getTotalFrames() - 300));
    EXPECT_EQ(decoder.readFixedFrames(1000, buf.data()), 300u);
    EXPECT_NE(std::count(buf.begin(), buf.begin() + 300 * 4, 0), 300 * 4);
    EXPECT_EQ(std::count(buf.begin() + 300 * 4, buf.begin() + 1000 * 4, 0), 700 * 4);
    EXPECT_EQ(buf[1000 * 4], 0x55) << "nothing written past the requested frames";
    EXPECT_FALSE(decoder.seek(decoder.getTotalFrames() + 10)) << "past the end";
}

TEST(AudioDecoder, FailedPlatformReadsEndTheFile)
{
    FakeAudioFile proto;
    proto.readStatus = -4;
    proto.seekStatus = -5;
    FakeAudioFileOpener opener(proto);
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open("fake.wav"));
    std::vector<char> buf(100 * 4, 0x55);
    EXPECT_EQ(decoder.readFixedFrames(100, buf.data()), 0u);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 400);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(decoder.seek(5));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "a failed platform seek prints nothing";
}

TEST(AudioDecoder, TruncatedFileReadsWhatIsThereAndZeroFills)
{
    std::string path = writeTone("whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 10000);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string cut = writeBytes("truncated.wav", bytes.substr(0, bytes.size() / 2));

    AudioDecoder decoder;
    ::testing::internal::CaptureStdout();
    bool opened = decoder.open(cut.c_str());
    ::testing::internal::GetCapturedStdout();
    if (!opened)
        return; // refusing the file is as safe as reading its first half
    std::vector<char> buf(10000 * 4, 0x55);
    uint32_t got = decoder.readFixedFrames(10000, buf.data());
    EXPECT_LT(got, 10000u);
    EXPECT_GT(got, 4000u);
    EXPECT_EQ(std::count(buf.begin() + got * 4, buf.end(), 0), static_cast<long>((10000 - got) * 4));
}

TEST(AudioDecoder, SeveralDecodersReadOneFileAtOnce)
{
    std::string path = writeTone("shared.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 20000);
    std::vector<std::vector<short>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&path, &result] {
            AudioDecoder decoder;
            if (!decoder.open(path.c_str()))
                return;
            result.resize(20000 * 2);
            decoder.readFixedFrames(20000, reinterpret_cast<char*>(result.data()));
        });
    for (auto& t : threads)
        t.join();
    for (auto& result : results)
        EXPECT_EQ(result, results[0]);
    EXPECT_EQ(results[0].size(), 40000u);
}

} // namespace
} // namespace gx::test
