/*
 * Puts a lazily started front before the platform audio engine. Loads and plays resolve the file
 * name to a full path and go through started, which sets a flag and creates the platform side. The
 * other playback calls go through ifStarted and do nothing, or answer zero or false, while the
 * flag is unset. end deletes the front, shuts the platform side down if it was started and clears
 * the flags, so the cycle can begin again. The front itself holds no audio state.
 */
#include "gx/audio/simple/simple_audio_engine.h"

#include "gx/audio/simple/platform_audio_engine.h"
#include "gx/files/file_utils.h"
#include "gx/files/unusable_file_report.h"
#include "gx/base/log.h"
#include "gx/base/script_engine_manager.h"

#include <new>
#include <string>
#include <typeinfo>

namespace gx::simple_audio {
namespace {

SimpleAudioEngine* s_instance = nullptr;
// Read by ifStarted, so that a query or a stop does not open the audio device just to find nothing
// playing.
bool s_started = false;
bool s_loggedDroppedVolume = false;

std::string fullPath(const char* filePath)
{
    // A null name becomes an empty one, since a std::string cannot be built from null.
    return gx::FileUtils::getInstance()->fullPathForFilename(filePath ? filePath : "");
}

// The full path of a sound to load or play; a missing one is reported to the game's author.
std::string soundPath(const char* filePath)
{
    std::string path = fullPath(filePath);
    // A null or empty name asks for no file, so it is not reported as missing.
    if (path.empty() && filePath && filePath[0] != '\0')
        gx::reportUnusableFile(filePath);
    return path;
}

// The platform side, made on first use; each call that starts the engine sets the flag first.
gx::simple_audio::PlatformAudioEngine* started()
{
    s_started = true;
    return gx::simple_audio::PlatformAudioEngine::sharedEngine();
}

gx::simple_audio::PlatformAudioEngine* ifStarted()
{
    return s_started ? gx::simple_audio::PlatformAudioEngine::sharedEngine() : nullptr;
}

// A volume set before the engine started has nowhere to go: a game restoring its player's volume at start would
// play at full volume and read 0 back, so the first such call is logged.
void logDroppedVolume(const char* which, float volume)
{
    // The music and effects volumes share this flag: after a dropped music volume, a dropped
    // effects volume is not logged either.
    if (s_loggedDroppedVolume)
        return;
    s_loggedDroppedVolume = true;
    gx::log("SimpleAudioEngine: the %s volume %.2f is dropped: the engine has not started; volumes hold only once a "
            "load or play (preloadEffect, playEffect, preloadMusic, playMusic) has started it (later such calls are "
            "not logged)",
            which, static_cast<double>(volume));
}

// Minimum then maximum, written so that NaN becomes 1.
float clampVolume(float volume)
{
    // For example, 1.7 gives 1 and -0.2 gives 0. NaN fails the first comparison and so takes the
    // 1; with the operands swapped it would pass through.
    const float capped = volume < 1.0f ? volume : 1.0f;
    return capped > 0.0f ? capped : 0.0f;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    if (!s_instance)
        s_instance = new (std::nothrow) SimpleAudioEngine();
    return s_instance;
}

void SimpleAudioEngine::end()
{
    // The front goes first, so its destructor tells the script engine before the audio side shuts
    // down. Deleting null does nothing, which lets end run before getInstance or twice in a row.
    delete s_instance;
    s_instance = nullptr;
    if (s_started)
        gx::simple_audio::PlatformAudioEngine::end();
    s_started = false;
    s_loggedDroppedVolume = false;
}

bool SimpleAudioEngine::isStarted()
{
    return s_started;
}

SimpleAudioEngine::~SimpleAudioEngine()
{
    // The type name goes with the address; it has to be the name under which the object is known
    // to the script engine.
    gx::ScriptEngineManager::removePlainObject(this, typeid(SimpleAudioEngine).name());
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath)
{
    const std::string path = soundPath(filePath);
    // A missing file still starts the engine, with an empty path, so volumes set afterwards hold.
    started()->preloadBackgroundMusic(path);
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop)
{
    const std::string path = soundPath(filePath);
    started()->playBackgroundMusic(path, loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool)
{
    if (auto* engine = ifStarted())
        engine->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    if (auto* engine = ifStarted())
        engine->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    if (auto* engine = ifStarted())
        engine->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    if (auto* engine = ifStarted())
        engine->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    auto* engine = ifStarted();
    // The null test comes first, so an engine that was not started answers false without being
    // created.
    return engine && engine->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    auto* engine = ifStarted();
    return engine && engine->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    auto* engine = ifStarted();
    return engine ? engine->backgroundMusicVolume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    if (auto* engine = ifStarted())
        engine->setBackgroundMusicVolume(clampVolume(volume));
    else
        logDroppedVolume("music", volume);
}

float SimpleAudioEngine::getEffectsVolume()
{
    auto* engine = ifStarted();
    return engine ? engine->effectsVolume() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    if (auto* engine = ifStarted())
        engine->setEffectsVolume(clampVolume(volume));
    else
        logDroppedVolume("effects", volume);
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain)
{
    const std::string path = soundPath(filePath);
    // The returned id is what pauseEffect, resumeEffect and stopEffect expect. It may also be one
    // of the two failure codes, which are nonzero, so a test against 0 does not detect failure.
    return started()->playEffect(path, loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId)
{
    if (auto* engine = ifStarted())
        engine->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    if (auto* engine = ifStarted())
        engine->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId)
{
    if (auto* engine = ifStarted())
        engine->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects()
{
    if (auto* engine = ifStarted())
        engine->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId)
{
    if (auto* engine = ifStarted())
        engine->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    if (auto* engine = ifStarted())
        engine->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath)
{
    const std::string path = soundPath(filePath);
    started()->preloadEffect(path);
}

void SimpleAudioEngine::unloadEffect(const char* filePath)
{
    // Uses fullPath rather than soundPath, so unloading a file that cannot be found is not
    // reported. The path must resolve as it did at load time to name the same buffer.
    const std::string path = fullPath(filePath);
    if (auto* engine = ifStarted())
        engine->unloadEffect(path);
}

} // namespace gx::simple_audio
