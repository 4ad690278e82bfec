#pragma once
// gx::StandInControl: what tests call to set up and read back this target's stand-ins for the phone's services.

#include "gx/platform/linux/gx_current_device_linux.h"
#include "gx/base/math/geometry.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gx {

struct FontDefinition;
class GXVideoPlayerLinux;
class GXWebViewLinux;
class NativeTextInputLinux;

/** Test-only switches of the stand-ins. Main thread only. */
class StandInControl
{
public:
    StandInControl() = delete;

    // ---- Device

    /** Puts model, idiom, orientation, screen scale (1), idle timer, played sounds, reachability and the kept
     *  density back to their defaults; stops accelerometer samples and restores their interval (0.02 s). */
    static void resetDevice();
    /** The model name vibrate looks at ("iPhone" by default). */
    static void setDeviceModel(const std::string& model);
    /** The main screen's pixels per point (1 by default); scales that are not positive and finite are refused. */
    static void setScreenScale(float scale);
    /** The interface idiom as a number: -1 unspecified, 0 phone (default), 1 pad, 2 TV, 3 car, 5 desktop. */
    static void setInterfaceIdiom(int idiom);
    /** The system version Device::getSystemVersion answers ("11.0" by default). */
    static void setSystemVersion(const std::string& version);
    /** Makes getDPI compute the density again on its next call. */
    static void forgetDPI();
    /** The sounds vibrate asked for, oldest first. */
    static const std::vector<GXPlayedSound>& getPlayedSounds();
    /** Whether setKeepScreenOn has switched the idle timer off. */
    static bool isIdleTimerDisabled();
    /** A status the reachability stand-in answers whatever its flags say; any value is accepted. */
    static void setReachabilityStatus(int status);
    /** The reachability flags (QXReachability::kFlag*; reachable by default); clears a forced status. Started
     *  notifiers announce every change. */
    static void setReachabilityFlags(std::uint32_t flags);
    /** Whether the reachability flags can be read (they can by default); unreadable flags mean not reachable. */
    static void setReachabilityFlagsReadable(bool readable);

    /** What the system answers when the application opens a URL (false by default; resetDevice restores it). */
    static void setOpenURLAnswer(bool opened);
    /** The URLs the application handed to the system (never launched), oldest first; resetDevice clears them. */
    static const std::vector<std::string>& getOpenedURLs();

    // ---- Motion input

    /** The status bar's interface orientation: 1 portrait, 2 upside down, 3 home button right (default), 4 home
     *  button left; any other value is an unknown orientation. */
    static void setInterfaceOrientation(int orientation);
    /** A raw accelerometer sample from the sensor, in device axes; it reaches the engine only while the
     *  accelerometer is enabled, and is delivered before this returns. */
    static void injectAcceleration(double x, double y, double z, double timestamp);
    /** Whether accelerometer samples are flowing. */
    static bool isAccelerometerActive();
    /** The seconds between accelerometer samples. */
    static double getAccelerometerInterval();

    // ---- System-font text

    /** The most combining marks the system-font stand-in shapes on one letter (those between it and the next letter,
     *  across default-ignorable characters): the rest of a longer stack is left out, with one log line, as platform
     *  text stacks bound a cluster. Shaping looks back over a letter's marks for each mark, so a stack costs the
     *  square of its length; the longest stacks real text writes (Tibetan, Burmese, pointed Hebrew, Arabic with
     *  harakat) hold under ten. */
    static constexpr std::size_t kMostMarksOnALetter = 32;
    /** How many characters the system-font stand-in has handed to its shaper in this process. Any thread. */
    static std::size_t getCharactersShaped();
    /** How many characters the system-font stand-in has looked up a fallback face for in this process, found or
     *  not (each at most once). Any thread. */
    static std::size_t getFallbackFaceLookups();
    /** How many text bitmaps the system-font stand-in has drawn in this process (not those only measured). Any
     *  thread. */
    static std::size_t getTextBitmapsDrawn();
    /** The lines getTextureDataForText lays the text out in with the definition, each the UTF-8 of the characters
     *  it shows (the spaces hanging at its end left out; a tab reads as a space); none where it would draw nothing.
     *  Any thread. */
    static std::vector<std::string> getSystemFontLines(const char* text, const FontDefinition& definition);

    // ---- Text input view (the overlay acted on is the last live one shown; false or empty without one)

