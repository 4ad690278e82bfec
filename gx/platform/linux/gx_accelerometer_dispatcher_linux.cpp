/*
 * Carries samples from the motion service to the director's event dispatcher, turning them from
 * the device's axes to those of the interface. Switching on hands the service a callback into
 * accelerometer(), which reads the status bar orientation afresh for every sample, remaps x and y,
 * fills the reused acceleration and dispatches an event built from it. The switch and the sample
 * path share the flag that holds the log to one line per spell of unknown orientation.
 */
#include "gx/platform/linux/gx_accelerometer_dispatcher_linux.h"

#include "gx/events/event_acceleration.h"
#include "gx/events/event_dispatcher.h"
#include "gx/platform/linux/gx_current_device_linux.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

namespace gx {

GXAccelerometerDispatcher* GXAccelerometerDispatcher::sharedAccelerometerDispatcher()
{
    // Lives until the process ends; its motion service is stopped then.
    static GXAccelerometerDispatcher s_shared;
    return &s_shared;
}

GXAccelerometerDispatcher::GXAccelerometerDispatcher()
{
    m_motionManager.setAccelerometerUpdateInterval(kDefaultUpdateInterval);
}

GXAccelerometerDispatcher::~GXAccelerometerDispatcher()
{
    // The callback holds a bare this, so updates stop before the members it writes to are
    // destroyed.
    m_motionManager.stopAccelerometerUpdates();
}

void GXAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled)
{
    // Each switch-on may report an unknown orientation once more.
    m_hasReportedUnknownOrientation = false;
    if (isEnabled)
        m_motionManager.startAccelerometerUpdates([this](const GXAccelerometerData& data) { accelerometer(data); });
    else
        m_motionManager.stopAccelerometerUpdates();
}

void GXAccelerometerDispatcher::setAccelerometerInterval(double interval)
{
    m_motionManager.setAccelerometerUpdateInterval(interval);
}

void GXAccelerometerDispatcher::accelerometer(const GXAccelerometerData& data)
{
    const GXInterfaceOrientation orientation = GXCurrentDevice::getStatusBarOrientation();
    double x = data.x;
    double y = data.y;
    switch (orientation) {
    case GXInterfaceOrientation::PORTRAIT:
        break;
    case GXInterfaceOrientation::PORTRAIT_UPSIDE_DOWN:
        x = -data.x;
        y = -data.y;
        break;
    // A quarter turn: a raw (0.5, 0.25) becomes (-0.25, 0.5) here and (0.25, -0.5) in the other
    // landscape case, the exact opposite.
    case GXInterfaceOrientation::LANDSCAPE_HOME_RIGHT:
        x = -data.y;
        y = data.x;
        break;
    case GXInterfaceOrientation::LANDSCAPE_HOME_LEFT:
        x = data.y;
        y = -data.x;
        break;
    default:
        // No mapping exists: a sample in the device's raw axes would tilt the game the wrong way, so none is sent.
        if (!m_hasReportedUnknownOrientation) {
            gx::log("GXDevice-ios:273: unknown orientation %d; accelerometer samples are dropped until it is known",
                    static_cast<int>(orientation));
            m_hasReportedUnknownOrientation = true;
        }
        return;
    }
    m_hasReportedUnknownOrientation = false;

    m_acceleration.x = x;
    m_acceleration.y = y;
    m_acceleration.z = data.z;
    m_acceleration.timestamp = data.timestamp;

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!dispatcher)
        return;
    // The event lives on the stack, so its address is valid only until dispatchEvent returns.
    EventAcceleration event(m_acceleration);
    dispatcher->dispatchEvent(&event);
}

} // namespace gx
