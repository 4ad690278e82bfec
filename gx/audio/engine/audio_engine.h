#pragma once
// The process-wide sound interface scripts play files through: ids per play, global and per-profile limits, finish
// callbacks, preloading, and the worker threads that decode files.

#include <cstdint>
#include <functional>
#include <string>

namespace gx::experimental {
class AudioEngineImpl;

/** Limits shared by the plays made under one name. */
class AudioProfile
{
public:
    std::string name;
    /** Most ids live under the profile at once; 0 means no limit. */
    uint32_t maxInstances = 0;
    /** Least seconds between two plays under the profile; 0.0001 or less means none. */
    double minDelay = 0.0;
};

/**
 * Static and main-thread only. The OpenAL work is done by AudioEngineImpl, created on first use; other threads reach
 * the interface only through the scheduler's main-thread queue.
 */
class AudioEngine
{
public:
    enum class AudioState : int
    {
        ERROR = -1,
        INITIALIZING = 0,
        PLAYING = 1,
        PAUSED = 2,
    };

    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr float TIME_UNKNOWN = -1.0f;
    /** The number of OpenAL sources, so the ceiling of live ids. */
    static constexpr int kMaxSources = 24;

    /** Creates the implementation and the decoding pool when missing; false when there is no audio device. */
    static bool lazyInit();
    /** Stops every id, forgets every id and profile record, and releases the implementation and the pool. */
    static void end();

    /** The new id, or INVALID_AUDIO_ID when disabled, unknown, refused by a limit or out of sources. */
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);

    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    /** Clamped into 0..1; NaN counts as 1. */
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    /** The id is gone and its source free when this returns. */
    static void stop(int audioID);
    static void stopAll();
    static bool setCurrentTime(int audioID, float seconds);
    static float getCurrentTime(int audioID);
    /** TIME_UNKNOWN until the id plays. */
    static float getDuration(int audioID);
    static AudioState getState(int audioID);
    /** Called on the main thread only when the sound ends by itself. */
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);

    static int getMaxAudioInstance();
    /** Accepts 1..24 only. */
    static bool setMaxAudioInstance(int maxInstances);

    /** Stops the path's ids and drops its decoded data. */
    static void uncache(const std::string& filePath);
    static void uncacheAll();

    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);
    /** The default record's profile, created on first call; plays without a profile count against it from then on. */
    static AudioProfile* getDefaultProfile();

    /** Decodes the file ahead of its first play. */
    static void preload(const std::string& filePath) { preload(filePath, nullptr); }
    /** The callback answers on the main thread whether the file could be decoded. */
    static void preload(const std::string& filePath, const std::function<void(bool)>& callback);

    /** Live ids in any state. */
    static int getPlayingAudioCount();

    static void setEnabled(bool isEnabled);
    static bool isEnabled();

    /** Queues a task on the decoding threads (initialising the engine when needed). */
    static void addTask(const std::function<void()>& task);
    /** Forgets an id that ended; the implementation calls it from its update and stop. */
    static void remove(int audioID);

private:
    friend class AudioEngineImpl;
    /** The posted promotion of a started id. */
    static void markPlaying(int audioID);
    /** The path an id was played from, empty when it is no longer live. */
    static std::string filePathOf(int audioID);
};

} // namespace gx::experimental
