#include "gx/audio/engine/audio_engine_impl.h"

#include "gx/audio/engine/audio_device.h"
#include "gx/audio/engine/audio_engine.h"
#include "gx/audio/engine/audio_player.h"
#include "gx/audio/engine/internal/audio_print.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/files/file_utils.h"
#include "gx/platform/application_notices.h"
#include "gx/platform/audio_session.h"
#include "gx/platform/device.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace gx::experimental {
namespace {

using SourceNotificationProc = ALenum (*)(ALuint, ALuint, void (*)(ALuint, ALuint, void*), void*);
constexpr ALuint kBuffersProcessed = 0x1016; // AL_BUFFERS_PROCESSED

AudioEngineImpl* s_engineInstance = nullptr;
SourceNotificationProc s_addNotification = nullptr;
bool s_lookedUpNotification = false;
// Set while an interruption keeps no context current; operations then leave the context alone.
bool s_contextReleased = false;

void notificationTrampoline(ALuint source, ALuint notificationID, void* userData)
{
    AudioEngineImpl::onBuffersProcessed(source, static_cast<int>(notificationID), userData);
}

bool s_sessionInterrupted = false;
bool s_pauseOnResignActive = false;
bool s_resumeOnBecomingActive = false;

void releaseContext()
{
    s_contextReleased = true;
    alcMakeContextCurrent(nullptr);
}

void restoreContext()
{
    s_contextReleased = false;
    if (s_engineInstance)
        s_engineInstance->makeContextCurrent();
}

/** Keeps the context in step with audio-session interruptions and the application turning inactive and active. */
class AudioEngineSessionHandler
{
public:
    AudioEngineSessionHandler()
    {
        if (std::atoi(Device::getSystemVersion().c_str()) < 6) {
            AudioSession::initialize(&AudioEngineSessionHandler::interruptionListener, this);
        } else {
            m_interruptionObserver = AudioSession::addInterruptionObserver(
                [](AudioSession::Interruption type) { handleInterruption(type); });
            m_activeObserver = ApplicationNotices::addObserver(ApplicationNotices::Notice::DID_BECOME_ACTIVE,
                                                               &AudioEngineSessionHandler::didBecomeActive);
            m_resignObserver = ApplicationNotices::addObserver(ApplicationNotices::Notice::WILL_RESIGN_ACTIVE,
                                                               &AudioEngineSessionHandler::willResignActive);
        }
        if (!AudioSession::setCategoryAmbient())
            detail::printAudioText("E/AudioEngine: Fail to set audio session.\n");
    }
    ~AudioEngineSessionHandler()
    {
        if (m_interruptionObserver)
            AudioSession::removeInterruptionObserver(m_interruptionObserver);
        if (m_activeObserver)
            ApplicationNotices::removeObserver(m_activeObserver);
        if (m_resignObserver)
            ApplicationNotices::removeObserver(m_resignObserver);
    }
    AudioEngineSessionHandler(const AudioEngineSessionHandler&) = delete;
    AudioEngineSessionHandler& operator=(const AudioEngineSessionHandler&) = delete;

private:
    static void interruptionListener(void*, std::uint32_t state)
    {
        if (state == 1) {
            releaseContext();
        } else if (state == 0) {
            const int status = AudioSession::setActiveLegacy(true);
            if (status != 0)
                detail::printAudioText("Error setting audio session active! %d\n", status);
            restoreContext();
        }
    }

