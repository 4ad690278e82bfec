#include "gx/audio/engine/audio_device.h"

#include <AL/alc.h>

#include <mutex>

namespace gx::experimental::detail {
namespace {

std::mutex s_openerMutex;
AudioDeviceOpener s_opener;

} // namespace

AudioDeviceOpening openAudioDevice()
{
    AudioDeviceOpener opener;
    {
        std::lock_guard<std::mutex> lock(s_openerMutex);
        opener = s_opener;
    }
    if (opener)
        return opener();
    AudioDeviceOpening opening;
    opening.device = alcOpenDevice(nullptr);
    return opening;
}

void setAudioDeviceOpener(AudioDeviceOpener opener)
{
    std::lock_guard<std::mutex> lock(s_openerMutex);
    s_opener = std::move(opener);
}

} // namespace gx::experimental::detail
