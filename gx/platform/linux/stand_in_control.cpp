#include "gx/platform/linux/stand_in_control.h"

#include "gx/base/turn.h"
#include "gx/platform/linux/gx_accelerometer_dispatcher_linux.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/linux/gx_motion_manager_linux.h"
#include "gx/platform/linux/main_dispatch_queue_linux.h"
#include "gx/platform/linux/qx_reachability_linux.h"
#include "gx/platform/linux/web_video_views_linux.h"

namespace gx {

namespace {

constexpr float kDefaultScreenScale = 1.0f;

} // namespace

void StandInControl::resetDevice()
{
    GXCurrentDevice::reset();
    // Goes through the setter below, which keeps the screen's current size: a reset restores the
    // scale but not the bounds.
    setScreenScale(kDefaultScreenScale);
    // Counts as a change like any other: if the state differed from the defaults, started
    // notifiers get a notice queued.
    QXReachability::resetStandIn();
    forgetDPI();
    GXAccelerometerDispatcher* accelerometer = GXAccelerometerDispatcher::sharedAccelerometerDispatcher();
    accelerometer->setAccelerometerEnabled(false);
    accelerometer->setAccelerometerInterval(GXAccelerometerDispatcher::kDefaultUpdateInterval);
}

void StandInControl::setDeviceModel(const std::string& model)
{
    GXCurrentDevice::setModel(model);
}

void StandInControl::setSystemVersion(const std::string& version)
{
    GXCurrentDevice::setSystemVersion(version);
}

void StandInControl::setScreenScale(float scale)
{
    // The screen takes size and scale together, so the present size is read back and passed along
    // unchanged.
    GXMainScreen::set(GXMainScreen::getBounds().size, scale);
}

void StandInControl::setOpenURLAnswer(bool opened)
{
    GXCurrentDevice::setOpenURLAnswer(opened);
}

const std::vector<std::string>& StandInControl::getOpenedURLs()
{
    return GXCurrentDevice::getOpenedURLs();
}

void StandInControl::setInterfaceIdiom(int idiom)
{
    GXCurrentDevice::setUserInterfaceIdiom(static_cast<GXUserInterfaceIdiom>(idiom));
}

const std::vector<GXPlayedSound>& StandInControl::getPlayedSounds()
{
    return GXCurrentDevice::getPlayedSounds();
}

bool StandInControl::isIdleTimerDisabled()
{
    return GXCurrentDevice::isIdleTimerDisabled();
}

void StandInControl::setReachabilityStatus(int status)
{
    // A number outside the enum survives the cast, as its underlying type is fixed: 7 comes back
    // as 7 from currentReachabilityStatus while the flags are readable.
    QXReachability::setStandInStatus(static_cast<QXReachability::NetworkStatus>(status));
}

void StandInControl::setReachabilityFlags(std::uint32_t flags)
{
    QXReachability::setStandInFlags(flags);
}

void StandInControl::setReachabilityFlagsReadable(bool readable)
{
    QXReachability::setStandInFlagsReadable(readable);
}

void StandInControl::setInterfaceOrientation(int orientation)
{
    GXCurrentDevice::setStatusBarOrientation(static_cast<GXInterfaceOrientation>(orientation));
}

void StandInControl::injectAcceleration(double x, double y, double z, double timestamp)
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    // The turn above is a local, so it stays open until the delivery has returned.
    GXMotionManager::deliverSample({x, y, z, timestamp});
}

bool StandInControl::isAccelerometerActive()
{
    return GXAccelerometerDispatcher::sharedAccelerometerDispatcher()->getMotionManager().isAccelerometerActive();
}

double StandInControl::getAccelerometerInterval()
{
    return GXAccelerometerDispatcher::sharedAccelerometerDispatcher()->getMotionManager()
        .getAccelerometerUpdateInterval();
}

int StandInControl::drainMainQueue()
{
    return detail::drainMainDispatchQueue();
}

void StandInControl::setMainQueueFakeClock(bool on)
{
    // For a timer test, switch the fake clock on, advance it, then drain: advancing by 0.5 runs
    // nothing until drainMainQueue is called.
    detail::setMainDispatchFakeClock(on);
}

void StandInControl::advanceMainQueueClock(double seconds)
{
    detail::advanceMainDispatchClock(seconds);
}

GXWebViewLinux* StandInControl::lastWebView()
{
    return GXWebViewLinux::last();
}

GXVideoPlayerLinux* StandInControl::lastVideoPlayer()
{
    return GXVideoPlayerLinux::last();
}

} // namespace gx
