#pragma once
// studio::ComAudio: a component playing background music and sound effects through the simple audio engine.

#include "gx/base/object_factory.h"
#include "gx/scene/component.h"
#include "gx/scene/playable_protocol.h"

#include <string>

namespace studio {

/**
 * Forwards to gx::simple_audio::SimpleAudioEngine's shared instance. As a playable (the "playable_extension" of a
 * studio audio entry), start plays the stored file as an effect and stop stops that effect; stop before any start calls
 * nothing. Leaving the scene or its node stops the music and every effect.
 */
class ComAudio : public gx::Component, public gx::PlayableProtocol
{
public:
    static gx::ObjectFactory::TInfo __Type;
    static constexpr const char* kComponentName = "GXComAudio";

    /** A new autoreleased component named "GXComAudio", or null. */
    static ComAudio* create();
    /** create(), for the object factory. */
    static gx::Ref* createInstance();

    ~ComAudio() override;

    bool init() override;
    /** Reads a component entry (a ComponentSerialData): background music plays at once, an effect is preloaded. */
    bool serialize(void* record) override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

    /** Stops the music and the effects and shuts the engine down. */
    void end();
    void preloadBackgroundMusic(const char* path);
    void playBackgroundMusic(const char* path, bool loop);
    void playBackgroundMusic(const char* path);
    /** The stored file with the stored loop flag. */
    void playBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* path, bool loop);
    unsigned int playEffect(const char* path);
    /** The stored file with the stored loop flag. */
    unsigned int playEffect();
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* path);
    void unloadEffect(const char* path);

    void setFile(const char* path);
    const char* getFile() const { return m_filePath.c_str(); }
    void setLoop(bool loop);
    bool isLoop() const { return m_loop; }

    /** Plays the stored file as an effect and keeps its sound id. */
    void start() override;
    /** Stops the effect start played; nothing when none was started. */
    void stop() override;

protected:
    ComAudio();

private:
    std::string m_filePath;
    bool m_loop = false;
    // 0: nothing started, so stop has no effect to end.
    unsigned int m_startedSoundId = 0;
};

} // namespace studio
