#pragma once
// The decoded sound of one file, shared by every player of it: one OpenAL buffer, or three priming blocks to stream on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gx {
class Scheduler;

namespace experimental {
class AudioDecoder;

/**
 * A file whose 16-bit PCM is at most 1 MiB is decoded whole into one OpenAL buffer (a static cache); a larger one keeps
 * three 0.05 s priming blocks and its players stream the rest from the file. readDataTask fills the cache on a worker
 * thread; everything else runs on the main thread, which owns the cache.
 *
 * Thread handoff: the read task holds the read mutex from start to finish and sets the final state (READY or FAILED)
 * before it runs the play callbacks under the play-callback mutex, so a play callback added on the main thread is
 * either run by the task or, seeing the final state, at once. Load callbacks are delivered on the main thread through
 * the scheduler's queue. The release sets the shared destroyed flag, waits until the task ended or skipped, then frees.
 */
class AudioCache
{
public:
    enum class State : int
    {
        INITIAL = 0,
        LOADING = 1,
        READY = 2,
        FAILED = 3,
    };

    /** No OpenAL buffer. */
    static constexpr unsigned int kInvalidBufferId = 0xFFFFFFFFu;
    /** The largest PCM size decoded whole into one buffer; anything larger streams. */
    static constexpr uint64_t kMaxStaticBytes = 0x100000;
    /** Seconds of sound in each priming block and streaming buffer. */
    static constexpr float kQueueBufferSeconds = 0.05f;
    static constexpr int kQueueBufferCount = 3;

    AudioCache();
    /** Releases the cache: blocks until its read task has ended or skipped, then frees its buffer or blocks. */
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    /** The resolved file path the read task decodes; set before the task is queued. */
    void setFullPath(const std::string& fullPath) { m_fullPath = fullPath; }
    const std::string& getFullPath() const { return m_fullPath; }
    /** The scheduler whose main-thread queue delivers load callbacks; set before the task is queued. */
    void setScheduler(Scheduler* scheduler) { m_scheduler = scheduler; }

    /**
     * The task to queue on the worker pool: it reads the file, or only marks the read skipped when the cache is already
     * being released. It holds the cache's address and its own reference to the destroyed flag.
     */
    std::function<void()> makeReadTask();
    /** Decodes the file into the cache; the id is not used. Runs on a worker thread. */
    void readDataTask(unsigned int selfId);

    /** Runs the callback once the data is ready or failed: at once when it already is, else when the read task ends. */
    void addPlayCallback(const std::function<void()>& callback);
    /** Answers with whether the data is ready: at once when the read already ended, else later on the main thread. */
    void addLoadCallback(const std::function<void(bool)>& callback);

    State getState() const { return m_state.load(); }
    bool isLoadingFinished() const { return m_loadingFinished.load(); }
    bool isDestroyed() const { return m_destroyedFlag->load(); }
    unsigned int getId() const { return m_id; }

    /** AL_FORMAT_MONO16 or AL_FORMAT_STEREO16; -1 before the file was opened. */
    int getFormat() const { return m_format; }
    int getSampleRate() const { return m_sampleRate; }
    /** Seconds, from the frame count the file reports. */
    float getDuration() const { return m_duration; }
    /** Frames of the file, with any found past its reported end (static caches only). */
    uint32_t getTotalFrames() const { return m_totalFrames; }
    /** Frames decoded into the static buffer. */
    uint32_t getFramesRead() const { return m_framesRead; }
    /** The OpenAL buffer of a static cache, or kInvalidBufferId. */
    unsigned int getBufferId() const { return m_alBufferId; }
    /** Frames per priming block and streaming buffer; 0 marks a static cache. */
    uint32_t getQueueBufferFrames() const { return m_queBufferFrames; }
    const char* getQueueBuffer(int index) const { return m_queBuffers[index].get(); }
    int getQueueBufferSize(int index) const { return m_queBufferSizes[index]; }

private:
    void readStatic(AudioDecoder& decoder, uint32_t totalFrames, uint32_t bytesPerFrame, float blockFrames);
    void readStreaming(AudioDecoder& decoder, uint32_t bytesPerFrame, float blockFrames);
    void finishRead(AudioDecoder& decoder);
    void invokingPlayCallbacks();
    void invokingLoadCallbacks();
    void deleteBuffer();

    // Written by the read task before the final state is published, then read-only.
    int m_format = -1;
    int m_sampleRate = 0;
    float m_duration = 0.0f;
    uint32_t m_totalFrames = 0;
    uint32_t m_framesRead = 0;
    unsigned int m_alBufferId = kInvalidBufferId;
    std::unique_ptr<char[]> m_pcmData;
    std::unique_ptr<char[]> m_queBuffers[kQueueBufferCount];
    int m_queBufferSizes[kQueueBufferCount] = {0, 0, 0};
    uint32_t m_queBufferFrames = 0;

    std::mutex m_playCallbacksMutex;
    std::vector<std::function<void()>> m_playCallbacks;
    // Main thread only.
    std::vector<std::function<void(bool)>> m_loadCallbacks;

    std::mutex m_readMutex;
    std::atomic<State> m_state{State::INITIAL};
    // Shared with the queued task and posted deliveries, so it outlives the cache.
    std::shared_ptr<std::atomic<bool>> m_destroyedFlag;
    std::string m_fullPath;
    Scheduler* m_scheduler = nullptr;
    unsigned int m_id;
    std::atomic<bool> m_loadingFinished{false};
    std::atomic<bool> m_readSkipped{false};
    // Alive while a read task made by makeReadTask is queued or running.
    std::weak_ptr<char> m_readTicket;
};

} // namespace experimental
} // namespace gx
