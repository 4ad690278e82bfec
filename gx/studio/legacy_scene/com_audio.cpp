/*
 * Passes music and effect calls on to the shared SimpleAudioEngine and remembers one file path,
 * one loop flag and one started sound id. The preload calls store the path and clear the flag;
 * start and the play calls without arguments then use what is stored. serialize drives this from a
 * scene entry, playing background music at once and merely preloading an effect. Since the engine
 * is shared, stopping music or all effects here also reaches sounds that other code started.
 */
#include "gx/studio/legacy_scene/com_audio.h"

#include "gx/audio/simple/simple_audio_engine.h"
#include "gx/studio/legacy_scene/component_serial_data.h"
#include "gx/studio/legacy_scene/internal/component_entry.h"
#include "gx/base/create_ref.h"

#include <new>

namespace studio {
namespace {

using gx::simple_audio::SimpleAudioEngine;

// The shared engine is null only when it could not be allocated; every call then does nothing.
template <typename R, typename... Params, typename... Args>
R forward(R (SimpleAudioEngine::*operation)(Params...), Args&&... args)
{
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    // R() is 0, 0.0f or false, and is valid for void too, so one template serves every return type
    // used here.
    if (!engine)
        return R();
    // Params is deduced from the engine function and Args from the call; with one shared list, an
    // argument that needs a conversion would fail deduction.
    return (engine->*operation)(std::forward<Args>(args)...);
}

} // namespace

gx::ObjectFactory::TInfo ComAudio::__Type("ComAudio", &ComAudio::createInstance);

ComAudio* ComAudio::create()
{
    return gx::detail::finishCreate(new (std::nothrow) ComAudio(), &ComAudio::init);
}

gx::Ref* ComAudio::createInstance()
{
    return create();
}

ComAudio::ComAudio()
{
    m_name = kComponentName;
}

ComAudio::~ComAudio() = default;

bool ComAudio::init()
{
    return true;
}

bool ComAudio::serialize(void* record)
{
    detail::ComponentEntry entry;
    if (!detail::readComponentEntry(static_cast<const ComponentSerialData*>(record), entry))
        return false;
    if (!entry.hasPath || !entry.hasLoop || entry.resourceType != 0)
        return false;
    setName(entry.componentName());
    // An empty path keeps a binary entry's component, without file.
    const bool known = entry.className == "GXBackgroundAudio" || entry.className == "GXComAudio";
    // A binary entry with no path or another class name still succeeds, with its name set and
    // nothing played; a non-binary one fails.
    if (entry.path.empty() || !known)
        return entry.binary;
    const std::string fullPath = detail::resolvedPath(entry.path);
    if (entry.className == "GXBackgroundAudio") {
        preloadBackgroundMusic(fullPath.c_str());
        // Must follow the preload, which clears the loop flag: for loop = 1 the flag goes false,
        // then true, and the music starts with true. In the other order it would start with false.
        setLoop(entry.loop != 0);
        playBackgroundMusic(fullPath.c_str(), m_loop);
    } else {
        preloadEffect(fullPath.c_str());
    }
    return true;
}

void ComAudio::onEnter() {}
void ComAudio::onAdd() {}

void ComAudio::onExit()
{
    stopBackgroundMusic(true);
    stopAllEffects();
}

void ComAudio::onRemove()
{
    stopBackgroundMusic(true);
    stopAllEffects();
}

void ComAudio::end()
{
    // The engine's end is a static function, so it needs no instance and bypasses forward.
    SimpleAudioEngine::end();
}

void ComAudio::preloadBackgroundMusic(const char* path)
{
    forward(&SimpleAudioEngine::preloadBackgroundMusic, path);
    setFile(path);
    setLoop(false);
}

void ComAudio::playBackgroundMusic(const char* path, bool loop)
{
    // Path and loop are not stored: a later playBackgroundMusic() still uses the file last
    // preloaded or given to setFile.
    forward(&SimpleAudioEngine::playBackgroundMusic, path, loop);
}

void ComAudio::playBackgroundMusic(const char* path)
{
    playBackgroundMusic(path, false);
}

void ComAudio::playBackgroundMusic()
{
    playBackgroundMusic(m_filePath.c_str(), m_loop);
}

void ComAudio::stopBackgroundMusic(bool releaseData)
{
    forward(&SimpleAudioEngine::stopBackgroundMusic, releaseData);
}

void ComAudio::stopBackgroundMusic()
{
    stopBackgroundMusic(false);
}

void ComAudio::pauseBackgroundMusic()
{
    forward(&SimpleAudioEngine::pauseBackgroundMusic);
}

void ComAudio::resumeBackgroundMusic()
{
    forward(&SimpleAudioEngine::resumeBackgroundMusic);
}

void ComAudio::rewindBackgroundMusic()
{
    forward(&SimpleAudioEngine::rewindBackgroundMusic);
}

bool ComAudio::willPlayBackgroundMusic()
{
    return forward(&SimpleAudioEngine::willPlayBackgroundMusic);
}

bool ComAudio::isBackgroundMusicPlaying()
{
    return forward(&SimpleAudioEngine::isBackgroundMusicPlaying);
}

float ComAudio::getBackgroundMusicVolume()
{
    return forward(&SimpleAudioEngine::getBackgroundMusicVolume);
}

void ComAudio::setBackgroundMusicVolume(float volume)
{
    forward(&SimpleAudioEngine::setBackgroundMusicVolume, volume);
}

float ComAudio::getEffectsVolume()
{
    return forward(&SimpleAudioEngine::getEffectsVolume);
}

void ComAudio::setEffectsVolume(float volume)
{
    forward(&SimpleAudioEngine::setEffectsVolume, volume);
}

unsigned int ComAudio::playEffect(const char* path, bool loop)
{
    // A pointer to a member function carries no default arguments, so all five are spelled out.
    return forward(&SimpleAudioEngine::playEffect, path, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int ComAudio::playEffect(const char* path)
{
    return playEffect(path, false);
}

unsigned int ComAudio::playEffect()
{
    return playEffect(m_filePath.c_str(), m_loop);
}

void ComAudio::pauseEffect(unsigned int soundId)
{
    forward(&SimpleAudioEngine::pauseEffect, soundId);
}

void ComAudio::pauseAllEffects()
{
    forward(&SimpleAudioEngine::pauseAllEffects);
}

void ComAudio::resumeEffect(unsigned int soundId)
{
    forward(&SimpleAudioEngine::resumeEffect, soundId);
}

void ComAudio::resumeAllEffects()
{
    forward(&SimpleAudioEngine::resumeAllEffects);
}

void ComAudio::stopEffect(unsigned int soundId)
{
    forward(&SimpleAudioEngine::stopEffect, soundId);
}

void ComAudio::stopAllEffects()
{
    forward(&SimpleAudioEngine::stopAllEffects);
}

void ComAudio::preloadEffect(const char* path)
{
    forward(&SimpleAudioEngine::preloadEffect, path);
    setFile(path);
    setLoop(false);
}

void ComAudio::unloadEffect(const char* path)
{
    forward(&SimpleAudioEngine::unloadEffect, path);
}

void ComAudio::setFile(const char* path)
{
    // Copies the text, so the caller's buffer may go afterwards. Null becomes "" because assigning
    // a null pointer to a std::string is undefined.
    m_filePath = path ? path : "";
}

void ComAudio::setLoop(bool loop)
{
    m_loop = loop;
}

void ComAudio::start()
{
    // With no engine playEffect returns 0, which stop reads as nothing started.
    m_startedSoundId = playEffect();
}

void ComAudio::stop()
{
    if (m_startedSoundId == 0)
        return;
    stopEffect(m_startedSoundId);
    // Clearing the id makes a second stop do nothing instead of sending an old id to the engine.
    m_startedSoundId = 0;
}

} // namespace studio
