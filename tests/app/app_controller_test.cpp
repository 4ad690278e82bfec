#include "app/linux/app_controller.h"

#include "gx/platform/gl_view.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/platform/platform_class_runtime.h"
#include "gx/services/linux/user_defaults_store_linux.h"
#include "sdk/bridge/sdk_delegate.h"
#include "tests/app/launch_test_support.h"
#include "tests/sdk/sdk_test_support.h"
#include "tests/support/base/requirements.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {
namespace {

// The game's application, also noting the size changes the view controller reports.
class WatchingAppDelegate : public AppDelegate
{
public:
    void applicationScreenSizeChanged(int32_t width, int32_t height) override
    {
        // Each notice is appended, so a test that compares the whole list also notices a repeated
        // report.
        sizes.emplace_back(width, height);
    }
    std::vector<std::pair<int32_t, int32_t>> sizes;
};

// Launches through the runner; the GL view it installs and the display link it starts go at the end.
class AppControllerTest : public LaunchTest
{
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        // Stored after the base set-up, so that this delegate is the one in place when a test
        // launches. app() relies on its type.
        m_app = std::make_unique<WatchingAppDelegate>();
        UserDefaultsStore::getStandard()->removeKey("State");
    }
    void TearDown() override
    {
        Director* director = Director::getInstance();
        // Without a surface there is no view, and then nothing is to be released.
        if (GLView* view = director->getOpenGLView()) {
            // The director forgets the view without releasing it; its reference is given back here.
            director->onCrashDump();
            view->release();
        }
        GXDirectorCaller::destroy();
        m_controller.reset();
        UserDefaultsStore::getStandard()->removeKey("State");
        LaunchTest::TearDown();
    }

    void launchThroughRunner()
    {
        // The launch is checked with EXPECT, not ASSERT, so that a failed launch still reaches the
        // end of the capture. googletest allows one stdout capture at a time, and one left open
        // would break the next.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(m_controller->didFinishLaunchingWithOptions(ValueMap()));
        m_output = testing::internal::GetCapturedStdout();
    }

    // The unchecked cast holds because SetUp puts a WatchingAppDelegate into m_app. A test that
    // stores another delegate there must not call this.
    WatchingAppDelegate* app() { return static_cast<WatchingAppDelegate*>(m_app.get()); }

    // Made with the fixture, before SetUp runs. The launch state test replaces it in each pass.
    std::unique_ptr<AppController> m_controller = std::make_unique<AppController>();
    std::string m_output;
};

TEST_F(AppControllerTest, StartUpRoadRunsInOrder)
{
    launchThroughRunner();

    // The road has two more steps when the machine gives a surface. All the others are expected
    // either way, and in the same order.
    const bool surface = Director::getInstance()->getOpenGLView() != nullptr;
    std::vector<std::string> expected{"initGLContextAttrs", "convertAttrs", "window"};
    if (surface)
        expected.insert(expected.end(), {"glView", "setOpenGLView"});
    expected.insert(expected.end(), {"ZiDong", "HuoquJieGuosuccess", "run"});
    EXPECT_EQ(m_controller->getLaunchRoad(), expected);
    // The whole list is compared, so one more SDK call during the launch would fail here.
    EXPECT_EQ(SdkStandInControl::calls(), (std::vector<std::string>{"SocialLogin.applicationDidFinishLaunching"}));
    // The SDK's launch opened the scripts' door to it.
    PlatformMethodSignature proxy;
    EXPECT_TRUE(PlatformClassRuntime::getClassMethodSignature("SDKDelegate", "proxy:", &proxy));
    EXPECT_EQ(proxy.argumentCount, 1);

    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    EXPECT_EQ((std::vector<int>{attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits, attrs.depthBits,
                                attrs.stencilBits, attrs.multisamplingCount}),
              (std::vector<int>{8, 8, 8, 8, 24, 8, 0}));
    const AppController::Window& window = m_controller->getWindow();
    EXPECT_TRUE(window.keyAndVisible);
    EXPECT_TRUE(window.statusBarHidden);
    EXPECT_EQ(window.rootViewController, m_controller->getViewController());
    EXPECT_EQ(window.rootViewController->supportedInterfaceOrientations(), 26u);

    if (surface) {
        auto* view = static_cast<GXEAGLView*>(Director::getInstance()->getOpenGLView()->getEAGLView());
        EXPECT_EQ(view->getPixelFormat(), kEAGLColorFormatRGBA8);
        EXPECT_EQ(view->getDepthFormat(), 0x88F0u);
        EXPECT_FALSE(view->isMultipleTouchEnabled());
    }
    // run: the launch handler, then the display link.
    EXPECT_EQ(global("updaterRan"), "true");
    EXPECT_TRUE(GXDirectorCaller::getInstance()->isMainLoopRunning());
    // The updater's script has run before any frame, while the game's needs the loop. Three frames
    // are run and gameRuns is still 1, so a later frame does not start the game again.
    EXPECT_EQ(m_controller->runMainLoop(3), 3);
    EXPECT_EQ(global("gameRuns"), "1");
}

