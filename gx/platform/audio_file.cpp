#include "gx/platform/audio_file.h"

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
        opener = s_opener;
    }
    if (opener)
        return opener(path, outStatus);
    return detail::openPlatformAudioFile(path, outStatus);
}

void detail::setAudioFileOpener(AudioFileOpener opener)
{
    std::lock_guard<std::mutex> lock(s_openerMutex);
    s_opener = std::move(opener);
}

} // namespace gx
