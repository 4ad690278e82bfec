#pragma once
// The SDK's UIKit services so far: the device's system version, the application's window with its safe-area insets,
// the window the SDK presents on, and alerts.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sdk {

class ViewController;

/** The device. */
class Device
{
public:
    Device() = delete;
    /** The operating system's version text. */
    static std::string systemVersion();
};

/** Insets in points. */
struct EdgeInsets
{
    float top = 0.0f;
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
};

/** An alert action: its title, its style, and what it does besides closing the alert. */
struct AlertAction
{
    enum class Style
    {
        Default,
        Cancel,
        Destructive,
    };

    std::string title;
    Style style = Style::Default;
    std::function<void()> handler;
};

/** An alert-style alert: title, message and its actions in the order added. Made on any thread, shown on the main
 *  thread. */
class AlertController
{
public:
    AlertController(std::string title, std::string message) : m_title(std::move(title)), m_message(std::move(message))
    {
    }

    void addAction(AlertAction action) { m_actions.push_back(std::move(action)); }
    /** Closes the alert when a window shows it; otherwise nothing. Main thread. */
    void dismiss(bool animated);
    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    const std::vector<AlertAction>& actions() const { return m_actions; }

private:
    std::string m_title;
    std::string m_message;
    std::vector<AlertAction> m_actions;
};

/** A window of the application and its root view controller. Main thread. */
class Window
{
public:
    /** The application delegate's window. */
    static Window* applicationWindow();
    /** The window of the foreground-active scene, on which the SDK presents; null when there is none. */
    static Window* foregroundWindow();

    EdgeInsets safeAreaInsets() const;
    /** The root view controller, over whose view the SDK puts its screens. */
    std::shared_ptr<ViewController> rootViewController();
    /** The root view controller presents the alert; false (nothing shown) while it presents another one. */
    bool presentAlert(const std::shared_ptr<AlertController>& alert, bool animated);

private:
    Window() = default;
};

} // namespace sdk
