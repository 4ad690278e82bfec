#pragma once
// gx::experimental::ui::VideoPlayer: a video from a file or URL in a native player laid over the GL view.

#include "gx/ui/widget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gx {
class UIVideoViewWrapperIos;
}

namespace gx::experimental::ui {

/**
 * Plays, pauses, resumes, stops and seeks (in whole seconds), can loop and keep the video's aspect ratio, and sends
 * its events to one callback. The native view follows the widget on the screen in whole points, pauses and hides
 * when the widget leaves the running scene, and resumes and shows when it comes back. Operations before a source is
 * set do nothing. Main thread only.
 */
class VideoPlayer : public gx::ui::Widget
{
public:
    enum class EventType : std::int32_t
    {
        PLAYING = 0,
        PAUSED = 1,
        STOPPED = 2,
        COMPLETED = 3,
    };
    enum class StyleType : std::int32_t
    {
        DEFAULT = 0, ///< playback controls shown
        NONE = 1,    ///< controls hidden
    };
    enum class Source : std::int32_t
    {
        FILENAME = 0,
        URL = 1,
    };
    using VideoPlayerCallback = std::function<void(Ref* sender, EventType event)>;

    /** A new autoreleased player with no controls that ignores touches, or null. */
    static VideoPlayer* create();

    /** A player on which init has not run (scripts' new); prefer create(). */
    VideoPlayer();
    ~VideoPlayer() override;

    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** Resumes a paused video. */
    void resume() override;
    /** Pauses a playing video. */
    void pause() override;

    /** A file found through the file search paths. */
    virtual void setFileName(const std::string& videoPath);
    virtual const std::string& getFileName() const { return m_videoURL; }
    virtual void setURL(const std::string& videoURL);
    virtual const std::string& getURL() const { return m_videoURL; }
    virtual void setLooping(bool looping);
    virtual void setUserInputEnabled(bool enableInput);
    virtual void setStyle(StyleType style);
    virtual void play();
    virtual void stop();
    /** Whole seconds, truncated; negative and NaN times seek to the start. */
    virtual void seekTo(float sec);
    virtual bool isPlaying() const { return m_isPlaying; }
    virtual bool isLooping() const { return m_isLooping; }
    virtual bool isUserInputEnabled() const { return m_isUserInputEnabled; }
    virtual void setKeepAspectRatioEnabled(bool enable);
    virtual bool isKeepAspectRatioEnabled() const { return m_keepAspectRatioEnabled; }
    /** Ignored: the player stays inside the widget's rectangle. */
    virtual void setFullScreenEnabled(bool fullscreen);
    virtual bool isFullScreenEnabled() const;
    /** Replaces the event callback. */
    virtual void addEventListener(const VideoPlayerCallback& callback);
    /** Sends an event: playing follows it, then the callback hears it. */
    virtual void onPlayEvent(int event);

    StyleType getStyle() const { return m_style; }
    /** The native side; tests read it. */
    UIVideoViewWrapperIos* getWrapper() const { return m_videoView.get(); }

protected:
    gx::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(gx::ui::Widget* model) override;

private:
    bool m_isPlaying = false;
    bool m_isLooping = false;
    bool m_isUserInputEnabled = false;
    bool m_keepAspectRatioEnabled = false;
    StyleType m_style = StyleType::NONE;
    std::string m_videoURL;
    Source m_videoSource = Source::FILENAME;
    VideoPlayerCallback m_eventCallback;
    std::unique_ptr<UIVideoViewWrapperIos> m_videoView;
};

} // namespace gx::experimental::ui
