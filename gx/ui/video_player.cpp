/*
 * Drives a native video view from a widget: setters record a value and pass it to the wrapper, and
 * playback commands go through once a source is known. In the other direction, the wrapper reports
 * events as integers to onPlayEvent, which updates the playing flag and then calls the game's
 * callback. The widget's visibility and its presence in the running scene together decide whether
 * the native view shows. Drawing moves that view only on frames whose transform changed.
 */
#include "gx/ui/video_player.h"

#include "gx/files/file_utils.h"
#include "gx/platform/video_view_wrapper.h"
#include "gx/base/create_ref.h"
#include "gx/ui/internal/native_view_frame.h"

#include <algorithm>
#include <cmath>

namespace gx::experimental::ui {

// The wrapper's event handler holds a plain pointer to this player, so the wrapper must not
// outlive it.
VideoPlayer::VideoPlayer()
    : m_videoView(std::make_unique<UIVideoViewWrapperIos>([this](int event) { onPlayEvent(event); }))
{
    // These calls bring the new native view in line with the fields' initial values. Virtual calls
    // made during construction run this class's versions, not a subclass's.
    setStyle(StyleType::NONE);
    setUserInputEnabled(false);
}

VideoPlayer::~VideoPlayer()
{
    // The wrapper stops playback and leaves the screen without sending events.
    m_videoView.reset();
}

VideoPlayer* VideoPlayer::create()
{
    // The cast names the init overload without parameters that returns bool, since a member
    // function pointer needs one exact signature.
    return detail::finishCreate(new (std::nothrow) VideoPlayer(),
                                static_cast<bool (VideoPlayer::*)()>(&VideoPlayer::init));
}

void VideoPlayer::setFileName(const std::string& videoPath)
{
    // The resolved path is what gets stored, so getFileName returns the full path and not the name
    // passed in.
    m_videoURL = FileUtils::getInstance()->fullPathForFilename(videoPath);
    m_videoSource = Source::FILENAME;
    m_videoView->setURL(static_cast<int>(Source::FILENAME), m_videoURL);
}

void VideoPlayer::setURL(const std::string& videoURL)
{
    m_videoURL = videoURL;
    m_videoSource = Source::URL;
    m_videoView->setURL(static_cast<int>(Source::URL), m_videoURL);
}

void VideoPlayer::setLooping(bool looping)
{
    m_isLooping = looping;
    m_videoView->setRepeatEnabled(looping);
}

void VideoPlayer::setUserInputEnabled(bool enableInput)
{
    m_isUserInputEnabled = enableInput;
    m_videoView->setUserInteractionEnabled(enableInput);
}

void VideoPlayer::setStyle(StyleType style)
{
    m_style = style;
    // A value outside the two enumerators is stored but leaves the controls as they are.
    if (style == StyleType::DEFAULT)
        m_videoView->showPlaybackControls(true);
    else if (style == StyleType::NONE)
        m_videoView->showPlaybackControls(false);
}

void VideoPlayer::play()
{
    // m_videoURL doubles as the sign that a source has been set; the other playback commands make
    // the same check.
    if (!m_videoURL.empty())
        m_videoView->play();
}

void VideoPlayer::stop()
{
    if (!m_videoURL.empty())
        m_videoView->stop();
}

void VideoPlayer::seekTo(float sec)
{
    if (!m_videoURL.empty())
        m_videoView->seekTo(sec);
}

void VideoPlayer::pause()
{
    if (!m_videoURL.empty())
        m_videoView->pause();
}

void VideoPlayer::resume()
{
    if (!m_videoURL.empty())
        m_videoView->resume();
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enable)
{
    // The field starts as false, so a first call with false does not reach the wrapper.
    if (enable == m_keepAspectRatioEnabled)
        return;
    m_keepAspectRatioEnabled = enable;
    m_videoView->setKeepRatioEnabled(enable);
}

void VideoPlayer::setFullScreenEnabled(bool fullscreen)
{
    m_videoView->setFullScreenEnabled(fullscreen);
}

bool VideoPlayer::isFullScreenEnabled() const
{
    // No copy of this state is kept in the widget; the wrapper's answer is the only one.
    return m_videoView->isFullScreenEnabled();
}

void VideoPlayer::addEventListener(const VideoPlayerCallback& callback)
{
    m_eventCallback = callback;
}

void VideoPlayer::onPlayEvent(int event)
{
    // Updated before the callback runs, so isPlaying already agrees with the event there. Only
    // PLAYING (0) sets it; paused, stopped and completed all clear it.
    m_isPlaying = event == static_cast<int>(EventType::PLAYING);
    // From a copy: the callback may destroy this player.
    if (const VideoPlayerCallback callback = m_eventCallback)
        callback(this, static_cast<EventType>(event));
}

void VideoPlayer::setVisible(bool visible)
{
    Node::setVisible(visible);
    // Hiding takes effect at once, but showing outside the running scene is left to onEnter;
    // otherwise the native view would appear over a scene this widget is not part of.
    if (!visible || isRunning())
        m_videoView->setVisible(visible);
}

void VideoPlayer::onEnter()
{
    Widget::onEnter();
    if (isVisible())
        m_videoView->setVisible(true);
}

void VideoPlayer::onExit()
{
    Widget::onExit();
    // Only the native view is hidden. The widget's own visible flag stays as it was, which is how
    // onEnter knows whether to show the view again.
    m_videoView->setVisible(false);
}

void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    if (!(flags & kFlagsTransformDirty))
        return;
    const Rect screen = gx::ui::detail::nativeFrameFor(this);
    // Truncated to whole points; a degenerate transform (NaN, huge) must not reach the int conversion.
    const auto points = [](float value) {
        // Converting a float that int cannot hold is undefined behaviour, and the limit of 1e9
        // fits a 32-bit int. So 10.9 gives 10, -3.7 gives -3, 5e9 gives 1000000000, and NaN or
        // infinity gives 0.
        return std::isfinite(value) ? static_cast<int>(std::clamp(value, -1.0e9f, 1.0e9f)) : 0;
    };
    m_videoView->setFrame(points(screen.origin.x), points(screen.origin.y), points(screen.size.width),
                          points(screen.size.height));
}

gx::ui::Widget* VideoPlayer::createCloneInstance()
{
    return create();
}

void VideoPlayer::copySpecialProperties(gx::ui::Widget* widget)
{
    // A null widget or one of another type fails the cast, and nothing is copied.
    auto* model = dynamic_cast<VideoPlayer*>(widget);
    if (!model)
        return;
    // The clone's own player has not loaded the copied source.
    m_isPlaying = model->m_isPlaying;
    m_isLooping = model->m_isLooping;
    m_isUserInputEnabled = model->m_isUserInputEnabled;
    m_style = model->m_style;
    m_videoURL = model->m_videoURL;
    m_keepAspectRatioEnabled = model->m_keepAspectRatioEnabled;
    m_videoSource = model->m_videoSource;
    // Both players now report to the same handler, which can tell them apart by the sender
    // argument.
    m_eventCallback = model->m_eventCallback;
}

} // namespace gx::experimental::ui
