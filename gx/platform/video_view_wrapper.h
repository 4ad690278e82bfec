#pragma once
// UIVideoViewWrapperIos: the native player view laid over the GL view and the playback states behind the video
// player's events. The states are shared by every target; the player is the target's (detail::createVideoPlayerNative).

#include "gx/base/math/geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gx {

/** What the native player reports to its wrapper, on the main thread. */
class VideoPlayerNativeDelegate
{
public:
    virtual ~VideoPlayerNativeDelegate() = default;
    /** The current item played to its end (reported only while observed). */
    virtual void videoFinished() = 0;
};

/** The target's player view controller and, once a source is set, its player. Destroying it takes its view off
 *  the screen; it reports nothing afterwards. */
class VideoPlayerNative
{
public:
    virtual ~VideoPlayerNative() = default;

    // The controller's view.
    virtual void addToGLView() = 0;
    virtual void removeFromSuperview() = 0;
    /** Whole points, origin top-left. */
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual void setUserInteractionEnabled(bool enabled) = 0;
    virtual void setShowsPlaybackControls(bool shows) = 0;
    /** true: the whole video fits the view; false: it fills the view. */
    virtual void setResizeAspect(bool aspect) = 0;

    // The player; these do nothing without one.
    /** Replaces the player with one for the URL (a web URL when isFileURL is false, else a file path). */
    virtual void createPlayer(const std::string& url, bool isFileURL) = 0;
    virtual bool hasPlayer() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekToSeconds(int64_t seconds) = 0;
    /** 1 pauses at the end of the item, 2 does nothing. */
    virtual void setActionAtItemEnd(int action) = 0;
    /** Starts or stops reporting the end of the current item. */
    virtual void observeItemEnd(bool observe) = 0;
};

namespace detail {
/** The target's player, reporting to delegate (which outlives it). */
std::unique_ptr<VideoPlayerNative> createVideoPlayerNative(VideoPlayerNativeDelegate* delegate);
} // namespace detail

/**
 * Plays one source at a time in the native player view. play, pause, resume and stop move through the playback
 * states and send the player's events (0 playing, 1 paused, 2 stopped, 3 completed) to the listener; every
 * operation does nothing before a source is set. Main thread only.
 */
class UIVideoViewWrapperIos : private VideoPlayerNativeDelegate
{
public:
    using EventListener = std::function<void(int event)>;

    enum State
    {
        kStateInitial = 0,
        kStatePaused = 1,
        kStateStopped = 2,
        kStatePlaying = 3,
        kStateCompleted = 4,
    };

    /** Repeat off, controls shown, touches accepted, fill; events go to listener (the widget). */
    explicit UIVideoViewWrapperIos(EventListener listener);
    /** The listener is dropped first, so tearing down sends no event. */
    ~UIVideoViewWrapperIos() override;

    /** source 1: a web URL; any other: a file path. Stops and replaces the previous player. */
    void setURL(int source, const std::string& url);
    void setFrame(int left, int top, int width, int height);
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void setRepeatEnabled(bool enabled);
    void showPlaybackControls(bool shows);
    void setUserInteractionEnabled(bool enabled);
    void setFullScreenEnabled(bool) {}
    bool isFullScreenEnabled() const { return false; }

    void play();
    void pause();
    void resume();
    void stop();
    /** Whole seconds, truncated; negative and NaN times seek to 0. */
    void seekTo(float seconds);

    int getState() const { return m_state; }
    /** The native player; tests read it. */
    VideoPlayerNative* getNative() const { return m_native.get(); }

private:
    void videoFinished() override;
    void clean();
    // Sends the event; false when the listener destroyed this wrapper.
    bool send(int event);

    std::unique_ptr<VideoPlayerNative> m_native;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    EventListener m_listener;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_keepRatioEnabled = false;
    bool m_repeatEnabled = false;
    bool m_showPlaybackControls = true;
    bool m_userInteractionEnabled = true;
    int m_state = kStateInitial;
};

} // namespace gx
