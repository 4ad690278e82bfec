#include "gx/audio/engine/audio_engine.h"

#include "gx/audio/engine/audio_engine_impl.h"
#include "gx/files/file_utils.h"
#include "gx/files/unusable_file_report.h"
#include "gx/base/log.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/utils.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <new>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace gx::experimental {
namespace {

constexpr double kTimePrecision = 0.0001;
constexpr int kWorkerThreads = 4;

/** Four threads decoding files; each binds the engine's context as its own. */
class AudioWorkerPool
{
public:
    AudioWorkerPool(int threads, void* context)
    {
        const bool bind = context && alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context");
        for (int i = 0; i < threads; ++i)
            m_workers.emplace_back([this, bind, context] { run(bind ? context : nullptr); });
    }
    /** Runs no queued task: each dropped task is destroyed, which lets a cache waiting on it be released. */
    ~AudioWorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_condition.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        m_tasks.clear();
    }
    AudioWorkerPool(const AudioWorkerPool&) = delete;
    AudioWorkerPool& operator=(const AudioWorkerPool&) = delete;

    void addTask(const std::function<void()>& task)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(task);
        }
        m_condition.notify_one();
    }

private:
    void run(void* context)
    {
        if (context)
            alcSetThreadContext(static_cast<ALCcontext*>(context));
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
                if (m_stop)
                    break;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            if (task)
                task();
        }
        if (context)
            alcSetThreadContext(nullptr);
    }

    std::vector<std::thread> m_workers;
    std::deque<std::function<void()>> m_tasks;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stop = false;
};

struct ProfileRecord
{
    AudioProfile profile;
    std::list<int> audioIDs;
    double lastPlayTime = 0.0;
};

struct AudioInfo
{
    const std::string* filePath = nullptr;
    ProfileRecord* profileRecord = nullptr;
    float volume = 1.0f;
    bool loop = false;
    float duration = AudioEngine::TIME_UNKNOWN;
    AudioEngine::AudioState state = AudioEngine::AudioState::INITIALIZING;
};

std::unordered_map<int, AudioInfo> s_idInfoMap;
// Node-based: an AudioInfo keeps a pointer to its key.
std::unordered_map<std::string, std::list<int>> s_pathIdsMap;
std::unordered_map<std::string, ProfileRecord> s_profileRecords;
ProfileRecord* s_defaultProfileRecord = nullptr;
unsigned int s_maxInstances = AudioEngine::kMaxSources;
bool s_isEnabled = true;
AudioEngineImpl* s_engineImpl = nullptr;
AudioWorkerPool* s_workerPool = nullptr;

AudioInfo* findInfo(int audioID)
{
    auto it = s_idInfoMap.find(audioID);
    return it == s_idInfoMap.end() ? nullptr : &it->second;
}

// Below 0 becomes 0, above 1 becomes 1, and NaN plays at full volume rather than reaching AL_GAIN.
float clampVolume(float volume)
{
    if (std::isnan(volume))
        return 1.0f;
    return std::min(1.0f, std::max(0.0f, volume));
}

} // namespace

bool AudioEngine::lazyInit()
{
    if (!s_engineImpl) {
        s_engineImpl = new (std::nothrow) AudioEngineImpl;
        if (!s_engineImpl)
            return false;
        if (!s_engineImpl->init()) {
            s_engineImpl->release();
            s_engineImpl = nullptr;
            return false;
        }
    }
    if (!s_workerPool)
        s_workerPool = new (std::nothrow) AudioWorkerPool(kWorkerThreads, s_engineImpl->getContext());
    return true;
}

