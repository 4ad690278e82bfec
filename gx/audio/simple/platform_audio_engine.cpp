/*
 * Joins two back ends behind one shared object: music calls are handed to the audio manager, and
 * effect calls go to that manager's sound engine. An effect's file path is first turned into a
 * sound id by the buffer manager; the sound engine plays that id and answers with the source id
 * that the stop, pause and resume calls take. The mutex guards the shared pointer, not the calls
 * made through it, and a pointer got from sharedEngine dies with end.
 */
#include "gx/audio/simple/platform_audio_engine.h"

#include "gx/audio/simple/audio_data.h"
#include "gx/audio/simple/audio_manager.h"
#include "gx/audio/simple/sound_engine.h"

#include <mutex>

namespace gx::simple_audio {
namespace {

std::mutex s_engineMutex;
std::unique_ptr<PlatformAudioEngine> s_sharedEngine;

} // namespace

PlatformAudioEngine* PlatformAudioEngine::sharedEngine()
{
    // The constructor runs under this lock, so two first callers cannot build two engines. The
    // mutex is not recursive: nothing reached from the constructor may call sharedEngine or
    // exists.
    std::lock_guard<std::mutex> lock(s_engineMutex);
    if (!s_sharedEngine)
        s_sharedEngine.reset(new PlatformAudioEngine());
    return s_sharedEngine.get();
}

bool PlatformAudioEngine::exists()
{
    std::lock_guard<std::mutex> lock(s_engineMutex);
    return s_sharedEngine != nullptr;
}

void PlatformAudioEngine::end()
{
    // The engine is moved out under the lock and torn down outside it. From the move on, exists
    // answers false, while the object itself lives until this function returns, after the audio
    // manager has ended.
    std::unique_ptr<PlatformAudioEngine> engine;
    {
        std::lock_guard<std::mutex> lock(s_engineMutex);
        engine = std::move(s_sharedEngine);
    }
    if (engine)
        engine->_audioManager = nullptr;
    // The buffer manager goes before the sound engine it points at.
    if (engine)
        engine->_bufferManager.reset();
    AudioManager::end();
}

// The members are initialised in the order the class declares them, and each one needs the one
// before: manager, then its sound engine, then the buffer manager on that engine. Reordering the
// declarations would break this.
PlatformAudioEngine::PlatformAudioEngine()
    : _audioManager(AudioManager::sharedManager()),
      _soundEngine(_audioManager->soundEngine()),
      _bufferManager(std::make_unique<BufferManager>(_soundEngine))
{
}

PlatformAudioEngine::~PlatformAudioEngine() = default;

void PlatformAudioEngine::preloadBackgroundMusic(const std::string& filePath)
{
    _audioManager->preloadBackgroundMusic(filePath);
}

void PlatformAudioEngine::playBackgroundMusic(const std::string& filePath)
{
    _audioManager->playBackgroundMusic(filePath, true);
}

void PlatformAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    _audioManager->playBackgroundMusic(filePath, loop);
}

void PlatformAudioEngine::stopBackgroundMusic()
{
    _audioManager->stopBackgroundMusic();
}

void PlatformAudioEngine::pauseBackgroundMusic()
{
    _audioManager->pauseBackgroundMusic();
}

void PlatformAudioEngine::resumeBackgroundMusic()
{
    _audioManager->resumeBackgroundMusic();
}

void PlatformAudioEngine::rewindBackgroundMusic()
{
    _audioManager->rewindBackgroundMusic();
}

bool PlatformAudioEngine::isBackgroundMusicPlaying()
{
    return _audioManager->isBackgroundMusicPlaying();
}

bool PlatformAudioEngine::willPlayBackgroundMusic()
{
    return _audioManager->willPlayBackgroundMusic();
}

uint32_t PlatformAudioEngine::playEffect(const std::string& filePath, bool loop)
{
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

uint32_t PlatformAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain)
{
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    // No buffer for the file: the caller gets the same code the sound engine gives for a sound
    // that is not loaded.
    if (soundId == -1)
        return kResultMuted;
    // Group 0 is the group that start-up fills with all the sources.
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void PlatformAudioEngine::stopEffect(uint32_t soundId)
{
    _soundEngine->stopSound(soundId);
}

void PlatformAudioEngine::pauseEffect(uint32_t soundId)
{
    _soundEngine->pauseSound(soundId);
}

void PlatformAudioEngine::resumeEffect(uint32_t soundId)
{
    _soundEngine->resumeSound(soundId);
}

void PlatformAudioEngine::pauseAllEffects()
{
    // This also reaches sources handed out by soundSourceForFile, since the sound engine walks its
    // whole pool.
    _soundEngine->pauseAllSounds();
}

void PlatformAudioEngine::resumeAllEffects()
{
    _soundEngine->resumeAllSounds();
}

void PlatformAudioEngine::stopAllEffects()
{
    _soundEngine->stopAllSounds();
}

void PlatformAudioEngine::preloadEffect(const std::string& filePath)
{
    _bufferManager->bufferForFile(filePath, true);
}

void PlatformAudioEngine::unloadEffect(const std::string& filePath)
{
    _bufferManager->releaseBufferForFile(filePath);
}

void PlatformAudioEngine::setMute(bool mute)
{
    if (mute == _mute)
        return;
    _mute = mute;
    _audioManager->setMute(mute);
}

void PlatformAudioEngine::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    _audioManager->setEnabled(enabled);
}

float PlatformAudioEngine::backgroundMusicVolume()
{
    return _audioManager->backgroundMusic()->volume();
}

void PlatformAudioEngine::setBackgroundMusicVolume(float volume)
{
    _audioManager->backgroundMusic()->setVolume(volume);
}

float PlatformAudioEngine::effectsVolume()
{
    return _soundEngine->masterGain();
}

void PlatformAudioEngine::setEffectsVolume(float volume)
{
    _soundEngine->setMasterGain(volume);
}

std::unique_ptr<SoundSource> PlatformAudioEngine::soundSourceForFile(const std::string& filePath)
{
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1)
        return nullptr;
    // The returned source must be destroyed before the sound engine, because its destructor calls
    // back into it.
    return _soundEngine->soundSourceForSound(soundId, 0);
}

} // namespace gx::simple_audio
