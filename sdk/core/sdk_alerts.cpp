#include "sdk/core/sdk_alerts.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/input_rules.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/ui_kit.h"

namespace sdk {

namespace {

// A buttonless alert stays this long.
constexpr double kToastSeconds = 2.0;

} // namespace

void SdkAlerts::showAlert(const std::string& title, const std::string& message,
                          const std::string& cancelButtonTitle,
                                                 const std::string& otherButtonTitles)
{
    sdk::Window* window = SdkAlerts().presentingWindow();
    const std::string cancel = sdk::Bundle::localizedString(cancelButtonTitle);
    const std::string other = sdk::Bundle::localizedString(otherButtonTitles);
    auto alert = std::make_shared<sdk::AlertController>(sdk::Bundle::localizedString(title),
                                                        sdk::Bundle::localizedString(message));
    const bool hasCancel = !InputRules().isBlank(cancel);
    const bool hasOther = !InputRules().isBlank(other);
    if (hasOther)
        alert->addAction(sdk::AlertAction{other, sdk::AlertAction::Style::Default, nullptr});
    if (hasCancel)
        alert->addAction(sdk::AlertAction{cancel, sdk::AlertAction::Style::Cancel, nullptr});
    if (!window) {
        gx::log("SDK alert \"%s\": no window to show it on", alert->title().c_str());
        return;
    }
    const bool closesItself = !hasCancel && !hasOther;
    gx::MainDispatchQueue::async([window, alert, closesItself] {
        if (!window->presentAlert(alert, false) || !closesItself)
            return;
        gx::MainDispatchQueue::scheduleTimer(kToastSeconds, false,
                                             [alert] { SdkAlerts().dismissAlert(alert); });
    });
}

void SdkAlerts::dismissAlert(const std::shared_ptr<sdk::AlertController>& alert)
{
    if (alert)
        alert->dismiss(true);
}

sdk::Window* SdkAlerts::presentingWindow()
{
    return sdk::Window::foregroundWindow();
}

} // namespace sdk
