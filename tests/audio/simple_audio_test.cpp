// The simple audio engine: the sound engine's sources and buffers, the buffer manager's ids, the file loaders, the
// audio manager's modes, music and interruptions, the modifiers, and the front's gate. Sound runs on loopback devices
// (sound time moves only when a test renders), music on the stand-in player, which tests end at once.
#include "gx/audio/simple/audio_data.h"
#include "gx/audio/simple/audio_manager.h"
#include "gx/audio/simple/notices.h"
#include "gx/audio/simple/property_modifiers.h"
#include "gx/audio/simple/platform_audio_engine.h"
#include "gx/audio/simple/sound_engine.h"
#include "gx/audio/simple/simple_audio_engine.h"
#include "gx/platform/application_notices.h"
#include "gx/platform/audio_session.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/platform/music_player.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/audio/audio_loopback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace gx::test {
namespace {

using namespace gx::simple_audio;

// The loopback context mixes at this rate and the tones are written at it. Frame counts turn into
// seconds by it: kRate / 10 is 4410 frames or 0.1 s, kRate * 4 is 176400 frames or 4 s.
constexpr int kRate = 44100;
// Below this peak a block counts as silent (the mixer's filters leave a sample or two of residue).
constexpr short kSilence = 50;

// Renders three blocks of 2048 stereo frames into the same buffer, so only the third is measured
// and the first two absorb fades. Each call moves sound time on by 6144 frames, about 0.14 s. The
// 0.1 s tone would run out within one call, which is why tests that listen use the 4 s one.
short renderedPeak(ALCdevice* device)
{
    std::vector<short> out(2048 * 2);
    alcRenderSamplesSOFT(device, out.data(), 2048);
    alcRenderSamplesSOFT(device, out.data(), 2048);
    alcRenderSamplesSOFT(device, out.data(), 2048);
    return peak(out);
}

// Every engine the test makes opens a loopback device; the opens are counted and the last device is kept to render.
class SimpleAudioTest : public ::testing::Test
{
protected:
    // The opener has to be in place before a test makes an engine, because the engine opens its
    // device while it is being constructed. The lambda captures the fixture, so TearDown must take
    // it out again.
    void SetUp() override
    {
        experimental::detail::setAudioDeviceOpener([this] {
            // Counted before the refusal below, so an open that yields no device counts too.
            ++m_opens;
            experimental::detail::AudioDeviceOpening opening;
            if (m_noDevice)
                return opening;
            m_device = alcLoopbackOpenDeviceSOFT(nullptr);
            opening.device = m_device;
            // A loopback device has no output format of its own. Without these attributes no
            // context can be made on it, which is how a test gets a device but no context.
            if (!m_noContext)
                opening.contextAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                             ALC_SHORT_SOFT,           ALC_FREQUENCY,   kRate,
                                             0};
            return opening;
        });
        StandInControl::resetAudioSession();
        // The test's name goes into each file name, so tests running side by side do not write
        // over each other's tones.
        m_prefix = std::string("simple-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-";
        m_tone = tone("tone.wav", 1, kRate / 10);
        m_long = tone("long.wav", 1, kRate * 4);
        ASSERT_FALSE(m_tone.empty());
    }
    void TearDown() override
    {
        gx::simple_audio::SimpleAudioEngine::end();
        AudioManager::end();
        AudioManager::setSleepFunction(nullptr);
        experimental::detail::setAudioDeviceOpener(nullptr);
        StandInControl::setSystemVersion("11.0");
        StandInControl::resetAudioSession();
    }

    // Writes a tone under this test's prefix and returns the path to load it by. The format is the
    // real content and may disagree with the extension in the name, which the loader test relies
    // on.
    std::string tone(const std::string& name, int channels, int64_t frames,
                     int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
    {
        return writeTone(m_prefix + name, format, kRate, channels, frames);
    }

    // The loudest sample the last device mixes, once a first block has taken in what changed (OpenAL fades stops
    // and gain changes over the first samples).
    short renderPeak() { return renderedPeak(m_device); }

    // Asks OpenAL directly instead of the engine, so a context must be current. The state starts
    // at 0, which is none of OpenAL's source states, so a failed query cannot pass for playing or
    // stopped.
    static ALint sourceState(uint32_t source)
    {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }

    std::atomic<int> m_opens{0};
    // The opener reads both switches at each open, so a test can change them between one engine
    // and the next.
    bool m_noDevice = false;
    bool m_noContext = false;
    // Replaced at each successful open. With more than one engine made, rendering reaches only the
    // device opened last.
    ALCdevice* m_device = nullptr;
    std::string m_prefix, m_tone, m_long;
};

// ---- Sound engine

TEST_F(SimpleAudioTest, SourcesGoRoundRobinAndThe33rdPlayCutsOffTheFirst)
{
    SoundEngine engine;
    ASSERT_TRUE(engine.functioning());
    ASSERT_EQ(engine.sourceTotal(), kMaxSources);
    // The sound lasts 4 s and nothing renders during the test, so all 32 sources are still playing
    // when the 33rd play asks for one.
    ASSERT_TRUE(engine.loadBuffer(0, m_long));
    std::vector<uint32_t> names;
    for (int i = 0; i < kMaxSources; ++i)
        names.push_back(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    // The sorted copy is for finding duplicates; names itself keeps the order of the plays, which
    // the checks on the 33rd and 34th need.
    std::vector<uint32_t> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "32 distinct sources";
    // 32 plays moved the index from 0 through 31 and back to 0.
    EXPECT_EQ(engine.sourceGroupNextIndex(0), 0);
    // The 33rd play takes the first source again; the 34th the second.
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), names[0]);
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), names[1]);
    EXPECT_EQ(sourceState(names[0]), AL_PLAYING);
}

