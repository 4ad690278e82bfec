#pragma once
// Between file paths and the sound engine: finding a path under the resource root, decoding a file into PCM with an
// OpenAL format, and the buffer manager that maps paths to buffer ids and recycles the ids of released files.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx::simple_audio {

class SoundEngine;

/** Effect files whose PCM would be larger than this are refused. */
constexpr uint64_t kMaxAudioDataBytes = uint64_t{32} << 20;

class Utilities
{
public:
    Utilities() = delete;
    /** An absolute path as it is; else the file under the resource root when it is there; else the path as given. */
    static std::string fullPathFromRelativePath(const std::string& path);
};

/** PCM ready for an OpenAL buffer. */
struct AudioData
{
    std::vector<uint8_t> bytes;
    /** kFormatMono8 .. kFormatStereo16. */
    int format = 0;
    int frequency = 0;
};

/** "wav" in any case or no extension: the linear-PCM loader; any other extension: the converting loader. */
bool loadOpenALAudioData(const std::string& path, AudioData& out);
/** 8- or 16-bit little-endian integer PCM, one or two channels, as stored. */
bool loadLinearPcmFile(const std::string& path, AudioData& out);
/** Anything the platform decodes, as 16-bit PCM, one or two channels. */
bool loadConvertedAudioFile(const std::string& path, AudioData& out);

/** Maps paths to buffer ids of one sound engine. Ids grow from 0 and are reused last-freed first. */
class BufferManager
{
public:
    explicit BufferManager(SoundEngine* soundEngine);
    BufferManager(const BufferManager&) = delete;
    BufferManager& operator=(const BufferManager&) = delete;

    /** The id loaded for the exact path text; with create, loads it on first use; -1 when none can be had. */
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);
    int nextBufferId() const { return _nextBufferId; }
    const std::vector<int>& freedBuffers() const { return _freedBuffers; }

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    SoundEngine* _soundEngine;
    int _nextBufferId = 0;
};

} // namespace gx::simple_audio
