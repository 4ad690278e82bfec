#include "gx/audio/engine/audio_player.h"

#include "gx/audio/engine/audio_cache.h"
#include "gx/audio/engine/audio_decoder.h"
#include "gx/audio/engine/internal/audio_print.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <vector>

namespace gx::experimental {
namespace {

std::atomic<unsigned int> s_nextPlayerId{1};

constexpr const char* kPlay2dName = "bool gx::experimental::AudioPlayer::play2d()";
// The most destroy waits for a playing stream's queued sound to play out: a little over the three 0.05 s buffers.
// A source that never gets there (no context current, nothing rendering) is stopped anyway.
constexpr auto kPlayOutLimit = std::chrono::milliseconds(200);
// The rotation thread's longest sleep between checks when no buffers-processed notification wakes it.
constexpr auto kRotateWait = std::chrono::milliseconds(25);

} // namespace

AudioPlayer::AudioPlayer() : m_id(s_nextPlayerId.fetch_add(1)) {}

AudioPlayer::~AudioPlayer()
{
    destroy();
    std::lock_guard<std::mutex> lock(m_playMutex);
    if (m_streaming.load())
        alDeleteBuffers(kBufferCount, m_bufferIds);
}

bool AudioPlayer::failPlay()
{
    m_removable.store(true);
    return false;
}

bool AudioPlayer::play2d()
{
    std::lock_guard<std::mutex> playLock(m_playMutex);
    AudioCache* cache = m_cache.load();
    if (!cache || cache->getState() != AudioCache::State::READY) {
        detail::printAudioText("E/AudioPlayer (175): alBuffer isn't ready for play!\n");
        return failPlay();
    }
    // Checked again under the wake mutex below; this early look keeps a destroyed player's source untouched.
    if (m_destroyed.load())
        return failPlay();

    alGetError();
    alSourcei(m_alSource, AL_BUFFER, 0);
    alSourcef(m_alSource, AL_PITCH, 1.0f);
    alSourcef(m_alSource, AL_GAIN, m_volume.load());
    alSourcei(m_alSource, AL_LOOPING, AL_FALSE);

    const uint32_t blockFrames = cache->getQueueBufferFrames();
    m_duration.store(cache->getDuration());
    if (blockFrames == 0) {
        if (m_loop.load())
            alSourcei(m_alSource, AL_LOOPING, AL_TRUE);
    } else {
        alGenBuffers(kBufferCount, m_bufferIds);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            detail::printAudioText("E/AudioPlayer (206): %s:alGenBuffers error code:%x\n", kPlay2dName,
                                   static_cast<unsigned int>(error));
            return failPlay();
        }
        for (int i = 0; i < kBufferCount; ++i)
            alBufferData(m_bufferIds[i], cache->getFormat(), cache->getQueueBuffer(i), cache->getQueueBufferSize(i),
                         cache->getSampleRate());
        m_streamPath = cache->getFullPath();
        m_streamFormat = cache->getFormat();
        m_streamBlockFrames = blockFrames;
        // The rotation thread binds the context this play runs under, whichever context another engine made current.
        m_streamContext = alcGetCurrentContext();
        m_streaming.store(true);
    }

    {
        std::lock_guard<std::mutex> wakeLock(m_wakeMutex);
        if (m_destroyed.load())
            return failPlay();
        if (m_streaming.load()) {
            alSourceQueueBuffers(m_alSource, kBufferCount, m_bufferIds);
            // The rotation thread goes on at the first frame after the priming blocks.
            m_rotateThread = std::make_unique<std::thread>(&AudioPlayer::rotateBuffers, this,
                                                           kBufferCount * blockFrames);
        } else {
            alSourcei(m_alSource, AL_BUFFER, static_cast<ALint>(cache->getBufferId()));
        }
        alSourcePlay(m_alSource);
    }

    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        detail::printAudioText("E/AudioPlayer (236): %s:alSourcePlay error code:%x\n", kPlay2dName,
                               static_cast<unsigned int>(error));
        return failPlay();
    }
    m_ready.store(true);
    return true;
}

