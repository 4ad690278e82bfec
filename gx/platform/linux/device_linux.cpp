#include "gx/platform/device.h"

#include "gx/platform/gl_view.h"
#include "gx/platform/linux/gx_accelerometer_dispatcher_linux.h"
#include "gx/platform/linux/gx_current_device_linux.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/linux/qx_reachability_linux.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace gx {

namespace {

constexpr float kPadDensity = 132.0f;
constexpr float kPhoneDensity = 163.0f;
constexpr float kOtherDensity = 160.0f;

// The phone's short vibration, and the alert sound that vibrates (or beeps) on other models.
constexpr std::uint32_t kPhoneVibrationSound = 1352;
constexpr std::uint32_t kAlertVibrationSound = 4095;

// Network types the scripts know.
constexpr int kNetworkNone = 0;
constexpr int kNetworkWWAN = 3;
constexpr int kNetworkReachable = 4;

// Computed on the first getDPI and kept for the process.
int s_dpi = -1;

std::atomic<std::size_t> s_textBitmapsDrawn{0};

} // namespace

int Device::getDPI()
{
    if (s_dpi == -1) {
        // The stand-in screen and device always answer; a device that could not would count as scale 1 and phone.
        const float scale = GXMainScreen::getScale();
        float density = kOtherDensity;
        switch (GXCurrentDevice::getUserInterfaceIdiom()) {
        case GXUserInterfaceIdiom::PAD:
            density = kPadDensity;
            break;
        case GXUserInterfaceIdiom::PHONE:
            density = kPhoneDensity;
            break;
        default:
            break;
        }
        s_dpi = static_cast<int>(scale * density);
    }
    return s_dpi;
}

// Kept beside the cache it clears.
void StandInControl::forgetDPI()
{
    s_dpi = -1;
}

std::string Device::getSystemVersion()
{
    return GXCurrentDevice::getSystemVersion();
}

void Device::setAccelerometerEnabled(bool isEnabled)
{
    GXAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval)
{
    GXAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerInterval(interval);
}

void Device::setKeepScreenOn(bool keepScreenOn)
{
    GXCurrentDevice::setIdleTimerDisabled(keepScreenOn);
}

void Device::vibrate(float /*duration*/)
{
    if (GXCurrentDevice::getModel() == "iPhone")
        GXCurrentDevice::playSystemSound(kPhoneVibrationSound);
    else
        GXCurrentDevice::playAlertSound(kAlertVibrationSound);
}

int Device::getNetworkType()
{
    std::unique_ptr<QXReachability> reachability = QXReachability::reachabilityForInternetConnection();
    if (!reachability)
        return kNetworkNone;
    // The device reports only 0 and 1; 2 is mapped all the same.
    switch (static_cast<std::int32_t>(reachability->currentReachabilityStatus())) {
    case 1:
        return kNetworkReachable;
    case 2:
        return kNetworkWWAN;
    default:
        return kNetworkNone;
    }
}

void Device::setMultipleTouchEnabled(bool isEnabled)
{
    GLView* glView = Director::getInstance()->getOpenGLView();
    // On this target the only view with a platform view is GLViewImpl, whose platform view is a GXEAGLView.
    auto* eaglView = glView ? static_cast<GXEAGLView*>(glView->getEAGLView()) : nullptr;
    if (!eaglView) {
        gx::log("Device::setMultipleTouchEnabled: no GL view with a platform view; nothing changed");
        return;
    }
    eaglView->setMultipleTouchEnabled(isEnabled);
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align,
                                   int& outWidth, int& outHeight, bool& outHasPremultipliedAlpha,
                                   TextInkMargins* outInk)
{
    Data data =
        gx::getTextureDataForText(text, definition, align, outWidth, outHeight, outHasPremultipliedAlpha, outInk);
    if (!data.isNull())
        s_textBitmapsDrawn.fetch_add(1, std::memory_order_relaxed);
    return data;
}

std::size_t StandInControl::getTextBitmapsDrawn()
{
    return s_textBitmapsDrawn.load(std::memory_order_relaxed);
}

} // namespace gx
