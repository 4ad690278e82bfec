/*
 * Plays short sounds through OpenAL, using a table of buffer slots indexed by sound id, a pool of
 * sources, and source groups that choose the source for a new sound. Loading decodes a file into a
 * slot; playSound looks the slot up, takes a source from a group and returns its AL name, which
 * the stop, pause and resume calls take. soundSourceForSound instead locks a source for one
 * SoundSource, whose destructor gives it back. A loader thread may fill slots meanwhile, so loads
 * and plays hold a recursive mutex. AL calls need the engine's context to be current.
 */
#include "gx/audio/simple/sound_engine.h"

#include "gx/audio/engine/audio_device.h"
#include "gx/audio/simple/audio_data.h"
#include "gx/audio/simple/notices.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <utility>

namespace gx::simple_audio {
namespace {

// Differs from both 0 and the AL default gain of 1, so a read that ignores the write is noticed.
constexpr float kGainProbe = 0.7f;
constexpr float kDefaultMixerRate = 44100.0f;

float s_mixerRate = kDefaultMixerRate;
bool s_mixerRateSet = false;

ALCcontext* alContext(void* context)
{
    return static_cast<ALCcontext*>(context);
}

bool isSourcePlaying(ALuint source)
{
    // If the query fails, state keeps this value and the source counts as not playing.
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Binds the engine's context to the loader thread for its life.
class ThreadContextBinding
{
public:
    // The thread's own context takes precedence over the process-wide one, so binding it here
    // leaves the other threads' current context alone.
    explicit ThreadContextBinding(void* context) { alcSetThreadContext(alContext(context)); }
    ~ThreadContextBinding() { alcSetThreadContext(nullptr); }
    ThreadContextBinding(const ThreadContextBinding&) = delete;
    ThreadContextBinding& operator=(const ThreadContextBinding&) = delete;
};

} // namespace

SoundEngine::SoundEngine()
{
    _asynchLoadProgress = 0.0f;
    // The table needs its size before OpenAL starts, because initOpenAL generates a buffer name
    // for each slot present.
    _buffers.resize(kInitialBuffers);
    lazyInitOpenAL();
}

SoundEngine::~SoundEngine()
{
    // The loader uses this object and its context, so it must be finished before anything is torn
    // down.
    waitForAsynchronousLoads();
    makeContextCurrent();
    if (_context) {
        stopAllSounds();
        _sourceGroups.clear();
        for (int i = 0; i < _sourceTotal; ++i) {
            // Sources are detached and deleted before the buffers, because AL refuses to delete a
            // buffer that is still attached to a source.
            alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
            alDeleteSources(1, &_sources[i].sourceId);
            lastAlError();
        }
        for (BufferInfo& buffer : _buffers)
            alDeleteBuffers(1, &buffer.bufferId);
        alGetError();
        // A context must not be current when it is destroyed, and it must be gone before its
        // device is closed.
        if (alcGetCurrentContext() == _context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(alContext(_context));
    }
    if (_device)
        alcCloseDevice(static_cast<ALCdevice*>(_device));
}

void SoundEngine::setMixerSampleRate(float hertz)
{
    s_mixerRate = hertz;
    s_mixerRateSet = true;
}

int SoundEngine::lastAlError()
{
    // Reading the error also clears it in AL. The stored code keeps the last real error, so a
    // later success does not wipe it.
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        _lastErrorCode = error;
    return error;
}

void SoundEngine::makeContextCurrent() const
{
    // Does nothing while suspended, so ordinary calls cannot bring the context back behind
    // suspendContext. On the loader thread the bound context already matches, and no switch
    // happens.
    if (_context && !_suspended && alcGetCurrentContext() != _context)
        alcMakeContextCurrent(alContext(_context));
}

void SoundEngine::suspendContext()
{
    // The flag is set first and holds even when no context is current, so later calls leave the
    // context released until resumeContext.
    _suspended = true;
    if (alcGetCurrentContext() != nullptr) {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void SoundEngine::resumeContext()
{
    _suspended = false;
    // Takes the context back only when none is current, so another context made current meanwhile
    // is left in place.
    if (alcGetCurrentContext() == nullptr && _context) {
        alcMakeContextCurrent(alContext(_context));
        alGetError();
    }
}

bool SoundEngine::contextSuspended() const
{
    return _suspended;
}

// ---- Start-up

void SoundEngine::lazyInitOpenAL()
{
    // Called from the constructor and again by loads, so an engine whose device failed to open
    // gets another chance each time; once functioning, this returns at once.
    if (_functioning)
        return;
    if (!initOpenAL()) {
        _functioning = false;
        return;
    }
    // Start-up puts all the sources into one group, group 0.
    const int all = _sourceTotal;
    setUpSourceGroups(&all, 1);
    _functioning = true;
    // Reads the listener gain, so it has to follow the creation of the context.
    _preMuteGain = masterGain();
    _mute = false;
    _enabled = true;
    testGetGain();
}

bool SoundEngine::initOpenAL()
{
    if (!s_mixerRateSet) {
        s_mixerRate = kDefaultMixerRate;
        s_mixerRateSet = true;
    }
    // The mixer rate extension of one platform: OpenAL Soft has none, so the device keeps its own rate.
    experimental::detail::AudioDeviceOpening opening = experimental::detail::openAudioDevice();
    if (!opening.device)
        return false;
    _device = opening.device;
    // An empty attribute list is passed as null, which AL takes as a request for the defaults.
    ALCcontext* context = alcCreateContext(static_cast<ALCdevice*>(_device), opening.contextAttributes.empty()
                                                                                  ? nullptr
                                                                                  : opening.contextAttributes.data());
    if (!context) {
        // A device without a context plays nothing: close it and stay not functioning (a later load tries again).
        alcCloseDevice(static_cast<ALCdevice*>(_device));
        _device = nullptr;
        return false;
    }
    _context = context;
    alcMakeContextCurrent(context);
    generateBuffers(0, static_cast<int>(_buffers.size()) - 1);
    generateSources();
    alGetError();
    return true;
}

// Both ends are included. Each slot gets its own error check, so one failed name marks only that
// slot as failed.
void SoundEngine::generateBuffers(int first, int last)
{
    alGetError();
    for (int i = first; i <= last; ++i) {
        alGenBuffers(1, &_buffers[static_cast<size_t>(i)].bufferId);
        _buffers[static_cast<size_t>(i)].loadState = alGetError() != AL_NO_ERROR ? kBufferFailed : kBufferEmpty;
    }
}

void SoundEngine::generateSources()
{
    _sourceTotal = 0;
    alGetError();
    // The device's source limit is not known beforehand, so sources are made one by one until AL
    // refuses or the pool is full. _sourceTotal then bounds the loops over the pool.
    while (_sourceTotal < kMaxSources) {
        SourceInfo& info = _sources[_sourceTotal];
        alGenSources(1, &info.sourceId);
        if (lastAlError() != AL_NO_ERROR)
            break;
        alSourcei(info.sourceId, AL_BUFFER, 0);
        if (lastAlError() != AL_NO_ERROR)
            break;
        info.usable = true;
        ++_sourceTotal;
    }
    for (int i = _sourceTotal; i < kMaxSources; ++i)
        _sources[i].usable = false;
}

void SoundEngine::testGetGain()
{
    if (_sourceTotal == 0)
        return;
    const ALuint source = _sources[0].sourceId;
    // Source 0 keeps the probe gain afterwards; playSound and soundSourceForSound set a gain of
    // their own before the source is used.
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, kGainProbe);
    ALfloat read = 0.0f;
    alGetSourcef(source, AL_GAIN, &read);
    _getGainWorks = read == kGainProbe;
}

// ---- State

float SoundEngine::masterGain()
{
    // While muted, the listener gain is 0, so the answer is the gain that unmuting will restore.
    if (_mute)
        return _preMuteGain;
    makeContextCurrent();
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void SoundEngine::setMasterGain(float gain)
{
    if (_mute) {
        // Only remembered: writing it to the listener would make a muted engine audible.
        _preMuteGain = gain;
        return;
    }
    makeContextCurrent();
    alListenerf(AL_GAIN, gain);
}

bool SoundEngine::mute() const
{
    return _mute;
}

void SoundEngine::setMute(bool mute)
{
    if (mute == _mute)
        return;
    makeContextCurrent();
    if (mute) {
        // Must come before _mute is set, because masterGain then answers from _preMuteGain instead
        // of the listener.
        _preMuteGain = masterGain();
        _mute = true;
        alListenerf(AL_GAIN, 0.0f);
    } else {
        _mute = false;
        alListenerf(AL_GAIN, _preMuteGain);
    }
}

bool SoundEngine::enabled() const
{
    return _enabled;
}

void SoundEngine::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    // Disabling stops what is playing, and enabling again restarts nothing.
    if (!enabled)
        stopAllSounds();
}

void* SoundEngine::openALContext() const
{
    return _context;
}

int SoundEngine::lastErrorCode() const
{
    return _lastErrorCode;
}

bool SoundEngine::functioning() const
{
    return _functioning;
}

float SoundEngine::asynchLoadProgress() const
{
    return _asynchLoadProgress;
}

void SoundEngine::setAsynchLoadProgress(float progress)
{
    _asynchLoadProgress = progress;
}

bool SoundEngine::getGainWorks() const
{
    return _getGainWorks;
}

int SoundEngine::sourceTotal() const
{
    return _sourceTotal;
}

uint64_t SoundEngine::sourceGroupTotal() const
{
    return _sourceGroups.size();
}

int SoundEngine::bufferTotal() const
{
    // A load on the loader thread may be growing the table.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return static_cast<int>(_buffers.size());
}

// ---- Buffers

bool SoundEngine::validBufferIndex(int soundId) const
{
    // The callers hold the buffer lock, so the table cannot change size between this check and the
    // access that follows.
    return soundId >= 0 && soundId < static_cast<int>(_buffers.size());
}

bool SoundEngine::resizeBuffers(int total)
{
    const int old = static_cast<int>(_buffers.size());
    // Growing may move the table, so references to slots taken before this call are invalid after
    // it.
    _buffers.resize(static_cast<size_t>(total));
    generateBuffers(old, total - 1);
    return true;
}

bool SoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    const std::string fullPath = Utilities::fullPathFromRelativePath(filePath);
    // An unresolved path leaves the slot as it was; a file that fails to decode marks it failed
    // through the null data below.
    if (fullPath.empty())
        return false;
    AudioData data;
    // Decoding happens before the buffer lock is taken, so a slow file does not hold up playSound
    // on another thread.
    const bool decoded = loadOpenALAudioData(fullPath, data);
    return loadBufferFromData(soundId, decoded ? data.bytes.data() : nullptr, data.format,
                              static_cast<int>(data.bytes.size()), data.frequency);
}

bool SoundEngine::loadBufferFromData(int soundId, const void* data, int format, int size, int frequency)
{
    // Recursive, because unloadBuffer below takes the same lock again.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    lazyInitOpenAL();
    if (!_functioning || soundId < 0)
        return false;
    makeContextCurrent();
    if (soundId >= static_cast<int>(_buffers.size())) {
        const int needed = soundId + 1 - static_cast<int>(_buffers.size());
        // Rounds up to whole steps of kBufferGrowth: needing 1 up to a full step adds one step,
        // needing one slot more than that adds two.
        const int grow = (needed + kBufferGrowth - 1) / kBufferGrowth * kBufferGrowth;
        if (!resizeBuffers(static_cast<int>(_buffers.size()) + grow))
            return false;
    }
    BufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    if (!data) {
        // This applies even if the slot held a sound: playSound then answers kResultMuted for it.
        buffer.loadState = kBufferFailed;
        return false;
    }
    // A loaded or failed slot is emptied first. That detaches the sources using the old buffer,
    // whose data AL would not let us replace while attached, and gives the slot a new name.
    if (buffer.loadState != kBufferEmpty && !unloadBuffer(soundId))
        return false;
    BufferInfo& fresh = _buffers[static_cast<size_t>(soundId)];
    alGetError();
    // AL copies the samples, so the caller may free data as soon as this returns.
    alBufferData(fresh.bufferId, format, data, size, frequency);
    if (lastAlError() != AL_NO_ERROR) {
        fresh.loadState = kBufferFailed;
        return false;
    }
    fresh.format = format;
    fresh.sizeInBytes = size;
    fresh.frequencyInHertz = frequency;
    fresh.loadState = kBufferLoaded;
    return true;
}

void SoundEngine::loadBuffersAsynchronously(std::vector<BufferLoadRequest> requests)
{
    std::lock_guard<std::mutex> lock(_asynchMutex);
    // One loader at a time, owned and joined by the engine, so no load outlives it.
    if (_loader.joinable())
        _loader.join();
    _asynchLoadProgress = 0.0f;
    // The requests move into the thread, which owns them for the whole batch. Capturing this is
    // sound because the destructor joins the loader.
    _loader = std::thread([this, requests = std::move(requests)] {
        ThreadContextBinding bound(_context);
        setAsynchLoadProgress(0.0f);
        for (const BufferLoadRequest& request : requests) {
            loadBuffer(request.soundId, request.filePath);
            // Failed loads count too: four requests give 0.25, 0.5, 0.75 and 1. An empty batch
            // skips the loop, so there is no division by zero.
            setAsynchLoadProgress(asynchLoadProgress() + 1.0f / static_cast<float>(requests.size()));
        }
        // The added fractions may miss 1 by a rounding error, and an empty batch has added
        // nothing.
        setAsynchLoadProgress(1.0f);
        // Observers run on the loader thread, so they must not start another batch or wait for
        // this one: that would join the thread to itself.
        Notices::post(kNoticeAsynchLoadComplete);
    });
}

void SoundEngine::waitForAsynchronousLoads()
{
    std::lock_guard<std::mutex> lock(_asynchMutex);
    if (_loader.joinable())
        _loader.join();
}

bool SoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validBufferIndex(soundId))
        return false;
    makeContextCurrent();
    BufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    // Looks for sources by the buffer name recorded in attachedBuffer, which is why attaching code
    // has to keep that field up to date.
    for (int i = 0; i < _sourceTotal; ++i) {
        SourceInfo& source = _sources[i];
        if (source.attachedBuffer != buffer.bufferId)
            continue;
        alSourceStop(source.sourceId);
        alSourcei(source.sourceId, AL_BUFFER, 0);
        if (lastAlError() == AL_NO_ERROR)
            source.attachedBuffer = 0;
    }
    alGetError();
    alDeleteBuffers(1, &buffer.bufferId);
    if (lastAlError() != AL_NO_ERROR) {
        buffer.loadState = kBufferFailed;
        return false;
    }
    // The slot gets a new name at once, so an empty slot is ready for alBufferData.
    alGenBuffers(1, &buffer.bufferId);
    if (lastAlError() != AL_NO_ERROR) {
        buffer.loadState = kBufferFailed;
        return false;
    }
    buffer.loadState = kBufferEmpty;
    return true;
}

bool SoundEngine::validateBufferId(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validBufferIndex(soundId) && _buffers[static_cast<size_t>(soundId)].loadState == kBufferLoaded;
}

float SoundEngine::bufferDurationInSeconds(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // Takes the lock a second time, which the recursive mutex allows; holding it here keeps the
    // slot unchanged until its fields are read.
    if (!validateBufferId(soundId))
        return -1.0f;
    const BufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    float factor = 0.0f;
    // The factor is one over the bytes per sample frame. For 16-bit stereo, 176400 bytes at 44100
    // Hz give 0.25 * 176400 / 44100 = 1 second. An unknown format gives 0.
    switch (buffer.format) {
    case kFormatMono8:
        factor = 1.0f;
        break;
    case kFormatMono16:
    case kFormatStereo8:
        factor = 0.5f;
        break;
    case kFormatStereo16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    return factor * static_cast<float>(buffer.sizeInBytes) / static_cast<float>(buffer.frequencyInHertz);
}

int SoundEngine::bufferSizeInBytes(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[static_cast<size_t>(soundId)].sizeInBytes : -1;
}

int SoundEngine::bufferFrequencyInHertz(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[static_cast<size_t>(soundId)].frequencyInHertz : -1;
}

// ---- Source groups

bool SoundEngine::setUpSourceGroups(const int* definitions, int total)
{
    // Hands out the sources in order. A slot holds the source index shifted left by one, with the
    // low bit as its lock: counts {2, 3} give group 0 the slots 0 and 2 (sources 0 and 1) and
    // group 1 the slots 4, 6 and 8 (sources 2 to 4). Sources beyond the counts belong to no group.
    _sourceGroups.assign(static_cast<size_t>(total), SourceGroup{});
    int first = 0;
    for (int i = 0; i < total; ++i) {
        SourceGroup& group = _sourceGroups[static_cast<size_t>(i)];
        for (int j = 0; j < definitions[i]; ++j)
            group.slotStates.push_back((first + j) << 1);
        first += definitions[i];
    }
    return true;
}

bool SoundEngine::redefineSourceGroups(const int* definitions, int total)
{
    // Refused: a negative count or more sources than the engine has (slots would name sources that do not exist).
    int sum = 0;
    for (int i = 0; i < total; ++i) {
        if (definitions[i] < 0)
            return false;
        sum += definitions[i];
        if (sum > _sourceTotal)
            return false;
    }
    // The counts are checked before this point, so a refused definition leaves the old groups and
    // their sounds untouched.
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _sourceGroups.clear();
    }
    return setUpSourceGroups(definitions, total);
}

bool SoundEngine::defineSourceGroups(const std::vector<double>& definitions)
{
    std::vector<int> counts;
    // Converting NaN or an out-of-range double to int is undefined, so such a count becomes 0. The
    // empty group stays in the list, which keeps the ids of the groups after it. A fraction is
    // cut: 2.9 gives 2.
    for (double d : definitions)
        counts.push_back(std::isfinite(d) && d >= 0.0 && d <= kMaxSources ? static_cast<int>(d) : 0);
    return defineSourceGroups(counts.data(), static_cast<int>(counts.size()));
}

bool SoundEngine::defineSourceGroups(const int* definitions, int total)
{
    if (total < 0 || (total > 0 && !definitions))
        return false;
    return redefineSourceGroups(definitions, total);
}

void SoundEngine::lockSource(int sourceIndex, bool lock)
{
    for (SourceGroup& group : _sourceGroups) {
        for (int& slot : group.slotStates) {
            // Source 3, for example, has slot 6 when free and 7 when locked. A source sits in at
            // most one group, so the search ends at the first match; a source in no group is left
            // alone.
            if ((slot >> 1) != sourceIndex)
                continue;
            slot = lock ? (slot | 1) : (slot & ~1);
            return;
        }
    }
}

void SoundEngine::setSourceGroupNonInterruptible(int groupId, bool nonInterruptible)
{
    if (groupId >= 0 && groupId < static_cast<int>(_sourceGroups.size()))
        _sourceGroups[static_cast<size_t>(groupId)].nonInterruptible = nonInterruptible;
}

void SoundEngine::setSourceGroupEnabled(int groupId, bool silenced)
{
    if (groupId < 0 || groupId >= static_cast<int>(_sourceGroups.size()))
        return;
    // Here true silences the group and stops it, and false lets it play again. sourceGroupEnabled
    // returns the same flag, so true there also means silenced.
    _sourceGroups[static_cast<size_t>(groupId)].silenced = silenced;
    if (silenced)
        stopSourceGroup(groupId);
}

bool SoundEngine::sourceGroupEnabled(int groupId)
{
    if (groupId < 0 || groupId >= static_cast<int>(_sourceGroups.size()))
        return false;
    return _sourceGroups[static_cast<size_t>(groupId)].silenced;
}

void SoundEngine::stopSourceGroup(int groupId)
{
    if (!_functioning || groupId < 0 || groupId >= static_cast<int>(_sourceGroups.size()))
        return;
    makeContextCurrent();
    // The shift drops the lock bit, so sources held by a SoundSource are stopped as well.
    for (int slot : _sourceGroups[static_cast<size_t>(groupId)].slotStates)
        alSourceStop(_sources[slot >> 1].sourceId);
    alGetError();
}

int SoundEngine::sourceGroupNextIndex(int groupId) const
{
    if (groupId < 0 || groupId >= static_cast<int>(_sourceGroups.size()))
        return -1;
    return _sourceGroups[static_cast<size_t>(groupId)].nextIndex;
}

// Picks a source in rotation, skipping locked slots. With three slots, nextIndex 1 and slot 1
// locked, the scan takes slot 2, and nextIndex becomes 3 and wraps to 0. The caller makes the
// context current first, since the scan may ask AL for a source's state.
uint32_t SoundEngine::sourceIndexForSourceGroup(int groupId)
{
    if (groupId < 0 || groupId >= static_cast<int>(_sourceGroups.size()))
        return kResultNoSource;
    SourceGroup& group = _sourceGroups[static_cast<size_t>(groupId)];
    const int slotCount = static_cast<int>(group.slotStates.size());
    if (slotCount == 0)
        return kResultNoSource;
    uint32_t chosen = kResultNoSource;
    group.scanIndex = group.nextIndex;
    for (;;) {
        const int slot = group.slotStates[static_cast<size_t>(group.scanIndex)];
        if ((slot & 1) == 0) {
            const int index = slot >> 1;
            // An interruptible group gives up its next unlocked source even if it is playing; a
            // non-interruptible one accepts only an idle source.
            if (!group.nonInterruptible || !isSourcePlaying(_sources[index].sourceId)) {
                chosen = static_cast<uint32_t>(index);
                group.nextIndex = group.scanIndex + 1;
                break;
            }
        }
        if (++group.scanIndex >= slotCount)
            group.scanIndex = 0;
        // Back at the starting slot after a full lap, so no slot was free. nextIndex is kept below
        // the slot count, or this test might not be met.
        if (group.scanIndex == group.nextIndex)
            break;
    }
    if (group.nextIndex >= slotCount)
        group.nextIndex = 0;
    return chosen;
}

// ---- Playing

uint32_t SoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    // Under the buffer lock: a load on the loader thread may grow the table or detach sources meanwhile.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!_enabled || !_functioning || !validBufferIndex(soundId) ||
        _buffers[static_cast<size_t>(soundId)].loadState != kBufferLoaded)
        return kResultMuted;
    const ALuint bufferName = _buffers[static_cast<size_t>(soundId)].bufferId;
    if (sourceGroupId >= 0 && sourceGroupId < static_cast<int>(_sourceGroups.size()) &&
        _sourceGroups[static_cast<size_t>(sourceGroupId)].silenced)
        return kResultMuted;
    makeContextCurrent();
    const uint32_t index = sourceIndexForSourceGroup(sourceGroupId);
    if (index == kResultNoSource)
        return kResultNoSource;
    SourceInfo& source = _sources[index];
    alGetError();
    // AL refuses a new buffer on a playing source.
    if (isSourcePlaying(source.sourceId))
        alSourceStop(source.sourceId);
    alSourcei(source.sourceId, AL_BUFFER, static_cast<ALint>(bufferName));
    alSourcef(source.sourceId, AL_PITCH, pitch);
    alSourcei(source.sourceId, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source.sourceId, AL_GAIN, gain);
    // Pan is the x position, with 0 in the centre. AL does not position buffers with more than one
    // channel, so it has no effect on stereo sounds.
    alSource3f(source.sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    // Drops errors from the settings above, so the check below tells only whether playing failed.
    // A pitch or gain that AL rejects leaves the source's earlier value in force.
    alGetError();
    alSourcePlay(source.sourceId);
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR) {
        // Recorded so that unloadBuffer can find and detach this source.
        source.attachedBuffer = bufferName;
        return source.sourceId;
    }
    _lastErrorCode = error;
    // Observers run here with the buffer lock held; the mutex is recursive, so they may use the
    // engine from this thread.
    if (alcGetCurrentContext() == nullptr)
        Notices::post(kNoticeBadAlContext);
    return kResultNoSource;
}