void AudioPlayer::rotateBuffers(uint32_t firstFrame)
{
    const bool threadContext = m_streamContext && alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context");
    if (threadContext)
        alcSetThreadContext(static_cast<ALCcontext*>(m_streamContext));
    AudioDecoder decoder;
    if (decoder.open(m_streamPath.c_str())) {
        const uint32_t frames = m_streamBlockFrames;
        const uint32_t bytesPerFrame = decoder.getBytesPerFrame();
        const auto sampleRate = static_cast<ALsizei>(decoder.getSampleRate());
        std::vector<char> block(static_cast<size_t>(frames) * bytesPerFrame);
        if (firstFrame != 0)
            decoder.seek(firstFrame);

        bool reachedEnd = false;
        while (!m_destroyed.load()) {
            ALint state = 0;
            alGetSourcei(m_alSource, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) {
                ALint processed = 0;
                alGetSourcei(m_alSource, AL_BUFFERS_PROCESSED, &processed);
                for (; processed > 0; --processed) {
                    if (m_timeDirty.exchange(false)) {
                        decoder.seek(static_cast<uint32_t>(m_currentTime.load() * decoder.getSampleRate()));
                    } else {
                        float time = m_currentTime.load();
                        float next = time + AudioCache::kQueueBufferSeconds;
                        if (next > m_duration.load())
                            next = m_loop.load() ? 0.0f : m_duration.load();
                        // A time set meanwhile by setTime wins; it is applied at the next buffer.
                        m_currentTime.compare_exchange_strong(time, next);
                    }
                    uint32_t got = decoder.readFixedFrames(frames, block.data());
                    if (got == 0 && m_loop.load() && decoder.seek(0))
                        got = decoder.readFixedFrames(frames, block.data());
                    if (got == 0) {
                        reachedEnd = true;
                        break;
                    }
                    ALuint buffer = 0;
                    alSourceUnqueueBuffers(m_alSource, 1, &buffer);
                    alBufferData(buffer, m_streamFormat, block.data(), static_cast<ALsizei>(got * bytesPerFrame),
                                 sampleRate);
                    alSourceQueueBuffers(m_alSource, 1, &buffer);
                }
            }

            std::unique_lock<std::mutex> lock(m_wakeMutex);
            if (m_destroyed.load() || reachedEnd)
                break;
            if (!m_wakeRequested.load())
                m_wakeCondition.wait_for(lock, kRotateWait);
            m_wakeRequested.store(false);
        }
    }
    // Without a decoder the source plays its three priming buffers and stops, which the engine reports as the end.
    decoder.close();
    if (threadContext)
        alcSetThreadContext(nullptr);
    m_rotateThreadExited.store(true);
}

void AudioPlayer::wakeRotateThread()
{
    m_wakeRequested.store(true);
    m_wakeCondition.notify_all();
}

bool AudioPlayer::setLoop(bool loop)
{
    if (m_destroyed.load())
        return false;
    m_loop.store(loop);
    return true;
}

bool AudioPlayer::setTime(float time)
{
    if (m_destroyed.load() || !(time >= 0.0f) || !(time < m_duration.load()))
        return false;
    m_currentTime.store(time);
    m_timeDirty.store(true);
    return true;
}

void AudioPlayer::destroy()
{
    if (m_destroyed.exchange(true))
        return;

    AudioCache* cache = m_cache.load();
    // A cache still waiting for its task may wait long: do not block on it. Once loading began, the play waiting for
    // that data runs soon and must not start the source after this returns.
    if (cache && cache->getState() != AudioCache::State::INITIAL) {
        while (!cache->isLoadingFinished())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A play in progress completes first.
    { std::lock_guard<std::mutex> playLock(m_playMutex); }

    if (m_streaming.load() && m_rotateThread) {
        while (!m_rotateThreadExited.load()) {
            m_wakeCondition.notify_one();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (m_rotateThread->joinable())
            m_rotateThread->join();
        m_rotateThread.reset();

        // Let what is queued play out, but not forever: a source that stops processing would hold the main thread.
        ALint state = 0;
        alGetSourcei(m_alSource, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            const auto deadline = std::chrono::steady_clock::now() + kPlayOutLimit;
            ALint processed = 0;
            alGetSourcei(m_alSource, AL_BUFFERS_PROCESSED, &processed);
            while (processed < kBufferCount && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                alGetSourcei(m_alSource, AL_BUFFERS_PROCESSED, &processed);
            }
            if (processed >= kBufferCount)
                alSourceUnqueueBuffers(m_alSource, kBufferCount, m_bufferIds);
        }
    }

    // Stopping and detaching also releases buffers still queued on the source.
    alSourceStop(m_alSource);
    alSourcei(m_alSource, AL_BUFFER, 0);
    m_removable.store(true);
    m_ready.store(false);
}

} // namespace gx::experimental
