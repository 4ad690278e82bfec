#pragma once
// gx::simple_audio::PlatformAudioEngine: the platform side of the simple audio engine. Music goes to the audio manager,
// effects to its sound engine through a buffer manager of its own.

#include <cstdint>
#include <memory>
#include <string>

namespace gx::simple_audio {

class AudioManager;
class BufferManager;
class SoundEngine;
class SoundSource;

class PlatformAudioEngine
{
public:
    /** Made on first call (with the shared audio manager and its sound engine). */
    static PlatformAudioEngine* sharedEngine();
    /** Shuts the shared audio manager down and destroys the engine; a later sharedEngine starts again. */
    static void end();
    /** Whether the shared engine exists. */
    static bool exists();

    ~PlatformAudioEngine();
    PlatformAudioEngine(const PlatformAudioEngine&) = delete;
    PlatformAudioEngine& operator=(const PlatformAudioEngine&) = delete;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    uint32_t playEffect(const std::string& filePath, bool loop);
    uint32_t playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(uint32_t soundId);
    void pauseEffect(uint32_t soundId);
    void resumeEffect(uint32_t soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() const { return _mute; }
    void setMute(bool mute);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);
    /** A source for the caller's exclusive use with the file's buffer attached, or null. */
    std::unique_ptr<SoundSource> soundSourceForFile(const std::string& filePath);

    AudioManager* audioManager() const { return _audioManager; }
    SoundEngine* soundEngine() const { return _soundEngine; }
    BufferManager* bufferManager() const { return _bufferManager.get(); }

private:
    PlatformAudioEngine();

    AudioManager* _audioManager;
    SoundEngine* _soundEngine;
    std::unique_ptr<BufferManager> _bufferManager;
    bool _mute = false;
    bool _enabled = true;
};

} // namespace gx::simple_audio