void SoundEngine::stopSound(uint32_t sourceId)
{
    if (!_functioning)
        return;
    makeContextCurrent();
    alSourceStop(sourceId);
    // An id that names no source raises an AL error, which is cleared here so that a later check
    // does not mistake it for its own.
    alGetError();
}

void SoundEngine::pauseSound(uint32_t sourceId)
{
    if (!_functioning)
        return;
    makeContextCurrent();
    alSourcePause(sourceId);
    alGetError();
}

void SoundEngine::resumeSound(uint32_t sourceId)
{
    if (!_functioning)
        return;
    makeContextCurrent();
    ALint state = AL_INITIAL;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Playing a source that is already playing would restart it from the beginning, and a stopped
    // one would start again, so only a paused source is resumed.
    if (state == AL_PAUSED)
        alSourcePlay(sourceId);
    alGetError();
}

void SoundEngine::stopAllSounds()
{
    makeContextCurrent();
    for (int i = 0; i < _sourceTotal; ++i)
        alSourceStop(_sources[i].sourceId);
    alGetError();
}

void SoundEngine::pauseAllSounds()
{
    for (int i = 0; i < _sourceTotal; ++i)
        pauseSound(_sources[i].sourceId);
}

void SoundEngine::resumeAllSounds()
{
    // Sounds paused singly before pauseAllSounds resume too, as nobody records which call paused
    // them.
    for (int i = 0; i < _sourceTotal; ++i)
        resumeSound(_sources[i].sourceId);
}

