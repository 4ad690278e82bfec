#pragma once
// The OpenAL output device the audio engine opens, behind one narrow seam that tests point at a loopback device.

#include <functional>
#include <vector>

namespace gx::experimental::detail {

/** An opened OpenAL device and the attributes its contexts must be created with (none for a real output device). */
struct AudioDeviceOpening
{
    /** The ALCdevice, or null when no device could be opened; the caller closes it. */
    void* device = nullptr;
    /** Zero-terminated context attributes, or empty for none. */
    std::vector<int> contextAttributes;
};

using AudioDeviceOpener = std::function<AudioDeviceOpening()>;

/** Opens the device the engine plays through: the default output device unless a test put another opener in place. */
AudioDeviceOpening openAudioDevice();
/** Test seam: every later openAudioDevice goes to this opener; an empty one restores the default device. */
void setAudioDeviceOpener(AudioDeviceOpener opener);

} // namespace gx::experimental::detail