TEST_F(AppControllerTest, LifeCycleNoticesReachDirectorDisplayLinkAndSdk)
{
    launchThroughRunner();
    Director* director = Director::getInstance();
    GXDirectorCaller* caller = GXDirectorCaller::getInstance();

    // The rows run in order on one controller, and each expects the state after its own notice.
    // Resigning stops only the caller's active flag and leaves the director valid; the background
    // ends both; the foreground brings both back, before any activation notice. The second resign
    // makes the last row start from an inactive caller.
    const struct
    {
        const char* notice;
        void (AppController::*call)();
        bool animating;
        bool active;
    } cases[] = {
        {"resign active", &AppController::applicationWillResignActive, true, false},
        {"background", &AppController::applicationDidEnterBackground, false, false},
        {"foreground", &AppController::applicationWillEnterForeground, true, true},
        {"resign active again", &AppController::applicationWillResignActive, true, false},
        {"active", &AppController::applicationDidBecomeActive, true, true},
    };
    // The SDK asks for tracking authorisation on each activation, on systems that have it.
    SdkStandInControl::setSystemVersion("14.5");
    // Set before the loop, since the notices in it cause the request. With status 3 the call that
    // follows the request is expected to carry 1.
    SdkStandInControl::setTrackingStatus(3);
    for (const auto& c : cases) {
        (m_controller.get()->*c.call)();
        EXPECT_EQ(director->isValid(), c.animating) << c.notice;
        EXPECT_EQ(caller->isActive(), c.active) << c.notice;
    }
    SdkStandInControl::waitForTracking();
    std::vector<std::string> calls = SdkStandInControl::calls();
    ASSERT_GE(calls.size(), 2u);
    // Only the last two calls are compared, as the launch and the earlier notices leave calls of
    // their own in front. The size check above must stay an ASSERT: with fewer than two calls,
    // end() - 2 would point before the list.
    calls.erase(calls.begin(), calls.end() - 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"TrackingAuthorization.request",
                                               "SocialLogin.setAdvertiserTrackingEnabled:1"}));
}

TEST_F(AppControllerTest, UrlsAreAnsweredByTheSdk)
{
    EXPECT_TRUE(m_controller->openURL("game://open?access_token=secret", ValueMap()));
    // This test does not launch, so the list holds what openURL alone sent. It is read before the
    // next two calls, of which only the answers are checked.
    EXPECT_EQ(SdkStandInControl::calls(), (std::vector<std::string>{"SocialLogin.openURL"}));
    EXPECT_TRUE(m_controller->handleOpenURL("game://other"));
    EXPECT_TRUE(m_controller->continueUserActivity());
}

TEST_F(AppControllerTest, UserLogoutAnswersTheSdkThenConfirms)
{
    // A script's pending "logout" request, without a callback.
    PlatformDictionary call;
    call.setObject("funcName", PlatformObject::text("logout"));
    call.setObject("bundle", PlatformObject::text("game"));
    sdk::SDKDelegate::proxy(call);
    // The request has to be pending first. Otherwise the empty list after the logout would prove
    // nothing.
    ASSERT_EQ(sdk::SDKDelegate::getProxyCallbackByName("logout").size(), 1u);

    m_controller->userLogout();
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("logout").empty()) << "answered";
    const std::vector<SdkAlertRecord> alerts = SdkStandInControl::alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "登出成功");
    EXPECT_EQ(alerts[0].message, "success");
    EXPECT_EQ(alerts[0].actions, (std::vector<std::pair<std::string, std::string>>{{"OK", "default"}}));
    EXPECT_TRUE(SdkStandInControl::pressAlertAction(0));
}

