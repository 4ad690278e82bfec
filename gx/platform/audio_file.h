#pragma once
// Reading sound files as interleaved signed 16-bit PCM: the target's decoding service, behind one narrow seam.

#include <cstdint>
#include <functional>
#include <memory>

namespace gx {

/** A sound file's stored format, as the file reports it. */
struct AudioFileFormat
{
    double sampleRate = 0.0;
    uint32_t channels = 0;
    /** Whether the samples are stored as plain integer PCM (not compressed, not floating point). */
    bool linearPcm = false;
    /** Stored bits per sample (8, 16, 24, 32), 0 when the format has none. */
    uint32_t bitsPerChannel = 0;
    /** Whether the stored samples are big-endian. */
    bool bigEndian = false;
};

/** One open sound file; used by one thread at a time, closed when destroyed. */
class AudioFile
{
public:
    virtual ~AudioFile() = default;

    /** The stored format; 0 on success, else the target's error status. */
    virtual int fileFormat(AudioFileFormat& outFormat) = 0;
    /** Asks for 16-bit signed, packed, native-order frames at this rate and channel count; 0 on success. */
    virtual int setClientFormat(double sampleRate, uint32_t channels) = 0;
    /** The length in frames (may be 0 or less for a broken file); 0 on success. */
    virtual int lengthFrames(int64_t& outFrames) = 0;
    /** Reads up to `frames` frames into `pcm` (frames × channels samples); sets the frames read; 0 on success. */
    virtual int read(uint32_t frames, int16_t* pcm, uint32_t& outFramesRead) = 0;
    /** Moves the read position to a frame; 0 on success. */
    virtual int seek(int64_t frame) = 0;
};

/** Opens a sound file by its full path; null with a non-zero status when it cannot be read. */
std::unique_ptr<AudioFile> openAudioFile(const char* path, int& outStatus);

namespace detail {

using AudioFileOpener = std::function<std::unique_ptr<AudioFile>(const char* path, int& outStatus)>;

/** The target's own opener, which openAudioFile calls unless a test put another in its place. */
std::unique_ptr<AudioFile> openPlatformAudioFile(const char* path, int& outStatus);
/** Test seam: every later openAudioFile goes to this opener; an empty one restores the target's. */
void setAudioFileOpener(AudioFileOpener opener);

} // namespace detail
} // namespace gx
