// The web view: navigation decisions (interface scheme, the game's rule, the default that keeps pages on the web),
// loads and their refusals, the order of load reports, alerts, the native frame following the widget, visibility
// across scene changes, clones, and reports that arrive after the widget is gone.
#include "gx/ui/web_view.h"

#include "gx/files/file_utils.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/platform/linux/web_video_views_linux.h"
#include "gx/platform/web_view_wrapper.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/scene.h"
#include "gx/ui/web_view_impl.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gx::experimental::ui {
namespace {

// Web views made through makeView are held until the fixture is destroyed, which happens after
// TearDown. Callbacks capture locals of the test body by reference, so a test drains the main
// queue itself before those locals end; the drain in TearDown comes too late for them.
class WebViewTest : public ::testing::Test
{
protected:
    void SetUp() override { Director::getInstance(); }
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        StandInControl::drainMainQueue();
    }

    // A web view held by the test, with its native view made.
    WebView* makeView()
    {
        // The pool owns the reference from create(), the vector records the added one, and the
        // destructor gives it back. Several views may be held at once, one for each table row in a
        // loop.
        WebView* view = WebView::create();
        view->retain();
        m_held.push_back(view);
        view->evaluateJS(""); // makes the native view
        return view;
    }

    // Returns the native view made last. Making another view or using a clone changes the answer,
    // so tests that need an earlier one keep its pointer. It is null after that view's widget is
    // destroyed.
    static GXWebViewLinux* native() { return StandInControl::lastWebView(); }

    ~WebViewTest() override
    {
        for (WebView* view : m_held)
            view->release();
    }

    std::vector<WebView*> m_held;
};

TEST_F(WebViewTest, NavigationDecisions)
{
    // None installs no callback at all, which leaves the decision to the built-in default; that is
    // different from a callback that answers no.
    enum class Rule
    {
        None,
        Yes,
        No
    };
    struct Case {
        const char* scheme;
        Rule rule;
        const char* url;
        bool allowed;
        bool asked;
        bool jsCalled;
    };
    const Case cases[] = {
        {"", Rule::None, "https://example.org/a", true, false, false},
        {"", Rule::None, "http://example.org/a", true, false, false},
        {"", Rule::None, "file:///etc/passwd", false, false, false},
        {"", Rule::None, "game://pay", false, false, false},
        {"", Rule::Yes, "game://pay", true, true, false},
        {"", Rule::No, "https://example.org/a", false, true, false},
        {"game", Rule::Yes, "game://pay?x=1", false, false, true},
        {"game", Rule::None, "GAME://pay", false, false, true},
        {"game", Rule::No, "https://example.org/", false, true, false},
        {"game", Rule::Yes, "https://example.org/", true, true, false},
    };
    for (const Case& c : cases) {
        WebView* view = makeView();
        view->setJavascriptInterfaceScheme(c.scheme);
        bool asked = false;
        bool jsCalled = false;
        // The flag is captured by reference and the case by value. Both uses end within this pass,
        // because the queue is drained before the checks.
        if (c.rule != Rule::None)
            view->setOnShouldStartLoading([&asked, c](WebView*, const std::string&) {
                asked = true;
                return c.rule == Rule::Yes;
            });
        view->setOnJSCallback([&jsCalled](WebView*, const std::string&) { jsCalled = true; });
        native()->postNavigation(c.url);
        StandInControl::drainMainQueue();
        // Each row has a fresh native view, so exactly one decision is expected. The assertion
        // also guards the index 0 used below.
        ASSERT_EQ(1u, native()->getDecisions().size());
        EXPECT_EQ(c.allowed, native()->getDecisions()[0].allowed) << c.scheme << " " << c.url;
        EXPECT_EQ(c.asked, asked) << c.url;
        EXPECT_EQ(c.jsCalled, jsCalled) << c.url;
    }
}