TEST_F(AppControllerTest, LaunchStateIsStoredFromTheMainQueueWhenTheSdkAnswers)
{
    // The review-state query goes to the publisher's server: here the loopback one, over TLS.
    TestCertificates certificates;
    LoopbackHttpServer server;
    ASSERT_TRUE(certificates.isReady());
    ASSERT_TRUE(server.useTls(certificates.certificate("server"), certificates.key("server")));
    std::ifstream der(certificates.caDer(), std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::vector<unsigned char> anchor((std::istreambuf_iterator<char>(der)), std::istreambuf_iterator<char>());
    // The state address ends in a question mark because the query is appended to it as it stands.
    // The server then sees the path /state and, apart from it, the query compared below.
    m_root.write("List.plist", configurationList({{"sgpli", kProjectFields},
                                                  {"url", server.url("/launch")},
                                                  {"you", server.url("/state?")}},
                                                 {}));
    // Code 1000 stores the tag as text, so the number 2 is read back as "2". Code 1001 must leave
    // the key absent, not empty.
    const struct
    {
        std::string reply;
        std::optional<std::string> stored;
    } cases[] = {
        {"{\"code\":1000,\"tag\":2}", std::string("2")},
        {"{\"code\":1001}", std::nullopt},
    };
    auto* defaults = static_cast<UserDefaultsStoreLinux*>(UserDefaultsStore::getStandard());
    for (const auto& c : cases) {
        SdkStandInControl::setTrustAnchor(anchor);
        defaults->removeKey("State");
        // The removal is written out too. The reload below reads the stored copy, where the "2" of
        // the first pass would make the second one fail.
        defaults->synchronize();
        server.setHandler("/state", [reply = c.reply](const HttpRequest&) {
            HttpResponse response;
            response.body = reply;
            return response;
        });
        m_controller = std::make_unique<AppController>();
        launchThroughRunner();
        // The exchange with the server ends here. The key is then missing because the main queue
        // has not run, not because the reply is still on its way.
        server.settle();
        SdkStandInControl::reset();
        ASSERT_FALSE(defaults->hasKey("State")) << "not before the main queue runs";
        StandInControl::drainMainQueue();
        // Stored and written out: a new process reads it.
        defaults->reload();
        std::string stored;
        EXPECT_EQ(defaults->getString("State", &stored), c.stored.has_value()) << c.reply;
        EXPECT_EQ(stored, c.stored.value_or(std::string()));
        const std::vector<HttpRequest> requests = server.requests();
        // The server's list is not emptied between passes and also holds other requests, so the
        // search goes from the newest back.
        const auto query = std::find_if(requests.rbegin(), requests.rend(),
                                        [](const HttpRequest& r) { return r.path == "/state"; });
        ASSERT_NE(query, requests.rend());
        EXPECT_EQ(query->method, "POST");
        EXPECT_EQ(query->query, "gameCode=game&calltype=client&os=ios&packageName=com.example.game");
        // The clean-up of TearDown, needed in each pass because the next one launches again and
        // TearDown gives back only the last view.
        Director* director = Director::getInstance();
        if (GLView* view = director->getOpenGLView()) {
            director->onCrashDump();
            view->release();
        }
        GXDirectorCaller::destroy();
    }
    // The anchor is shared by the process and would otherwise stay for the tests that follow.
    SdkStandInControl::setTrustAnchor({});
}

TEST_F(AppControllerTest, RotationReportsTheDrawableSize)
{
    launchThroughRunner();
    GLView* glView = Director::getInstance()->getOpenGLView();
    GX_REQUIRE_GL(glView);
    auto* view = static_cast<GXEAGLView*>(glView->getEAGLView());
    m_controller->getViewController()->didRotateFromInterfaceOrientation(1);
    // Exactly one report is expected, so the launch itself must add none. The size is the GL
    // view's own width and height, in that order.
    EXPECT_EQ(app()->sizes, (std::vector<std::pair<int32_t, int32_t>>{{view->getWidth(), view->getHeight()}}));
}

} // namespace
} // namespace gx::test
