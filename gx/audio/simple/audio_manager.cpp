/*
 * Plays long tracks through the platform's music player and ties them, together with the effect
 * engine, to the audio session. The mode chosen for the manager sets the session category and
 * whether music may start; mute and enabled changes pass from the manager down to the engine and
 * both channels. Interruptions and application notices arrive through observers, which suspend or
 * pause sound and later bring it back. The shared manager, its state and its configured mode are
 * guarded by one mutex, and configuring has to come before the first request for the manager.
 */
#include "gx/audio/simple/audio_manager.h"

#include "gx/audio/simple/audio_data.h"
#include "gx/audio/simple/notices.h"
#include "gx/platform/application_notices.h"
#include "gx/platform/audio_session.h"
#include "gx/platform/device.h"
#include "gx/platform/music_player.h"
#include "gx/base/log.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace gx::simple_audio {
namespace {

// After a failed first attempt the session is tried up to 10 more times, so an unsuccessful resume
// holds its thread for about 10 * 0.5 = 5 seconds.
constexpr int kReactivationRetries = 10;
constexpr double kReactivationWait = 0.5;

// Recursive because the same thread can lock it twice: initAsynchronously calls configure while
// holding it, and an observer of the initialised notice may ask for the shared manager.
std::recursive_mutex s_classMutex;
std::unique_ptr<AudioManager> s_sharedManager;
int s_configuredMode = kModeEffectsOnly;
bool s_configured = false;
// Moves forward only. After end it still reads initialised, so sharedManager can build a new
// manager but initAsynchronously does nothing.
int s_state = kManagerUninitialised;
std::thread s_initThread;

std::function<void(double)>& sleepFunction()
{
    static std::function<void(double)> s_sleep;
    return s_sleep;
}

void sleepFor(double seconds)
{
    if (sleepFunction())
        sleepFunction()(seconds);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace

// ---- LongAudioSource

// Hears the platform player on the source's behalf.
class LongAudioSource::PlayerEvents : public PlatformMusicPlayer::Delegate
{
public:
    explicit PlayerEvents(LongAudioSource* source) : m_source(source) {}
    void musicPlayerDidFinishPlaying(PlatformMusicPlayer*, bool) override { m_source->playerDidFinishPlaying(); }
    void musicPlayerEndInterruption(PlatformMusicPlayer*) override { m_source->playerEndInterruption(); }

private:
    // Not owned. The source owns this object and can be neither copied nor moved, so the address
    // stays right.
    LongAudioSource* m_source;
};

LongAudioSource::LongAudioSource() : _events(std::make_unique<PlayerEvents>(this)) {}

// Defined here because the header only declares the player and event types, and unique_ptr needs
// them complete to delete them.
LongAudioSource::~LongAudioSource() = default;

void LongAudioSource::load(const std::string& filePath)
{
    if (_state == 1 && filePath == _filePath) {
        // The same track again starts it from the beginning (rewind plays).
        pause();
        rewind();
    } else {
        // The old player is destroyed before the new one is created, so a failed load leaves no
        // player rather than the previous track.
        _player.reset();
        _filePath = filePath;
        int error = 0;
        _player = PlatformMusicPlayer::create(Utilities::fullPathFromRelativePath(filePath), error);
        if (_player) {
            _player->prepareToPlay();
            _player->setDelegate(_events.get());
            if (_delegate)
                _delegate->cdAudioSourceFileDidChange(this);
        }
    }
    if (_player) {
        // A new player knows nothing of the source's settings, so they are applied again. A muted
        // source gives it 0 and keeps its own volume for later.
        _player->setVolume(_mute ? 0.0f : _volume);
        _player->setNumberOfLoops(_numberOfLoops);
    }
    // Set even when no player could be made, which is why isPlaying tests the player as well.
    _state = 1;
}

void LongAudioSource::play()
{
    // A disabled source returns before the flags change, so a refused play does not clear an
    // earlier pause or stop.
    if (!_enabled)
        return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player)
        _player->play();
}

void LongAudioSource::stop()
{
    _paused = false;
    // Blocks resume until play or rewind clears it, which sets a stop apart from a pause.
    _stopped = true;
    if (_player)
        _player->stop();
}

void LongAudioSource::pause()
{
    // Recorded even without a player; resumeBackgroundMusic reads this flag to decide whether
    // there is anything to resume.
    _paused = true;
    if (_player)
        _player->pause();
}

void LongAudioSource::rewind()
{
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    _stopped = false;
}

void LongAudioSource::resume()
{
    if (_stopped)
        return;
    _paused = false;
    if (_player)
        _player->play();
}

bool LongAudioSource::isPlaying() const
{
    return _state == 1 && _player && _player->isPlaying();
}

void LongAudioSource::setVolume(float volume)
{
    _volume = volume;
    // While muted the value is only stored. With volume 0.8, a change to 0.3 under mute is heard
    // when setMute(false) passes 0.3 to the player.
    if (_state == 1 && _player && !_mute)
        _player->setVolume(volume);
}

void LongAudioSource::setNumberOfLoops(int64_t loops)
{
    if (_player)
        _player->setNumberOfLoops(loops);
    // Kept for the next player as well, since load hands it on after creating one.
    _numberOfLoops = loops;
}

void LongAudioSource::setMute(bool mute)
{
    if (mute == _mute)
        return;
    // Muting only silences the player; the track keeps running and its position moves on.
    if (_player)
        _player->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void LongAudioSource::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    // Enabling does not start anything. The source is left paused at 0 by the earlier switch-off,
    // so it takes a play, rewind or resume to hear it again.
    if (enabled)
        return;
    // Switching sound off pauses and goes back to the start; it must not start the track again.
    pause();
    if (_player)
        _player->setCurrentTime(0.0);
}

void LongAudioSource::playerDidFinishPlaying()
{
    if (_delegate)
        _delegate->cdAudioSourceDidFinishPlaying(this);
}

void LongAudioSource::playerEndInterruption()
{
    // Looks at the existing manager instead of calling sharedManager, which would create one just
    // to answer this. Sources not marked as background music skip the manager's say and play
    // again.
    AudioManager* manager = AudioManager::sharedManagerState() == kManagerInitialised && s_sharedManager
                                  ? s_sharedManager.get()
                                  : nullptr;
    // Without a shared manager there is nobody to say music may play.
    if (_backgroundMusic && (!manager || !manager->willPlayBackgroundMusic()))
        return;
    if (_player)
        _player->play();
}

// ---- AudioManager, class side

AudioManager* AudioManager::sharedManager()
{
    std::lock_guard<std::recursive_mutex> lock(s_classMutex);
    if (!s_sharedManager) {
        if (!s_configured)
            s_configuredMode = kModeEffectsOnly;
        s_sharedManager = std::make_unique<AudioManager>(s_configuredMode);
        // The state is set and the pointer stored before the notice goes out, so an observer that
        // asks for the manager gets this one.
        s_state = kManagerInitialised;
        Notices::post(kNoticeAudioManagerInitialised);
    }
    return s_sharedManager.get();
}

int AudioManager::sharedManagerState()
{
    std::lock_guard<std::recursive_mutex> lock(s_classMutex);
    return s_state;
}

void AudioManager::configure(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_classMutex);
    s_configuredMode = mode;
    s_configured = true;
}

