#pragma once
// gx::simple_audio::SoundEngine: short sounds held whole in OpenAL buffers, played on a fixed pool of at most 32
// sources that source groups hand out round-robin. The engine owns its device and context and makes that context current at the
// start of every operation, so another OpenAL user in the process does not receive its calls.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gx::simple_audio {

/** What a play answers when nothing plays: the engine is off, not functioning or the buffer is not loaded. */
constexpr uint32_t kResultMuted = 0xFEEDBAB;
/** What a play answers when no source could be had or the play failed. */
constexpr uint32_t kResultNoSource = 0xFEEDFAC;

constexpr int kBufferEmpty = 0;
constexpr int kBufferLoaded = 1;
constexpr int kBufferFailed = 2;

constexpr int kMaxSources = 32;
constexpr int kInitialBuffers = 64;
constexpr int kBufferGrowth = 16;

/** OpenAL's PCM formats. */
constexpr int kFormatMono8 = 0x1100;
constexpr int kFormatMono16 = 0x1101;
constexpr int kFormatStereo8 = 0x1102;
constexpr int kFormatStereo16 = 0x1103;

/** Anything that follows mute and enabled switches. */
class AudioInterruptProtocol
{
public:
    virtual ~AudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

struct BufferLoadRequest
{
    std::string filePath;
    int soundId = -1;
};

class SoundSource;

class SoundEngine : public AudioInterruptProtocol
{
public:
    /** Opens the device and context, generates 64 buffer names and up to 32 sources (not functioning without a
     *  device: later loads try again). */
    SoundEngine();
    ~SoundEngine() override;
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    /** The output rate engines made later ask for (44100 until set). */
    static void setMixerSampleRate(float hertz);

    float masterGain();
    void setMasterGain(float gain);
    bool mute() const override;
    void setMute(bool mute) override;
    bool enabled() const override;
    void setEnabled(bool enabled) override;
    /** The ALCcontext, or null. */
    void* openALContext() const;
    int lastErrorCode() const;
    bool functioning() const;
    float asynchLoadProgress() const;
    void setAsynchLoadProgress(float progress);
    bool getGainWorks() const;
    int sourceTotal() const;
    uint64_t sourceGroupTotal() const;
    int bufferTotal() const;

    // ---- Buffers (thread-safe: loads are serialised)

    /** Loads a file into the buffer id (the table grows for an id past its end); false on any failure. */
    bool loadBuffer(int soundId, const std::string& filePath);
    /** Hands PCM to the buffer id; the caller keeps the data. */
    bool loadBufferFromData(int soundId, const void* data, int format, int size, int frequency);
    /** Loads the requests in order on the engine's loader thread, then posts "kCDN_AsynchLoadComplete" there. */
    void loadBuffersAsynchronously(std::vector<BufferLoadRequest> requests);
    /** Waits until the loader thread is done (the destructor does too). */
    void waitForAsynchronousLoads();
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    /** -1 for an invalid id; 0 for an unknown format. */
    float bufferDurationInSeconds(int soundId);
    int bufferSizeInBytes(int soundId);
    int bufferFrequencyInHertz(int soundId);

    // ---- Source groups

    /** Non-numbers count 0. False when the definitions name more sources than exist. */
    bool defineSourceGroups(const std::vector<double>& definitions);
    bool defineSourceGroups(const int* definitions, int total);
    void setSourceGroupNonInterruptible(int groupId, bool nonInterruptible);
    void setSourceGroupEnabled(int groupId, bool silenced);
    /** The group's silenced flag, as stored by setSourceGroupEnabled (false for an unknown group). */
    bool sourceGroupEnabled(int groupId);
    void stopSourceGroup(int groupId);
    /** Where the group's next search starts; -1 for an unknown group. */
    int sourceGroupNextIndex(int groupId) const;

    // ---- Playing

    /** The source name the sound plays on, kResultMuted or kResultNoSource. */
    uint32_t playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(uint32_t sourceId);
    void pauseSound(uint32_t sourceId);
    void resumeSound(uint32_t sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    /** A source for the caller's exclusive use with the buffer attached; null when none can be had. */
    std::unique_ptr<SoundSource> soundSourceForSound(int soundId, int sourceGroupId);

    // ---- Used by SoundSource and the audio manager

    bool soundSourceAttachToBuffer(SoundSource* source, int soundId);
    void soundSourcePreRelease(SoundSource* source);
    void lockSource(int sourceIndex, bool lock);
    /** Makes the engine's context current unless an interruption suspended it. */
    void makeContextCurrent() const;
    /** An interruption takes the context away (none current) until it is resumed (the engine's current again). */
    void suspendContext();
    void resumeContext();
    bool contextSuspended() const;

private:
    struct BufferInfo
    {
        uint32_t bufferId = 0;
        int loadState = kBufferEmpty;
        int format = 0;
        int sizeInBytes = 0;
        int frequencyInHertz = 0;
    };
    struct SourceInfo
    {
        bool usable = false;
        uint32_t sourceId = 0;
        uint32_t attachedBuffer = 0;
    };
    struct SourceGroup
    {
        int nextIndex = 0;
        int scanIndex = 0;
        bool silenced = false;
        bool nonInterruptible = false;
        std::vector<int> slotStates;
    };

    void lazyInitOpenAL();
    bool initOpenAL();
    void generateBuffers(int first, int last);
    void generateSources();
    bool resizeBuffers(int total);
    bool setUpSourceGroups(const int* definitions, int total);
    bool redefineSourceGroups(const int* definitions, int total);
    uint32_t sourceIndexForSourceGroup(int groupId);
    void testGetGain();
    bool validBufferIndex(int soundId) const;
    int lastAlError();

    std::vector<BufferInfo> _buffers;
    SourceInfo _sources[kMaxSources];
    std::vector<SourceGroup> _sourceGroups;
    void* _device = nullptr;
    void* _context = nullptr;
    float _preMuteGain = 1.0f;
    mutable std::recursive_mutex _mutexBufferLoad;
    std::mutex _asynchMutex;
    std::thread _loader;
    bool _mute = false;
    bool _enabled = true;
    // Written by the loader thread too.
    std::atomic<int> _lastErrorCode{0};
    std::atomic<bool> _functioning{false};
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;
    bool _suspended = false;
};

/** One OpenAL source held for its owner's exclusive use; destroying it gives the source back to the groups. */
class SoundSource : public AudioInterruptProtocol
{
public:
    SoundSource(uint32_t sourceId, int sourceIndex, SoundEngine* engine);
    ~SoundSource() override;
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    float pitch();
    void setPitch(float pitch);
    float gain();
    void setGain(float gain);
    float pan();
    void setPan(float pan);
    bool looping();
    void setLooping(bool looping);
    bool isPlaying();
    bool play();
    bool stop();
    bool pause();
    bool rewind();
    int soundId() const { return _soundId; }
    void setSoundId(int soundId);
    void recordSoundId(int soundId) { _soundId = soundId; }
    float durationInSeconds();
    int lastError() const { return _lastError; }
    uint32_t sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool transport(void (*operation)(unsigned));

    int _lastError = 0;
    uint32_t _sourceId;
    int _sourceIndex;
    SoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};

} // namespace gx::simple_audio
