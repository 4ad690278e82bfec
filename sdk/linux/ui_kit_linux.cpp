#include "sdk/platform/ui_kit.h"

#include "gx/platform/linux/gx_input_view_linux.h"
#include "gx/base/log.h"
#include "sdk/linux/internal/sdk_stand_in_state.h"
#include "sdk/linux/sdk_stand_in_control.h"
#include "sdk/platform/ui_view.h"

#include <sys/utsname.h>

#include <mutex>

// One window, the runner's, whose root view controller shows at most one alert at a time, as the device's does.
// Every alert presented is kept in a record that tests read and act on.

namespace sdk {

std::string Device::systemVersion()
{
    const std::string set = sdk_stand_in::systemVersion();
    if (!set.empty())
        return set;
    struct utsname name = {};
    return uname(&name) == 0 ? std::string(name.release) : std::string();
}

namespace {

struct PresentedAlert
{
    std::shared_ptr<AlertController> alert;
    SdkAlertRecord record;
};

struct WindowState
{
    std::mutex mutex;
    std::vector<PresentedAlert> presented;
    // Index into presented of the alert on screen; -1 for none.
    long shown = -1;
};

WindowState& windowState()
{
    static WindowState* s_state = new WindowState();
    return *s_state;
}

const char* styleName(AlertAction::Style style)
{
    switch (style) {
    case AlertAction::Style::Default: return "default";
    case AlertAction::Style::Cancel: return "cancel";
    case AlertAction::Style::Destructive: return "destructive";
    }
    return "default";
}

} // namespace

Window* Window::applicationWindow()
{
    static Window s_window;
    return &s_window;
}

Window* Window::foregroundWindow()
{
    return sdk_stand_in::hasForegroundWindow() ? applicationWindow() : nullptr;
}

EdgeInsets Window::safeAreaInsets() const
{
    const gx::GXEdgeInsets& insets = gx::GXApplicationWindow::getSafeAreaInsets();
    return EdgeInsets{insets.top, insets.left, insets.bottom, insets.right};
}

std::shared_ptr<ViewController> Window::rootViewController()
{
    // The game's view is drawn by the engine; the controller stands for it with the screen's bounds.
    static const std::shared_ptr<ViewController>* s_root = new std::shared_ptr<ViewController>(
        std::make_shared<ViewController>());
    return *s_root;
}

bool Window::presentAlert(const std::shared_ptr<AlertController>& alert, bool animated)
{
    if (!alert)
        return false;
    WindowState& s = windowState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.shown >= 0) {
        gx::log("Window: an alert is already shown; \"%s\" is not", alert->title().c_str());
        return false;
    }
    PresentedAlert presented;
    presented.alert = alert;
    presented.record.title = alert->title();
    presented.record.message = alert->message();
    for (const AlertAction& action : alert->actions())
        presented.record.actions.emplace_back(action.title, styleName(action.style));
    presented.record.shown = true;
    presented.record.presentedAnimated = animated;
    s.presented.push_back(std::move(presented));
    s.shown = static_cast<long>(s.presented.size()) - 1;
    return true;
}

void AlertController::dismiss(bool animated)
{
    WindowState& s = windowState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.shown < 0 || s.presented[static_cast<size_t>(s.shown)].alert.get() != this)
        return;
    SdkAlertRecord& record = s.presented[static_cast<size_t>(s.shown)].record;
    record.shown = false;
    record.dismissed = true;
    record.dismissedAnimated = animated;
    s.shown = -1;
}

} // namespace sdk

std::vector<SdkAlertRecord> SdkStandInControl::alerts()
{
    sdk::WindowState& s = sdk::windowState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<SdkAlertRecord> records;
    for (const sdk::PresentedAlert& presented : s.presented)
        records.push_back(presented.record);
    return records;
}

bool SdkStandInControl::pressAlertAction(size_t index)
{
    std::shared_ptr<sdk::AlertController> alert;
    {
        sdk::WindowState& s = sdk::windowState();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.shown < 0)
            return false;
        alert = s.presented[static_cast<size_t>(s.shown)].alert;
    }
    if (index >= alert->actions().size())
        return false;
    // The device closes the alert first, then runs the action's handler.
    alert->dismiss(true);
    if (alert->actions()[index].handler)
        alert->actions()[index].handler();
    return true;
}

void SdkStandInControl::forgetAlerts()
{
    sdk::WindowState& s = sdk::windowState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.presented.clear();
    s.shown = -1;
}
