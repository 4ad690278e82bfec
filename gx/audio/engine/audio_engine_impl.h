#pragma once
// The OpenAL back end of AudioEngine: the device and context, 24 sources, one decoded cache per path and one player
// per live id.

#include "gx/audio/engine/audio_cache.h"
#include "gx/base/ref.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gx {
class EventListenerCustom;
class Scheduler;
} // namespace gx

namespace gx::experimental {
class AudioPlayer;

/**
 * Main-thread only, except _play2d (on the worker that decoded the file) and onBuffersProcessed (OpenAL's thread).
 * Every operation first makes the engine's own context current, so a second OpenAL user in the process (the simple
 * engine) never receives this engine's calls; the worker threads bind it per thread.
 */
class AudioEngineImpl : public Ref
{
public:
    static constexpr int kSourceCount = 24;
    /** Seconds between two updates while players exist. */
    static constexpr float kUpdateInterval = 0.05f;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init();
    int play2d(const std::string& filePath, bool loop, float volume);
    void _play2d(AudioCache* cache, int audioID);
    AudioCache* preload(const std::string& filePath, const std::function<void(bool)>& callback);

    void setVolume(int audioID, float volume);
    void setLoop(int audioID, bool loop);
    bool pause(int audioID);
    bool resume(int audioID);
    void stop(int audioID);
    void stopAll();
    float getDuration(int audioID);
    float getCurrentTime(int audioID);
    bool setCurrentTime(int audioID, float time);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    void uncache(const std::string& filePath);
    void uncacheAll();
    void update(float dt);

    /** The engine's ALCcontext, which its worker threads bind. */
    void* getContext() const;
    /** Makes the engine's context current unless an interruption released it. */
    void makeContextCurrent() const;

    static void onBuffersProcessed(unsigned int source, int notificationID, void* userData);

private:
    AudioPlayer* findPlayer(int audioID) const;
    void scheduleUpdate();

    unsigned int _alSources[kSourceCount] = {};
    std::list<unsigned int> _unusedSources;
    // Node-based, so a cache never moves while players and tasks point at it.
    std::unordered_map<std::string, AudioCache> _audioCaches;
    std::unordered_map<int, AudioPlayer*> _audioPlayers;
    std::mutex _playersMutex;
    bool _updateScheduled = false;
    int _nextAudioId = 0;
    Scheduler* _scheduler = nullptr;
    EventListenerCustom* _resetListener = nullptr;
    bool _sourcesGenerated = false;
    // The ALCdevice and ALCcontext.
    void* _device = nullptr;
    void* _context = nullptr;
    // Set by the destructor; posted functions hold a reference and do nothing after it.
    std::shared_ptr<std::atomic<bool>> _destroyed;
};

} // namespace gx::experimental