    static void handleInterruption(AudioSession::Interruption type)
    {
        const bool active = ApplicationNotices::isActive();
        if (type == AudioSession::Interruption::BEGAN) {
            s_sessionInterrupted = true;
            if (!active) {
                detail::printAudioText("D/AudioEngine: AVAudioSessionInterruptionTypeBegan, application "
                                       "!= UIApplicationStateActive, alcMakeContextCurrent(nullptr)\n");
                releaseContext();
            } else {
                detail::printAudioText("D/AudioEngine: AVAudioSessionInterruptionTypeBegan, application "
                                       "== UIApplicationStateActive, pauseOnResignActive = true\n");
                s_pauseOnResignActive = true;
            }
        } else if (type == AudioSession::Interruption::ENDED) {
            s_sessionInterrupted = false;
            if (!active) {
                detail::printAudioText("D/AudioEngine: AVAudioSessionInterruptionTypeEnded, application "
                                       "!= UIApplicationStateActive, resumeOnBecomingActive = true\n");
                s_resumeOnBecomingActive = true;
                return;
            }
            detail::printAudioText("D/AudioEngine: AVAudioSessionInterruptionTypeEnded, application == "
                                   "UIApplicationStateActive, alcMakeContextCurrent(s_ALContext)\n");
            int errorCode = 0;
            if (!AudioSession::setActive(true, errorCode)) {
                detail::printAudioText("E/AudioEngine: AVAudioSessionInterruptionTypeEnded, "
                                       "AVAudioSession setActive fail, %d\n",
                                       errorCode);
                return;
            }
            restoreContext();
            Director* director = Director::getInstance();
            if (director->isPaused()) {
                detail::printAudioText("D/AudioEngine: AVAudioSessionInterruptionTypeEnded, director was "
                                       "paused, try to resume it.\n");
                director->resume();
            }
        }
    }

    static void willResignActive()
    {
        detail::printAudioText("D/AudioEngine: UIApplicationWillResignActiveNotification\n");
        if (s_pauseOnResignActive) {
            s_pauseOnResignActive = false;
            detail::printAudioText("D/AudioEngine: UIApplicationWillResignActiveNotification, "
                                   "alcMakeContextCurrent(nullptr)\n");
            releaseContext();
        }
    }

    static void didBecomeActive()
    {
        detail::printAudioText("D/AudioEngine: UIApplicationDidBecomeActiveNotification\n");
        if (s_resumeOnBecomingActive) {
            s_resumeOnBecomingActive = false;
            detail::printAudioText("D/AudioEngine: UIApplicationDidBecomeActiveNotification, "
                                   "alcMakeContextCurrent(s_ALContext)\n");
            if (!AudioSession::setCategoryAmbient()) {
                detail::printAudioText("E/AudioEngine: Fail to set audio session.\n");
                return;
            }
            int errorCode = 0;
            if (!AudioSession::setActive(true, errorCode)) {
                detail::printAudioText("E/AudioEngine: UIApplicationDidBecomeActiveNotification, "
                                       "AVAudioSession setActive fail, %d\n",
                                       errorCode);
                return;
            }
            restoreContext();
        } else if (s_sessionInterrupted) {
            detail::printAudioText("D/AudioEngine: Audio session is still interrupted, pause director!\n");
            Director::getInstance()->pause();
        }
    }

    int m_interruptionObserver = 0;
    int m_activeObserver = 0;
    int m_resignObserver = 0;
};

std::unique_ptr<AudioEngineSessionHandler> s_sessionHandler;

// Runs an OpenAL command on the player's source; false (and the text) on an OpenAL error.
bool sourceCommand(AudioPlayer* player, int audioID, void (*command)(ALuint), const char* format, const char* name)
{
    if (!player)
        return false;
    if (s_engineInstance)
        s_engineInstance->makeContextCurrent();
    command(player->getSource());
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return true;
    detail::printAudioText(format, name, audioID, static_cast<unsigned int>(error));
    return false;
}

} // namespace

AudioEngineImpl::AudioEngineImpl()
    : _destroyed(std::make_shared<std::atomic<bool>>(false))
{
    s_engineInstance = this;
}

AudioEngineImpl::~AudioEngineImpl()
{
    _destroyed->store(true);
    makeContextCurrent();
    if (_scheduler) {
        _scheduler->unschedule(GX_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);
        _scheduler->release();
    }
    if (_resetListener) {
        if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
            dispatcher->removeEventListener(_resetListener);
        _resetListener->release();
    }
    // Players left alive are ended here, so none outlives its source or context.
    {
        std::unordered_map<int, AudioPlayer*> players;
        {
            std::lock_guard<std::mutex> lock(_playersMutex);
            players.swap(_audioPlayers);
        }
        for (auto& entry : players)
            delete entry.second;
    }
    if (_context) {
        if (_sourcesGenerated)
            alDeleteSources(kSourceCount, _alSources);
        _audioCaches.clear();
        if (alcGetCurrentContext() == _context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(_context));
        _context = nullptr;
    }
    if (_device) {
        alcCloseDevice(static_cast<ALCdevice*>(_device));
        _device = nullptr;
    }
    if (s_engineInstance == this) {
        s_sessionHandler.reset();
        s_sessionInterrupted = false;
        s_pauseOnResignActive = false;
        s_resumeOnBecomingActive = false;
        s_contextReleased = false;
        s_engineInstance = nullptr;
    }
}

