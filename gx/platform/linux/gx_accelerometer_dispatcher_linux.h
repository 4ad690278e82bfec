#pragma once
// GXAccelerometerDispatcher: turns motion samples into acceleration events in the interface orientation.

#include "gx/events/acceleration.h"
#include "gx/platform/linux/gx_motion_manager_linux.h"

namespace gx {

/**
 * The one dispatcher of accelerometer samples, created on first use. While enabled, each sample is mapped to the
 * status bar's interface orientation and dispatched as a gx::EventAcceleration through the director's dispatcher.
 */
class GXAccelerometerDispatcher
{
public:
    /** Seconds between samples until set: 50 a second. */
    static constexpr double kDefaultUpdateInterval = 0.02;

    /** The shared dispatcher; the first call creates it, with the motion service's interval at the default. */
    static GXAccelerometerDispatcher* sharedAccelerometerDispatcher();

    ~GXAccelerometerDispatcher();

    /** Starts samples flowing into accelerometer (on the current, main, thread) or stops them. */
    void setAccelerometerEnabled(bool isEnabled);
    /** Sets the seconds between samples. */
    void setAccelerometerInterval(double interval);
    /**
     * One sample: copied into the reused acceleration, its x and y turned to the interface orientation, then
     * dispatched. While the orientation is unknown the sample is dropped, and that is logged once per such spell
     * (and once again after each switch-on).
     */
    void accelerometer(const GXAccelerometerData& data);

    /** The motion service the dispatcher runs. */
    const GXMotionManager& getMotionManager() const { return m_motionManager; }

private:
    GXAccelerometerDispatcher();
    GXAccelerometerDispatcher(const GXAccelerometerDispatcher&) = delete;
    GXAccelerometerDispatcher& operator=(const GXAccelerometerDispatcher&) = delete;

    // Reused for every sample; each event gets its own copy.
    Acceleration m_acceleration;
    GXMotionManager m_motionManager;
    bool m_hasReportedUnknownOrientation = false;
};

} // namespace gx
