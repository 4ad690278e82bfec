#pragma once
// GXCurrentDevice: what the phone's system services answer on this target, set by tests through StandInControl.

#include <cstdint>
#include <string>
#include <vector>

namespace gx {

/** Interface idioms as the device reports them. */
enum class GXUserInterfaceIdiom : std::int32_t
{
    UNSPECIFIED = -1,
    PHONE = 0,
    PAD = 1,
    TV = 2,
    CAR_PLAY = 3,
    MAC = 5,
};

/** Interface orientations of the status bar; other values (0 among them) mean it is not known. */
enum class GXInterfaceOrientation : std::int32_t
{
    UNKNOWN = 0,
    PORTRAIT = 1,
    PORTRAIT_UPSIDE_DOWN = 2,
    LANDSCAPE_HOME_RIGHT = 3,
    LANDSCAPE_HOME_LEFT = 4,
};

/** One sound the system was asked to play. */
struct GXPlayedSound
{
    /** A plain system sound, or an alert sound (which vibrates where the device can). */
    enum class Kind
    {
        SYSTEM,
        ALERT,
    };

    Kind kind = Kind::SYSTEM;
    std::uint32_t soundID = 0;
};

/**
 * The device as the system describes it: model name ("iPhone"), interface idiom (phone), status-bar orientation
 * (landscape with the home button right, matching the landscape main screen), the idle-timer switch (off), and
 * records of the latest system sounds played and URLs opened, which neither sound nor launch anything here. Main
 * thread only.
 */
class GXCurrentDevice
{
public:
    GXCurrentDevice() = delete;

    /** The model name, such as "iPhone", "iPod touch" or "iPad". */
    static const std::string& getModel();
    static void setModel(const std::string& model);

    /** The system version as text ("11.0" by default). */
    static const std::string& getSystemVersion();
    static void setSystemVersion(const std::string& version);

    static GXUserInterfaceIdiom getUserInterfaceIdiom();
    static void setUserInterfaceIdiom(GXUserInterfaceIdiom idiom);

    static GXInterfaceOrientation getStatusBarOrientation();
    static void setStatusBarOrientation(GXInterfaceOrientation orientation);

    /** Whether the screen is kept from dimming and locking. */
    static bool isIdleTimerDisabled();
    static void setIdleTimerDisabled(bool disabled);

    /** Records a system sound. */
    static void playSystemSound(std::uint32_t soundID);
    /** Records an alert sound. */
    static void playAlertSound(std::uint32_t soundID);
    /** The sounds played since the last clear, oldest first. */
    static const std::vector<GXPlayedSound>& getPlayedSounds();
    static void clearPlayedSounds();

    /** The system asked to open a URL: recorded (never launched) and answered as configured. */
    static bool openURL(const std::string& url);
    /** What openURL answers (false by default). */
    static void setOpenURLAnswer(bool opened);
    /** The URLs handed to openURL since the last reset, oldest first. */
    static const std::vector<std::string>& getOpenedURLs();

    /** Puts every answer back to its default and clears the record. */
    static void reset();
};

} // namespace gx