bool AudioEngineImpl::init()
{
    s_sessionHandler = std::make_unique<AudioEngineSessionHandler>();
    detail::AudioDeviceOpening opening = detail::openAudioDevice();
    _device = opening.device;
    if (!_device)
        return false;
    _context = alcCreateContext(static_cast<ALCdevice*>(_device), opening.contextAttributes.empty() ? nullptr
                                                                                 : opening.contextAttributes.data());
    if (!_context)
        return false;
    alcMakeContextCurrent(static_cast<ALCcontext*>(_context));

    alGetError();
    alGenSources(kSourceCount, _alSources);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        detail::printAudioText("E/AudioEngine: %s:generating sources failed! error = %x\n",
                               "bool gx::experimental::AudioEngineImpl::init()", static_cast<unsigned int>(error));
        return false;
    }
    _sourcesGenerated = true;
    for (ALuint source : _alSources) {
        _unusedSources.push_back(source);
        if (!s_lookedUpNotification) {
            s_lookedUpNotification = true;
            s_addNotification =
                reinterpret_cast<SourceNotificationProc>(alcGetProcAddress(nullptr, "alSourceAddNotification"));
        }
        if (s_addNotification)
            s_addNotification(source, kBuffersProcessed, notificationTrampoline, nullptr);
    }
    ALuint probe = 0;
    alGenBuffers(1, &probe);
    alDeleteBuffers(1, &probe);

    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    if (_scheduler)
        _scheduler->retain();
    // The director's reset drops every timer: the update comes back while players live.
    if (EventDispatcher* dispatcher = director->getEventDispatcher()) {
        std::shared_ptr<std::atomic<bool>> destroyed = _destroyed;
        _resetListener = dispatcher->addCustomEventListener("director_reset", [this, destroyed](EventCustom*) {
            if (destroyed->load())
                return;
            _updateScheduled = false;
            if (!_audioPlayers.empty())
                scheduleUpdate();
        });
        if (_resetListener)
            _resetListener->retain();
    }
    detail::printAudioText("I/AudioEngine: OpenAL was initialized successfully!\n");
    return true;
}

void* AudioEngineImpl::getContext() const
{
    return _context;
}

void AudioEngineImpl::makeContextCurrent() const
{
    if (_context && !s_contextReleased && alcGetCurrentContext() != _context)
        alcMakeContextCurrent(static_cast<ALCcontext*>(_context));
}

AudioPlayer* AudioEngineImpl::findPlayer(int audioID) const
{
    auto it = _audioPlayers.find(audioID);
    return it == _audioPlayers.end() ? nullptr : it->second;
}

void AudioEngineImpl::scheduleUpdate()
{
    if (_updateScheduled || !_scheduler)
        return;
    _updateScheduled = true;
    _scheduler->schedule(GX_SCHEDULE_SELECTOR(AudioEngineImpl::update), this, kUpdateInterval, false);
}

int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume)
{
    if (!_device)
        return AudioEngine::INVALID_AUDIO_ID;
    makeContextCurrent();
    if (_unusedSources.empty())
        return AudioEngine::INVALID_AUDIO_ID;
    auto* player = new (std::nothrow) AudioPlayer;
    if (!player)
        return AudioEngine::INVALID_AUDIO_ID;
    player->setSource(_unusedSources.front());
    _unusedSources.pop_front();
    player->setLoop(loop);
    player->setVolume(volume);

    AudioCache* cache = preload(filePath, nullptr);
    player->setCache(cache);
    const int audioID = _nextAudioId++;
    {
        std::lock_guard<std::mutex> lock(_playersMutex);
        _audioPlayers.emplace(audioID, player);
    }
    cache->addPlayCallback([this, cache, audioID] { _play2d(cache, audioID); });
    scheduleUpdate();
    return audioID;
}

