/*
 * Decodes a sound file to 16-bit PCM through the platform's audio file layer. A successful open
 * fills in the rate, channel count, frame size and length, and sets the opened flag last; read and
 * seek refuse to work without that flag. Reading continues from the file's current position, which
 * seek moves. AudioCache uses this to look for frames past the reported end, return to the start
 * and decode the whole, or to fill its streaming blocks.
 */
#include "gx/audio/engine/audio_decoder.h"

#include "gx/audio/engine/internal/audio_print.h"
#include "gx/platform/audio_file.h"
#include "gx/base/string_utils.h"

#include <cstring>
#include <string>

namespace gx::experimental {
namespace {

constexpr int noErr = 0;

// Prints "E/AudioDecoder (<tag>): (<condition>) failed, message: <text>" to standard output when the check failed, and
// returns whether it did. The condition's text is the caller's, so the lines keep their established wording.
#define GX_DECODER_CHECK(cond, tag, condText, ...)                                                                     \
    ((cond) ? (detail::printAudioText("E/AudioDecoder (" #tag "): (" condText ") failed, message: " __VA_ARGS__),     \
               true)                                                                                                   \
            : false)

} // namespace

AudioDecoder::AudioDecoder() = default;

AudioDecoder::~AudioDecoder()
{
    close();
}

// Returns false on every path so that open can end with "return fail()". Clearing all the
// properties together keeps a half-finished open from leaving the values of a file that is no
// longer held.
bool AudioDecoder::fail()
{
    m_file.reset();
    m_opened = false;
    m_totalFrames = m_bytesPerFrame = m_sampleRate = m_channelCount = 0;
    return false;
}

bool AudioDecoder::open(const char* path)
{
    // The previous file is dropped before the new path is looked at, so even an invalid path
    // leaves the decoder closed.
    close();
    if (GX_DECODER_CHECK(path == nullptr || strlen(path) == 0, 57, "path == nullptr || strlen(path) == 0",
                         "Invalid path!\n"))
        return false;
    // The platform takes the path as UTF-8 text; anything else cannot name a file there.
    std::u32string unused;
    bool isUtf8 = StringUtils::UTF8ToUTF32(path, unused);
    const char* fileURL = isUtf8 ? path : nullptr;
    if (GX_DECODER_CHECK(fileURL == nullptr, 62, "fileURL == nullptr", "Converting path to CFURLRef failed!\n"))
        return false;

    // The format checks print their own reasons; the other steps are told apart below.
    const auto check = [path](const AudioFileFormat& fileFormat) -> uint32_t {
        if (GX_DECODER_CHECK(fileFormat.channels > 2, 73, "fileFormat.mChannelsPerFrame > 2",
                             "Unsupported Format, channel count is greater than stereo!\n"))
            return 0;
        // A rate below 1 Hz makes every duration and block size meaningless.
        if (GX_DECODER_CHECK(fileFormat.sampleRate < 1.0 || fileFormat.channels == 0, 74,
                             "fileFormat.mSampleRate < 1", "Unsupported Format, sample rate %g with %u channels: %s\n",
                             fileFormat.sampleRate, fileFormat.channels, path))
            return 0;
        return 2;
    };
    AudioPcmSource source;
    int status = 0;
    // The result names the step that stopped the opening, NONE meaning success. The cases print
    // only for a non-zero status, so a stop with status zero adds no line of its own, except for
    // OPEN.
    switch (openAudioFileForPcm(fileURL, check, source, status)) {
    case AudioPcmStep::NONE:
        break;
    case AudioPcmStep::OPEN:
        // Without this, a failed opening that carries no error code would pass the check below and
        // print nothing.
        if (status == noErr)
            status = -1;
        (void)GX_DECODER_CHECK(status != noErr, 65, "status != noErr", "ExtAudioFileOpenURL FAILED, Error = %d\n",
                               status);
        return fail();
    case AudioPcmStep::FILE_FORMAT:
        (void)GX_DECODER_CHECK(status != noErr, 72, "status != noErr",
                               "ExtAudioFileGetProperty(kExtAudioFileProperty_"
                               "FileDataFormat) FAILED, Error = %d\n",
                               status);
        return fail();
    case AudioPcmStep::CLIENT_FORMAT:
        (void)GX_DECODER_CHECK(status != noErr, 92, "status != noErr",
                               "ExtAudioFileSetProperty FAILED, Error = %d\n", status);
        return fail();
    case AudioPcmStep::LENGTH:
        (void)GX_DECODER_CHECK(status != noErr, 98, "status != noErr",
                               "ExtAudioFileGetProperty(kExtAudioFileProperty_"
                               "FileLengthFrames) FAILED, Error = %d\n",
                               status);
        return fail();
    default:
        return fail();
    }
    m_file = std::move(source.file);
    // The fraction is cut off, so 22050.5 becomes 22050. The format check refuses rates below 1,
    // which keeps the result from becoming 0.
    m_sampleRate = static_cast<uint32_t>(source.format.sampleRate);
    m_channelCount = source.format.channels;
    // Two bytes per sample: 2 for mono, 4 for stereo. AudioCache divides by this value, which is
    // one reason zero channels must be refused above.
    m_bytesPerFrame = 2 * m_channelCount;
    const int64_t totalFrames = source.frames;
    if (GX_DECODER_CHECK(totalFrames <= 0, 99, "totalFrames <= 0",
                         "Total frames is 0, it's an invalid audio file: %s\n", path))
        return fail();
    // A length that does not fit 32 bits would wrap into a short or invalid count.
    if (GX_DECODER_CHECK(totalFrames >= INVALID_FRAME_INDEX, 100, "totalFrames >= INVALID_FRAME_INDEX",
                         "Total frames is too large, it's an invalid audio file: %s\n", path))
        return fail();

    // The length now lies between 1 and INVALID_FRAME_INDEX - 1, so the cast keeps it intact and
    // the total itself is still an offset that seek accepts.
    m_totalFrames = static_cast<uint32_t>(totalFrames);
    m_opened = true;
    return true;
}

void AudioDecoder::close()
{
    if (m_file)
        fail();
}

// Makes a single request to the file, which may deliver fewer frames than asked. Zero stands for
// the end, a read error or a refused argument alike. The buffer needs room for framesToRead *
// m_bytesPerFrame bytes.
uint32_t AudioDecoder::read(uint32_t framesToRead, char* pcmBuf)
{
    if (GX_DECODER_CHECK(!isOpened(), 136, "!isOpened()", "decoder isn't openned\n"))
        return 0;
    if (GX_DECODER_CHECK(framesToRead == 0, 138, "framesToRead == 0", "frameToRead is 0\n"))
        return 0;
    if (GX_DECODER_CHECK(framesToRead == INVALID_FRAME_INDEX, 137, "framesToRead == INVALID_FRAME_INDEX",
                         "frameToRead is INVALID_FRAME_INDEX\n"))
        return 0;
    if (GX_DECODER_CHECK(pcmBuf == nullptr, 139, "pcmBuf == nullptr", "pcmBuf is nullptr\n"))
        return 0;
    uint32_t framesRead = 0;
    if (m_file->read(framesToRead, reinterpret_cast<int16_t*>(pcmBuf), framesRead) != noErr)
        return 0;
    // Callers advance their write position by this count, so it must not exceed what they asked
    // for.
    return framesRead < framesToRead ? framesRead : framesToRead;
}

uint32_t AudioDecoder::readFixedFrames(uint32_t framesToRead, char* pcmBuf)
{
    uint32_t framesRead = 0;
    // Short reads are repeated until the request is met or a read gives 0. Asked for 1000 stereo
    // frames and given 600, 150 and then 0, the method zeroes bytes 3000 to 3999 and returns 750:
    // the silence is not counted.
    while (framesRead < framesToRead) {
        uint32_t got = read(framesToRead - framesRead, pcmBuf + static_cast<size_t>(framesRead) * m_bytesPerFrame);
        if (got == 0)
            break;
        framesRead += got;
    }
    // A null buffer gets here with 0 frames read, and memset must not receive it. After close the
    // frame size is 0, so nothing is cleared then.
    if (framesRead < framesToRead && pcmBuf != nullptr) {
        size_t done = static_cast<size_t>(framesRead) * m_bytesPerFrame;
        std::memset(pcmBuf + done, 0, static_cast<size_t>(framesToRead) * m_bytesPerFrame - done);
    }
    return framesRead;
}

bool AudioDecoder::seek(uint32_t frameOffset)
{
    if (GX_DECODER_CHECK(!isOpened(), 179, "!isOpened()", "decoder isn't openned\n"))
        return false;
    if (GX_DECODER_CHECK(frameOffset == INVALID_FRAME_INDEX, 180, "frameOffset == INVALID_FRAME_INDEX",
                         "frameIndex is INVALID_FRAME_INDEX\n"))
        return false;
    // The offset is not compared with the total length, because AudioCache seeks exactly to the
    // total to find frames beyond it.
    return m_file->seek(frameOffset) == noErr;
}

} // namespace gx::experimental
