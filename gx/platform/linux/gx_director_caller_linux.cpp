#include "gx/platform/gx_director_caller.h"

#include "gx/base/turn.h"
#include "gx/platform/gl_view.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/linux/gx_es2_renderer_linux.h"
#include "gx/platform/linux/main_dispatch_queue_linux.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/base/math/saturating_cast.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

namespace gx {

namespace {

GXDirectorCaller* s_sharedDirectorCaller = nullptr;

// Seconds × 60, truncated; the display link needs at least one refresh per frame, so anything shorter (or not a
// number) gives 1.
int frameIntervalFor(double seconds)
{
    const double refreshes = seconds * 60.0;
    if (!(refreshes >= 1.0))
        return 1;
    return saturatingCast<int>(refreshes);
}

} // namespace

// The steady clock stands in for the screen's refresh signal: the link fires on a grid of interval × 1/60 s.
struct GXDirectorCaller::DisplayLink
{
    int frameInterval = 1;
    double lastFire = 0.0;
};

GXDirectorCaller* GXDirectorCaller::getInstance()
{
    if (!s_sharedDirectorCaller)
        s_sharedDirectorCaller = new GXDirectorCaller();
    return s_sharedDirectorCaller;
}

void GXDirectorCaller::destroy()
{
    GXDirectorCaller* caller = s_sharedDirectorCaller;
    if (!caller)
        return;
    caller->stopMainLoop();
    s_sharedDirectorCaller = nullptr;
    // The view's end reaches here from inside a frame this caller drives; the frame finishes first.
    if (caller->m_busy > 0)
        caller->m_destroyPending = true;
    else
        delete caller;
}

double GXDirectorCaller::now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

GXDirectorCaller::GXDirectorCaller()
{
    // This target's application is active from the start, so the clock starts now rather than at the first
    // activation notice.
    initLastDisplayTime();
}

GXDirectorCaller::~GXDirectorCaller() = default;

void GXDirectorCaller::appDidBecomeActive()
{
    initLastDisplayTime();
    m_active = true;
}

void GXDirectorCaller::appDidBecomeInactive()
{
    m_active = false;
}

void GXDirectorCaller::startMainLoop()
{
    stopMainLoop();
    createDisplayLink();
}

void GXDirectorCaller::stopMainLoop()
{
    m_displayLink.reset();
}

bool GXDirectorCaller::isMainLoopRunning() const
{
    return m_displayLink != nullptr;
}

void GXDirectorCaller::setAnimationInterval(double seconds)
{
    stopMainLoop();
    m_frameInterval = frameIntervalFor(seconds);
    createDisplayLink();
}

void GXDirectorCaller::createDisplayLink()
{
    m_displayLink = std::make_unique<DisplayLink>();
    m_displayLink->frameInterval = m_frameInterval > 0 ? m_frameInterval : 1;
    m_displayLink->lastFire = now();
}

void GXDirectorCaller::setFixedFrameStep(double seconds)
{
    if (seconds != 0.0 && !(std::isfinite(seconds) && seconds > 0.0)) {
        log("GXDirectorCaller::setFixedFrameStep: refused a step of %g seconds", seconds);
        return;
    }
    m_fixedFrameStep = seconds;
}

void GXDirectorCaller::initLastDisplayTime()
{
    m_lastDisplayTime = now() - m_frameInterval * kRefreshPeriod;
}

void GXDirectorCaller::tick(double timestamp)
{
    fire(timestamp, {});
}

bool GXDirectorCaller::fire(double timestamp, const std::function<bool()>& stop)
{
    if (!m_displayLink)
        return true;
    ++m_busy;
    // The main dispatch queue runs at every fire, before the frame: also while the application is inactive or the
    // director paused, as the device's main queue does. Its drain is a turn; the frame opens its own.
    detail::drainMainDispatchQueue();
    const bool stopped = stop && stop();
    if (stopped || !m_displayLink || !m_active || m_destroyPending) {
        Turn::expectClosed("the display link's fire");
        leave();
        return !stopped;
    }

    Director* director = Director::getInstance();
    // After a crash dump the director has no view: the frame still runs, without a context to switch to.
    if (GLView* glView = director->getOpenGLView()) {
        if (auto* view = static_cast<GXEAGLView*>(glView->getEAGLView())) {
            GXEAGLContext* context = view->getContext();
            if (!context->isCurrent()) {
                GXEAGLContext::flushCurrentContext();
                GXEAGLContext::setCurrentContext(context);
            }
            // The view system runs pending layout passes before the display refreshes.
            view->layoutIfNeeded();
        }
    }

    const double dt = m_fixedFrameStep > 0.0 ? m_fixedFrameStep : timestamp - m_lastDisplayTime;
    m_lastDisplayTime = timestamp;
    director->mainLoop(static_cast<float>(dt));
    Turn::expectClosed("the display link's fire");

    leave();
    return true;
}

int GXDirectorCaller::run(int maxFrames, const std::function<bool()>& stop)
{
    ++m_busy;
    int fires = 0;
    while (m_displayLink && !m_destroyPending) {
        if ((maxFrames > 0 && fires >= maxFrames) || (stop && stop()))
            break;

        const double period = m_displayLink->frameInterval * kRefreshPeriod;
        double fireTime = m_displayLink->lastFire + period;
        const double current = now();
        if (m_fixedFrameStep > 0.0) {
            // The fixed clock does not wait: frames run back to back, each one step long.
        } else if (fireTime > current) {
            const auto wake = std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(fireTime)));
            std::this_thread::sleep_until(wake);
        } else if (current - fireTime > period) {
            // Refreshes missed while a frame ran long are dropped, not caught up.
            fireTime = current;
        }
        m_displayLink->lastFire = fireTime;
        if (!fire(fireTime, stop))
            break;
        ++fires;
    }
    leave();
    return fires;
}

void GXDirectorCaller::leave()
{
    --m_busy;
    if (m_busy == 0 && m_destroyPending)
        delete this;
}

} // namespace gx