std::unique_ptr<SoundSource> SoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!_functioning)
        return nullptr;
    makeContextCurrent();
    const uint32_t index = sourceIndexForSourceGroup(sourceGroupId);
    if (index == kResultNoSource)
        return nullptr;
    auto source = std::make_unique<SoundSource>(_sources[index].sourceId, static_cast<int>(index), this);
    // While locked, the source is skipped by the group's scan, so playSound cannot take it. If
    // attaching fails below, destroying the SoundSource unlocks it again.
    lockSource(static_cast<int>(index), true);
    if (!soundSourceAttachToBuffer(source.get(), soundId))
        return nullptr;
    // The source may carry settings from an earlier sound, so they are reset.
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    return source;
}

bool SoundEngine::soundSourceAttachToBuffer(SoundSource* source, int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // Only a loaded buffer: an id past the table or never loaded has no name worth attaching.
    if (!validBufferIndex(soundId) || _buffers[static_cast<size_t>(soundId)].loadState != kBufferLoaded)
        return false;
    const ALuint bufferName = _buffers[static_cast<size_t>(soundId)].bufferId;
    makeContextCurrent();
    const ALuint name = source->sourceId();
    if (isSourcePlaying(name))
        alSourceStop(name);
    alGetError();
    alSourcei(name, AL_BUFFER, static_cast<ALint>(bufferName));
    if (lastAlError() != AL_NO_ERROR)
        return false;
    // Keeps the record that unloadBuffer searches in step with AL.
    _sources[source->sourceIndex()].attachedBuffer = bufferName;
    source->recordSoundId(soundId);
    return true;
}

