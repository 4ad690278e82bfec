// Music through OpenAL Soft on a device and context of the player's own: every call binds that context to the calling
// thread only (alcSetThreadContext), so the engines' current contexts are never touched. The whole track is decoded
// into one buffer when the player is made; a main-queue timer notices the end of a pass.
#include "gx/platform/music_player.h"

#include "gx/base/turn.h"
#include "gx/platform/audio_file.h"
#include "gx/platform/audio_session.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/platform/main_dispatch_queue.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace gx {
namespace {

// A track longer than this (as 16-bit PCM) is refused rather than held in memory.
constexpr uint64_t kMaxTrackBytes = uint64_t{256} << 20;
constexpr double kPollSeconds = 0.05;
constexpr int kErrorNoOutput = -100;
constexpr int kErrorFormat = -101;
constexpr int kErrorTooLong = -102;

// The players' own output, opened with the first player and closed with the last.
struct Output
{
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int users = 0;
};

Output& output()
{
    static Output s_output;
    return s_output;
}

std::set<PlatformMusicPlayer::Impl*>& livePlayers()
{
    static std::set<PlatformMusicPlayer::Impl*> s_players;
    return s_players;
}

bool acquireOutput()
{
    Output& o = output();
    if (o.users == 0) {
        o.device = alcOpenDevice(nullptr);
        if (!o.device)
            return false;
        o.context = alcCreateContext(o.device, nullptr);
        if (!o.context) {
            alcCloseDevice(o.device);
            o.device = nullptr;
            return false;
        }
    }
    ++o.users;
    return true;
}

void releaseOutput()
{
    Output& o = output();
    if (--o.users > 0)
        return;
    alcDestroyContext(o.context);
    alcCloseDevice(o.device);
    o.context = nullptr;
    o.device = nullptr;
}

// Binds the players' context to this thread for the scope, then gives the thread back what it had.
class ThreadContext
{
public:
    ThreadContext() : m_previous(alcGetThreadContext()) { alcSetThreadContext(output().context); }
    ~ThreadContext() { alcSetThreadContext(m_previous); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

private:
    ALCcontext* m_previous;
};

} // namespace

struct PlatformMusicPlayer::Impl
{
    PlatformMusicPlayer* owner = nullptr;
    ALuint source = 0;
    ALuint buffer = 0;
    double seconds = 0.0;
    float volume = 1.0f;
    int64_t loops = 0;
    int64_t loopsLeft = 0;
    // Whether the player should be sounding (play given, not paused, stopped or ended).
    bool playing = false;
    bool interrupted = false;
    Delegate* delegate = nullptr;
    uint64_t timer = 0;
    int interruptionObserver = 0;

    ALint sourceState() const
    {
        ThreadContext bound;
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }

    void stopPolling()
    {
        if (timer != 0)
            MainDispatchQueue::invalidateTimer(timer);
        timer = 0;
    }

    void startPolling()
    {
        if (timer == 0)
            timer = MainDispatchQueue::scheduleTimer(kPollSeconds, true, [this] { poll(); });
    }

    // One pass ended by itself: play the next loop, or finish.
    void poll()
    {
        if (!playing || sourceState() != AL_STOPPED)
            return;
        if (loopsLeft != 0) {
            if (loopsLeft > 0)
                --loopsLeft;
            ThreadContext bound;
            alSourcePlay(source);
            return;
        }
        finish();
    }

    void finish()
    {
        playing = false;
        loopsLeft = loops;
        stopPolling();
        if (delegate)
            delegate->musicPlayerDidFinishPlaying(owner, true);
    }

    void interruption(AudioSession::Interruption type)
    {
        if (type == AudioSession::Interruption::BEGAN) {
            if (!playing)
                return;
            owner->pause();
            interrupted = true;
            if (delegate)
                delegate->musicPlayerBeginInterruption(owner);
        } else if (interrupted) {
            interrupted = false;
            if (delegate)
                delegate->musicPlayerEndInterruption(owner);
        }
    }
};

std::unique_ptr<PlatformMusicPlayer> PlatformMusicPlayer::create(const std::string& path, int& outError)
{
    const auto check = [](const AudioFileFormat& format) -> uint32_t {
        return format.channels < 1 || format.channels > 2 || !(format.sampleRate >= 1.0) ? 0 : 2;
    };
    AudioFilePcm track;
    switch (readAudioFilePcm(path.c_str(), kMaxTrackBytes, check, track, outError)) {
    case AudioPcmStep::NONE:
        break;
    case AudioPcmStep::FORMAT_REFUSED:
        outError = kErrorFormat;
        return nullptr;
    case AudioPcmStep::TOO_LONG:
        outError = kErrorTooLong;
        return nullptr;
    default:
        return nullptr;
    }
    const AudioFileFormat& format = track.format;
    const std::vector<int16_t>& pcm = track.samples;
    const uint32_t read = track.frames;

    if (!acquireOutput()) {
        outError = kErrorNoOutput;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    {
        ThreadContext bound;
        alGetError();
        alGenBuffers(1, &impl->buffer);
        alBufferData(impl->buffer, format.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), static_cast<ALsizei>(format.sampleRate));
        alGenSources(1, &impl->source);
        alSourcei(impl->source, AL_BUFFER, static_cast<ALint>(impl->buffer));
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &impl->source);
            alDeleteBuffers(1, &impl->buffer);
            outError = kErrorFormat;
        }
    }
    if (outError != 0) {
        releaseOutput();
        return nullptr;
    }
    impl->seconds = static_cast<double>(read) / format.sampleRate;
    std::unique_ptr<PlatformMusicPlayer> player(new PlatformMusicPlayer(std::move(impl)));
    return player;
}

