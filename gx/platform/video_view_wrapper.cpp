/*
 * Drives a native video player through a small set of states and sends the listener an event after
 * each change. The repeat, aspect, controls and touch setters keep their value as well as passing
 * it on, because setURL replaces the player and applies the kept values again. Playback calls act
 * only with a player and in a fitting state, and they set the new state before sending, so the
 * listener already sees it.
 */
#include "gx/platform/video_view_wrapper.h"

#include "gx/base/log.h"

#include <cmath>

namespace gx {

namespace {

constexpr int kEventPlaying = 0;
constexpr int kEventPaused = 1;
constexpr int kEventStopped = 2;
constexpr int kEventCompleted = 3;

constexpr int kActionAtItemEndPause = 1;
constexpr int kActionAtItemEndNone = 2;

} // namespace

UIVideoViewWrapperIos::UIVideoViewWrapperIos(EventListener listener)
    : m_native(detail::createVideoPlayerNative(this)), m_listener(std::move(listener))
{
    setRepeatEnabled(false);
    showPlaybackControls(true);
    setUserInteractionEnabled(true);
    setKeepRatioEnabled(false);
}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos()
{
    // A send still running further up the stack reads the alive flag after this object is gone.
    // clean works through m_native, so the native view is released last.
    m_listener = nullptr;
    *m_alive = false;
    clean();
    m_native.reset();
}

bool UIVideoViewWrapperIos::send(int event)
{
    if (!m_listener)
        return true;
    // The local copy keeps the flag readable after the listener has destroyed this wrapper and its
    // members.
    const std::shared_ptr<bool> alive = m_alive;
    m_listener(event);
    return *alive;
}

void UIVideoViewWrapperIos::setURL(int source, const std::string& url)
{
    const std::shared_ptr<bool> alive = m_alive;
    clean();
    if (!*alive)
        return;
    if (url.empty()) {
        gx::log("VideoPlayer: no video to play (a file not found or an empty URL)");
        return;
    }
    m_native->createPlayer(url, source != 1);
    // Repeat reaches the native side only while a player exists, so a value chosen before this
    // call takes effect here.
    setRepeatEnabled(m_repeatEnabled);
    setKeepRatioEnabled(m_keepRatioEnabled);
    setUserInteractionEnabled(m_userInteractionEnabled);
    showPlaybackControls(m_showPlaybackControls);
    m_native->addToGLView();
    if (m_native->hasPlayer())
        m_native->observeItemEnd(true);
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    m_native->setFrame(Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                            static_cast<float>(height)));
}

void UIVideoViewWrapperIos::setVisible(bool visible)
{
    m_native->setHidden(!visible);
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled)
{
    m_keepRatioEnabled = enabled;
    m_native->setResizeAspect(enabled);
}

void UIVideoViewWrapperIos::setRepeatEnabled(bool enabled)
{
    m_repeatEnabled = enabled;
    if (m_native->hasPlayer())
        m_native->setActionAtItemEnd(enabled ? kActionAtItemEndNone : kActionAtItemEndPause);
}

void UIVideoViewWrapperIos::showPlaybackControls(bool shows)
{
    m_showPlaybackControls = shows;
    m_native->setShowsPlaybackControls(shows);
}

void UIVideoViewWrapperIos::setUserInteractionEnabled(bool enabled)
{
    m_userInteractionEnabled = enabled;
    m_native->setUserInteractionEnabled(enabled);
}

void UIVideoViewWrapperIos::play()
{
    if (!m_native->hasPlayer() || m_state == kStatePlaying)
        return;
    m_native->play();
    m_state = kStatePlaying;
    send(kEventPlaying);
}

void UIVideoViewWrapperIos::pause()
{
    if (!m_native->hasPlayer() || m_state != kStatePlaying)
        return;
    m_native->pause();
    m_state = kStatePaused;
    send(kEventPaused);
}

void UIVideoViewWrapperIos::resume()
{
    if (m_native->hasPlayer() && m_state == kStatePaused)
        play();
}

void UIVideoViewWrapperIos::stop()
{
    // A loaded player that never played passes this check too: two setURL calls in a row send
    // event 2 during the second.
    if (!m_native->hasPlayer() || m_state == kStateStopped)
        return;
    seekTo(0.0f);
    m_native->pause();
    m_state = kStateStopped;
    send(kEventStopped);
}

void UIVideoViewWrapperIos::seekTo(float seconds)
{
    if (!m_native->hasPlayer())
        return;
    // Negative and NaN times would make no sensible time; they mean the start.
    const double clamped = std::isnan(seconds) || seconds < 0.0f ? 0.0 : std::trunc(static_cast<double>(seconds));
    // int64_t ends near 9.22e18 and converting a larger double is undefined, so huge and infinite
    // times are capped at 9e18. An ordinary 12.9 is already 12 here.
    m_native->seekToSeconds(clamped >= 9.0e18 ? INT64_C(9000000000000000000) : static_cast<int64_t>(clamped));
}

void UIVideoViewWrapperIos::videoFinished()
{
    if (!m_listener)
        return;
    // The state changes first, so a listener that plays again from the event is not undone.
    m_state = kStateCompleted;
    if (!send(kEventCompleted))
        return;
    // With the state still completed, play passes its guard and the listener gets 3, then 0, on
    // each loop. If the listener already started playback, play returns at once.
    if (m_repeatEnabled) {
        seekTo(0.0f);
        play();
    }
}

void UIVideoViewWrapperIos::clean()
{
    stop();
    if (m_native->hasPlayer())
        m_native->observeItemEnd(false);
    m_native->removeFromSuperview();
}

} // namespace gx
