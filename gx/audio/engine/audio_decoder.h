#pragma once
// Decoding a sound file into interleaved signed 16-bit PCM frames, one block at a time.

#include <cstdint>
#include <memory>

namespace gx {
class AudioFile;

namespace experimental {

/**
 * Reads one or two channels of 16-bit PCM at the file's own rate, from any file the platform's audio service opens. A
 * decoder belongs to the thread that made it; several decoders may read one file at once.
 */
class AudioDecoder
{
public:
    /** The frame number that read and seek refuse. */
    static constexpr uint32_t INVALID_FRAME_INDEX = 0xFFFFFFFFu;

    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    /** Opens a file by its full UTF-8 path; false, with a printed reason and nothing left open, on failure. */
    bool open(const char* path);
    void close();
    bool isOpened() const { return m_opened; }

    /** Reads up to `framesToRead` frames into pcmBuf; the frames read, 0 at the end or on failure. */
    uint32_t read(uint32_t framesToRead, char* pcmBuf);
    /** Reads until `framesToRead` frames or the end, zero-filling the rest of the buffer; the frames read. */
    uint32_t readFixedFrames(uint32_t framesToRead, char* pcmBuf);
    /** Moves to a frame; false when not open, for INVALID_FRAME_INDEX, or when the file cannot seek there. */
    bool seek(uint32_t frameOffset);

    uint32_t getTotalFrames() const { return m_totalFrames; }
    uint32_t getBytesPerFrame() const { return m_bytesPerFrame; }
    uint32_t getSampleRate() const { return m_sampleRate; }
    uint32_t getChannelCount() const { return m_channelCount; }

private:
    bool fail();

    bool m_opened = false;
    std::unique_ptr<AudioFile> m_file;
    uint32_t m_totalFrames = 0;
    uint32_t m_bytesPerFrame = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_channelCount = 0;
};

} // namespace experimental
} // namespace gx