    /** Whether a text-input overlay is shown. */
    static bool isTextInputShown();
    /** The text in the overlay's field. */
    static std::string getTextInputFieldText();
    /** The player edits the field to hold this text; text that is not UTF-8 is refused. */
    static bool setTextInputFieldText(const std::string& utf8);
    /** The player presses the return key. */
    static bool pressTextInputReturn();
    /** The player presses the field's clear button. */
    static bool pressTextInputClear();
    /** The player touches the overlay at a point (points); true when it reached the dimmed area and closed it. */
    static bool touchTextInputOverlay(float x, float y);
    /** The field's frame in the overlay as it stands, moved by the keyboard. */
    static Rect getTextInputFieldFrame();
    /** The keyboard is about to appear with this end frame (window points); every live overlay hears it. */
    static void postKeyboardWillShow(const Rect& keyboardEndFrame, double duration);
    /** The keyboard is about to go; every live overlay hears it. */
    static void postKeyboardWillHide(double duration);
    /** The application window's safe-area insets in points (none by default); overlays read them when made. */
    static void setWindowSafeAreaInsets(float top, float left, float bottom, float right);

    // ---- Edit boxes' text views (the view acted on is the one that is first responder; false without one, for
    //      text that is not UTF-8, or when the edit is refused)

    /** The player types the text at the end of the view's text. */
    static bool typeEditBoxText(const std::string& utf8);
    /** The player pastes the text over the UTF-16 range (location, length). */
    static bool pasteEditBoxText(std::size_t location, std::size_t length, const std::string& utf8);
    /** An input method composes: its marked text becomes this (no length check, as on the device). */
    static bool composeEditBoxText(const std::string& utf8);
    /** The input method commits its marked text. */
    static bool commitEditBoxComposition();
    /** The player presses the return key (a line break in a multi-line view). */
    static bool pressEditBoxReturn();
    /** The player taps outside the view, which ends the edit. */
    static bool tapOutsideEditBox();
    /** The view being edited, or null. */
    static NativeTextInputLinux* getEditingTextView();

    // ---- Audio session (the application's active state follows ApplicationNotices::post)

    /** Inactive, no category, no other audio, no failures and no listener of the old interface. */
    static void resetAudioSession();
    /** An interruption begins or ends: every observer hears it, then the old interface's listener. */
    static void postAudioInterruption(bool began);
    /** The next `times` activations fail with the error code. */
    static void failAudioSessionActivation(int times, int errorCode);
    /** The next `times` category changes fail. */
    static void failAudioSessionCategory(int times);
    static void setOtherAudioPlaying(bool playing);
    static bool isAudioSessionActive();
    /** Whether the ambient category was set. */
    static bool isAudioSessionAmbient();
    /** The AudioSession::Category last set, as a number; -1 while none was. */
    static int audioSessionCategory();
    /** The route 'rout' answers ("Speaker" by default); not known: the property is refused. */
    static void setAudioRoute(const std::string& route, bool known = true);
    /** Whether the interface of versions below 6 was initialised. */
    static bool hasLegacyInterruptionListener();

    // ---- Music player

    /** Every playing PlatformMusicPlayer ends at once, as if its last loop had played; the number ended. */
    static int finishMusicPlayers();
    /** How many PlatformMusicPlayer objects exist. */
    static int liveMusicPlayers();

    // ---- Main dispatch queue

    /** Runs the queue as one frame-pump fire would; the number of tasks and timer fires run. */
    static int drainMainQueue();
    /** On: the queue's clock stands still and moves only through advanceMainQueueClock; off: the host's clock. */
    static void setMainQueueFakeClock(bool on);
    /** Moves the queue's test clock on (timers then fire at the next drain). */
    static void advanceMainQueueClock(double seconds);

    // ---- Web view and video player (reports they post run at the next drainMainQueue)

    /** The last live web view: what it was asked and the navigations, loads, failures and alerts to report. */
    static GXWebViewLinux* lastWebView();
    /** The last live video player: what it was asked and the end of its video to report. */
    static GXVideoPlayerLinux* lastVideoPlayer();

    // ---- HTTP connection (the HTTP client's requests and the URL session's transfers); any thread

    /** On: every exchange that starts waits at its start, without looking at its cancel, until this is switched off
     *  (a transfer slow to see its cancel); then it goes on as usual, so one cancelled meanwhile stops at once. */
    static void holdHttpExchanges(bool held);
    /** Waits until count exchanges wait at the hold; false after the timeout. */
    static bool waitForHeldHttpExchanges(size_t count, std::chrono::milliseconds timeout);
};

} // namespace gx
