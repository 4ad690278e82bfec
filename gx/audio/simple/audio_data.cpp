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
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The last component's extension, without the dot; empty when it has none.
std::string pathExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size())
        return "";
    return path.substr(dot + 1);
}

// Reads every frame as 16-bit samples; false when the size would pass the cap or a read fails.
bool readAllFrames(AudioFile& file, uint32_t channels, uint32_t bytesPerSample, std::vector<int16_t>& pcm)
{
    int64_t frames = 0;
    if (file.lengthFrames(frames) != 0 || frames < 0)
        return false;
    const uint64_t bytes = static_cast<uint64_t>(frames) * channels * bytesPerSample;
    if (bytes > kMaxAudioDataBytes)
        return false;
    pcm.assign(static_cast<size_t>(frames) * channels, 0);
    uint32_t read = 0;
    if (frames > 0 && file.read(static_cast<uint32_t>(frames), pcm.data(), read) != 0)
        return false;
    pcm.resize(static_cast<size_t>(read) * channels);
    return true;
}

// One or two channels of PCM. As stored: only 8- or 16-bit little-endian integer PCM, kept at its sample size (8-bit
// stays unsigned, as OpenAL's 8-bit formats are); otherwise anything the platform decodes, as 16-bit.
bool loadPcm(const std::string& path, bool asStored, AudioData& out)
{
    int status = 0;
    std::unique_ptr<AudioFile> file = openAudioFile(path.c_str(), status);
    if (!file)
        return false;
    AudioFileFormat format;
    if (file->fileFormat(format) != 0 || format.channels > 2 || format.channels < 1)
        return false;
    const bool plainSize = format.bitsPerChannel == 8 || format.bitsPerChannel == 16;
    if (asStored && (!format.linearPcm || format.bigEndian || !plainSize))
        return false;
    const uint32_t bytesPerSample = asStored ? format.bitsPerChannel / 8 : 2;
    std::vector<int16_t> pcm;
    if (file->setClientFormat(format.sampleRate, format.channels) != 0 ||
        !readAllFrames(*file, format.channels, bytesPerSample, pcm))
        return false;
    if (bytesPerSample == 1) {
        out.bytes.resize(pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i)
            out.bytes[i] = static_cast<uint8_t>((pcm[i] >> 8) + 128);
    } else {
        out.bytes.resize(pcm.size() * 2);
        std::memcpy(out.bytes.data(), pcm.data(), out.bytes.size());
    }
    const bool stereo = format.channels > 1;
    out.format = bytesPerSample == 2 ? (stereo ? kFormatStereo16 : kFormatMono16)
                                     : (stereo ? kFormatStereo8 : kFormatMono8);
    out.frequency = static_cast<int>(format.sampleRate);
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
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (!_soundEngine->loadBuffer(soundId, filePath)) {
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