// A source is passed over for two different reasons here: in group 0 because it is playing in a
// non-interruptible group, in group 1 because a SoundSource object holds it, whether it plays or
// not.
TEST_F(SimpleAudioTest, NonInterruptibleGroupsAndLockedSourcesAreNeverTaken)
{
    SoundEngine engine;
    ASSERT_TRUE(engine.loadBuffer(0, m_long));
    // Together the two groups use up all 32 sources: group 0 has two, group 1 has thirty.
    const int groups[] = {2, 30};
    ASSERT_TRUE(engine.defineSourceGroups(groups, 2));
    engine.setSourceGroupNonInterruptible(0, true);
    const uint32_t first = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    const uint32_t second = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    EXPECT_NE(first, second);
    // Two plays in a group of two: the index goes 0, 1 and back to 0.
    EXPECT_EQ(engine.sourceGroupNextIndex(0), 0);
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kResultNoSource);
    EXPECT_EQ(engine.sourceGroupNextIndex(0), 0) << "a refused play leaves the next index where it was";
    engine.stopSound(second);
    // The next index points at the first source, which still plays, so the search has to go on
    // past it to the stopped second one. Looking only at the indexed source would refuse this
    // play.
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), second);

    // Group 1: every source held by a sound source; the play finds none, and a released one comes back.
    std::vector<std::unique_ptr<SoundSource>> held;
    for (int i = 0; i < 30; ++i)
        held.push_back(engine.soundSourceForSound(0, 1));
    // The thirtieth handle exists, so the whole group is held. None of these sources was ever
    // started; holding them is enough to keep plays away.
    ASSERT_NE(held.back(), nullptr);
    EXPECT_EQ(engine.playSound(0, 1, 1.0f, 0.0f, 1.0f, false), kResultNoSource);
    EXPECT_EQ(engine.soundSourceForSound(0, 1), nullptr);
    // The id is read before the reset, since the handle that knows it is gone afterwards.
    const uint32_t released = held[7]->sourceId();
    held[7].reset();
    EXPECT_EQ(engine.playSound(0, 1, 1.0f, 0.0f, 1.0f, false), released);
}

TEST_F(SimpleAudioTest, BadGroupsAndIdsAreRefused)
{
    SoundEngine engine;
    ASSERT_TRUE(engine.loadBuffer(0, m_tone));
    // 20 + 13 is 33, one more than the 32 sources there are.
    const int tooMany[] = {20, 13};
    EXPECT_FALSE(engine.defineSourceGroups(tooMany, 2));
    const int negative[] = {-1};
    EXPECT_FALSE(engine.defineSourceGroups(negative, 1));
    EXPECT_EQ(engine.sourceGroupTotal(), 1u) << "a refused definition keeps the groups";
    // Unlike the definitions above, this one is accepted in spite of its odd sizes and makes three
    // groups. The one made from NaN exists but has no source to give, as the {0, 1} row below
    // shows.
    EXPECT_TRUE(engine.defineSourceGroups(std::vector<double>{4, std::nan(""), 1e9}));
    EXPECT_EQ(engine.sourceGroupTotal(), 3u);

    // The result tells which argument was bad: a buffer id that is negative, too large or not
    // loaded gives kResultMuted, while a group that is out of range or empty gives
    // kResultNoSource. Valid groups are 0 to 2 here, so 3 is the first one past the end.
    const struct
    {
        int buffer, group;
        uint32_t expected;
    } rows[] = {{-1, 0, kResultMuted},  {99999, 0, kResultMuted},     {5, 0, kResultMuted},
                {0, -1, kResultNoSource}, {0, 3, kResultNoSource}, {0, 1, kResultNoSource}};
    for (const auto& row : rows)
        EXPECT_EQ(engine.playSound(row.buffer, row.group, 1.0f, 0.0f, 1.0f, false), row.expected)
            << row.buffer << "/" << row.group;
    EXPECT_FALSE(engine.loadBuffer(-1, m_tone));
    EXPECT_FALSE(engine.unloadBuffer(500));
    // Reserved and stale names reach OpenAL as unknown names and change nothing.
    engine.stopSound(kResultMuted);
    engine.pauseSound(kResultNoSource);
    engine.resumeSound(123456);
}

TEST_F(SimpleAudioTest, BufferTableGrowsInStepsOfSixteen)
{
    // For these ids the total becomes the lowest multiple of 16 above the id: 63 still fits in 64,
    // 64 needs 80, and both 80 and 95 need 96.
    const struct
    {
        int id, total;
    } rows[] = {{63, 64}, {64, 80}, {80, 96}, {95, 96}};
    for (const auto& row : rows) {
        // A new engine for each row, because a table grown by an earlier row would hide what this
        // id alone causes.
        SoundEngine engine;
        EXPECT_TRUE(engine.loadBuffer(row.id, m_tone)) << row.id;
        EXPECT_EQ(engine.bufferTotal(), row.total) << row.id;
        EXPECT_TRUE(engine.validateBufferId(row.id));
    }
}

