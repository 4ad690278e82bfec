#pragma once
// The web view and the video player of this target: recording stand-ins that load, fetch and play nothing. Tests
// read what the wrappers asked of them and drive what the device would report (navigations, loads finishing or
// failing, alerts, a video reaching its end) through StandInControl, which posts those reports to the main queue.

#include "gx/platform/video_view_wrapper.h"
#include "gx/platform/web_view_wrapper.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx {

/** A web view as the wrappers left it. */
class GXWebViewLinux final : public WebViewNative
{
public:
    struct Request
    {
        std::string url;
        int cachePolicy = 0;
        double timeoutSeconds = 0.0;
    };
    struct HTMLLoad
    {
        std::string html;
        std::string baseURL;
    };
    struct Decision
    {
        std::string url;
        bool allowed = false;
    };
    struct Alert
    {
        std::string title;
        std::string button;
        std::function<void()> completion;
    };

    explicit GXWebViewLinux(WebViewNativeDelegate* delegate);
    ~GXWebViewLinux() override;

    /** The last live web view; null when none exists. */
    static GXWebViewLinux* last();

    bool hasSuperview() const override { return m_superview != nullptr; }
    void addToGLView() override;
    void setHidden(bool hidden) override { m_hidden = hidden; }
    void setAlpha(float alpha) override { m_alpha = alpha; }
    float getAlpha() const override { return m_alpha; }
    void setOpaque(bool opaque) override { m_opaque = opaque; }
    void setClearBackground() override { m_clearBackground = true; }
    Rect getFrame() const override { return m_frame; }
    void setFrame(const Rect& frame) override;
    void loadRequest(const std::string& url, int cachePolicy, double timeoutSeconds) override;
    void loadHTMLString(const std::string& html, const std::string& baseURL) override;
    void evaluateJavaScript(const std::string& js) override { m_scripts.push_back(js); }
    void setBounces(bool bounces) override { m_bounces = bounces; }
    void stopLoading() override { m_calls.push_back("stopLoading"); }
    void reload() override { m_calls.push_back("reload"); }
    bool canGoBack() const override { return m_canGoBack; }
    bool canGoForward() const override { return m_canGoForward; }
    void goBack() override { m_calls.push_back("goBack"); }
    void goForward() override { m_calls.push_back("goForward"); }
    void presentAlert(const std::string& title, const std::string& button, std::function<void()> completion) override;

    // ---- What the page and the engine would report, posted to the main queue; dropped once the view is gone.
    void postNavigation(const std::string& url);
    void postFinish();
    /** failingURL null: the error names no URL. */
    void postFailure(const std::string* failingURL);
    void postAlert(const std::string& message);
    /** Taps the button of the oldest alert shown; false without one. */
    bool tapAlertButton();
    void setHistory(bool canGoBack, bool canGoForward)
    {
        m_canGoBack = canGoBack;
        m_canGoForward = canGoForward;
    }

    // ---- What the wrapper asked for.
    void* getSuperview() const { return m_superview; }
    bool isHidden() const { return m_hidden; }
    bool isOpaque() const { return m_opaque; }
    bool hasClearBackground() const { return m_clearBackground; }
    bool bounces() const { return m_bounces; }
    int getFrameSets() const { return m_frameSets; }
    const std::string& getCurrentURL() const { return m_currentURL; }
    const std::vector<Request>& getRequests() const { return m_requests; }
    const std::vector<HTMLLoad>& getHTMLLoads() const { return m_htmlLoads; }
    const std::vector<std::string>& getScripts() const { return m_scripts; }
    const std::vector<std::string>& getCalls() const { return m_calls; }
    const std::vector<Decision>& getDecisions() const { return m_decisions; }
    const std::vector<Alert>& getAlerts() const { return m_alerts; }
    /** Every page alert shown so far, with those already tapped. */
    int getAlertsShown() const { return m_alertsShown; }
    /** Page alerts whose button was tapped (the page went on). */
    int getAlertsAnswered() const { return m_alertsAnswered; }

private:
    // Runs the report on the main queue unless the view is gone by then.
    void post(std::function<void(GXWebViewLinux*)> report);

    WebViewNativeDelegate* m_delegate;
    std::shared_ptr<GXWebViewLinux*> m_self;
    void* m_superview = nullptr;
    bool m_hidden = false;
    float m_alpha = 1.0f;
    bool m_opaque = true;
    bool m_clearBackground = false;
    bool m_bounces = true;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    Rect m_frame;
    int m_frameSets = 0;
    std::string m_currentURL;
    std::vector<Request> m_requests;
    std::vector<HTMLLoad> m_htmlLoads;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_calls;
    std::vector<Decision> m_decisions;
    std::vector<Alert> m_alerts;
    int m_alertsShown = 0;
    int m_alertsAnswered = 0;
};

/** A player view controller and its player as the wrapper left them. */
class GXVideoPlayerLinux final : public VideoPlayerNative
{
public:
    explicit GXVideoPlayerLinux(VideoPlayerNativeDelegate* delegate);
    ~GXVideoPlayerLinux() override;

    /** The last live player; null when none exists. */
    static GXVideoPlayerLinux* last();

    void addToGLView() override;
    void removeFromSuperview() override { m_superview = nullptr; }
    void setFrame(const Rect& frame) override;
    void setHidden(bool hidden) override { m_hidden = hidden; }
    void setUserInteractionEnabled(bool enabled) override { m_userInteractionEnabled = enabled; }
    void setShowsPlaybackControls(bool shows) override { m_showsPlaybackControls = shows; }
    void setResizeAspect(bool aspect) override { m_resizeAspect = aspect; }
    void createPlayer(const std::string& url, bool isFileURL) override;
    bool hasPlayer() const override { return m_hasPlayer; }
    void play() override { m_calls.push_back("play"); }
    void pause() override { m_calls.push_back("pause"); }
    void seekToSeconds(int64_t seconds) override { m_calls.push_back("seek " + std::to_string(seconds)); }
    void setActionAtItemEnd(int action) override { m_actionAtItemEnd = action; }
    void observeItemEnd(bool observe) override { m_observing = observe; }

    /** The current item plays to its end: posted to the main queue, dropped when the player is gone or the end is
     *  not observed by then. */
    void postItemEnd();

    void* getSuperview() const { return m_superview; }
    bool isHidden() const { return m_hidden; }
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    bool showsPlaybackControls() const { return m_showsPlaybackControls; }
    bool isResizeAspect() const { return m_resizeAspect; }
    const Rect& getFrame() const { return m_frame; }
    int getFrameSets() const { return m_frameSets; }
    const std::string& getPlayerURL() const { return m_playerURL; }
    bool isFileURL() const { return m_isFileURL; }
    int getActionAtItemEnd() const { return m_actionAtItemEnd; }
    bool isObservingItemEnd() const { return m_observing; }
    /** "play", "pause" and "seek <seconds>", oldest first. */
    const std::vector<std::string>& getCalls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    VideoPlayerNativeDelegate* m_delegate;
    std::shared_ptr<GXVideoPlayerLinux*> m_self;
    void* m_superview = nullptr;
    bool m_hidden = false;
    bool m_userInteractionEnabled = true;
    bool m_showsPlaybackControls = true;
    bool m_resizeAspect = false;
    Rect m_frame;
    int m_frameSets = 0;
    bool m_hasPlayer = false;
    std::string m_playerURL;
    bool m_isFileURL = false;
    int m_actionAtItemEnd = 0;
    bool m_observing = false;
    std::vector<std::string> m_calls;
};

} // namespace gx
