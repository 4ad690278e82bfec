/*
 * Stands in for the native web view and video player by recording what it is told instead of
 * displaying it. Objects enter a list of live instances when constructed and leave it when
 * destroyed, which is how last() finds the newest. Commands take effect on the members at once,
 * whereas the post functions queue their events on the main dispatch queue, to reach the delegate
 * later. A queued event holds a shared cell that the destructor nulls, so one that outlives its
 * object is dropped.
 */
#include "gx/platform/linux/web_video_views_linux.h"

#include "gx/platform/gl_view.h"
#include "gx/platform/main_dispatch_queue.h"
#include "gx/director/director.h"

#include <algorithm>

namespace gx {

namespace {

// Live stand-ins, oldest first; main thread only.
std::vector<GXWebViewLinux*>& liveWebViews()
{
    // Holds plain pointers and owns nothing, so the destructor must take its entry out or last()
    // would return a dead view.
    static std::vector<GXWebViewLinux*> views;
    return views;
}

std::vector<GXVideoPlayerLinux*>& livePlayers()
{
    static std::vector<GXVideoPlayerLinux*> players;
    return players;
}

template <typename T>
void forget(std::vector<T*>& live, T* gone)
{
    // Removal keeps the order of the rest: when the newest of A, B, C goes, B is at the back.
    live.erase(std::remove(live.begin(), live.end(), gone), live.end());
}

// The director's GL view's platform view, which native views are laid over.
void* glPlatformView()
{
    GLView* view = Director::getInstance()->getOpenGLView();
    return view ? view->getEAGLView() : nullptr;
}

} // namespace

namespace detail {

std::unique_ptr<WebViewNative> createWebViewNative(WebViewNativeDelegate* delegate)
{
    return std::make_unique<GXWebViewLinux>(delegate);
}

std::unique_ptr<VideoPlayerNative> createVideoPlayerNative(VideoPlayerNativeDelegate* delegate)
{
    return std::make_unique<GXVideoPlayerLinux>(delegate);
}

} // namespace detail

// ---- Web view

GXWebViewLinux::GXWebViewLinux(WebViewNativeDelegate* delegate)
    : m_delegate(delegate), m_self(std::make_shared<GXWebViewLinux*>(this))
{
    liveWebViews().push_back(this);
}

GXWebViewLinux::~GXWebViewLinux()
{
    *m_self = nullptr;
    forget(liveWebViews(), this);
}

GXWebViewLinux* GXWebViewLinux::last()
{
    return liveWebViews().empty() ? nullptr : liveWebViews().back();
}

void GXWebViewLinux::addToGLView()
{
    // Looked up once, at this call; null if the director has no GL view.
    m_superview = glPlatformView();
}

void GXWebViewLinux::setFrame(const Rect& frame)
{
    m_frame = frame;
    ++m_frameSets;
}

void GXWebViewLinux::loadRequest(const std::string& url, int cachePolicy, double timeoutSeconds)
{
    m_requests.push_back({url, cachePolicy, timeoutSeconds});
}

void GXWebViewLinux::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    m_htmlLoads.push_back({html, baseURL});
}

void GXWebViewLinux::presentAlert(const std::string& title, const std::string& button,
                                  std::function<void()> completion)
{
    m_alerts.push_back({title, button, std::move(completion)});
    ++m_alertsShown;
}

bool GXWebViewLinux::tapAlertButton()
{
    if (m_alerts.empty())
        return false;
    // The alert leaves the queue before its completion runs, since that callback may present
    // another alert or destroy this view. No member is touched afterwards.
    Alert alert = std::move(m_alerts.front());
    m_alerts.erase(m_alerts.begin());
    ++m_alertsAnswered;
    if (alert.completion)
        alert.completion();
    return true;
}

void GXWebViewLinux::post(std::function<void(GXWebViewLinux*)> report)
{
    // The task captures the shared cell rather than this, so it can still test the cell after the
    // view is gone.
    MainDispatchQueue::async([self = m_self, report = std::move(report)] {
        if (*self)
            report(*self);
    });
}

void GXWebViewLinux::postNavigation(const std::string& url)
{
    post([url](GXWebViewLinux* view) {
        // Keeps the cell within reach during the delegate call, after which view itself may
        // dangle.
        const std::shared_ptr<GXWebViewLinux*> self = view->m_self;
        const bool allowed = view->m_delegate->decidePolicyForNavigation(url);
        // The game's callback may have destroyed the widget, and this view with it.
        if (!*self)
            return;
        view->m_decisions.push_back({url, allowed});
        // A refused address is logged but doesn't become current: allow A, refuse B, and
        // postFinish reports A.
        if (allowed)
            view->m_currentURL = url;
    });
}

void GXWebViewLinux::postFinish()
{
    // The address is read when the task runs, not when it is posted.
    post([](GXWebViewLinux* view) { view->m_delegate->didFinishNavigation(view->m_currentURL); });
}

void GXWebViewLinux::postFailure(const std::string* failingURL)
{
    const bool named = failingURL != nullptr;
    // The text is copied because the task runs after this call returns, and the flag keeps a null
    // address distinct from an empty one.
    const std::string url = named ? *failingURL : std::string();
    post([named, url](GXWebViewLinux* view) { view->m_delegate->didFailProvisionalNavigation(named ? &url : nullptr); });
}

void GXWebViewLinux::postAlert(const std::string& message)
{
    post([message](GXWebViewLinux* view) {
        view->m_delegate->runJavaScriptAlertPanel(message, [] {});
    });
}

// ---- Video player

GXVideoPlayerLinux::GXVideoPlayerLinux(VideoPlayerNativeDelegate* delegate)
    : m_delegate(delegate), m_self(std::make_shared<GXVideoPlayerLinux*>(this))
{
    livePlayers().push_back(this);
}

GXVideoPlayerLinux::~GXVideoPlayerLinux()
{
    *m_self = nullptr;
    forget(livePlayers(), this);
}

GXVideoPlayerLinux* GXVideoPlayerLinux::last()
{
    return livePlayers().empty() ? nullptr : livePlayers().back();
}

void GXVideoPlayerLinux::addToGLView()
{
    m_superview = glPlatformView();
}

void GXVideoPlayerLinux::setFrame(const Rect& frame)
{
    m_frame = frame;
    ++m_frameSets;
}

void GXVideoPlayerLinux::createPlayer(const std::string& url, bool isFileURL)
{
    m_hasPlayer = true;
    m_playerURL = url;
    m_isFileURL = isFileURL;
    // A new item starts unobserved, so postItemEnd reports nothing until m_observing is set again.
    m_observing = false;
}

void GXVideoPlayerLinux::postItemEnd()
{
    MainDispatchQueue::async([self = m_self] {
        // Tested on delivery, so clearing m_observing after the post still suppresses the report.
        if (*self && (*self)->m_observing)
            (*self)->m_delegate->videoFinished();
    });
}

} // namespace gx