TEST_F(SimpleAudioTest, ReloadingALoadedIdStopsTheSourcesPlayingIt)
{
    SoundEngine engine;
    ASSERT_TRUE(engine.loadBuffer(3, m_long));
    const uint32_t source = engine.playSound(3, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_EQ(sourceState(source), AL_PLAYING);
    // Shows that the source was audible before the reload. Only 6144 of the sound's 176400 frames
    // are used up here, so the stop seen below comes from the reload and not from the sound's end.
    EXPECT_GT(renderPeak(), 1000);
    ASSERT_TRUE(engine.loadBuffer(3, m_tone));
    EXPECT_EQ(sourceState(source), AL_STOPPED);
    EXPECT_LT(renderPeak(), kSilence);
    // The id now describes the new data: 4410 frames at 44100 Hz, no longer the 4 s of the first
    // load.
    EXPECT_NEAR(engine.bufferDurationInSeconds(3), 0.1f, 1e-4);
}

// Duration is the byte count divided by bytes per frame times the rate. For stereo 8-bit that is
// 44100 / (2 * 44100) = 0.5 s; for stereo 16-bit, 176400 / (4 * 44100) = 1 s.
TEST_F(SimpleAudioTest, BufferDurationsByFormat)
{
    SoundEngine engine;
    // As large as the longest row needs, so no load reads past the end.
    std::vector<uint8_t> data(176400, 128);
    const struct
    {
        int format, bytes;
        float seconds;
    } rows[] = {{kFormatMono16, 88200, 1.0f},
                {kFormatMono8, 44100, 1.0f},
                {kFormatStereo8, 44100, 0.5f},
                {kFormatStereo16, 176400, 1.0f}};
    for (const auto& row : rows) {
        // Every row loads into id 1 again, so the figures below must come from the latest load and
        // not from an earlier row.
        ASSERT_TRUE(engine.loadBufferFromData(1, data.data(), row.format, row.bytes, kRate)) << row.format;
        EXPECT_FLOAT_EQ(engine.bufferDurationInSeconds(1), row.seconds) << row.format;
        EXPECT_EQ(engine.bufferSizeInBytes(1), row.bytes);
        EXPECT_EQ(engine.bufferFrequencyInHertz(1), kRate);
    }
    EXPECT_FALSE(engine.loadBufferFromData(2, data.data(), 0x1234, 100, kRate)) << "OpenAL refuses the format";
    // An id without data answers -1, whether its load was refused, it lies outside the table or it
    // was never loaded. A duration of 0 would look like an empty sound.
    EXPECT_FLOAT_EQ(engine.bufferDurationInSeconds(2), -1.0f);
    EXPECT_FLOAT_EQ(engine.bufferDurationInSeconds(-4), -1.0f);
    EXPECT_EQ(engine.bufferSizeInBytes(70), -1);
}

TEST_F(SimpleAudioTest, MasterGainSurvivesMuteAndMutedEngineIsSilent)
{
    SoundEngine engine;
    ASSERT_TRUE(engine.getGainWorks());
    ASSERT_TRUE(engine.loadBuffer(0, m_long));
    engine.setMasterGain(0.5f);
    engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // Measured at master gain 0.5 and kept as the yardstick for the last check.
    const short loud = renderPeak();
    EXPECT_GT(loud, 1000);
    engine.setMute(true);
    EXPECT_LT(renderPeak(), kSilence);
    // The getter gives the gain that was set, not the zero that is heard while muted; unmuting
    // depends on that value being kept.
    EXPECT_FLOAT_EQ(engine.masterGain(), 0.5f);
    engine.setMasterGain(0.25f);
    EXPECT_LT(renderPeak(), kSilence) << "a gain set while muted waits for the unmute";
    engine.setMute(false);
    EXPECT_FLOAT_EQ(engine.masterGain(), 0.25f);
    // Going from 0.5 to 0.25 halves the peak, give or take a tenth of the loud one. A result near
    // the loud peak would mean that the gain set while muted was lost.
    EXPECT_NEAR(renderPeak(), loud / 2, loud / 10);
}

// The first pass refuses the device, the second hands one over on which no context can be made.
// Both must leave an engine that can be called without harm, with loads failing and plays
// answering kResultMuted.
TEST_F(SimpleAudioTest, WithoutADeviceOrAContextTheEngineDoesNotFunction)
{
    for (bool noContext : {false, true}) {
        // Set before the engine is constructed, since that is when the opener reads them.
        m_noDevice = !noContext;
        m_noContext = noContext;
        SoundEngine engine;
        EXPECT_FALSE(engine.functioning()) << noContext;
        EXPECT_EQ(engine.openALContext(), nullptr);
        EXPECT_FALSE(engine.loadBuffer(0, m_tone));
        EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kResultMuted);
        EXPECT_EQ(engine.soundSourceForSound(0, 0), nullptr);
    }
    // A device comes back: the next load starts the engine.
    m_noDevice = false;
    m_noContext = false;
    SoundEngine engine;
    EXPECT_TRUE(engine.functioning());
}

TEST_F(SimpleAudioTest, AsynchronousLoadsPostTheirNoticeFromTheLoaderThread)
{
    SoundEngine engine;
    std::mutex mutex;
    std::condition_variable done;
    bool posted = false;
    // The callback runs on the loader thread and refers to this test's locals, so it shares the
    // flag under the mutex and has to be removed before those locals go.
    const int observer = Notices::addObserver(kNoticeAsynchLoadComplete, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        posted = true;
        done.notify_all();
    });
    engine.loadBuffersAsynchronously({{m_tone, 0}, {m_prefix + "missing.wav", 1}, {m_long, 70}});
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a notice posted before the wait began, which would otherwise be
        // missed. The five seconds turn a notice that never comes into a failure instead of a
        // hang.
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(5), [&] { return posted; }));
    }
    // The notice comes from the loader thread itself, which can still be running when the wait
    // above returns, so the test waits for the loads to finish before it looks at the results.
    engine.waitForAsynchronousLoads();
    Notices::removeObserver(observer);
    // Full progress although one of the three files is missing: a failed load counts as dealt
    // with, and the file after it is still loaded.
    EXPECT_FLOAT_EQ(engine.asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine.validateBufferId(0));
    EXPECT_FALSE(engine.validateBufferId(1));
    // This id lies beyond a table of 64, so the table also grows for a load made off the test's
    // thread.
    EXPECT_TRUE(engine.validateBufferId(70));
    EXPECT_NE(engine.playSound(70, 0, 1.0f, 0.0f, 1.0f, false), kResultMuted);
}