void AudioEngineImpl::_play2d(AudioCache* cache, int audioID)
{
    if (cache->isDestroyed() || cache->getState() != AudioCache::State::READY) {
        detail::printAudioText(
            "D/AudioEngine: AudioEngineImpl::_play2d, cache was destroyed or not ready!\n");
        std::lock_guard<std::mutex> lock(_playersMutex);
        auto it = _audioPlayers.find(audioID);
        if (it != _audioPlayers.end())
            it->second->setRemovable();
        return;
    }
    std::lock_guard<std::mutex> lock(_playersMutex);
    auto it = _audioPlayers.find(audioID);
    if (it != _audioPlayers.end() && it->second->play2d() && _scheduler) {
        std::shared_ptr<std::atomic<bool>> destroyed = _destroyed;
        _scheduler->performFunctionInGxThread([destroyed, audioID] {
            if (!destroyed->load())
                AudioEngine::markPlaying(audioID);
        });
    }
}

AudioCache* AudioEngineImpl::preload(const std::string& filePath, const std::function<void(bool)>& callback)
{
    makeContextCurrent();
    auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end()) {
        it = _audioCaches.emplace(std::piecewise_construct, std::forward_as_tuple(filePath), std::forward_as_tuple())
                 .first;
        AudioCache& cache = it->second;
        cache.setFullPath(FileUtils::getInstance()->fullPathForFilename(filePath));
        cache.setScheduler(_scheduler);
        AudioEngine::addTask(cache.makeReadTask());
    }
    if (callback)
        it->second.addLoadCallback(callback);
    return &it->second;
}

void AudioEngineImpl::setVolume(int audioID, float volume)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player)
        return;
    makeContextCurrent();
    player->setVolume(volume);
    if (player->isReady()) {
        alSourcef(player->getSource(), AL_GAIN, volume);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            detail::printAudioText("E/AudioEngine: %s: audio id = %d, error = %x\n",
                                   "void gx::experimental::AudioEngineImpl::setVolume(int, float)", audioID,
                                   static_cast<unsigned int>(error));
    }
}

void AudioEngineImpl::setLoop(int audioID, bool loop)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player)
        return;
    makeContextCurrent();
    if (!player->isReady()) {
        player->setLoop(loop);
    } else if (player->isStreaming()) {
        player->setLoop(loop);
    } else {
        alSourcei(player->getSource(), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            detail::printAudioText("E/AudioEngine: %s: audio id = %d, error = %x\n",
                                   "void gx::experimental::AudioEngineImpl::setLoop(int, bool)", audioID,
                                   static_cast<unsigned int>(error));
    }
}

bool AudioEngineImpl::pause(int audioID)
{
    return sourceCommand(findPlayer(audioID), audioID, alSourcePause,
                         "E/AudioEngine: %s: audio id = %d, error = %x\n",
                         "bool gx::experimental::AudioEngineImpl::pause(int)");
}

bool AudioEngineImpl::resume(int audioID)
{
    return sourceCommand(findPlayer(audioID), audioID, alSourcePlay,
                         "E/AudioEngine: %s: audio id = %d, error = %x\n",
                         "bool gx::experimental::AudioEngineImpl::resume(int)");
}

void AudioEngineImpl::stop(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player)
        return;
    makeContextCurrent();
    player->destroy();
    update(0.0f);
}

void AudioEngineImpl::stopAll()
{
    makeContextCurrent();
    for (auto& entry : _audioPlayers)
        entry.second->destroy();
    update(0.0f);
}

float AudioEngineImpl::getDuration(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    AudioCache* cache = player ? player->getCache() : nullptr;
    if (!player || !player->isReady() || !cache)
        return AudioEngine::TIME_UNKNOWN;
    return cache->getDuration();
}

