#pragma once
// gx::simple_audio::AudioManager: the simple audio engine's owner of sound. It picks the audio session category from a
// mode, owns the effect engine, keeps two long audio sources (channel 0 plays the background music) and suspends and
// restores the engine's context around audio-session interruptions.

#include "gx/audio/simple/sound_engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx {
class PlatformMusicPlayer;
}

namespace gx::simple_audio {

enum AudioManagerMode : int
{
    kModeEffectsOnly = 0,
    kModeEffectsAndMusic = 1,
    kModeMusicUnlessOtherAudio = 2,
    kModeMediaPlayback = 3,
    kModePlayAndRecord = 4,
};

enum AudioManagerState : int
{
    kManagerUninitialised = 0,
    kManagerInitialising = 1,
    kManagerInitialised = 2,
};

enum ResignBehavior : int
{
    kResignKeepPlaying = 0,
    kResignPause = 1,
    kResignStop = 2,
};

class LongAudioSource;

/** Told when a long audio source finishes or changes its file. */
class LongAudioSourceDelegate
{
public:
    virtual ~LongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(LongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(LongAudioSource*) {}
};

/** A whole file played through the platform's music player. */
class LongAudioSource : public AudioInterruptProtocol
{
public:
    LongAudioSource();
    ~LongAudioSource() override;
    LongAudioSource(const LongAudioSource&) = delete;
    LongAudioSource& operator=(const LongAudioSource&) = delete;

    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying() const;
    float volume() const { return _volume; }
    void setVolume(float volume);
    int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int64_t loops);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    PlatformMusicPlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _filePath; }
    LongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(LongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double seconds) { _systemPauseLocation = seconds; }
    /** 0 until the first load, then 1. */
    int state() const { return _state; }

    class PlayerEvents;

private:
    friend class PlayerEvents;
    void playerDidFinishPlaying();
    void playerEndInterruption();

    std::unique_ptr<PlatformMusicPlayer> _player;
    std::unique_ptr<PlayerEvents> _events;
    std::string _filePath;
    int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    LongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = 0;
};

class AudioManager : public LongAudioSourceDelegate, public AudioInterruptProtocol
{
public:
    /** The shared manager, made on first call in the configured mode (0 unless configured). */
    static AudioManager* sharedManager();
    static int sharedManagerState();
    /** Takes effect only before the manager exists. */
    static void configure(int mode);
    /** Makes the shared manager on a thread of its own; does nothing unless the state is 0. */
    static void initAsynchronously(int mode);
    /** Destroys the shared manager (the state stays 2); waits for an asynchronous start first. */
    static void end();
    /** Test seam: how the reactivation retries wait (0.5 s each); empty restores the real sleep. */
    static void setSleepFunction(std::function<void(double seconds)> sleep);

    explicit AudioManager(int mode);
    ~AudioManager() override;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    SoundEngine* soundEngine() const { return _soundEngine.get(); }
    LongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    int mode() const { return _mode; }

    void setMode(int mode);
    /** An AudioSession::Category as a number. */
    bool audioSessionSetCategory(int category);
    bool audioSessionSetActive(bool active);
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    LongAudioSource* audioSourceForChannel(int channel);
    LongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    void preloadBackgroundMusic(const std::string& filePath);
    /** Starts the track in a mode that plays music, or when the same file is loaded already (rewinding plays); the
     *  effects-only mode loads a new file without starting it and logs that, once a manager. */
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    void setBackgroundMusicCompletionListener(std::function<void()> listener);
    void cdAudioSourceDidFinishPlaying(LongAudioSource* source) override;

    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    /** 1: began, 0: ended, anything else is logged. */
    void handleInterruption(int type);
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();

private:
    std::unique_ptr<SoundEngine> _soundEngine;
    LongAudioSource* _backgroundMusic = nullptr;
    std::vector<std::unique_ptr<LongAudioSource>> _audioSourceChannels;
    int _mode = 0;
    std::function<void()> _completionListener;
    bool _willPlayBackgroundMusic = false;
    bool _loggedMusicNotStarted = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = kResignKeepPlaying;
    int _interruptionObserver = 0;
    int _badContextObserver = 0;
    std::vector<int> _appObservers;
};

} // namespace gx::simple_audio