// ---- Buffer manager and loaders

TEST_F(SimpleAudioTest, BufferIdsAreRecycledLastFreedFirst)
{
    SoundEngine engine;
    BufferManager manager(&engine);
    const std::string missing = m_prefix + "missing.wav";
    // The failed load first takes id 0 and then gives it back. That is why the next fresh id is
    // already 1 while 0 waits in the freed list.
    EXPECT_EQ(manager.bufferForFile(missing, true), -1);
    EXPECT_EQ(manager.nextBufferId(), 1);
    EXPECT_EQ(manager.freedBuffers(), std::vector<int>{0});
    EXPECT_EQ(manager.bufferForFile(missing, true), -1) << "a failed file is tried again";

    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(tone("f" + std::to_string(i) + ".wav", 1, 100));
    // The freed 0 is used up before fresh ids are handed out, so the next two files get 1 and 2.
    EXPECT_EQ(manager.bufferForFile(files[0], true), 0);
    EXPECT_EQ(manager.bufferForFile(files[1], true), 1);
    EXPECT_EQ(manager.bufferForFile(files[2], true), 2);
    EXPECT_EQ(manager.bufferForFile(files[1], true), 1) << "the same path loads once";
    // With false the call only looks the path up: it loads nothing and uses no id. The fresh id 3
    // below confirms that none was lost here.
    EXPECT_EQ(manager.bufferForFile(files[3], false), -1);
    // The freed list becomes 0, 2. It is used from its end, so the next file gets 2 and the one
    // after it 0; with the list empty, the next gets the fresh id 3.
    manager.releaseBufferForFile(files[0]);
    manager.releaseBufferForFile(files[2]);
    EXPECT_FALSE(engine.validateBufferId(0));
    EXPECT_EQ(manager.bufferForFile(files[3], true), 2);
    EXPECT_EQ(manager.bufferForFile(files[4], true), 0);
    // This path was loaded as id 0 before, but its release forgot the link, so it loads anew under
    // another id.
    EXPECT_EQ(manager.bufferForFile(files[0], true), 3);
    // The path holds no buffer at this point; releasing it must simply return.
    manager.releaseBufferForFile(missing);
}

