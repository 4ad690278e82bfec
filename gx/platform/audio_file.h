#pragma once
// Reading sound files as interleaved signed 16-bit PCM: the target's decoding service, behind one narrow seam.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

/** Where opening or reading a file for PCM stopped; NONE when nothing failed. */
enum class AudioPcmStep
{
    NONE,
    OPEN,
    FILE_FORMAT,
    FORMAT_REFUSED,
    CLIENT_FORMAT,
    LENGTH,
    TOO_LONG,
    READ,
};

/**
 * Judges a file's stored format before anything is decoded: the bytes one sample takes once the caller keeps it (what a
 * size limit counts), or 0 to refuse the file.
 */
using AudioFormatCheck = std::function<uint32_t(const AudioFileFormat& stored)>;

/** A file opened for 16-bit PCM at its own rate and channel count. */
struct AudioPcmSource
{
    std::unique_ptr<AudioFile> file;
    AudioFileFormat format;
    /** The length the file reports, which may be 0 or less for a broken file. */
    int64_t frames = 0;
    /** What the format check answered. */
    uint32_t keptBytesPerSample = 0;
};

/**
 * Opens a file, reads its stored format, lets `check` judge it, asks for 16-bit PCM at the stored rate and channel
 * count and reads the length. The step that failed, with the target's status in outStatus (0 for a refused format), or
 * NONE; on failure no file is left open.
 */
AudioPcmStep openAudioFileForPcm(const char* path, const AudioFormatCheck& check, AudioPcmSource& out, int& outStatus);

/** A whole file as interleaved 16-bit PCM. */
struct AudioFilePcm
{
    AudioFileFormat format;
    std::vector<int16_t> samples;
    /** Frames read: samples.size() / channels. */
    uint32_t frames = 0;
    uint32_t keptBytesPerSample = 0;
};

/**
 * The one whole-file read: opens as openAudioFileForPcm does, refuses (TOO_LONG) a negative length or one whose samples
 * at the kept size would pass maxBytes, then reads every frame. A file may end before its reported length.
 */
AudioPcmStep readAudioFilePcm(const char* path, uint64_t maxBytes, const AudioFormatCheck& check, AudioFilePcm& out,
                              int& outStatus);

namespace detail {

using AudioFileOpener = std::function<std::unique_ptr<AudioFile>(const char* path, int& outStatus)>;

/** The target's own opener, which openAudioFile calls unless a test put another in its place. */
std::unique_ptr<AudioFile> openPlatformAudioFile(const char* path, int& outStatus);
/** Test seam: every later openAudioFile goes to this opener; an empty one restores the target's. */
void setAudioFileOpener(AudioFileOpener opener);

} // namespace detail
} // namespace gx