void AudioManager::initAsynchronously(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_classMutex);
    if (s_state != kManagerUninitialised)
        return;
    // Set before the thread starts, so a second call returns at the check above. The new thread
    // then waits for the mutex until this function lets go of it.
    s_state = kManagerInitialising;
    configure(mode);
    // Joined by end, so the start never runs into a torn-down manager.
    s_initThread = std::thread([] { sharedManager(); });
}

void AudioManager::end()
{
    // Joined without holding the mutex, because the starting thread needs it to finish. The id
    // check keeps that thread from joining itself.
    if (s_initThread.joinable() && s_initThread.get_id() != std::this_thread::get_id())
        s_initThread.join();
    std::unique_ptr<AudioManager> manager;
    {
        std::lock_guard<std::recursive_mutex> lock(s_classMutex);
        // Only the hand-over happens under the lock; the destructor runs after it is released,
        // when the shared pointer is already null.
        manager = std::move(s_sharedManager);
    }
    manager.reset();
}

void AudioManager::setSleepFunction(std::function<void(double)> sleep)
{
    sleepFunction() = std::move(sleep);
}

// ---- AudioManager, instance side

AudioManager::AudioManager(int mode) : _mode(mode)
{
    // This observer and the bad-context one capture the raw manager pointer, so the destructor has
    // to remove both.
    _interruptionObserver = AudioSession::addInterruptionObserver([this](AudioSession::Interruption type) {
        handleInterruption(static_cast<int>(type));
    });
    // The session category is chosen before the sound engine is built.
    setMode(mode);
    _soundEngine = std::make_unique<SoundEngine>();
    _audioSourceChannels.push_back(std::make_unique<LongAudioSource>());
    _audioSourceChannels.push_back(std::make_unique<LongAudioSource>());
    // A borrowed pointer into channel 0. Only this channel gets the manager as delegate, so the
    // completion listener does not hear of channel 1.
    _backgroundMusic = _audioSourceChannels[0].get();
    _backgroundMusic->setBackgroundMusic(true);
    _backgroundMusic->setDelegate(this);
    _badContextObserver = Notices::addObserver(kNoticeBadAlContext, [this] { badAlContextHandler(); });
}

