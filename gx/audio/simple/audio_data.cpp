/*
 * Turns a sound file's path into PCM with an OpenAL format, and hands out the integer ids under
 * which the sound engine holds loaded files. The extension picks one of two loaders, which share a
 * single decoding routine and differ in the source formats they accept and the sample size they
 * keep. The buffer manager does no decoding itself: it asks the engine to load or unload an id and
 * records the result, so its map holds just the paths whose load succeeded.
 */
#include "gx/audio/simple/audio_data.h"

#include "gx/audio/simple/sound_engine.h"
#include "gx/files/file_utils.h"
#include "gx/platform/audio_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace gx::simple_audio {
namespace {

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    // The lengths are compared first because std::equal reads as many characters from b as a has.
    // The casts matter too: tolower is undefined for a negative char.
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The last component's extension, without the dot; empty when it has none.
std::string pathExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "v1.2/hit" gives an empty extension, as
    // does "hit." with nothing after its dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size())
        return "";
    return path.substr(dot + 1);
}

// One or two channels of PCM. As stored: only 8- or 16-bit little-endian integer PCM, kept at its sample size (8-bit
// stays unsigned, as OpenAL's 8-bit formats are); otherwise anything the platform decodes, as 16-bit.
bool loadPcm(const std::string& path, bool asStored, AudioData& out)
{
    // Gives the bytes to keep per sample, 0 for a format this load does not take. A 16-bit stereo
    // file gives 2 either way; a 24-bit one gives 0 as stored and 2 when converting.
    const auto check = [asStored](const AudioFileFormat& format) -> uint32_t {
        if (format.channels > 2 || format.channels < 1)
            return 0;
        const bool plainSize = format.bitsPerChannel == 8 || format.bitsPerChannel == 16;
        if (asStored && (!format.linearPcm || format.bigEndian || !plainSize))
            return 0;
        return asStored ? format.bitsPerChannel / 8 : 2;
    };
    AudioFilePcm pcm;
    int status = 0;
    if (readAudioFilePcm(path.c_str(), kMaxAudioDataBytes, check, pcm, status) != AudioPcmStep::NONE)
        return false;
    const uint32_t bytesPerSample = pcm.keptBytesPerSample;
    const std::vector<int16_t>& samples = pcm.samples;
    if (bytesPerSample == 1) {
        out.bytes.resize(samples.size());
        // The high byte is moved from signed to unsigned: -32768 becomes 0, silence at 0 becomes
        // 128 and 32767 becomes 255.
        for (size_t i = 0; i < samples.size(); ++i)
            out.bytes[i] = static_cast<uint8_t>((samples[i] >> 8) + 128);
    } else {
        out.bytes.resize(samples.size() * 2);
        std::memcpy(out.bytes.data(), samples.data(), out.bytes.size());
    }
    const bool stereo = pcm.format.channels > 1;
    out.format = bytesPerSample == 2 ? (stereo ? kFormatStereo16 : kFormatMono16)
                                     : (stereo ? kFormatStereo8 : kFormatMono8);
    out.frequency = static_cast<int>(pcm.format.sampleRate);
    return true;
}

} // namespace

std::string Utilities::fullPathFromRelativePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    if (path.empty())
        return path;
    FileUtils* files = FileUtils::getInstance();
    const std::string inRoot = files->getDefaultResourceRootPath() + path;
    return files->isFileExist(inRoot) ? inRoot : path;
}

bool loadOpenALAudioData(const std::string& path, AudioData& out)
{
    const std::string extension = pathExtension(path);
    // The choice rests on the name alone, with no second try: a "hit.WAV" holding compressed audio
    // is refused by the linear loader and not passed to the converting one.
    if (!extension.empty() && !equalsIgnoringCase(extension, "wav"))
        return loadConvertedAudioFile(path, out);
    return loadLinearPcmFile(path, out);
}

bool loadLinearPcmFile(const std::string& path, AudioData& out)
{
    return loadPcm(path, true, out);
}

bool loadConvertedAudioFile(const std::string& path, AudioData& out)
{
    return loadPcm(path, false, out);
}

BufferManager::BufferManager(SoundEngine* soundEngine) : _soundEngine(soundEngine)
{
    _loadedBuffers.reserve(64);
}

int BufferManager::bufferForFile(const std::string& filePath, bool create)
{
    auto it = _loadedBuffers.find(filePath);
    if (it != _loadedBuffers.end())
        return it->second;
    if (!create)
        return -1;
    int soundId;
    // With ids 0 and 1 loaded, releasing 0 makes the next new file take 0 again; with no released
    // id left it would take 2.
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (!_soundEngine->loadBuffer(soundId, filePath)) {
        // The id goes back on the list even if it was newly counted, so a failed load leaves no
        // gap in the numbering.
        _freedBuffers.push_back(soundId);
        return -1;
    }
    _loadedBuffers.emplace(filePath, soundId);
    return soundId;
}

void BufferManager::releaseBufferForFile(const std::string& filePath)
{
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1)
        return;
    _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(filePath);
    _freedBuffers.push_back(soundId);
}

} // namespace gx::simple_audio
