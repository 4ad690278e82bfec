/*
 * Opens sound files through a replaceable opener and reads them as 16-bit PCM, stopping at the
 * first step that fails. The whole-file read builds on openAudioFileForPcm, which gets its file
 * from openAudioFile. The opener is the only state shared between calls, so a mutex guards it.
 */
#include "gx/platform/audio_file.h"

#include <cstdint>
#include <mutex>

namespace gx {
namespace {

std::mutex s_openerMutex;
detail::AudioFileOpener s_opener;

} // namespace

std::unique_ptr<AudioFile> openAudioFile(const char* path, int& outStatus)
{
    detail::AudioFileOpener opener;
    {
        // Decoders open files on worker threads while a test may swap the opener.
        std::lock_guard<std::mutex> lock(s_openerMutex);
        // Copied so the lock is not held while a file opens; a swap in the meantime leaves this
        // call on the old opener.
        opener = s_opener;
    }
    if (opener)
        return opener(path, outStatus);
    return detail::openPlatformAudioFile(path, outStatus);
}

AudioPcmStep openAudioFileForPcm(const char* path, const AudioFormatCheck& check, AudioPcmSource& out, int& outStatus)
{
    outStatus = 0;
    out = AudioPcmSource();
    std::unique_ptr<AudioFile> file = openAudioFile(path, outStatus);
    if (!file)
        return AudioPcmStep::OPEN;
    if ((outStatus = file->fileFormat(out.format)) != 0)
        return AudioPcmStep::FILE_FORMAT;
    out.keptBytesPerSample = check(out.format);
    // outStatus is still 0 here, left by the successful fileFormat call.
    if (out.keptBytesPerSample == 0)
        return AudioPcmStep::FORMAT_REFUSED;
    if ((outStatus = file->setClientFormat(out.format.sampleRate, out.format.channels)) != 0)
        return AudioPcmStep::CLIENT_FORMAT;
    if ((outStatus = file->lengthFrames(out.frames)) != 0)
        return AudioPcmStep::LENGTH;
    // Handed over only after the last step succeeds; on earlier returns the local pointer closes
    // the file.
    out.file = std::move(file);
    return AudioPcmStep::NONE;
}

AudioPcmStep readAudioFilePcm(const char* path, uint64_t maxBytes, const AudioFormatCheck& check, AudioFilePcm& out,
                              int& outStatus)
{
    out = AudioFilePcm();
    AudioPcmSource source;
    const AudioPcmStep opened = openAudioFileForPcm(path, check, source, outStatus);
    if (opened != AudioPcmStep::NONE)
        return opened;
    out.format = source.format;
    out.keptBytesPerSample = source.keptBytesPerSample;
    const uint32_t channels = source.format.channels;
    // Divided rather than multiplied: a header claiming a huge length must not wrap into a small size. One read takes
    // at most 2^32 - 1 frames.
    const uint64_t bytesPerFrame = static_cast<uint64_t>(channels) * source.keptBytesPerSample;
    // With 2 channels kept at 2 bytes, a frame takes 4, so a maxBytes of 1000 admits 250 frames
    // and refuses 251. Zero channels skip the division.
    if (source.frames < 0 || source.frames > int64_t{UINT32_MAX} ||
        (bytesPerFrame > 0 && static_cast<uint64_t>(source.frames) > maxBytes / bytesPerFrame))
        return AudioPcmStep::TOO_LONG;
    out.samples.assign(static_cast<size_t>(source.frames) * channels, 0);
    uint32_t read = 0;
    // A length of 0 skips the read and succeeds with empty samples.
    if (source.frames > 0 &&
        (outStatus = source.file->read(static_cast<uint32_t>(source.frames), out.samples.data(), read)) != 0) {
        out.samples.clear();
        return AudioPcmStep::READ;
    }
    // A short read leaves a zero-filled tail, cut here so that the sample count matches the frames
    // read.
    out.samples.resize(static_cast<size_t>(read) * channels);
    out.frames = read;
    return AudioPcmStep::NONE;
}

void detail::setAudioFileOpener(AudioFileOpener opener)
{
    std::lock_guard<std::mutex> lock(s_openerMutex);
    s_opener = std::move(opener);
}

} // namespace gx