AudioManager::~AudioManager()
{
    stopBackgroundMusic();
    // Music is stopped and the effect engine destroyed before the session is made inactive; the
    // channels go last, after the pointer into them is cleared.
    _soundEngine.reset();
    AudioSession::removeInterruptionObserver(_interruptionObserver);
    Notices::removeObserver(_badContextObserver);
    for (int id : _appObservers)
        ApplicationNotices::removeObserver(id);
    audioSessionSetActive(false);
    _backgroundMusic = nullptr;
    _audioSourceChannels.clear();
}

void AudioManager::setMode(int mode)
{
    _mode = mode;
    AudioSession::Category category;
    switch (mode) {
    case kModeEffectsOnly:
        category = AudioSession::Category::AMBIENT;
        _willPlayBackgroundMusic = false;
        break;
    case kModeEffectsAndMusic:
        category = AudioSession::Category::SOLO_AMBIENT;
        _willPlayBackgroundMusic = true;
        break;
    case kModeMediaPlayback:
        category = AudioSession::Category::PLAYBACK;
        _willPlayBackgroundMusic = true;
        break;
    case kModePlayAndRecord:
        category = AudioSession::Category::PLAY_AND_RECORD;
        _willPlayBackgroundMusic = true;
        break;
    default: {
        // Covers kModeMusicUnlessOtherAudio and unknown values. The answer is taken at this
        // moment: other audio playing means ambient and no music, and a later setMode can decide
        // differently.
        const bool other = isOtherAudioPlaying();
        category = other ? AudioSession::Category::AMBIENT : AudioSession::Category::SOLO_AMBIENT;
        _willPlayBackgroundMusic = !other;
        break;
    }
    }
    audioSessionSetCategory(static_cast<int>(category));
}

bool AudioManager::audioSessionSetCategory(int category)
{
    return AudioSession::setCategory(static_cast<AudioSession::Category>(category));
}

bool AudioManager::audioSessionSetActive(bool active)
{
    int error = 0;
    // On failure the recorded state stays as it was, so it reflects the last change that
    // succeeded.
    if (!AudioSession::setActive(active, error))
        return false;
    _audioSessionActive = active;
    return true;
}

bool AudioManager::isOtherAudioPlaying() const
{
    // atof stops at the second dot: "7.1.2" reads as 7.1 and takes the session call, while "7.0.6"
    // reads as 7.0 and falls to the older property.
    if (std::atof(Device::getSystemVersion().c_str()) > 7.0)
        return AudioSession::isOtherAudioPlaying();
    uint32_t other = 0;
    // A failed query counts as no other audio.
    return AudioSession::getLegacyProperty(AudioSession::kPropertyOtherAudioIsPlaying, other) == 0 && other != 0;
}

bool AudioManager::isDeviceMuted() const
{
    std::string route;
    // There is no direct mute query here: an empty output route counts as muted, and so does a
    // failure to read the route.
    return AudioSession::getLegacyProperty(AudioSession::kPropertyAudioRoute, route) != 0 || route.empty();
}

LongAudioSource* AudioManager::audioSourceForChannel(int channel)
{
    // at() throws std::out_of_range for a channel other than 0 or 1; a negative number turns into
    // a huge index and throws too.
    return _audioSourceChannels.at(static_cast<size_t>(channel)).get();
}

LongAudioSource* AudioManager::audioSourceLoad(const std::string& filePath, int channel)
{
    LongAudioSource* source = audioSourceForChannel(channel);
    source->load(filePath);
    return source;
}

void AudioManager::preloadBackgroundMusic(const std::string& filePath)
{
    _backgroundMusic->load(filePath);
}

void AudioManager::playBackgroundMusic(const std::string& filePath, bool loop)
{
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // Loading comes first in every mode, so the track is ready even when it may not start. The log
    // branch needs an existing player that is silent, so neither a file that failed to load nor a
    // reloaded track that is already running is reported.
    if (_willPlayBackgroundMusic && !_mute)
        _backgroundMusic->play();
    else if (_mode == kModeEffectsOnly && !_mute && _enabled && _backgroundMusic->audioSourcePlayer() &&
             !_backgroundMusic->isPlaying() && !_loggedMusicNotStarted) {
        // Nothing a game calls leaves this mode, so without this line its music is silent with no word why.
        _loggedMusicNotStarted = true;
        log("SimpleAudioEngine: the music \"%s\" is loaded, not started: the audio manager is in its effects-only "
            "mode, which plays no music; play music through gxexp.AudioEngine:play2d (later such calls are not "
            "logged)",
            filePath.c_str());
    }
}

void AudioManager::stopBackgroundMusic()
{
    _backgroundMusic->stop();
}

void AudioManager::pauseBackgroundMusic()
{
    _backgroundMusic->pause();
}

