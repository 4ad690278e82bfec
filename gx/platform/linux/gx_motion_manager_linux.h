#pragma once
// GXMotionManager: the motion service on this target, where accelerometer samples come from tests, not hardware.

#include <functional>

namespace gx {

/** One raw accelerometer sample: x, y, z in units of gravity, in the device's own axes, and its time in seconds. */
struct GXAccelerometerData
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

/**
 * Runs accelerometer updates into a handler. The device's sensor is stood in for by deliverSample, which hands a
 * sample to every manager whose updates run, at once and on the calling thread: the main thread, as the main
 * queue would deliver it.
 */
class GXMotionManager
{
public:
    /** Called with each sample while updates run. */
    using AccelerometerHandler = std::function<void(const GXAccelerometerData&)>;

    /** A manager with updates stopped and an interval of 0.01 s. */
    GXMotionManager();
    ~GXMotionManager();

    /** Seconds between samples. */
    double getAccelerometerUpdateInterval() const { return m_accelerometerUpdateInterval; }
    /** Sets the seconds between samples; negative and non-finite intervals are refused. */
    void setAccelerometerUpdateInterval(double interval);

    /** Whether updates run. */
    bool isAccelerometerActive() const { return static_cast<bool>(m_handler); }
    /** Runs updates into the handler (replacing a running one's); an empty handler stops them. */
    void startAccelerometerUpdates(const AccelerometerHandler& handler);
    /** Stops updates; no sample reaches the handler afterwards. */
    void stopAccelerometerUpdates();

    /** What the sensor does here: hands the sample to every manager whose updates run. Main thread only. */
    static void deliverSample(const GXAccelerometerData& data);

private:
    GXMotionManager(const GXMotionManager&) = delete;
    GXMotionManager& operator=(const GXMotionManager&) = delete;

    double m_accelerometerUpdateInterval = 0.01;
    // Updates run while a handler is set.
    AccelerometerHandler m_handler;
};

} // namespace gx
