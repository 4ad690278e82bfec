#pragma once
// gx::simple_audio::SimpleAudioEngine: the front of the simple audio engine (one background music track and short
// effects), called by scripts and the studio's audio component. It starts nothing by itself: the audio session, the
// OpenAL device and the platform side come into being on the first load or play, and until then every other call does
// nothing or answers zero (the first volume dropped so is logged).

namespace gx::simple_audio {

class SimpleAudioEngine
{
public:
    /** The front, made on first call; null when it could not be allocated. */
    static SimpleAudioEngine* getInstance();
    /** Deletes the front; when a load or play started the platform side, shuts it down. Harmless when repeated.
     *  A volume dropped after it is logged again. */
    static void end();
    /** Whether a load or play started the platform side (until end). */
    static bool isStarted();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop);
    /** releaseData has no effect. */
    virtual void stopBackgroundMusic(bool releaseData);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    /** Clamped to 0..1; NaN counts as 1. */
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    /** The OpenAL source name the effect plays on, 0xFEEDBAB (not loaded, engine off) or 0xFEEDFAC (no source). */
    virtual unsigned int playEffect(const char* filePath, bool loop, float pitch, float pan, float gain);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

protected:
    SimpleAudioEngine() = default;
    /** Tells the script engine, so that scripts holding the deleted front get an error instead of a dangling call. */
    virtual ~SimpleAudioEngine();

public:
    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;
};

} // namespace gx::simple_audio