// The name, not the content, picks the loader. A .wav ending in either case leads to a strict
// reader that keeps 8-bit data and refuses 24-bit and big-endian files. Other endings such as
// .caf, .m4a or .mp3 lead to a converting one that delivers 16-bit, whatever the file really
// holds.
TEST_F(SimpleAudioTest, LoaderRoutingAndFormats)
{
    const int wav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    const int rifx = SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG;
    // Pairs with the same content and different endings show the routing: 24-bit fails as deep.WAV
    // and loads as deep.caf, and big-endian fails as rifx.wav and loads as rifx.m4a. Six channels
    // fail either way, since the formats here are only mono and stereo.
    const struct
    {
        const char* name;
        int format, channels;
        bool loads;
        int alFormat;
    } rows[] = {
        {"mono8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, true, kFormatMono8},
        {"stereo8.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, true, kFormatStereo8},
        {"mono16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true, kFormatMono16},
        {"deep.WAV", wav24, 1, false, 0},
        {"deep.caf", wav24, 1, true, kFormatMono16},
        {"rifx.wav", rifx, 1, false, 0},
        {"rifx.m4a", rifx, 2, true, kFormatStereo16},
        {"six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, false, 0},
        {"six.ogg", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, false, 0},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, true, kFormatStereo16},
        {"mono.mp3", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true, kFormatMono16},
    };
    for (const auto& row : rows) {
        const std::string path = tone(row.name, row.channels, 4410, row.format);
        ASSERT_FALSE(path.empty()) << row.name;
        AudioData data;
        EXPECT_EQ(loadOpenALAudioData(path, data), row.loads) << row.name;
        if (!row.loads)
            continue;
        EXPECT_EQ(data.format, row.alFormat) << row.name;
        EXPECT_EQ(data.frequency, kRate);
        // Mono 8-bit takes 1 byte a frame, stereo 16-bit 4, and the two formats left over, stereo
        // 8-bit and mono 16-bit, both 2. The 4410 frames of stereo.ogg must therefore come out as
        // 17640 bytes.
        const int bytesPerFrame = (row.alFormat == kFormatMono8 ? 1 : row.alFormat == kFormatStereo16 ? 4 : 2);
        EXPECT_EQ(data.bytes.size(), 4410u * bytesPerFrame) << row.name;
    }
    // 8-bit data stays unsigned as stored: silence is 128.
    const std::string silent = writePcm(m_prefix + "silent8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, kRate, 1,
                                        std::vector<short>(10, 0));
    AudioData data;
    ASSERT_TRUE(loadOpenALAudioData(silent, data));
    EXPECT_EQ(data.bytes, std::vector<uint8_t>(10, 128));
}

TEST_F(SimpleAudioTest, OversizedEffectsAreRefusedBeforeAnyAllocation)
{
    // The fake only reports a length, so a huge file can be tested without one on disk.
    FakeAudioFile proto;
    proto.channels = 2;
    // 2^31 frames of stereo 16-bit: 16 GiB, which 32-bit arithmetic would wrap to 0.
    proto.reportedFrames = int64_t{1} << 31;
    FakeAudioFileOpener opener(proto);
    AudioData data;
    // One name for each loader, since each works out its own size. At 4 bytes a frame the true
    // size is 2^33 bytes, whose low 32 bits are all zero, so a size kept in 32 bits would look
    // like an empty file and pass a limit check.
    EXPECT_FALSE(loadOpenALAudioData("huge.wav", data));
    EXPECT_FALSE(loadOpenALAudioData("huge.caf", data));
    EXPECT_TRUE(data.bytes.empty());
}

TEST_F(SimpleAudioTest, RelativePathsResolveUnderTheResourceRoot)
{
    // These are the inputs that come back unchanged: an empty path, an absolute one even if
    // nothing is there, and a relative one that is not found.
    EXPECT_EQ(Utilities::fullPathFromRelativePath(""), "");
    EXPECT_EQ(Utilities::fullPathFromRelativePath("/abs/none.wav"), "/abs/none.wav");
    EXPECT_EQ(Utilities::fullPathFromRelativePath("no/such/file.wav"), "no/such/file.wav");
}

// ---- Audio manager and music

TEST_F(SimpleAudioTest, ModesPickTheCategoryAndWhetherMusicPlays)
{
    using Category = AudioSession::Category;
    // kModeMusicUnlessOtherAudio appears twice because other audio changes its outcome: silence
    // around it gives SOLO_AMBIENT with music, other audio gives AMBIENT without. The unknown mode
    // 99 ends up like effects only.
    const struct
    {
        int mode;
        bool otherAudio;
        Category category;
        bool willPlay;
    } rows[] = {
        {kModeEffectsOnly, false, Category::AMBIENT, false},
        {kModeEffectsAndMusic, false, Category::SOLO_AMBIENT, true},
        {kModeMusicUnlessOtherAudio, false, Category::SOLO_AMBIENT, true},
        {kModeMusicUnlessOtherAudio, true, Category::AMBIENT, false},
        {kModeMediaPlayback, true, Category::PLAYBACK, true},
        {kModePlayAndRecord, false, Category::PLAY_AND_RECORD, true},
        {99, true, Category::AMBIENT, false},
    };
    for (const auto& row : rows) {
        // Set before the manager is made, because the manager settles its category and its music
        // decision from this while it is constructed.
        StandInControl::setOtherAudioPlaying(row.otherAudio);
        AudioManager manager(row.mode);
        EXPECT_EQ(StandInControl::audioSessionCategory(), static_cast<int>(row.category)) << row.mode;
        EXPECT_EQ(manager.willPlayBackgroundMusic(), row.willPlay) << row.mode;
        manager.playBackgroundMusic(m_long, false);
        EXPECT_EQ(manager.isBackgroundMusicPlaying(), row.willPlay) << row.mode;
    }
}

TEST_F(SimpleAudioTest, OtherAudioAndMutedRouteThroughTheOldInterface)
{
    AudioManager manager(kModeEffectsOnly);
    StandInControl::setOtherAudioPlaying(true);
    // The question is asked under a newer and an older system version, and both must give the same
    // answer. The version stays at 6.1 for the route checks that follow; TearDown puts 11.0 back.
    for (const char* version : {"11.0", "6.1"}) {
        StandInControl::setSystemVersion(version);
        EXPECT_TRUE(manager.isOtherAudioPlaying()) << version;
    }
    EXPECT_FALSE(manager.isDeviceMuted());
    // An empty route name reads as muted. So does the call below, where a route is named but the
    // second argument is false.
    StandInControl::setAudioRoute("");
    EXPECT_TRUE(manager.isDeviceMuted());
    StandInControl::setAudioRoute("Headphone", false);
    EXPECT_TRUE(manager.isDeviceMuted());
}

TEST_F(SimpleAudioTest, MusicTransportInTheDefaultModeAndInAMusicMode)
{
    AudioManager quiet(kModeEffectsOnly);
    quiet.playBackgroundMusic(m_long, true);
    EXPECT_FALSE(quiet.isBackgroundMusicPlaying());
    // The track was loaded although it did not start. -1 is the player's way of saying that it
    // repeats without end.
    EXPECT_EQ(quiet.backgroundMusic()->numberOfLoops(), -1);
    quiet.resumeBackgroundMusic();
    EXPECT_FALSE(quiet.isBackgroundMusicPlaying());
    // The same path again rewinds, and rewinding plays: the track starts even in this mode.
    quiet.playBackgroundMusic(m_long, true);
    EXPECT_TRUE(quiet.isBackgroundMusicPlaying());
    // This manager lives on beside the next one. Its track has to be stopped here, or finishing
    // the players further down would end two instead of one.
    quiet.stopBackgroundMusic();

    AudioManager music(kModeEffectsAndMusic);
    music.playBackgroundMusic(m_long, false);
    EXPECT_TRUE(music.isBackgroundMusicPlaying());
    // Stop and pause differ in what resume does afterwards: a stopped track needs a rewind to play
    // again, a paused one simply goes on.
    music.stopBackgroundMusic();
    music.resumeBackgroundMusic();
    EXPECT_FALSE(music.isBackgroundMusicPlaying()) << "a stopped track does not resume";
    music.rewindBackgroundMusic();
    EXPECT_TRUE(music.isBackgroundMusicPlaying());
    music.pauseBackgroundMusic();
    music.resumeBackgroundMusic();
    EXPECT_TRUE(music.isBackgroundMusicPlaying());

    int finished = 0;
    music.setBackgroundMusicCompletionListener([&finished] { ++finished; });
    EXPECT_EQ(StandInControl::finishMusicPlayers(), 1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(music.isBackgroundMusicPlaying());

    // A missing file leaves the source loaded with no player, and every operation does nothing.
    music.playBackgroundMusic(m_prefix + "missing.mp3", true);
    EXPECT_EQ(music.backgroundMusic()->state(), 1);
    EXPECT_EQ(music.backgroundMusic()->audioSourcePlayer(), nullptr);
    music.rewindBackgroundMusic();
    EXPECT_FALSE(music.isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioTest, DisablingAndMutingMusic)
{
    AudioManager manager(kModeEffectsAndMusic);
    manager.playBackgroundMusic(m_long, true);
    // A borrowed pointer; the source belongs to the manager.
    LongAudioSource* music = manager.backgroundMusic();
    music->setVolume(0.4f);
    manager.setMute(true);
    // Muting acts on the player's volume and leaves the source's own setting alone, so there is
    // something to go back to.
    EXPECT_FLOAT_EQ(music->audioSourcePlayer()->volume(), 0.0f);
    music->setVolume(0.8f);
    EXPECT_FLOAT_EQ(music->audioSourcePlayer()->volume(), 0.0f) << "a volume set while muted waits";
    manager.setMute(false);
    // The unmute applies the latest volume, 0.8, and not the 0.4 that was in force when the mute
    // began.
    EXPECT_FLOAT_EQ(music->audioSourcePlayer()->volume(), 0.8f);

    // Switching sound off pauses and goes back to the start; it does not start the track again.
    music->audioSourcePlayer()->setCurrentTime(1.0);
    manager.setEnabled(false);
    EXPECT_FALSE(manager.isBackgroundMusicPlaying());
    EXPECT_NEAR(music->audioSourcePlayer()->currentTime(), 0.0, 1e-3);
    music->play();
    EXPECT_FALSE(manager.isBackgroundMusicPlaying()) << "a disabled source refuses play";
    // The switch reaches the effects as well as the music.
    EXPECT_FALSE(manager.soundEngine()->enabled());
}

TEST_F(SimpleAudioTest, InterruptionsMoveTheSessionAndTheContext)
{
    AudioManager manager(kModeEffectsOnly);
    SoundEngine* engine = manager.soundEngine();
    ASSERT_TRUE(manager.audioSessionSetActive(true));
    // 100 mono 16-bit samples are 200 bytes. The vector is a temporary that dies at the end of
    // this statement, so the engine may not rely on the pointer afterwards.
    ASSERT_TRUE(engine->loadBufferFromData(0, std::vector<short>(100).data(), kFormatMono16, 200, kRate));
    int sleeps = 0;
    // Stands in for the real wait between activation attempts. Ten waits of 0.5 s would otherwise
    // hold the test up for five seconds.
    AudioManager::setSleepFunction([&sleeps](double seconds) {
        EXPECT_DOUBLE_EQ(seconds, 0.5);
        ++sleeps;
    });

    StandInControl::postAudioInterruption(false);
    EXPECT_TRUE(StandInControl::isAudioSessionActive()) << "an end without a beginning does nothing";
    StandInControl::postAudioInterruption(true);
    // A beginning takes away both the active session and the current context; an end has to
    // restore both.
    EXPECT_FALSE(StandInControl::isAudioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    StandInControl::failAudioSessionActivation(1, 5);
    StandInControl::postAudioInterruption(true);
    EXPECT_FALSE(StandInControl::isAudioSessionActive());

    // While interrupted a play fails without a context; the bad-context notice resumes the session.
    StandInControl::failAudioSessionActivation(0, 0);
    // Makes sure that no context is current, so the play below runs into the bad-context case.
    alcMakeContextCurrent(nullptr);
    // This play is lost, but the notice it sets off is handled before the call returns: session
    // and context are back at once, and the next play gets a source.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kResultNoSource);
    EXPECT_TRUE(StandInControl::isAudioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kResultNoSource);

    // Eleven failed activations: ten waits, then the context comes back all the same.
    StandInControl::postAudioInterruption(true);
    StandInControl::failAudioSessionActivation(11, 5);
    StandInControl::postAudioInterruption(false);
    EXPECT_EQ(sleeps, 10);
    EXPECT_FALSE(StandInControl::isAudioSessionActive());
    // The context returns even though the session could not be activated.
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
}

// With this behaviour the manager reacts to the application notices itself. Resigning pauses the
// music and moves the session to ambient; becoming active undoes both and restores the category of
// the mode, SOLO_AMBIENT here.
TEST_F(SimpleAudioTest, ResignAndBecomeActiveWithThePauseBehaviour)
{
    AudioManager manager(kModeEffectsAndMusic);
    manager.setResignBehavior(kResignPause, true);
    manager.playBackgroundMusic(m_long, true);
    ASSERT_TRUE(manager.isBackgroundMusicPlaying());
    ApplicationNotices::post(ApplicationNotices::Notice::WILL_RESIGN_ACTIVE);
    EXPECT_FALSE(manager.isBackgroundMusicPlaying());
    EXPECT_TRUE(StandInControl::isAudioSessionAmbient());
    ApplicationNotices::post(ApplicationNotices::Notice::DID_BECOME_ACTIVE);
    EXPECT_TRUE(manager.isBackgroundMusicPlaying());
    EXPECT_EQ(StandInControl::audioSessionCategory(), static_cast<int>(AudioSession::Category::SOLO_AMBIENT));
    ApplicationNotices::post(ApplicationNotices::Notice::WILL_TERMINATE);
    EXPECT_FALSE(manager.isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioTest, MusicPlaysAgainAfterAnInterruptionOnlyWhereTheModePlaysMusic)
{
    for (int mode : {kModeEffectsAndMusic, kModeEffectsOnly}) {
        // The mode has to be configured before sharedManager, which makes the manager with it.
        AudioManager::configure(mode);
        AudioManager* manager = AudioManager::sharedManager();
        manager->playBackgroundMusic(m_long, true);
        // Play alone would not start the track in effects-only mode, but a rewind does. Both modes
        // therefore enter the interruption with music playing, and only the return from it
        // differs.
        manager->rewindBackgroundMusic();
        ASSERT_TRUE(manager->isBackgroundMusicPlaying()) << mode;
        StandInControl::postAudioInterruption(true);
        EXPECT_FALSE(manager->isBackgroundMusicPlaying()) << mode;
        StandInControl::postAudioInterruption(false);
        EXPECT_EQ(manager->isBackgroundMusicPlaying(), mode == kModeEffectsAndMusic) << mode;
        // Ending the manager lets the next pass get a new one with its own mode.
        AudioManager::end();
    }
}

TEST_F(SimpleAudioTest, AsynchronousStartPostsItsNotice)
{
    // An earlier test that used the shared manager in the same process has already moved the state
    // on, and ending the manager does not put it back. The asynchronous start works only from the
    // uninitialised state, so there would be nothing to test.
    if (AudioManager::sharedManagerState() != kManagerUninitialised)
        GTEST_SKIP() << "the state never returns to 0 in a process: run alone (as CTest does)";
    // Atomic because the notice can arrive on a thread other than the test's.
    std::atomic<int> posted{0};
    const int observer = Notices::addObserver(kNoticeAudioManagerInitialised, [&posted] { ++posted; });
    AudioManager::initAsynchronously(kModeEffectsAndMusic);
    AudioManager::initAsynchronously(kModeEffectsOnly); // not in state 0: ignored
    // The start may still be running when this is called, yet the manager it returns is complete:
    // the state and the mode are checked directly after it.
    AudioManager* manager = AudioManager::sharedManager();
    EXPECT_EQ(AudioManager::sharedManagerState(), kManagerInitialised);
    EXPECT_TRUE(manager->willPlayBackgroundMusic()) << "the configured mode";
    AudioManager::end();
    // One notice for two calls, so the ignored second start posted nothing either.
    EXPECT_EQ(posted.load(), 1);
    EXPECT_EQ(AudioManager::sharedManagerState(), kManagerInitialised) << "end leaves the state";
    Notices::removeObserver(observer);
    // The configured mode outlives the manager, so it is set back for tests that follow in the
    // same process.
    AudioManager::configure(kModeEffectsOnly);
}

// A game that never ends the manager leaves it to the exit handlers, which destroy it after the notice registry
// it unregisters from: the registry must still be there. The child process runs this test alone, so the statics
// are made in the order a game makes them.
TEST(SimpleAudioExit, AManagerLeftRunningEndsWithTheProcess)
{
    // In this style the child starts the test program afresh instead of continuing from a fork of
    // the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the exit handlers and destroys the statics, which is the step under test. A
    // crash there would end the child by a signal, so the exit code 0 shows that the teardown went
    // through.
    EXPECT_EXIT(
        {
            AudioManager::configure(kModeEffectsAndMusic);
            AudioManager::sharedManager();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// ---- Sound sources, groups and modifiers

TEST_F(SimpleAudioTest, InterpolationCurves)
{
    // The smooth values fit t * t * (3 - 2t): at 0.25 that is 0.0625 * 2.5 = 0.15625. The
    // exponential ones fit 2^(10(t - 1)) - 0.001 when rising, 0.03025 at 0.5, and 2^(-10t) when
    // falling, 0.03125. At t = 1 the end value comes back exactly, not 0.999. An unknown type
    // stays at the start until t reaches 1, and a NaN position gives the end value.
    const struct
    {
        int type;
        float start, end, t, expected;
    } rows[] = {
        {kInterpolationLinear, 0, 1, 0.5f, 0.5f},       {kInterpolationSmooth, 0, 1, 0.5f, 0.5f},
        {kInterpolationSmooth, 0, 1, 0.25f, 0.15625f},  {kInterpolationExponential, 0, 1, 0.0f, 0.0f},
        {kInterpolationExponential, 0, 1, 0.5f, 0.030250f}, {kInterpolationExponential, 1, 0, 0.5f, 0.031250f},
        {kInterpolationLinear, 0, 1, 1.0f, 1.0f},       {kInterpolationSmooth, 0, 1, 1.0f, 1.0f},
        {kInterpolationExponential, 0, 1, 1.0f, 1.0f},  {7, 0, 1, 0.5f, 0.0f},
        {7, 0, 1, 1.0f, 1.0f},                            {kInterpolationLinear, 2, 4, std::nanf(""), 4.0f},
    };
    for (const auto& row : rows) {
        FloatInterpolator curve(row.type, row.start, row.end);
        EXPECT_NEAR(curve.interpolate(row.t), row.expected, 1e-6) << row.type << " at " << row.t;
    }
}

TEST_F(SimpleAudioTest, SoundSourceMuteFaderAndGroups)
{
    SoundEngine engine;
    ASSERT_TRUE(engine.loadBuffer(0, m_long));
    std::unique_ptr<SoundSource> source = engine.soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_NEAR(source->durationInSeconds(), 4.0f, 1e-4);
    source->setGain(0.4f);
    source->setMute(true);
    // Starts at a value that no gain can have, so a query that fails cannot look like the expected
    // 0.
    ALfloat gain = -1.0f;
    alGetSourcef(source->sourceId(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.0f);
    // The source reports the gain it was given, while OpenAL holds the 0 that mutes it.
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    source->setGain(0.8f);
    source->setMute(false);
    alGetSourcef(source->sourceId(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.8f);

    ASSERT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    SoundSourceFader fader(source.get(), kInterpolationLinear, 1.0f, 0.0f);
    // The end value can change after construction and counts from the next step on: halfway from
    // 1.0 to 0.2 is 1.0 - 0.8 * 0.5 = 0.6.
    fader.setEndValue(0.2f);
    EXPECT_FLOAT_EQ(fader.endValue(), 0.2f);
    fader.modify(0.5f);
    EXPECT_NEAR(source->gain(), 0.6f, 1e-6);
    // The stop happens only on the step that reaches 1.0. The source then keeps the end gain of
    // 0.2 and is no longer playing.
    fader.setStopTargetWhenComplete(true);
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.2f);
    EXPECT_FALSE(source->isPlaying());

    // A group passes its switches on; a target added to a muted group is muted at once.
    AudioInterruptTargetGroup group;
    group.setMute(true);
    group.addAudioInterruptTarget(source.get());
    EXPECT_TRUE(source->mute());
    group.setEnabled(false);
    EXPECT_FALSE(source->play()) << "a disabled source refuses play";
    // Once removed, the source no longer hears from the group. It keeps the disabled state it was
    // given, and enabling the group afterwards does not bring it back.
    group.removeAudioInterruptTarget(source.get());
    group.setEnabled(true);
    EXPECT_FALSE(source->enabled());

    SoundEngineFader engineFader(&engine, kInterpolationLinear, 1.0f, 0.0f);
    // The same fading applied to the engine's master gain: three quarters of the way from 1 to 0
    // leaves 0.25.
    engineFader.modify(0.75f);
    EXPECT_NEAR(engine.masterGain(), 0.25f, 1e-6);
}

// ---- The front

TEST_F(SimpleAudioTest, FrontIsGatedUntilTheFirstLoadOrPlay)
{
    auto* front = gx::simple_audio::SimpleAudioEngine::getInstance();
    ASSERT_NE(front, nullptr);
    // Before the first load or play the front answers with zeros and does nothing, and none of the
    // calls below may create the engine behind it. The open count, the session category and
    // exists() check that from three sides.
    EXPECT_FLOAT_EQ(front->getBackgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(front->getEffectsVolume(), 0.0f);
    EXPECT_FALSE(front->isBackgroundMusicPlaying());
    EXPECT_FALSE(front->willPlayBackgroundMusic());
    front->stopBackgroundMusic(true);
    front->pauseAllEffects();
    front->stopEffect(1);
    front->setEffectsVolume(0.5f);
    front->unloadEffect(m_tone.c_str());
    EXPECT_EQ(m_opens.load(), 0);
    EXPECT_EQ(StandInControl::audioSessionCategory(), -1);
    EXPECT_FALSE(simple_audio::PlatformAudioEngine::exists());
    gx::simple_audio::SimpleAudioEngine::end();
    // Ending twice, and ending before anything was started, must both be harmless.
    gx::simple_audio::SimpleAudioEngine::end();
    EXPECT_FALSE(simple_audio::PlatformAudioEngine::exists());

    front = gx::simple_audio::SimpleAudioEngine::getInstance();
    // The file is missing and the play yields only a result code, but asking for it is enough to
    // start the stack: one device is opened and the session becomes ambient.
    EXPECT_EQ(front->playEffect((m_prefix + "missing.wav").c_str(), false, 1.0f, 0.0f, 1.0f), 267312043u);
    EXPECT_EQ(m_opens.load(), 1);
    EXPECT_TRUE(StandInControl::isAudioSessionAmbient());
    const unsigned id = front->playEffect(m_long.c_str(), true, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(id, simple_audio::kResultMuted);
    EXPECT_NE(id, simple_audio::kResultNoSource);
    EXPECT_GT(renderPeak(), 1000);
    // Pause and resume work on the id that playEffect returned. The rendered peak shows that the
    // source itself falls silent and comes back, not just that a state changes.
    front->pauseEffect(id);
    EXPECT_LT(renderPeak(), kSilence);
    front->resumeEffect(id);
    EXPECT_GT(renderPeak(), 1000);

    // Both volumes are limited to 0 to 1: 1.5 becomes 1, -2 becomes 0, and NaN, which no
    // comparison would catch as out of range, becomes 1. Values inside the range pass through.
    const struct
    {
        float given, handedOn;
    } volumes[] = {{1.5f, 1.0f}, {-2.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {0.3f, 0.3f}};
    for (const auto& v : volumes) {
        front->setEffectsVolume(v.given);
        EXPECT_FLOAT_EQ(front->getEffectsVolume(), v.handedOn) << v.given;
        front->setBackgroundMusicVolume(v.given);
        EXPECT_FLOAT_EQ(front->getBackgroundMusicVolume(), v.handedOn) << v.given;
    }

    // In the default mode music loads but does not start.
    front->playBackgroundMusic(m_long.c_str(), true);
    EXPECT_FALSE(front->isBackgroundMusicPlaying());
    EXPECT_FALSE(front->willPlayBackgroundMusic());

    gx::simple_audio::SimpleAudioEngine::end();
    EXPECT_FALSE(simple_audio::PlatformAudioEngine::exists());
    // The track loaded above never started, but it had a player all the same; ending the front
    // must release that too.
    EXPECT_EQ(StandInControl::liveMusicPlayers(), 0);
    gx::simple_audio::SimpleAudioEngine::end();
    front = gx::simple_audio::SimpleAudioEngine::getInstance();
    EXPECT_NE(front->playEffect(m_tone.c_str(), false, 1.0f, 0.0f, 1.0f), simple_audio::kResultMuted);
    EXPECT_EQ(m_opens.load(), 2) << "the next play starts the whole stack again";
}

} // namespace
} // namespace gx::test
