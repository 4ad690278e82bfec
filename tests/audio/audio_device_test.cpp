/*
 * Checks that opening the audio device gives a usable OpenAL device by default, and that an
 * installed opener takes over until nullptr clears it.
 */
#include "gx/audio/engine/audio_device.h"

#include "tests/audio/audio_loopback.h"

#include <gtest/gtest.h>

namespace gx::test {
namespace {

using experimental::detail::AudioDeviceOpening;
using experimental::detail::openAudioDevice;
using experimental::detail::setAudioDeviceOpener;

TEST(AudioDevice, OpensTheOutputDeviceUnlessATestPutsAnotherInPlace)
{
    // The tests run with OpenAL's null output, which opens like a sound card and takes a context without attributes.
    AudioDeviceOpening output = openAudioDevice();
    ASSERT_NE(output.device, nullptr);
    EXPECT_TRUE(output.contextAttributes.empty());
    auto* device = static_cast<ALCdevice*>(output.device);
    ALCcontext* context = alcCreateContext(device, nullptr);
    EXPECT_NE(context, nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);

    int opened = 0;
    // The opener outlives this statement and holds a reference to a local, so it has to be cleared
    // before the test returns.
    setAudioDeviceOpener([&opened] {
        ++opened;
        return AudioDeviceOpening{};
    });
    EXPECT_EQ(openAudioDevice().device, nullptr) << "no device: the engine stays off";
    EXPECT_EQ(opened, 1);
    setAudioDeviceOpener(nullptr);
    output = openAudioDevice();
    EXPECT_NE(output.device, nullptr);
    // Still 1: the open after clearing did not pass through the counting opener.
    EXPECT_EQ(opened, 1);
    alcCloseDevice(static_cast<ALCdevice*>(output.device));
}

} // namespace
} // namespace gx::test