PlatformMusicPlayer::PlatformMusicPlayer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl))
{
    m_impl->owner = this;
    livePlayers().insert(m_impl.get());
    Impl* raw = m_impl.get();
    m_impl->interruptionObserver =
        AudioSession::addInterruptionObserver([raw](AudioSession::Interruption type) { raw->interruption(type); });
}

PlatformMusicPlayer::~PlatformMusicPlayer()
{
    AudioSession::removeInterruptionObserver(m_impl->interruptionObserver);
    livePlayers().erase(m_impl.get());
    m_impl->stopPolling();
    {
        ThreadContext bound;
        alSourceStop(m_impl->source);
        alDeleteSources(1, &m_impl->source);
        alDeleteBuffers(1, &m_impl->buffer);
    }
    releaseOutput();
}

bool PlatformMusicPlayer::prepareToPlay()
{
    return true;
}

bool PlatformMusicPlayer::play()
{
    if (m_impl->sourceState() != AL_PAUSED)
        m_impl->loopsLeft = m_impl->loops;
    {
        ThreadContext bound;
        alSourcePlay(m_impl->source);
    }
    m_impl->playing = true;
    m_impl->interrupted = false;
    m_impl->startPolling();
    return true;
}

void PlatformMusicPlayer::pause()
{
    ThreadContext bound;
    alSourcePause(m_impl->source);
    m_impl->playing = false;
    m_impl->stopPolling();
}

void PlatformMusicPlayer::stop()
{
    // The position stays: pause keeps it, where an OpenAL stop would rewind.
    pause();
}

bool PlatformMusicPlayer::isPlaying() const
{
    return m_impl->playing && m_impl->sourceState() == AL_PLAYING;
}

double PlatformMusicPlayer::currentTime() const
{
    ThreadContext bound;
    ALfloat offset = 0.0f;
    alGetSourcef(m_impl->source, AL_SEC_OFFSET, &offset);
    return offset;
}

void PlatformMusicPlayer::setCurrentTime(double seconds)
{
    ThreadContext bound;
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, m_impl->seconds) : 0.0;
    if (m_impl->sourceState() == AL_STOPPED || m_impl->sourceState() == AL_INITIAL) {
        // An offset on a stopped source is lost at the next play: pause it first so that it keeps the offset.
        alSourcePlay(m_impl->source);
        alSourcePause(m_impl->source);
    }
    alSourcef(m_impl->source, AL_SEC_OFFSET, static_cast<ALfloat>(clamped));
}

double PlatformMusicPlayer::duration() const
{
    return m_impl->seconds;
}

void PlatformMusicPlayer::setVolume(float volume)
{
    m_impl->volume = std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
    ThreadContext bound;
    alSourcef(m_impl->source, AL_GAIN, m_impl->volume);
}

float PlatformMusicPlayer::volume() const
{
    return m_impl->volume;
}

void PlatformMusicPlayer::setNumberOfLoops(int64_t loops)
{
    m_impl->loops = loops < 0 ? -1 : loops;
    m_impl->loopsLeft = m_impl->loops;
    ThreadContext bound;
    alSourcei(m_impl->source, AL_LOOPING, m_impl->loops < 0 ? AL_TRUE : AL_FALSE);
}

int64_t PlatformMusicPlayer::numberOfLoops() const
{
    return m_impl->loops;
}

void PlatformMusicPlayer::setDelegate(Delegate* delegate)
{
    m_impl->delegate = delegate;
}

int StandInControl::finishMusicPlayers()
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    std::vector<PlatformMusicPlayer::Impl*> ending;
    for (PlatformMusicPlayer::Impl* impl : livePlayers())
        if (impl->playing)
            ending.push_back(impl);
    for (PlatformMusicPlayer::Impl* impl : ending) {
        // A delegate may destroy other players: only those still alive end.
        if (livePlayers().count(impl) == 0)
            continue;
        {
            ThreadContext bound;
            alSourceStop(impl->source);
        }
        impl->finish();
    }
    return static_cast<int>(ending.size());
}

int StandInControl::liveMusicPlayers()
{
    return static_cast<int>(livePlayers().size());
}

} // namespace gx
