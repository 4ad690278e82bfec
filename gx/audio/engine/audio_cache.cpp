#include "gx/audio/engine/audio_cache.h"

#include "gx/audio/engine/audio_decoder.h"
#include "gx/audio/engine/internal/audio_print.h"
#include "gx/base/scheduler.h"

#include <AL/al.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <thread>

namespace gx::experimental {
namespace {

std::atomic<unsigned int> s_nextCacheId{1};

constexpr const char* kReadDataTaskName = "void gx::experimental::AudioCache::readDataTask(unsigned int)";

} // namespace

AudioCache::AudioCache()
    : m_destroyedFlag(std::make_shared<std::atomic<bool>>(false)), m_id(s_nextCacheId.fetch_add(1))
{
}

AudioCache::~AudioCache()
{
    m_destroyedFlag->store(true);
    // A task that is queued or running holds the ticket: wait until it ends or skips. A task that was never made, or
    // that its pool dropped unrun, leaves nothing to wait for.
    while (!m_loadingFinished.load() && !m_readSkipped.load() && !m_readTicket.expired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (m_state.load() == State::READY) {
        deleteBuffer();
    } else {
        detail::printAudioText("W/AudioCache (144): AudioCache (%p), id=%u, buffer isn't ready, state=%d\n",
                               static_cast<void*>(this), m_id, static_cast<int>(m_state.load()));
    }
}

std::function<void()> AudioCache::makeReadTask()
{
    auto ticket = std::make_shared<char>(0);
    m_readTicket = ticket;
    std::shared_ptr<std::atomic<bool>> destroyed = m_destroyedFlag;
    return [this, ticket, destroyed, id = m_id] {
        (void)ticket; // held, not used: it tells the release that this task may still run
        if (destroyed->load()) {
            m_readSkipped.store(true);
            return;
        }
        readDataTask(id);
    };
}

void AudioCache::readDataTask(unsigned int)
{
    std::lock_guard<std::mutex> lock(m_readMutex);
    m_state.store(State::LOADING);
    AudioDecoder decoder;
    // A cache released while its file opened stops here, before any seeking or decoding.
    if (decoder.open(m_fullPath.c_str()) && !isDestroyed()) {
        const uint32_t totalFrames = decoder.getTotalFrames();
        const uint32_t bytesPerFrame = decoder.getBytesPerFrame();
        const uint32_t sampleRate = decoder.getSampleRate();
        m_format = decoder.getChannelCount() < 2 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        m_sampleRate = static_cast<int>(sampleRate);
        m_duration = static_cast<float>(static_cast<double>(totalFrames) / sampleRate);
        m_totalFrames = totalFrames;
        const float blockFrames = static_cast<float>(sampleRate) * kQueueBufferSeconds;
        // In 64 bits: a long file, or a header claiming a huge length, must not wrap into a small static buffer.
        const uint64_t dataSize = static_cast<uint64_t>(bytesPerFrame) * totalFrames;
        if (dataSize > kMaxStaticBytes)
            readStreaming(decoder, bytesPerFrame, blockFrames);
        else
            readStatic(decoder, totalFrames, bytesPerFrame, blockFrames);
    }
    finishRead(decoder);
}

void AudioCache::readStreaming(AudioDecoder& decoder, uint32_t bytesPerFrame, float blockFrames)
{
    m_queBufferFrames = static_cast<uint32_t>(blockFrames);
    if (m_queBufferFrames == 0) {
        detail::printAudioText("E/AudioCache (284): (_queBufferFrames == 0) failed, message: _queBufferFrames == 0\n");
        return;
    }
    const uint64_t blockBytes = static_cast<uint64_t>(bytesPerFrame) * m_queBufferFrames;
    for (int i = 0; i < kQueueBufferCount; ++i) {
        if (blockBytes <= INT_MAX)
            m_queBuffers[i].reset(new (std::nothrow) char[blockBytes]);
        if (!m_queBuffers[i]) {
            detail::printAudioText("E/AudioCache (291): cannot allocate %llu bytes for a streaming block of %s\n",
                                   static_cast<unsigned long long>(blockBytes), m_fullPath.c_str());
            return;
        }
        m_queBufferSizes[i] = static_cast<int>(blockBytes);
        // A file shorter than three blocks leaves silence at the end.
        decoder.readFixedFrames(m_queBufferFrames, m_queBuffers[i].get());
    }
    m_state.store(State::READY);
}

void AudioCache::readStatic(AudioDecoder& decoder, uint32_t totalFrames, uint32_t bytesPerFrame, float blockFrames)
{
    // Frames are decoded three blocks at a time; at least one, so a very low rate still reads.
    const uint32_t step = std::max(1u, std::min(totalFrames, static_cast<uint32_t>(blockFrames * 3)));

    if (!decoder.seek(totalFrames)) {
        detail::printAudioText(
            "E/AudioCache (192): (!decoder.seek(totalFrames)) failed, message: AudioDecoder::seek(%u) error\n",
            totalFrames);
        return;
    }
    // Some files decode past the length they report: keep those frames too, but only up to the static limit, so a
    // file that never ends cannot grow the buffer without bound.
    const uint32_t maxExtraFrames = static_cast<uint32_t>(kMaxStaticBytes / bytesPerFrame) - totalFrames;
    std::vector<char> extra;
    uint32_t extraFrames = 0;
    {
        std::vector<char> block(static_cast<size_t>(step) * bytesPerFrame);
        while (uint32_t got = decoder.read(step, block.data())) {
            const bool capped = got > maxExtraFrames - extraFrames;
            if (capped)
                got = maxExtraFrames - extraFrames;
            extra.insert(extra.end(), block.begin(), block.begin() + static_cast<size_t>(got) * bytesPerFrame);
            extraFrames += got;
            if (capped) {
                detail::printAudioText("W/AudioCache (214): %s decodes past its reported %u frames; kept %u more\n",
                                       m_fullPath.c_str(), totalFrames, extraFrames);
                break;
            }
        }
    }
    const uint32_t allFrames = totalFrames + extraFrames;
    if (extraFrames > 0)
        m_totalFrames = allFrames;
    const size_t dataSize = static_cast<size_t>(allFrames) * bytesPerFrame;

    if (!decoder.seek(0)) {
        detail::printAudioText("E/AudioCache (224): (!decoder.seek(0)) failed, message: AudioDecoder::seek(0) failed!\n");
        return;
    }
    m_pcmData.reset(new (std::nothrow) char[dataSize]());
    if (!m_pcmData) {
        detail::printAudioText("E/AudioCache (231): cannot allocate %zu bytes for %s\n", dataSize, m_fullPath.c_str());
        return;
    }
    if (extraFrames > 0)
        std::memcpy(m_pcmData.get() + dataSize - extra.size(), extra.data(), extra.size());
    if (isDestroyed())
        return;

    char* pcm = m_pcmData.get();
    const uint32_t first = decoder.readFixedFrames(std::min(allFrames, step), pcm);
    m_framesRead += first;
    if (isDestroyed())
        return;
    uint32_t remaining = allFrames - first;
    while (m_framesRead < totalFrames) {
        uint32_t frames = std::min(remaining, step);
        if (m_framesRead + frames > totalFrames)
            frames = totalFrames - m_framesRead;
        const uint32_t got = decoder.read(frames, pcm + static_cast<size_t>(m_framesRead) * bytesPerFrame);
        if (got == 0)
            break;
        m_framesRead += got;
        remaining -= got;
        if (isDestroyed())
            return;
    }
    if (m_framesRead < totalFrames) {
        const size_t done = static_cast<size_t>(m_framesRead) * bytesPerFrame;
        std::memset(pcm + done, 0, dataSize - done);
    }
    m_framesRead += extraFrames;

    alGetError();
    alGenBuffers(1, &m_alBufferId);
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) {
        alBufferData(m_alBufferId, m_format, pcm, static_cast<ALsizei>(dataSize), m_sampleRate);
        error = alGetError();
    }
    if (error != AL_NO_ERROR) {
        detail::printAudioText("E/AudioCache (271): %s: attaching audio to buffer fail: %x\n", kReadDataTaskName,
                               static_cast<unsigned int>(error));
        return;
    }
    m_state.store(State::READY);
    invokingPlayCallbacks();
}

void AudioCache::finishRead(AudioDecoder& decoder)
{
    // OpenAL keeps its own copy of a static cache's sound.
    m_pcmData.reset();
    decoder.close();
    // The final state comes before the callbacks: one added meanwhile either waits in the lists run below or, seeing
    // the final state, runs at once. Never is it left queued and unrun.
    if (m_state.load() != State::READY) {
        m_state.store(State::FAILED);
        deleteBuffer();
    }
    invokingPlayCallbacks();
    invokingLoadCallbacks();
    m_loadingFinished.store(true);
}

void AudioCache::addPlayCallback(const std::function<void()>& callback)
{
    std::lock_guard<std::mutex> lock(m_playCallbacksMutex);
    switch (m_state.load()) {
    case State::INITIAL:
    case State::LOADING:
        m_playCallbacks.push_back(callback);
        break;
    case State::READY:
    case State::FAILED:
        callback();
        break;
    default:
        detail::printAudioText("E/AudioCache (344): Invalid state: %d\n", static_cast<int>(m_state.load()));
        break;
    }
}

void AudioCache::invokingPlayCallbacks()
{
    std::lock_guard<std::mutex> lock(m_playCallbacksMutex);
    for (const auto& callback : m_playCallbacks)
        callback();
    m_playCallbacks.clear();
}

void AudioCache::addLoadCallback(const std::function<void(bool)>& callback)
{
    switch (m_state.load()) {
    case State::INITIAL:
    case State::LOADING:
        m_loadCallbacks.push_back(callback);
        break;
    case State::READY:
        callback(true);
        break;
    case State::FAILED:
        callback(false);
        break;
    default:
        detail::printAudioText("E/AudioCache (378): Invalid state: %d\n", static_cast<int>(m_state.load()));
        break;
    }
}

void AudioCache::invokingLoadCallbacks()
{
    if (isDestroyed() || !m_scheduler)
        return;
    std::shared_ptr<std::atomic<bool>> destroyed = m_destroyedFlag;
    m_scheduler->performFunctionInGxThread([this, destroyed] {
        if (destroyed->load())
            return;
        // Taken out first: a callback may add another (answered at once) or even release this cache.
        std::vector<std::function<void(bool)>> callbacks;
        callbacks.swap(m_loadCallbacks);
        const bool ready = m_state.load() == State::READY;
        for (const auto& callback : callbacks)
            callback(ready);
    });
}

void AudioCache::deleteBuffer()
{
    if (m_alBufferId != kInvalidBufferId && alIsBuffer(m_alBufferId)) {
        alDeleteBuffers(1, &m_alBufferId);
        m_alBufferId = kInvalidBufferId;
    }
}

} // namespace gx::experimental