void AudioManager::resumeBackgroundMusic()
{
    // A track that was never paused is left alone, and one stopped after its pause is too, because
    // stop clears the paused flag.
    if (_willPlayBackgroundMusic && !_mute && _backgroundMusic->paused())
        _backgroundMusic->resume();
}

void AudioManager::rewindBackgroundMusic()
{
    _backgroundMusic->rewind();
}

bool AudioManager::isBackgroundMusicPlaying() const
{
    return _backgroundMusic->isPlaying();
}

void AudioManager::setMute(bool mute)
{
    if (mute == _mute)
        return;
    _mute = mute;
    _soundEngine->setMute(mute);
    for (auto& channel : _audioSourceChannels)
        channel->setMute(mute);
}

void AudioManager::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (auto& channel : _audioSourceChannels)
        channel->setEnabled(enabled);
}

void AudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener)
{
    _completionListener = std::move(listener);
}

void AudioManager::cdAudioSourceDidFinishPlaying(LongAudioSource*)
{
    if (_completionListener)
        _completionListener();
}

void AudioManager::setResignBehavior(int behavior, bool autoHandle)
{
    // The observers are added once, however often this is called. A later call with autoHandle
    // false changes the behaviour but does not remove them.
    if (autoHandle && !_isObservingAppEvents) {
        using Notice = ApplicationNotices::Notice;
        _appObservers.push_back(
            ApplicationNotices::addObserver(Notice::WILL_RESIGN_ACTIVE, [this] { applicationWillResignActive(); }));
        _appObservers.push_back(
            ApplicationNotices::addObserver(Notice::DID_BECOME_ACTIVE, [this] { applicationDidBecomeActive(); }));
        _appObservers.push_back(
            ApplicationNotices::addObserver(Notice::WILL_TERMINATE, [this] { applicationWillTerminate(); }));
        _isObservingAppEvents = true;
    }
    _resignBehavior = behavior;
}

void AudioManager::applicationWillResignActive()
{
    _resigned = true;
    audioSessionSetCategory(static_cast<int>(AudioSession::Category::AMBIENT));
    if (_resignBehavior == kResignStop) {
        for (auto& channel : _audioSourceChannels)
            channel->stop();
    } else if (_resignBehavior == kResignPause) {
        for (auto& channel : _audioSourceChannels) {
            // A second resign must not touch a channel paused by the first: it is no longer
            // playing, so the branch below would stop it and forget that it should resume.
            if (channel->systemPaused())
                continue;
            if (channel->isPlaying()) {
                channel->setSystemPaused(true);
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
                channel->pause();
            } else {
                channel->setSystemPaused(false);
                // A channel that was silent is marked stopped and not system-paused, so becoming
                // active again does not start it.
                channel->stop();
            }
        }
    }
}

void AudioManager::applicationDidBecomeActive()
{
    // Becoming active without an earlier resign, as at launch, changes nothing.
    if (!_resigned)
        return;
    _resigned = false;
    // Restores the category that resigning replaced with ambient, and may change whether music is
    // allowed. The check below must follow it: if other audio now plays in
    // kModeMusicUnlessOtherAudio, the channels stay system-paused and can resume at a later
    // activation.
    setMode(_mode);
    if (_resignBehavior != kResignPause || !_willPlayBackgroundMusic)
        return;
    for (auto& channel : _audioSourceChannels) {
        if (!channel->systemPaused())
            continue;
        channel->resume();
        channel->setSystemPaused(false);
    }
}

void AudioManager::applicationWillTerminate()
{
    stopBackgroundMusic();
}

void AudioManager::handleInterruption(int type)
{
    if (type == 1)
        audioSessionInterrupted();
    else if (type == 0)
        audioSessionResumed();
    else
        log("Audio Session Interruption Notification case default.");
}

void AudioManager::audioSessionInterrupted()
{
    // Repeated begin notices are ignored, so the context is suspended once for each interruption.
    if (_interrupted)
        return;
    _interrupted = true;
    audioSessionSetActive(false);
    _soundEngine->suspendContext();
}

void AudioManager::audioSessionResumed()
{
    if (!_interrupted)
        return;
    // Cleared before the work, so a bad-context notice arriving during the retries does not start
    // a second resume.
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    for (int retry = 0; !active && retry < kReactivationRetries; ++retry) {
        sleepFor(kReactivationWait);
        active = audioSessionSetActive(true);
    }
    // Reached whether or not the session became active, once the attempts are over.
    _soundEngine->resumeContext();
}

void AudioManager::badAlContextHandler()
{
    // Stands in for an end-of-interruption notice that has not come: sound is still marked
    // interrupted and no OpenAL context is current. Outside an interruption the notice is ignored.
    if (_interrupted && alcGetCurrentContext() == nullptr)
        audioSessionResumed();
}

} // namespace gx::simple_audio