TEST_F(WebViewTest, LoadsAndTheirRefusals)
{
    test::LogCapture log;
    WebView* view = makeView();
    view->loadURL("https://example.org/news");
    view->loadURL("https://example.org/fresh", true);
    // Neither the malformed text nor the empty one becomes a request, so four calls leave two
    // entries.
    view->loadURL("not a url");
    view->loadURL("");
    const auto& requests = native()->getRequests();
    ASSERT_EQ(2u, requests.size());
    // A plain load uses cache policy 0. Passing true as the second argument changes it to 1 and
    // comes with a timeout of 60 seconds.
    EXPECT_EQ(0, requests[0].cachePolicy);
    EXPECT_EQ("https://example.org/fresh", requests[1].url);
    EXPECT_EQ(1, requests[1].cachePolicy);
    EXPECT_DOUBLE_EQ(60.0, requests[1].timeoutSeconds);
    EXPECT_NE(std::string::npos, log.text().find("refused a malformed URL"));

    const std::string root = FileUtils::getInstance()->getDefaultResourceRootPath();
    // The base path is taken relative to the resource root. A path that climbs out with ".." or
    // starts at the file system root is refused and its HTML is not loaded, which is why only the
    // first of the three loads is counted.
    view->loadHTMLString("<p>hi</p>", "pages/x y");
    view->loadHTMLString("<p>out</p>", "../secret");
    view->loadHTMLString("<p>abs</p>", "/etc");
    ASSERT_EQ(1u, native()->getHTMLLoads().size());
    EXPECT_EQ("<p>hi</p>", native()->getHTMLLoads()[0].html);
    // A separator is added only if the root is not empty and does not end in one already. The
    // space must be percent-encoded in the URL, as the next check spells out.
    EXPECT_EQ(fileURLForPath(root + (root.empty() || root.back() == '/' ? "" : "/") + "pages/x y"),
              native()->getHTMLLoads()[0].baseURL);
    EXPECT_NE(std::string::npos, native()->getHTMLLoads()[0].baseURL.find("pages/x%20y"));
    EXPECT_NE(std::string::npos, log.text().find("base URL leaves the bundle"));

    // The game's own local page opens without a rule; another local file a page links to does not.
    native()->postNavigation(native()->getHTMLLoads()[0].baseURL);
    native()->postNavigation("file:///etc/hosts");
    StandInControl::drainMainQueue();
    ASSERT_EQ(2u, native()->getDecisions().size());
    EXPECT_TRUE(native()->getDecisions()[0].allowed);
    EXPECT_FALSE(native()->getDecisions()[1].allowed);

    view->loadFile("no/such/file.html");
    // The count is still the two web requests from above: a missing file is logged and produces no
    // request.
    EXPECT_EQ(2u, native()->getRequests().size());
    EXPECT_NE(std::string::npos, log.text().find("no file to load"));

    view->evaluateJS("go()");
    view->setScalesPageToFit(true);
    view->stopLoading();
    view->reload();
    view->goBack();
    view->goForward();
    // Only the newest script is compared, because makeView has already evaluated an empty one on
    // this view.
    EXPECT_EQ("go()", native()->getScripts().back());
    EXPECT_EQ((std::vector<std::string>{"stopLoading", "reload", "goBack", "goForward"}), native()->getCalls());
    EXPECT_FALSE(view->canGoBack());
    // The history is set on the native side as back yes, forward no. The view must ask for it at
    // each call, since canGoBack gave false a moment ago.
    native()->setHistory(true, false);
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
}

TEST_F(WebViewTest, OneLoadReportsInOrderAndAlertsWaitForOk)
{
    WebView* view = makeView();
    std::vector<std::string> heard;
    // Answering with the sender check makes the callback test its argument too: a null sender
    // would refuse the navigation.
    view->setOnShouldStartLoading([&heard](WebView* sender, const std::string& url) {
        heard.push_back("start " + url);
        return sender != nullptr;
    });
    view->setOnDidFinishLoading([&heard](WebView*, const std::string& url) { heard.push_back("finish " + url); });
    view->setOnDidFailLoading([&heard](WebView*, const std::string& url) { heard.push_back("fail " + url); });
    // The load itself reports nothing. The posted native steps do, which is why "start" appears
    // once for this URL and not twice.
    view->loadURL("https://example.org/");
    native()->postNavigation("https://example.org/");
    // The finish is posted without a URL, yet the report names the page that was loading.
    native()->postFinish();
    const std::string failing = "https://down.example.org/";
    native()->postNavigation(failing);
    native()->postFailure(&failing);
    native()->postFailure(nullptr); // names no URL: not reported
    StandInControl::drainMainQueue();
    EXPECT_EQ((std::vector<std::string>{"start https://example.org/", "finish https://example.org/",
                                        "start https://down.example.org/", "fail https://down.example.org/"}),
              heard);

    // The alert appears when the queue is drained but stays unanswered until its button is tapped.
    // The answer is given once: a second tap finds no open alert and returns false.
    native()->postAlert("Saved!");
    StandInControl::drainMainQueue();
    ASSERT_EQ(1u, native()->getAlerts().size());
    EXPECT_EQ("Saved!", native()->getAlerts()[0].title);
    EXPECT_EQ("Ok", native()->getAlerts()[0].button);
    EXPECT_EQ(0, native()->getAlertsAnswered());
    EXPECT_TRUE(native()->tapAlertButton());
    EXPECT_EQ(1, native()->getAlertsAnswered());
    EXPECT_FALSE(native()->tapAlertButton());
}

