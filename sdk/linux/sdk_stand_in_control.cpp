/*
 * Keeps the settings that tests script and the calls made so far in one process-wide structure
 * behind one mutex. The control class writes the settings and the sdk_stand_in functions read
 * them; each takes the lock for one short step and hands values out as copies, so no caller holds
 * a reference into the shared state. Keyboard notices and taps pass that state by and go straight
 * to the notification centre or the button. A reset must end the URL session first, while the
 * settings its threads may read are still in place, and clear everything else afterwards.
 */
#include "sdk/linux/sdk_stand_in_control.h"

#include "sdk/linux/internal/sdk_stand_in_state.h"
#include "sdk/platform/notification_center.h"
#include "sdk/platform/ui_view.h"

#include <chrono>
#include <mutex>

namespace {

constexpr double kScreenWidth = 375.0;
constexpr double kScreenHeight = 667.0;

// The SDK calls back on other threads on the device; the record is locked so a stand-in may do the same.
struct StandInState
{
    // Guards every field below. It is not recursive, so code that holds it must not call another
    // function that takes it, such as record().
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<unsigned char> trustAnchor;
    double timeoutOverride = 0.0;
    bool foregroundWindow = true;
    sdk::Size screen{kScreenWidth, kScreenHeight};
    std::string systemVersion;
};

// Never destroyed: transfer threads may still read the settings while the process exits.
StandInState& state()
{
    static StandInState* s_state = new StandInState();
    return *s_state;
}

} // namespace

void SdkStandInControl::reset()
{
    // A transfer still on its way would finish into the next test, or into a process tearing down its statics.
    endUrlSession(std::chrono::seconds(10));
    {
        // The inner block releases the lock before the forget and reset calls that follow, so none
        // of them runs with this mutex held.
        StandInState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.calls.clear();
        s.trustAnchor.clear();
        s.timeoutOverride = 0.0;
        s.foregroundWindow = true;
        s.screen = sdk::Size{kScreenWidth, kScreenHeight};
        s.systemVersion.clear();
    }
    forgetAlerts();
    forgetSignIn();
    sdk_stand_in::resetAttribution();
    sdk_stand_in::resetStoreKit();
}

std::vector<std::string> SdkStandInControl::calls()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The copy is made before the lock is released, so a record() on another thread cannot change
    // the vector halfway through.
    return s.calls;
}

void SdkStandInControl::setTrustAnchor(const std::vector<unsigned char>& der)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.trustAnchor = der;
}

void SdkStandInControl::setTimeoutOverride(double seconds)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Zero, negative and NaN values all fail the comparison and are stored as 0, which means no
    // override; 2.5 stays 2.5.
    s.timeoutOverride = seconds > 0.0 ? seconds : 0.0;
}

void SdkStandInControl::setForegroundWindow(bool present)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.foregroundWindow = present;
}

void SdkStandInControl::setScreenSize(double width, double height)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Each side is clamped on its own: -5 by 480 becomes 0 by 480.
    s.screen = sdk::Size{width > 0.0 ? width : 0.0, height > 0.0 ? height : 0.0};
}

void SdkStandInControl::setSystemVersion(const std::string& version)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.systemVersion = version;
}

void SdkStandInControl::postKeyboardWillShow(double x, double y, double width, double height)
{
    // The frame travels as a dictionary nested under kKeyboardFrameEndKey. post() runs the
    // observers on the calling thread, so they have all finished when this returns.
    sdk::SdkValue frame = sdk::SdkValue::dictionary();
    frame.set("x", sdk::SdkValue::number(x));
    frame.set("y", sdk::SdkValue::number(y));
    frame.set("width", sdk::SdkValue::number(width));
    frame.set("height", sdk::SdkValue::number(height));
    sdk::SdkValue info = sdk::SdkValue::dictionary();
    info.set(sdk::kKeyboardFrameEndKey, frame);
    sdk::NotificationCenter::post(sdk::kKeyboardWillShowNotification, info);
}

void SdkStandInControl::postKeyboardWillHide()
{
    sdk::NotificationCenter::post(sdk::kKeyboardWillHideNotification);
}

bool SdkStandInControl::tap(sdk::View& control)
{
    // A view that is not a button casts to null and is refused like a disabled one. The result
    // tells whether the touch was sent, not whether an action was attached.
    auto* button = dynamic_cast<sdk::Button*>(&control);
    if (!button || !button->enabled || !button->takesTouches())
        return false;
    button->sendTouchUpInside();
    return true;
}

namespace sdk_stand_in {

sdk::Size screenSize()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.screen;
}

std::string systemVersion()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.systemVersion;
}

void record(const char* call)
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The text is copied into the vector, so the caller's pointer need only live for this call.
    s.calls.emplace_back(call);
}

std::vector<unsigned char> trustAnchor()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.trustAnchor;
}

double timeoutOverride()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.timeoutOverride;
}

bool hasForegroundWindow()
{
    StandInState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.foregroundWindow;
}

} // namespace sdk_stand_in