void AudioEngine::end()
{
    // Ids and records go with the implementation, so none points at a freed record or outlives its player.
    stopAll();
    // A script still holding a freed record's profile gets an error, not the freed memory.
    for (auto& entry : s_profileRecords)
        ScriptEngineManager::removePlainObject(&entry.second.profile, typeid(AudioProfile).name());
    if (s_defaultProfileRecord)
        ScriptEngineManager::removePlainObject(&s_defaultProfileRecord->profile, typeid(AudioProfile).name());
    s_idInfoMap.clear();
    s_pathIdsMap.clear();
    s_profileRecords.clear();
    if (s_workerPool) {
        delete s_workerPool;
        s_workerPool = nullptr;
    }
    if (s_engineImpl) {
        s_engineImpl->release();
        s_engineImpl = nullptr;
    }
    delete s_defaultProfileRecord;
    s_defaultProfileRecord = nullptr;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile)
{
    if (!s_isEnabled || !lazyInit())
        return INVALID_AUDIO_ID;
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        reportUnusableFile(filePath);
        return INVALID_AUDIO_ID;
    }

    ProfileRecord* record = s_defaultProfileRecord;
    if (profile && (!s_defaultProfileRecord || profile != &s_defaultProfileRecord->profile)) {
        record = &s_profileRecords[profile->name];
        record->profile = *profile;
    }

    if (s_idInfoMap.size() >= s_maxInstances) {
        log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    if (record) {
        if (record->profile.maxInstances != 0 && record->audioIDs.size() >= record->profile.maxInstances) {
            log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
        if (record->profile.minDelay > kTimePrecision) {
            const double now = utils::gettime();
            if (record->lastPlayTime > kTimePrecision && now - record->lastPlayTime <= record->profile.minDelay) {
                log("Fail to play %s cause by limited minimum delay", filePath.c_str());
                return INVALID_AUDIO_ID;
            }
        }
    }

    volume = clampVolume(volume);
    const int audioID = s_engineImpl->play2d(filePath, loop, volume);
    if (audioID == INVALID_AUDIO_ID)
        return INVALID_AUDIO_ID;

    auto path = s_pathIdsMap.emplace(filePath, std::list<int>()).first;
    path->second.push_back(audioID);
    AudioInfo& info = s_idInfoMap[audioID];
    info = AudioInfo();
    info.volume = volume;
    info.loop = loop;
    info.filePath = &path->first;
    if (record) {
        record->lastPlayTime = utils::gettime();
        record->audioIDs.push_back(audioID);
    }
    info.profileRecord = record;
    return audioID;
}

void AudioEngine::setLoop(int audioID, bool loop)
{
    AudioInfo* info = findInfo(audioID);
    if (info && info->loop != loop) {
        s_engineImpl->setLoop(audioID, loop);
        info->loop = loop;
    }
}

bool AudioEngine::isLoop(int audioID)
{
    if (AudioInfo* info = findInfo(audioID))
        return info->loop;
    log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
    return false;
}

void AudioEngine::setVolume(int audioID, float volume)
{
    AudioInfo* info = findInfo(audioID);
    if (!info)
        return;
    volume = clampVolume(volume);
    if (info->volume != volume) {
        s_engineImpl->setVolume(audioID, volume);
        info->volume = volume;
    }
}

float AudioEngine::getVolume(int audioID)
{
    if (AudioInfo* info = findInfo(audioID))
        return info->volume;
    log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
    return 0.0f;
}

void AudioEngine::pause(int audioID)
{
    AudioInfo* info = findInfo(audioID);
    if (info && info->state == AudioState::PLAYING) {
        s_engineImpl->pause(audioID);
        info->state = AudioState::PAUSED;
    }
}

void AudioEngine::pauseAll()
{
    for (auto& entry : s_idInfoMap)
        pause(entry.first);
}

void AudioEngine::resume(int audioID)
{
    AudioInfo* info = findInfo(audioID);
    if (info && info->state == AudioState::PAUSED) {
        s_engineImpl->resume(audioID);
        info->state = AudioState::PLAYING;
    }
}

void AudioEngine::resumeAll()
{
    for (auto& entry : s_idInfoMap)
        resume(entry.first);
}

void AudioEngine::stop(int audioID)
{
    if (findInfo(audioID)) {
        s_engineImpl->stop(audioID);
        remove(audioID);
    }
}

void AudioEngine::stopAll()
{
    if (!s_engineImpl)
        return;
    s_engineImpl->stopAll();
    for (auto& entry : s_idInfoMap) {
        if (ProfileRecord* record = entry.second.profileRecord)
            record->audioIDs.remove(entry.first);
    }
    s_pathIdsMap.clear();
    s_idInfoMap.clear();
}

void AudioEngine::uncache(const std::string& filePath)
{
    if (!s_engineImpl)
        return;
    auto path = s_pathIdsMap.find(filePath);
    if (path != s_pathIdsMap.end()) {
        const std::list<int> ids = path->second;
        for (int id : ids) {
            s_engineImpl->stop(id);
            auto info = s_idInfoMap.find(id);
            if (info != s_idInfoMap.end()) {
                if (info->second.profileRecord)
                    info->second.profileRecord->audioIDs.remove(id);
                s_idInfoMap.erase(info);
            }
        }
        // A finish callback run by those stops may have played the file again: that id keeps the entry.
        auto again = s_pathIdsMap.find(filePath);
        if (again != s_pathIdsMap.end()) {
            for (int id : ids)
                again->second.remove(id);
            if (again->second.empty())
                s_pathIdsMap.erase(again);
        }
    }
    if (s_engineImpl)
        s_engineImpl->uncache(filePath);
}

void AudioEngine::uncacheAll()
{
    if (!s_engineImpl)
        return;
    stopAll();
    s_engineImpl->uncacheAll();
}

bool AudioEngine::setCurrentTime(int audioID, float seconds)
{
    AudioInfo* info = findInfo(audioID);
    if (info && info->state != AudioState::INITIALIZING)
        return s_engineImpl->setCurrentTime(audioID, seconds);
    return false;
}

float AudioEngine::getCurrentTime(int audioID)
{
    AudioInfo* info = findInfo(audioID);
    if (info && info->state != AudioState::INITIALIZING)
        return s_engineImpl->getCurrentTime(audioID);
    return 0.0f;
}

float AudioEngine::getDuration(int audioID)
{
    AudioInfo* info = findInfo(audioID);
    if (!info || info->state == AudioState::INITIALIZING)
        return TIME_UNKNOWN;
    if (info->duration == TIME_UNKNOWN)
        info->duration = s_engineImpl->getDuration(audioID);
    return info->duration;
}

AudioEngine::AudioState AudioEngine::getState(int audioID)
{
    AudioInfo* info = findInfo(audioID);
    return info ? info->state : AudioState::ERROR;
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    if (findInfo(audioID))
        s_engineImpl->setFinishCallback(audioID, callback);
}

int AudioEngine::getMaxAudioInstance()
{
    return static_cast<int>(s_maxInstances);
}

bool AudioEngine::setMaxAudioInstance(int maxInstances)
{
    if (maxInstances < 1 || maxInstances > kMaxSources)
        return false;
    s_maxInstances = static_cast<unsigned int>(maxInstances);
    return true;
}

AudioProfile* AudioEngine::getProfile(int audioID)
{
    AudioInfo* info = findInfo(audioID);
    return info && info->profileRecord ? &info->profileRecord->profile : nullptr;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName)
{
    auto it = s_profileRecords.find(profileName);
    return it == s_profileRecords.end() ? nullptr : &it->second.profile;
}

AudioProfile* AudioEngine::getDefaultProfile()
{
    if (!s_defaultProfileRecord)
        s_defaultProfileRecord = new (std::nothrow) ProfileRecord;
    return s_defaultProfileRecord ? &s_defaultProfileRecord->profile : nullptr;
}

void AudioEngine::preload(const std::string& filePath, const std::function<void(bool)>& callback)
{
    if (!s_isEnabled) {
        if (callback)
            callback(false);
        return;
    }
    if (!lazyInit())
        return;
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        reportUnusableFile(filePath);
        if (callback)
            callback(false);
        return;
    }
    s_engineImpl->preload(filePath, callback);
}

int AudioEngine::getPlayingAudioCount()
{
    return static_cast<int>(s_idInfoMap.size());
}

void AudioEngine::setEnabled(bool isEnabled)
{
    if (s_isEnabled == isEnabled)
        return;
    s_isEnabled = isEnabled;
    if (!isEnabled)
        stopAll();
}

bool AudioEngine::isEnabled()
{
    return s_isEnabled;
}

void AudioEngine::addTask(const std::function<void()>& task)
{
    if (lazyInit() && s_workerPool)
        s_workerPool->addTask(task);
}

void AudioEngine::remove(int audioID)
{
    auto info = s_idInfoMap.find(audioID);
    if (info == s_idInfoMap.end())
        return;
    if (info->second.profileRecord)
        info->second.profileRecord->audioIDs.remove(audioID);
    s_pathIdsMap[*info->second.filePath].remove(audioID);
    s_idInfoMap.erase(info);
}

void AudioEngine::markPlaying(int audioID)
{
    if (AudioInfo* info = findInfo(audioID))
        info->state = AudioState::PLAYING;
}

std::string AudioEngine::filePathOf(int audioID)
{
    AudioInfo* info = findInfo(audioID);
    return info && info->filePath ? *info->filePath : std::string();
}

} // namespace gx::experimental
