#pragma once
// GXDirectorCaller: the display link that turns screen refreshes into calls of the director's frame loop.

#include <functional>
#include <memory>

namespace gx {

/**
 * One shared instance drives gx::Director::mainLoop once per display-link fire, with the time since the previous
 * fire. The link fires every interval() refreshes of a 60 Hz screen. No frame is driven while the application is
 * inactive, and on reactivation the clock is reset so the first delta is about one frame period.
 * Times are seconds on the host's monotonic clock (now()).
 */
class GXDirectorCaller
{
public:
    /** The seconds between two screen refreshes. */
    static constexpr double kRefreshPeriod = 1.0 / 60.0;

    /** The shared instance, created on the first call. */
    static GXDirectorCaller* getInstance();
    /** Stops the shared instance's loop and destroys it; safe from inside a frame it drives. */
    static void destroy();
    /** The host's monotonic time in seconds: the clock of display-link timestamps. */
    static double now();

    ~GXDirectorCaller();

    /** Resets the display time and marks the application active. */
    void appDidBecomeActive();
    /** Marks the application inactive: fires stop reaching the director. */
    void appDidBecomeInactive();
    /** Sets the active flag. */
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }
    /** Refreshes per frame handed to the display link. */
    int interval() const { return m_frameInterval; }
    /** Sets the refreshes per frame used by the next display link. */
    void setInterval(int interval) { m_frameInterval = interval; }

    /** Replaces any display link with a new one at the current interval. */
    void startMainLoop();
    /** Invalidates the display link: no more fires until a loop starts again. */
    void stopMainLoop();
    /** Whether a display link exists. */
    bool isMainLoopRunning() const;
    /** Sets the frame interval from seconds (1/60 → 1, 1/30 → 2, 0.25 → 15; shorter than 1/60 → 1) and
     *  replaces the display link. */
    void setAnimationInterval(double seconds);
    /** Sets the last display time to now less one frame period. */
    void initLastDisplayTime();
    /** The timestamp of the last fire that reached the director (or of the last reset). */
    double getLastDisplayTime() const { return m_lastDisplayTime; }

    /** A fixed frame clock for repeatable runs: every fire hands the director exactly this many seconds and run()
     *  fires at once instead of waiting for the refresh grid. 0 (the default) goes back to the host's clock;
     *  steps that are not positive and finite are refused with a log line. */
    void setFixedFrameStep(double seconds);
    double getFixedFrameStep() const { return m_fixedFrameStep; }

    /** One display-link fire at the timestamp: runs the main dispatch queue, then makes the view's context current
     *  and calls the director's main loop with the time since the last fire. Nothing without a display link; only
     *  the queue while inactive. */
    void tick(double timestamp);
    /** Fires the display link on the refresh grid, sleeping in between, until the link is stopped, stop returns
     *  true or maxFrames fires have happened (0: no limit). Stop is asked before each fire and again after its queue
     *  ran: a fire whose queue tasks made it true ends the run before its main-loop pass (so a director end they ask
     *  is never purged here) and is not counted. Returns the number of fires. */
    int run(int maxFrames = 0, const std::function<bool()>& stop = {});

private:
    GXDirectorCaller();
    GXDirectorCaller(const GXDirectorCaller&) = delete;
    GXDirectorCaller& operator=(const GXDirectorCaller&) = delete;

    void createDisplayLink();
    // tick, with run's stop asked between the queue and the main-loop pass; false when it stopped the fire there.
    bool fire(double timestamp, const std::function<bool()>& stop);
    // Leaves a frame; a destroy asked for during it happens here, so nothing may touch this object afterwards.
    void leave();

    // The platform's display link.
    struct DisplayLink;
    std::unique_ptr<DisplayLink> m_displayLink;
    int m_frameInterval = 1;
    bool m_active = true;
    double m_lastDisplayTime = 0.0;
    double m_fixedFrameStep = 0.0;

    // Frames (tick or run) in progress, and whether destroy came during one.
    int m_busy = 0;
    bool m_destroyPending = false;
};

} // namespace gx
