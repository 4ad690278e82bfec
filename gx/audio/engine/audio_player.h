#pragma once
// One playing instance of a sound: an OpenAL source playing a cache's buffer, or streaming the file on its own thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace gx::experimental {
class AudioCache;

/**
 * A static cache's buffer plays on the source, looping through OpenAL. A streaming cache's three priming blocks fill
 * three queued buffers, and a rotation thread decodes the file on from where they end, refilling each buffer as the
 * source finishes it; that thread also loops, seeks and keeps the play time.
 *
 * Threads: the engine creates the player, sets it up and destroys it on the main thread; play2d runs on the thread
 * that runs the cache's play callbacks (a worker, or the main thread when the data was ready); wakeRotateThread comes
 * from OpenAL's notification thread. The flags shared between them are atomic. destroy waits for a play2d in progress
 * (through the play mutex) and for the rotation thread; play2d checks the destroyed flag under the wake mutex before
 * it starts the source or the thread, so a destroyed player never starts.
 */
class AudioPlayer
{
public:
    AudioPlayer();
    /** Runs destroy, then deletes a stream's three buffers. */
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    /** Starts the source on the cache's data; false (and removable) when the data is not ready or OpenAL fails. */
    bool play2d();
    /** Stops the player for good: waits for loading and a play in progress, ends the rotation thread, stops the source. */
    void destroy();
    /** Stores the loop flag, which a stream applies at the end of the file; false once destroyed. */
    bool setLoop(bool loop);
    /** Moves a stream to a time in [0, duration); false otherwise or once destroyed. Applied at the next refill. */
    bool setTime(float time);
    /** Wakes the rotation thread early, when the source has finished a buffer. Any thread. */
    void wakeRotateThread();

    void setCache(AudioCache* cache) { m_cache.store(cache); }
    AudioCache* getCache() const { return m_cache.load(); }
    /** The engine's OpenAL source this player plays on. */
    void setSource(unsigned int source) { m_alSource = source; }
    unsigned int getSource() const { return m_alSource; }
    /** The gain applied when the source starts. */
    void setVolume(float volume) { m_volume.store(volume); }
    float getVolume() const { return m_volume.load(); }
    bool isLoop() const { return m_loop.load(); }
    void setFinishCallback(const std::function<void(int, const std::string&)>& callback) { m_finishCallback = callback; }
    const std::function<void(int, const std::string&)>& getFinishCallback() const { return m_finishCallback; }

    /** The source was started. */
    bool isReady() const { return m_ready.load(); }
    /** The player plays through three queued buffers. */
    bool isStreaming() const { return m_streaming.load(); }
    /** The engine may delete the player. */
    bool isRemovable() const { return m_removable.load(); }
    /** Lets the engine delete a player whose data could not be loaded; it never starts. */
    void setRemovable() { m_removable.store(true); }
    /** A stream's play time in seconds. */
    float getCurrentTime() const { return m_currentTime.load(); }
    unsigned int getId() const { return m_id; }

private:
    bool failPlay();
    // The rotation thread's loop; it reads only what play2d copied for it, never the cache.
    void rotateBuffers(uint32_t firstFrame);

    static constexpr int kBufferCount = 3;

    std::atomic<AudioCache*> m_cache{nullptr};
    std::atomic<float> m_volume{1.0f};
    std::atomic<bool> m_loop{false};
    std::function<void(int, const std::string&)> m_finishCallback;
    std::atomic<bool> m_destroyed{false};
    std::atomic<bool> m_removable{false};
    std::atomic<bool> m_ready{false};
    unsigned int m_alSource = 0;
    std::atomic<float> m_currentTime{0.0f};
    std::atomic<bool> m_streaming{false};
    unsigned int m_bufferIds[kBufferCount] = {0, 0, 0};
    std::unique_ptr<std::thread> m_rotateThread;
    std::condition_variable m_wakeCondition;
    std::mutex m_wakeMutex;
    std::atomic<bool> m_timeDirty{false};
    std::atomic<bool> m_rotateThreadExited{false};
    std::atomic<bool> m_wakeRequested{false};
    std::mutex m_playMutex;
    unsigned int m_id;

    // The cache's duration, copied by play2d: setTime and the play time are bounded by it.
    std::atomic<float> m_duration{0.0f};
    // What the rotation thread needs of the cache, copied by play2d, so the thread never reads the cache.
    std::string m_streamPath;
    int m_streamFormat = 0;
    uint32_t m_streamBlockFrames = 0;
    // The ALCcontext play2d ran under; the rotation thread makes it its own.
    void* m_streamContext = nullptr;
};

} // namespace gx::experimental