void SoundEngine::soundSourcePreRelease(SoundSource* source)
{
    lockSource(source->sourceIndex(), false);
}

// ---- SoundSource

SoundSource::SoundSource(uint32_t sourceId, int sourceIndex, SoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine)
{
    _engine->makeContextCurrent();
    // Gives the remembered gain a real value from the start instead of one chosen here.
    alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    alGetError();
}

SoundSource::~SoundSource()
{
    // Gives the slot back to its group without stopping the source, so a playing sound goes on
    // until it ends or the source is taken. The engine must still exist.
    _engine->soundSourcePreRelease(this);
}

float SoundSource::pitch()
{
    _engine->makeContextCurrent();
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    // Overwritten by each AL call of this object, successes included, unlike the engine's stored
    // code.
    _lastError = alGetError();
    return value;
}

void SoundSource::setPitch(float pitch)
{
    _engine->makeContextCurrent();
    alSourcef(_sourceId, AL_PITCH, pitch);
    _lastError = alGetError();
}

float SoundSource::gain()
{
    if (_mute)
        return _preMuteGain;
    _engine->makeContextCurrent();
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    _lastError = alGetError();
    return value;
}

void SoundSource::setGain(float gain)
{
    if (_mute) {
        // While muted, the gain is only remembered, and unmuting applies it.
        _preMuteGain = gain;
        return;
    }
    _engine->makeContextCurrent();
    alSourcef(_sourceId, AL_GAIN, gain);
    _lastError = alGetError();
}

