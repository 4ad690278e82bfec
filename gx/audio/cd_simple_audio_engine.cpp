/*
 * Offers one process-wide entry point for background music and sound effects. Music calls go to
 * the shared audio manager; effect calls first turn a file path into a sound id through the buffer
 * manager, then play that id on the manager's sound engine. The mutex covers only the creation,
 * lookup and removal of the shared object, not the calls made on it.
 */
#include "gx/audio/cd_simple_audio_engine.h"

#include "gx/audio/cd_audio_data.h"
#include "gx/audio/cd_audio_manager.h"
#include "gx/audio/cd_sound_engine.h"

#include <mutex>

namespace gx::cd {
namespace {

std::mutex s_engineMutex;
std::unique_ptr<SimpleAudioEngine> s_sharedEngine;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    std::lock_guard<std::mutex> lock(s_engineMutex);
    // The constructor runs while the lock is held, and std::mutex is not recursive, so nothing it
    // calls may come back to sharedEngine or exists. After end, the next call builds a new object.
    if (!s_sharedEngine)
        s_sharedEngine.reset(new SimpleAudioEngine());
    return s_sharedEngine.get();
}

// Asks without creating the engine, unlike sharedEngine.
bool SimpleAudioEngine::exists()
{
    std::lock_guard<std::mutex> lock(s_engineMutex);
    return s_sharedEngine != nullptr;
}

void SimpleAudioEngine::end()
{
    // The object is moved out under the lock and taken apart after the lock is released, so exists
    // already answers false meanwhile. This local lives until the function returns, which means
    // the object itself is destroyed after CDAudioManager::end. Pointers obtained from
    // sharedEngine are invalid from then on.
    std::unique_ptr<SimpleAudioEngine> engine;
    {
        std::lock_guard<std::mutex> lock(s_engineMutex);
        engine = std::move(s_sharedEngine);
    }
    if (engine)
        engine->_audioManager = nullptr;
    // The buffer manager goes before the sound engine it points at.
    if (engine)
        engine->_bufferManager.reset();
    CDAudioManager::end();
}

// The sound engine comes from the manager and the buffer manager is built on the sound engine, so
// the class must declare the members in that order: C++ initialises them as declared, not as
// listed here.
SimpleAudioEngine::SimpleAudioEngine()
    : _audioManager(CDAudioManager::sharedManager()),
      _soundEngine(_audioManager->soundEngine()),
      _bufferManager(std::make_unique<CDBufferManager>(_soundEngine))
{
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath)
{
    _audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath)
{
    // Music loops unless the caller uses the overload with the loop flag.
    _audioManager->playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    _audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    _audioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    _audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    _audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    _audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return _audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return _audioManager->willPlayBackgroundMusic();
}

uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop)
{
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain)
{
    // This is the same lookup preloadEffect makes, so an effect can be played without being
    // preloaded.
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1)
        return kCDResultMuted;
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(uint32_t soundId)
{
    // Expects the value playEffect returned, not the buffer lookup result that playEffect calls
    // soundId internally.
    _soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(uint32_t soundId)
{
    _soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(uint32_t soundId)
{
    _soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    _soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects()
{
    _soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects()
{
    _soundEngine->stopAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath)
{
    // The result is dropped, so a failed preload is not reported to the caller.
    _bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath)
{
    _bufferManager->releaseBufferForFile(filePath);
}

void SimpleAudioEngine::setMute(bool mute)
{
    if (mute == _mute)
        return;
    _mute = mute;
    _audioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    _audioManager->setEnabled(enabled);
}

float SimpleAudioEngine::backgroundMusicVolume()
{
    return _audioManager->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    _audioManager->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume()
{
    return _soundEngine->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    // CDSoundEngineFader writes this same master gain, so a fade running on this engine replaces
    // the value at its next step.
    _soundEngine->setMasterGain(volume);
}

std::unique_ptr<CDSoundSource> SimpleAudioEngine::soundSourceForFile(const std::string& filePath)
{
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    // Callers must expect null when the file yields no sound id; otherwise they own the returned
    // source.
    if (soundId == -1)
        return nullptr;
    return _soundEngine->soundSourceForSound(soundId, 0);
}

} // namespace gx::cd