float AudioEngineImpl::getCurrentTime(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player || !player->isReady())
        return 0.0f;
    if (player->isStreaming())
        return player->getCurrentTime();
    makeContextCurrent();
    ALfloat offset = 0.0f;
    alGetSourcef(player->getSource(), AL_SEC_OFFSET, &offset);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        detail::printAudioText("E/AudioEngine: %s, audio id:%d,error code:%x\n",
                               "float gx::experimental::AudioEngineImpl::getCurrentTime(int)", audioID,
                               static_cast<unsigned int>(error));
        return 0.0f;
    }
    return offset;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time)
{
    static const char* const kName = "bool gx::experimental::AudioEngineImpl::setCurrentTime(int, float)";
    AudioPlayer* player = findPlayer(audioID);
    if (!player || !player->isReady())
        return false;
    if (player->isStreaming())
        return player->setTime(time);
    AudioCache* cache = player->getCache();
    if (cache && cache->getFramesRead() != cache->getTotalFrames() &&
        time * static_cast<float>(cache->getSampleRate()) > static_cast<float>(cache->getFramesRead())) {
        detail::printAudioText("E/AudioEngine: %s: audio id = %d\n", kName, audioID);
        return false;
    }
    makeContextCurrent();
    alSourcef(player->getSource(), AL_SEC_OFFSET, time);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        detail::printAudioText("E/AudioEngine: %s: audio id = %d, error = %x\n", kName, audioID,
                               static_cast<unsigned int>(error));
    return true;
}

void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    if (AudioPlayer* player = findPlayer(audioID))
        player->setFinishCallback(callback);
}

void AudioEngineImpl::uncache(const std::string& filePath)
{
    makeContextCurrent();
    auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end())
        return;
    // A player a finish callback started meanwhile must not keep the released cache: a started one plays on without
    // it, one still waiting for it never starts.
    for (auto& entry : _audioPlayers) {
        if (entry.second->getCache() != &it->second)
            continue;
        if (entry.second->isReady())
            entry.second->setCache(nullptr);
        else
            entry.second->destroy();
    }
    _audioCaches.erase(it);
}

void AudioEngineImpl::uncacheAll()
{
    makeContextCurrent();
    _audioCaches.clear();
    for (auto& entry : _audioPlayers)
        entry.second->setCache(nullptr);
}

void AudioEngineImpl::update(float)
{
    makeContextCurrent();
    // Callbacks may stop, uncache or play, which changes the map: the ended players leave it first, and their
    // callbacks run after the walk. One that ends the engine lets it go; the scheduler's turn keeps it to the end.
    struct Ended
    {
        int id;
        AudioPlayer* player;
        bool finished;
    };
    std::vector<Ended> ended;
    for (auto& entry : _audioPlayers) {
        AudioPlayer* player = entry.second;
        ALint state = 0;
        alGetSourcei(player->getSource(), AL_SOURCE_STATE, &state);
        if (player->isRemovable())
            ended.push_back({entry.first, player, false});
        else if (player->isReady() && state == AL_STOPPED)
            ended.push_back({entry.first, player, true});
    }
    {
        std::lock_guard<std::mutex> lock(_playersMutex);
        for (const Ended& e : ended)
            _audioPlayers.erase(e.id);
    }
    for (const Ended& e : ended) {
        const bool callback = e.finished && e.player->getFinishCallback();
        std::string path;
        if (callback) {
            path = AudioEngine::filePathOf(e.id);
            e.player->setCache(nullptr);
        }
        AudioEngine::remove(e.id);
        if (callback) {
            std::function<void(int, const std::string&)> finish = e.player->getFinishCallback();
            finish(e.id, path);
            makeContextCurrent();
        }
        const unsigned int source = e.player->getSource();
        delete e.player;
        _unusedSources.push_back(source);
    }
    if (_audioPlayers.empty() && _updateScheduled) {
        _updateScheduled = false;
        if (_scheduler)
            _scheduler->unschedule(GX_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);
    }
}

void AudioEngineImpl::onBuffersProcessed(unsigned int source, int notificationID, void*)
{
    if (notificationID != static_cast<int>(kBuffersProcessed) || !s_engineInstance)
        return;
    AudioEngineImpl* engine = s_engineInstance;
    std::lock_guard<std::mutex> lock(engine->_playersMutex);
    for (auto& entry : engine->_audioPlayers) {
        if (entry.second->getSource() == source && entry.second->isStreaming())
            entry.second->wakeRotateThread();
    }
}

} // namespace gx::experimental