TEST_F(WebViewTest, NativeViewFollowsTheWidgetOnTransformChangesOnly)
{
    test::ScreenDirector screen(480, 320);
    GX_REQUIRE_GL(screen.isValid());
    WebView* view = WebView::create();
    view->setAnchorPoint(Vec2::ZERO);
    view->setContentSize(Size(100, 50));
    view->setPosition(Vec2(10, 20));
    // Loading before the widget is on a scene already lays the view over the GL view, with no frame yet.
    view->loadURL("https://example.org/");
    GXWebViewLinux* web = native();
    ASSERT_NE(nullptr, web);
    EXPECT_EQ(screen.director()->getOpenGLView()->getEAGLView(), web->getSuperview());
    EXPECT_TRUE(web->getFrame().equals(Rect::ZERO));

    Scene* scene = Scene::create();
    // The widget is not retained by the test, so the scene's reference is what keeps it through
    // the frames drawn below.
    scene->addChild(view);
    screen.run(scene);
    // Top-left origin: y = 320 − (20 + 50).
    EXPECT_TRUE(web->getFrame().equals(Rect(10, 250, 100, 50)));
    // Differences from this count are compared, not totals, so it does not matter how many times
    // the frame was set while the scene started.
    const int afterFirst = web->getFrameSets();
    for (int i = 0; i < 100; ++i)
        screen.drawFrame();
    EXPECT_EQ(afterFirst, web->getFrameSets());
    for (int i = 0; i < 100; ++i) {
        // Starting at i + 1 makes the first move go from 10 to 11, so all 100 positions are new
        // and give exactly 100 updates. The last one is 110, the x checked below.
        view->setPosition(Vec2(10.0f + static_cast<float>(i + 1), 20));
        screen.drawFrame();
    }
    EXPECT_EQ(afterFirst + 100, web->getFrameSets());
    EXPECT_TRUE(web->getFrame().equals(Rect(110, 250, 100, 50)));
    // A transform change that lands on the same rectangle touches nothing.
    view->setPosition(Vec2(110, 20));
    screen.drawFrame();
    EXPECT_EQ(afterFirst + 100, web->getFrameSets());
}

TEST_F(WebViewTest, VisibilityFollowsTheSceneAndClonesKeepTheirOwnView)
{
    WebView* view = makeView();
    GXWebViewLinux* web = native();
    view->setVisible(false);
    EXPECT_TRUE(web->isHidden());
    view->setVisible(true); // not running: shows only on entering
    EXPECT_TRUE(web->isHidden());
    // Entering and leaving are called directly here, with no scene. The wish to be visible was
    // stored while the widget was not running and takes effect on entry.
    view->onEnter();
    EXPECT_FALSE(web->isHidden());
    view->onExit();
    EXPECT_TRUE(web->isHidden());

    // Opacity and the transparent background are separate settings: half opacity leaves the native
    // view marked opaque, and only the second call clears that mark.
    view->setOpacityWebView(0.5f);
    EXPECT_FLOAT_EQ(0.5f, view->getOpacityWebView());
    EXPECT_TRUE(web->isOpaque());
    view->setBackgroundTransparent();
    EXPECT_FALSE(web->isOpaque());
    EXPECT_TRUE(web->hasClearBackground());

    int finished = 0;
    view->setOnDidFinishLoading([&finished](WebView*, const std::string&) { ++finished; });
    auto* clone = dynamic_cast<WebView*>(view->clone());
    ASSERT_NE(nullptr, clone);
    EXPECT_NE(view->getImpl(), clone->getImpl());
    // A clone has its own implementation object but no native view yet. The view is made on first
    // use, which is what the empty script below brings about.
    EXPECT_EQ(nullptr, clone->getImpl()->getWrapper()->getNativeView());
    clone->evaluateJS("");
    ASSERT_NE(web, native());
    // This finish belongs to the clone's view. The count of one shows that the callback was copied
    // from the model, including its reference to the local counter.
    native()->postFinish();
    StandInControl::drainMainQueue();
    EXPECT_EQ(1, finished);
}

TEST_F(WebViewTest, ReportsPendingWhenTheWidgetGoesAreDropped)
{
    int heard = 0;
    {
        // Not retained, so the pool clear at the end of the block destroys the widget while four
        // reports are still queued. None of them may reach a callback, and the alert must not need
        // the widget either.
        WebView* view = WebView::create();
        view->setOnShouldStartLoading([&heard](WebView*, const std::string&) { return ++heard > 0; });
        view->setOnDidFinishLoading([&heard](WebView*, const std::string&) { ++heard; });
        view->setOnDidFailLoading([&heard](WebView*, const std::string&) { ++heard; });
        view->evaluateJS("");
        GXWebViewLinux* web = native();
        const std::string failing = "https://example.org/";
        web->postNavigation(failing);
        web->postFinish();
        web->postFailure(&failing);
        web->postAlert("late");
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(nullptr, native());
    StandInControl::drainMainQueue();
    EXPECT_EQ(0, heard);
}

TEST_F(WebViewTest, AWidgetRemovedByItsOwnCallbackIsNotTouchedAfterwards)
{
    WebView* view = WebView::create();
    view->retain();
    // Without this the pool would still hold a reference, and the release in the callback would
    // not destroy the widget.
    PoolManager::getInstance()->getCurrentPool()->clear(); // the test's reference is the last
    view->evaluateJS("");
    view->setOnShouldStartLoading([](WebView* sender, const std::string&) {
        // The widget is destroyed while its own rule is being asked. The answer true must still be
        // handled afterwards without using the widget.
        sender->release();
        return true;
    });
    native()->postNavigation("https://example.org/");
    StandInControl::drainMainQueue();
    EXPECT_EQ(nullptr, native());
}

} // namespace
} // namespace gx::experimental::ui
