#pragma once
// An OpenAL loopback device opened through the engine's device seam: sound time advances only when a test renders,
// so what a source plays can be checked sample by sample.

#include "gx/audio/engine/audio_device.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <vector>

namespace gx::test {

/** A current context on a stereo 16-bit loopback device while it lives. */
class LoopbackAudio
{
public:
    explicit LoopbackAudio(int rate = 44100)
    {
        experimental::detail::setAudioDeviceOpener([rate] {
            experimental::detail::AudioDeviceOpening opening;
            opening.device = alcLoopbackOpenDeviceSOFT(nullptr);
            opening.contextAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT,           ALC_FREQUENCY,   rate,
                                         0};
            return opening;
        });
        experimental::detail::AudioDeviceOpening opening = experimental::detail::openAudioDevice();
        m_device = static_cast<ALCdevice*>(opening.device);
        if (m_device)
            m_context = alcCreateContext(m_device, opening.contextAttributes.data());
        if (m_context)
            alcMakeContextCurrent(m_context);
    }
    ~LoopbackAudio()
    {
        alcMakeContextCurrent(nullptr);
        if (m_context)
            alcDestroyContext(m_context);
        if (m_device)
            alcCloseDevice(m_device);
        experimental::detail::setAudioDeviceOpener(nullptr);
    }
    LoopbackAudio(const LoopbackAudio&) = delete;
    LoopbackAudio& operator=(const LoopbackAudio&) = delete;

    bool isOpen() const { return m_context != nullptr; }

    /** Mixes the next frames of every playing source; interleaved stereo samples. */
    std::vector<short> render(int frames)
    {
        std::vector<short> out(static_cast<size_t>(frames) * 2);
        alcRenderSamplesSOFT(m_device, out.data(), frames);
        return out;
    }

private:
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
};

} // namespace gx::test