float SoundSource::pan()
{
    _engine->makeContextCurrent();
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    _lastError = alGetError();
    // The counterpart of setPan, which stores the pan as x.
    return x;
}

void SoundSource::setPan(float pan)
{
    _engine->makeContextCurrent();
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    _lastError = alGetError();
}

bool SoundSource::looping()
{
    _engine->makeContextCurrent();
    ALint value = 0;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    _lastError = alGetError();
    return value != 0;
}

void SoundSource::setLooping(bool looping)
{
    _engine->makeContextCurrent();
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    _lastError = alGetError();
}

bool SoundSource::isPlaying()
{
    _engine->makeContextCurrent();
    const bool playing = isSourcePlaying(_sourceId);
    _lastError = alGetError();
    return playing;
}

bool SoundSource::transport(void (*operation)(unsigned))
{
    _engine->makeContextCurrent();
    // The operations passed in capture nothing, so they convert to a plain function pointer.
    operation(_sourceId);
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

bool SoundSource::play()
{
    // A disabled source refuses to play without calling AL, so _lastError keeps its earlier value.
    if (!_enabled)
        return false;
    if (transport([](unsigned s) { alSourcePlay(s); }))
        return true;
    if (alcGetCurrentContext() == nullptr)
        Notices::post(kNoticeBadAlContext);
    return false;
}

bool SoundSource::stop()
{
    return transport([](unsigned s) { alSourceStop(s); });
}

bool SoundSource::pause()
{
    return transport([](unsigned s) { alSourcePause(s); });
}

bool SoundSource::rewind()
{
    return transport([](unsigned s) { alSourceRewind(s); });
}

void SoundSource::setSoundId(int soundId)
{
    // If the id is not loaded, the source keeps its old buffer and sound id.
    _engine->soundSourceAttachToBuffer(this, soundId);
}

float SoundSource::durationInSeconds()
{
    // Looks the slot up by id on each call, so the answer follows a reload of that slot and is -1
    // while nothing is loaded there.
    return _engine->bufferDurationInSeconds(_soundId);
}

void SoundSource::setMute(bool mute)
{
    if (mute == _mute)
        return;
    if (mute) {
        // The order matters: setGain reaches AL only while _mute is false, so the 0 is written
        // before the flag is set, and unmuting clears the flag before restoring the gain.
        _preMuteGain = gain();
        setGain(0.0f);
        _mute = true;
    } else {
        _mute = false;
        setGain(_preMuteGain);
    }
}

void SoundSource::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    // Uses stop rather than pause, so enabling again does not continue the sound; the caller has
    // to play it anew.
    if (!enabled)
        stop();
}

} // namespace gx::simple_audio
