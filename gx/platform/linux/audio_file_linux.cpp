// Sound files through libsndfile, which reads WAV, AIFF, CAF, FLAC, Ogg Vorbis, Opus and MP3 and converts every sample
// format to 16-bit itself.
#include "gx/platform/audio_file.h"

#include <sndfile.h>

namespace gx {
namespace {

// libsndfile keeps its own status numbers; 0 means success, so a failure that reports none is given this one.
constexpr int kUnknownError = -1;

int statusOf(SNDFILE* file)
{
    int status = sf_error(file);
    return status != 0 ? status : kUnknownError;
}

// How the samples are stored, from libsndfile's format word: RIFX (big-endian WAV) and AIFF (unless marked
// little-endian) are big-endian.
void describeStorage(int format, AudioFileFormat& out)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        out.bitsPerChannel = 8;
        break;
    case SF_FORMAT_PCM_16:
        out.bitsPerChannel = 16;
        break;
    case SF_FORMAT_PCM_24:
        out.bitsPerChannel = 24;
        break;
    case SF_FORMAT_PCM_32:
        out.bitsPerChannel = 32;
        break;
    default:
        out.bitsPerChannel = 0;
        break;
    }
    out.linearPcm = out.bitsPerChannel != 0;
    const int endian = format & SF_FORMAT_ENDMASK;
    const int major = format & SF_FORMAT_TYPEMASK;
    out.bigEndian = endian == SF_ENDIAN_BIG ||
                    ((major == SF_FORMAT_AIFF) && endian != SF_ENDIAN_LITTLE && out.bitsPerChannel > 8);
}

class SndAudioFile final : public AudioFile
{
public:
    SndAudioFile(SNDFILE* file, const SF_INFO& info) : m_file(file), m_info(info) {}
    ~SndAudioFile() override { sf_close(m_file); }

    int fileFormat(AudioFileFormat& outFormat) override
    {
        outFormat.sampleRate = m_info.samplerate;
        outFormat.channels = m_info.channels > 0 ? static_cast<uint32_t>(m_info.channels) : 0;
        describeStorage(m_info.format, outFormat);
        return 0;
    }

    int setClientFormat(double sampleRate, uint32_t channels) override
    {
        // No resampling or remixing: the client format must keep the file's rate and channels.
        if (sampleRate != m_info.samplerate || static_cast<int>(channels) != m_info.channels)
            return kUnknownError;
        return 0;
    }

    int lengthFrames(int64_t& outFrames) override
    {
        outFrames = m_info.frames;
        return 0;
    }

    int read(uint32_t frames, int16_t* pcm, uint32_t& outFramesRead) override
    {
        sf_count_t got = sf_readf_short(m_file, pcm, frames);
        if (got < 0)
            return statusOf(m_file);
        outFramesRead = static_cast<uint32_t>(got);
        return 0;
    }

    int seek(int64_t frame) override { return sf_seek(m_file, frame, SEEK_SET) < 0 ? statusOf(m_file) : 0; }

private:
    SNDFILE* m_file;
    SF_INFO m_info;
};

} // namespace

std::unique_ptr<AudioFile> detail::openPlatformAudioFile(const char* path, int& outStatus)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        outStatus = statusOf(nullptr);
        return nullptr;
    }
    // near silence.
    outStatus = 0;
    return std::make_unique<SndAudioFile>(file, info);
}

} // namespace gx
