#pragma once
// AppController and RootViewController on Linux: the device's application delegate and root view controller,
// run headless, with the platform's life-cycle notices as plain calls.

#include "gx/base/math/geometry.h"
#include "gx/base/value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx {
class GXEAGLView;
} // namespace gx

/** Owns the view the engine draws into until the GL view takes it over. */
class RootViewController
{
public:
    /** Every orientation but upside-down portrait. */
    static constexpr unsigned kSupportedInterfaceOrientations = 26;

    RootViewController();
    ~RootViewController();

    /** Creates the view over the main screen with the surface formats the GL context attributes chose. */
    void loadView();
    /** The view until it is taken; null when no GL surface could be made on this machine. */
    gx::GXEAGLView* getView() const { return m_view.get(); }
    /** Hands the view over; the caller owns it. */
    gx::GXEAGLView* takeView() { return m_view.release(); }

    /** The orientation mask the view follows. */
    unsigned supportedInterfaceOrientations() const { return kSupportedInterfaceOrientations; }
    /** The view turns with the device, without status bar or home indicator. */
    bool shouldAutorotate() const { return true; }
    bool prefersStatusBarHidden() const { return true; }
    bool prefersHomeIndicatorAutoHidden() const { return true; }
    /** Tells the application the drawable's new size, when the director has a view with a surface. */
    void didRotateFromInterfaceOrientation(int fromInterfaceOrientation);

private:
    std::unique_ptr<gx::GXEAGLView> m_view;
};

/** The application delegate: builds the window and the GL view, starts the SDK and runs the application. */
class AppController
{
public:
    /** The window as the device keeps it. */
    struct Window
    {
        gx::Rect bounds;
        bool keyAndVisible = false;
        bool statusBarHidden = false;
        RootViewController* rootViewController = nullptr;
    };

    AppController();
    ~AppController();

    /** The start-up road: GL attributes, window, view controller, GL view, director, SDK, then run; true. */
    bool didFinishLaunchingWithOptions(const gx::ValueMap& launchOptions);

    /** The application left the screen: its animation stops, and so do the display link's frames. */
    void applicationDidEnterBackground();
    /** The application is coming back: animation and frames resume. */
    void applicationWillEnterForeground();
    /** Tells the SDK; frames resume. */
    void applicationDidBecomeActive();
    /** Frames stop until the application is active again. */
    void applicationWillResignActive();
    /** Tells the subsystems that observe termination. */
    void applicationWillTerminate();
    /** Nothing to do on a memory warning. */
    void applicationDidReceiveMemoryWarning() {}

    /** The SDK's answer for the URL. */
    bool openURL(const std::string& url, const gx::ValueMap& options);
    /** Older URL and user-activity entries: accepted, nothing else. */
    bool handleOpenURL(const std::string&) { return true; }
    bool continueUserActivity() { return true; }

    /** Remote notifications do not exist on this target. */
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string&) {}
    void didFailToRegisterForRemoteNotificationsWithError(const std::string&) {}
    void didReceiveRemoteNotification(const gx::ValueMap&) {}

    /** Answers the scripts' pending logout requests, then confirms the logout to the player. */
    void userLogout();

    /** Drives frames until maxFrames have run (0: no limit) or stop answers true; the frames run. */
    int runMainLoop(int maxFrames, const std::function<bool()>& stop = {});

    /** The window made at launch. */
    const Window& getWindow() const { return m_window; }
    /** The window's root view controller. */
    RootViewController* getViewController() const { return m_viewController.get(); }
    /** The steps the start-up road took, in order. */
    const std::vector<std::string>& getLaunchRoad() const { return m_launchRoad; }

private:
    Window m_window;
    std::unique_ptr<RootViewController> m_viewController;
    std::vector<std::string> m_launchRoad;
};
