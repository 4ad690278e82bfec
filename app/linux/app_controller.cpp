/*
 * Carries the application from launch to its frames and passes life-cycle events on to the engine
 * and the SDK. The launch settles the GL attributes first, builds the root controller's view from
 * them, hands that view to the director's GL view, then starts the SDK and runs the application.
 * Later events look up the current application instance, and frames are paused or resumed through
 * the shared director caller.
 */
#include "app/linux/app_controller.h"

#include "gx/base/turn.h"
#include "gx/platform/application.h"
#include "gx/platform/application_notices.h"
#include "gx/platform/gl_view_impl.h"
#include "gx/platform/gx_director_caller.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "sdk/bridge/script_request_handlers.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/entry/publisher_sdk.h"
#include "sdk/platform/ui_kit.h"

// ---- RootViewController

RootViewController::RootViewController() = default;

// Defaulted here and not in the header, where GXEAGLView is only declared: deleting the held view
// needs its full type.
RootViewController::~RootViewController() = default;

void RootViewController::loadView()
{
    // The formats are read at this point, so initGLContextAttrs and convertAttrs must have run;
    // the launch calls both before it.
    m_view = gx::GXEAGLView::viewWithFrame(gx::GXMainScreen::getBounds(), gx::GLViewImpl::getPixelFormat(),
                                           gx::GLViewImpl::getDepthFormat(), false, nullptr, false, 0);
    if (m_view)
        m_view->setMultipleTouchEnabled(false);
}

void RootViewController::didRotateFromInterfaceOrientation(int)
{
    // The view is sought through the director because m_view is null once takeView has handed it
    // over.
    gx::GLView* glView = gx::Director::getInstance()->getOpenGLView();
    auto* view = glView ? static_cast<gx::GXEAGLView*>(glView->getEAGLView()) : nullptr;
    gx::Application* application = gx::Application::getInstance();
    if (view && application)
        application->applicationScreenSizeChanged(view->getWidth(), view->getHeight());
}

// ---- AppController

AppController::AppController() = default;

AppController::~AppController() = default;

bool AppController::didFinishLaunchingWithOptions(const gx::ValueMap& launchOptions)
{
    const gx::Turn turn;
    gx::Application* application = gx::Application::getInstance();
    if (application)
        application->initGLContextAttrs();
    // Recorded even without an application, as is "run" at the end. With a view the road has eight
    // entries; without one, "glView" and "setOpenGLView" are left out and six remain.
    m_launchRoad.push_back("initGLContextAttrs");
    gx::GLViewImpl::convertAttrs();
    m_launchRoad.push_back("convertAttrs");

    m_window.bounds = gx::GXMainScreen::getBounds();
    m_viewController = std::make_unique<RootViewController>();
    m_viewController->loadView();
    m_window.rootViewController = m_viewController.get();
    m_window.keyAndVisible = true;
    m_window.statusBarHidden = true;
    m_launchRoad.push_back("window");

    // The GL view takes the platform view over.
    if (m_viewController->getView()) {
        // takeView empties the controller's pointer, so getView answers null from here on and the
        // controller will not delete the view as well.
        gx::GLViewImpl* glView = gx::GLViewImpl::createWithEAGLView(m_viewController->takeView());
        m_launchRoad.push_back("glView");
        gx::Director::getInstance()->setOpenGLView(glView);
        m_launchRoad.push_back("setOpenGLView");
    } else {
        gx::log("AppController: no GL surface on this machine; frames run without drawing");
    }

    sdk::PublisherSdk().launch(application, launchOptions);
    m_launchRoad.push_back("ZiDong");
    // The inner lambda copies tag, since the reference may be gone when the main queue runs it.
    // The second callback does nothing, so it leaves the stored state as it was.
    sdk::PublisherSdk().requestReviewState(
        [](const std::string& tag, const std::string&) {
            // The answer may come on any thread; the store belongs to the main one.
            gx::MainDispatchQueue::async([tag] {
                gx::log("State---------%s", tag.c_str());
                sdk::SdkDefaults::setObject(sdk::PublisherSdk::kStateKey, sdk::SdkValue::text(tag));
                sdk::SdkDefaults::synchronize();
            });
        },
        [](const std::string&) {});
    m_launchRoad.push_back("HuoquJieGuosuccess");

    if (application)
        application->run();
    m_launchRoad.push_back("run");
    return true;
}

void AppController::applicationDidEnterBackground()
{
    const gx::Turn turn;
    if (gx::Application* application = gx::Application::getInstance())
        application->applicationDidEnterBackground();
    gx::GXDirectorCaller::getInstance()->appDidBecomeInactive();
}

void AppController::applicationWillEnterForeground()
{
    const gx::Turn turn;
    if (gx::Application* application = gx::Application::getInstance())
        application->applicationWillEnterForeground();
    gx::GXDirectorCaller::getInstance()->appDidBecomeActive();
}

void AppController::applicationDidBecomeActive()
{
    const gx::Turn turn;
    sdk::PublisherSdk().applicationDidBecomeActive(gx::Application::getInstance());
    gx::GXDirectorCaller::getInstance()->appDidBecomeActive();
    gx::ApplicationNotices::post(gx::ApplicationNotices::Notice::DID_BECOME_ACTIVE);
}

void AppController::applicationWillResignActive()
{
    const gx::Turn turn;
    // Posted before frames are stopped; becoming active goes the other way round and resumes
    // frames before its notice.
    gx::ApplicationNotices::post(gx::ApplicationNotices::Notice::WILL_RESIGN_ACTIVE);
    gx::GXDirectorCaller::getInstance()->appDidBecomeInactive();
}

void AppController::applicationWillTerminate()
{
    const gx::Turn turn;
    gx::ApplicationNotices::post(gx::ApplicationNotices::Notice::WILL_TERMINATE);
}

bool AppController::openURL(const std::string& url, const gx::ValueMap& options)
{
    const gx::Turn turn;
    return sdk::PublisherSdk().openURL(gx::Application::getInstance(), url, options);
}

void AppController::userLogout()
{
    const gx::Turn turn;
    // Pending script requests are answered before the alert goes up, and the alert appears whether
    // or not there were any.
    sdk::ScriptRequestHandlers::notifyLogout();
    auto alert = std::make_shared<sdk::AlertController>("登出成功", "success");
    alert->addAction(sdk::AlertAction{"OK", sdk::AlertAction::Style::Default, nullptr});
    sdk::Window::applicationWindow()->presentAlert(alert, true);
}

int AppController::runMainLoop(int maxFrames, const std::function<bool()>& stop)
{
    // No Turn is opened here, unlike in the event methods: it would last across every frame of the
    // run.
    return gx::GXDirectorCaller::getInstance()->run(maxFrames, stop);
}
