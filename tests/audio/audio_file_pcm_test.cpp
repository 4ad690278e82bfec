#include "gx/platform/audio_file.h"
#include "gx/platform/music_player.h"
#include "tests/audio/audio_fixtures.h"

#include <gtest/gtest.h>

namespace gx::test {
namespace {

// The one whole-file read: every step that can stop it, and the size limit counted at the size the caller keeps.
TEST(AudioFilePcm, StepsAndSizeLimit)
{
    // In bytes: 1000 stereo frames at two bytes a sample are 1000 * 2 * 2 = 4000, and 2000 frames
    // at one byte come to the same.
    constexpr uint64_t kLimit = 4000;
    const struct
    {
        const char* what;
        uint32_t channels;
        int64_t reported, actual;
        int clientStatus, readStatus;
        // Bytes per sample the caller keeps; 0 refuses the format.
        uint32_t kept; // what the format check answers
        AudioPcmStep step;
        int status;
        uint32_t frames;
    } rows[] = {
        {"exactly at the limit", 2, 1000, 1000, 0, 0, 2, AudioPcmStep::NONE, 0, 1000},
        {"one frame over", 2, 1001, 1001, 0, 0, 2, AudioPcmStep::TOO_LONG, 0, 0},
        {"one-byte samples count at one byte", 2, 2000, 2000, 0, 0, 1, AudioPcmStep::NONE, 0, 2000},
        {"a negative length", 1, -5, 0, 0, 0, 2, AudioPcmStep::TOO_LONG, 0, 0},
        // 2^62 frames of 4 bytes wrap to 0 when multiplied in 64 bits.
        {"a length whose size wraps", 2, int64_t{1} << 62, 0, 0, 0, 2, AudioPcmStep::TOO_LONG, 0, 0},
        {"a refused format", 2, 10, 10, 0, 0, 0, AudioPcmStep::FORMAT_REFUSED, 0, 0},
        {"a failing client format", 2, 10, 10, -7, 0, 2, AudioPcmStep::CLIENT_FORMAT, -7, 0},
        {"a failing read", 2, 10, 10, 0, -9, 2, AudioPcmStep::READ, -9, 0},
        {"a file shorter than it says", 2, 1000, 600, 0, 0, 2, AudioPcmStep::NONE, 0, 600},
        {"an empty file", 1, 0, 0, 0, 0, 2, AudioPcmStep::NONE, 0, 0},
    };
    for (const auto& row : rows) {
        FakeAudioFile proto;
        proto.channels = row.channels;
        proto.reportedFrames = row.reported;
        proto.actualFrames = row.actual;
        proto.clientStatus = row.clientStatus;
        proto.readStatus = row.readStatus;
        FakeAudioFileOpener opener(proto);
        AudioFilePcm pcm;
        // No row expects this value, so a call that leaves the status unwritten is noticed.
        int status = 12345;
        const uint32_t kept = row.kept;
        EXPECT_EQ(readAudioFilePcm("any.wav", kLimit, [kept](const AudioFileFormat&) { return kept; }, pcm, status),
                  row.step)
            << row.what;
        EXPECT_EQ(status, row.status) << row.what;
        EXPECT_EQ(pcm.frames, row.frames) << row.what;
        // Samples are counted over all channels and cut to what was read: 600 of 1000 reported
        // stereo frames leave 1200.
        EXPECT_EQ(pcm.samples.size(), static_cast<size_t>(row.frames) * row.channels) << row.what;
        if (row.frames > 0) {
            // The last sample shows that the data ends at the right frame: 600 frames end with
            // fakeSample(599) = 600.
            EXPECT_EQ(pcm.samples.back(), fakeSample(row.frames - 1)) << row.what;
        }
    }
}

TEST(AudioFilePcm, OpenFailureKeepsTheTargetsStatus)
{
    detail::setAudioFileOpener([](const char*, int& status) {
        status = -3;
        return std::unique_ptr<AudioFile>();
    });
    AudioFilePcm pcm;
    int status = 0;
    EXPECT_EQ(readAudioFilePcm("gone.wav", 100, [](const AudioFileFormat&) { return 2u; }, pcm, status),
              AudioPcmStep::OPEN);
    EXPECT_EQ(status, -3);
    // No FakeAudioFileOpener restores the opener here; left in place, it would hand later tests a
    // null file.
    detail::setAudioFileOpener(nullptr);
}

// The music player reads its track whole: a track past 256 MiB, or one whose size wraps, is refused before anything is
// allocated; a format it cannot play is refused as such.
TEST(AudioFilePcm, MusicPlayerRefusesLongTracksAndOddFormats)
{
    constexpr int kErrorFormat = -101;
    constexpr int kErrorTooLong = -102;
    // A stereo 16-bit frame takes 4 bytes, so 256 MiB hold 67,108,864 frames and the first row has
    // one more.
    const struct
    {
        uint32_t channels;
        double rate;
        int64_t frames;
        int error;
    } rows[] = {
        {2, 44100, (int64_t{256} << 20) / 4 + 1, kErrorTooLong},
        {2, 44100, int64_t{1} << 62, kErrorTooLong},
        {3, 44100, 10, kErrorFormat},
        {1, 0.5, 10, kErrorFormat},
    };
    for (const auto& row : rows) {
        FakeAudioFile proto;
        proto.channels = row.channels;
        proto.rate = row.rate;
        proto.reportedFrames = row.frames;
        FakeAudioFileOpener opener(proto);
        int error = 0;
        EXPECT_EQ(PlatformMusicPlayer::create("track.mp3", error), nullptr) << row.frames;
        EXPECT_EQ(error, row.error) << row.frames;
    }
}

} // namespace
} // namespace gx::test
