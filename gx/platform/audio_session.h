#pragma once
// gx::AudioSession: how the game's sound shares the phone with other apps and with interruptions (calls, alarms).

#include <cstdint>
#include <functional>
#include <string>

namespace gx {

/** The shared audio session. Main thread only; observers are called on the main thread. */
class AudioSession
{
public:
    AudioSession() = delete;

    enum class Interruption : int
    {
        ENDED = 0,
        BEGAN = 1,
    };
    using InterruptionObserver = std::function<void(Interruption)>;
    /** The system interface of versions below 6: called with the user data and 1 (began) or 0 (ended). */
    using InterruptionListener = void (*)(void* userData, std::uint32_t state);

    enum class Category : int
    {
        /** Mixes with other apps' sound and falls silent with the ring switch. */
        AMBIENT,
        /** Silences other apps' sound; falls silent with the ring switch. */
        SOLO_AMBIENT,
        /** Plays on with the ring switch and in the background. */
        PLAYBACK,
        /** Plays and records. */
        PLAY_AND_RECORD,
    };

    /** Sets the session's category; false when the system refuses. */
    static bool setCategory(Category category);
    static bool setCategoryAmbient() { return setCategory(Category::AMBIENT); }
    /** Activates or deactivates the session; on failure false with the system's error code. */
    static bool setActive(bool active, int& errorCode);
    /** Whether another app is playing sound. */
    static bool isOtherAudioPlaying();

    /** Observes interruptions; the id removes the observer (never 0). */
    static int addInterruptionObserver(const InterruptionObserver& observer);
    static void removeInterruptionObserver(int observerID);

    /** Installs the listener of the system interface below version 6; a status, 0 on success. */
    static int initialize(InterruptionListener listener, void* userData);
    /** The same interface's activation; a status, 0 on success. */
    static int setActiveLegacy(bool active);

    /** The same interface's properties: 'othr' (another app plays: non-zero) and 'rout' (the audio route's name). */
    static constexpr std::uint32_t kPropertyOtherAudioIsPlaying = 0x6f746872; // 'othr'
    static constexpr std::uint32_t kPropertyAudioRoute = 0x726f7574;          // 'rout'
    /** A 4-byte integer property; a status, 0 on success (an unknown property is refused). */
    static int getLegacyProperty(std::uint32_t propertyID, std::uint32_t& outValue);
    /** A text property; a status, 0 on success (an unknown property, or a route the system does not give). */
    static int getLegacyProperty(std::uint32_t propertyID, std::string& outValue);
};

} // namespace gx
