#pragma once
// The SDK's own alerts on the presenting window.

#include <memory>
#include <string>

namespace sdk {

class AlertController;
class Window;

/** Shows and closes the SDK's alerts. */
class SdkAlerts
{
public:
    /** Shows an alert on the presenting window (from the main queue), its texts translated; with neither button it
     *  closes itself 2 s after it shows. */
    void showAlert(const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
                   const std::string& otherButtonTitles);
    /** Closes the alert, animated. */
    void dismissAlert(const std::shared_ptr<AlertController>& alert);
    /** The window the SDK presents on; null when there is none. */
    Window* presentingWindow();
};

} // namespace sdk
