// The scripted input's "sdk" lines: their check, and what each drives on the SDK's screens, the web view and the
// store.
#include "sdk/linux/sdk_stand_in_control.h"
#include "sdk/platform/store_kit.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/platform/ui_view.h"
#include "sdk/platform/web_view.h"
#include "tests/sdk/sdk_test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace gx::test {
namespace {

using Words = std::vector<std::string>;

class SdkReplayTest : public SdkTest, public sdk::ScriptMessageHandler, public sdk::NavigationDelegate,
                      public sdk::ProductsRequestDelegate
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        m_screen = std::make_shared<sdk::View>(sdk::Rect{0, 0, 100, 100});
        root()->addSubview(m_screen);
    }
    void TearDown() override
    {
        m_screen->removeFromSuperview();
        SdkTest::TearDown();
    }

    static std::shared_ptr<sdk::View> root()
    {
        return sdk::Window::applicationWindow()->rootViewController()->view();
    }

    std::shared_ptr<sdk::Button> button(sdk::View& parent, const std::string& title, const std::string& action)
    {
        auto made = std::make_shared<sdk::Button>();
        made->setTitle(title, sdk::ControlState::Normal);
        made->addAction(action, [this, action](sdk::Button&) { m_log.push_back("tapped " + action); });
        parent.addSubview(made);
        return made;
    }

    void didReceiveScriptMessage(sdk::WebView&, const sdk::ScriptMessage& message) override
    {
        m_log.push_back("message " + message.name + " " + message.body + " from " + message.frameURL);
    }
    void didFinishNavigation(sdk::WebView&) override { m_log.push_back("loaded"); }
    void didFailNavigation(sdk::WebView&, const std::string& error) override { m_log.push_back("failed " + error); }
    void productsRequestDidReceive(const std::vector<sdk::Product>& products) override
    {
        for (const sdk::Product& product : products)
            m_log.push_back("product " + product.productIdentifier + " " + std::to_string(product.price) + " " +
                            product.currencyCode);
    }

    std::shared_ptr<sdk::View> m_screen;
    std::vector<std::string> m_log;
};

TEST_F(SdkReplayTest, LinesAreCheckedWordByWord)
{
    const struct
    {
        Words words;
        const char* why;
    } rows[] = {
        {{"tap", "Agree"}, ""},
        {{"alert", "1"}, ""},
        {{"page-loaded"}, ""},
        {{"page", "pay"}, ""},
        {{"page", "pay", "{}"}, ""},
        {{"product", "gem.pack", "0.99", "USD"}, ""},
        {{}, "no verb"},
        {{"swipe", "up"}, "unknown verb \"swipe\""},
        {{"tap"}, "\"tap\" takes 1 words"},
        {{"page", "a", "b", "c"}, "\"page\" takes 1 or 2 words"},
        {{"alert", "-1"}, "not an index"},
        {{"alert", "9999999"}, "not an index"},
        {{"product", "gem.pack", "free", "USD"}, "price is not a number"},
        {{"product", "gem.pack", "nan", "USD"}, "price is not a number"},
        {{"product", "gem.pack", "-1", "USD"}, "price is not a number"},
    };
    for (const auto& row : rows) {
        const std::string why = SdkStandInControl::checkReplayLine(row.words);
        if (*row.why == '\0') {
            EXPECT_EQ(why, "") << row.words[0];
        } else {
            EXPECT_NE(why.find(row.why), std::string::npos) << why;
            EXPECT_EQ(SdkStandInControl::runReplayLine(row.words), why) << "a bad line does nothing";
        }
    }
}

TEST_F(SdkReplayTest, TapsTheTopmostEnabledButtonByTitleOrAction)
{
    button(*m_screen, "Agree", "under");
    auto cover = std::make_shared<sdk::View>(sdk::Rect{0, 0, 100, 100});
    m_screen->addSubview(cover);
    button(*cover, "Agree", "over");
    auto off = button(*cover, "Off", "NB_Off");
    off->enabled = false;

    EXPECT_TRUE(SdkStandInControl::replayLineReady({"tap", "Agree"}));
    EXPECT_EQ(SdkStandInControl::runReplayLine({"tap", "Agree"}), "");
    EXPECT_EQ(SdkStandInControl::runReplayLine({"tap", "under"}), "") << "found by its action's name";
    cover->hidden = true;
    EXPECT_EQ(SdkStandInControl::runReplayLine({"tap", "Agree"}), "") << "a hidden screen's buttons are not there";
    EXPECT_EQ((std::vector<std::string>{"tapped over", "tapped under", "tapped under"}), m_log);

    m_log.clear();
    EXPECT_FALSE(SdkStandInControl::replayLineReady({"tap", "Off"}));
    EXPECT_NE(SdkStandInControl::runReplayLine({"tap", "NB_Off"}).find("no enabled button"), std::string::npos);
    EXPECT_NE(SdkStandInControl::runReplayLine({"alert", "0"}).find("no alert"), std::string::npos);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(SdkReplayTest, DrivesTheTopWebViewAndTheStore)
{
    auto delegates = std::shared_ptr<SdkReplayTest>(this, [](SdkReplayTest*) {});
    sdk::WebViewConfiguration configuration;
    configuration.addScriptMessageHandler(delegates, "pay");
    auto page = std::make_shared<sdk::WebView>(sdk::Rect{0, 0, 100, 100}, configuration);
    page->navigationDelegate = delegates;
    m_screen->addSubview(page);

    EXPECT_EQ(SdkStandInControl::runReplayLine({"page-loaded"}), "");
    page->loadRequest("https://shop.test/?item=1");
    EXPECT_EQ(SdkStandInControl::runReplayLine({"page-loaded"}), "");
    EXPECT_EQ(SdkStandInControl::runReplayLine({"page-failed", "offline"}), "");
    EXPECT_EQ(SdkStandInControl::runReplayLine({"page", "pay", "{}"}), "");
    EXPECT_NE(SdkStandInControl::runReplayLine({"page", "close"}).find("no handler"), std::string::npos);

    EXPECT_EQ(SdkStandInControl::runReplayLine({"product", "gem.pack", "0.99", "USD"}), "");
    EXPECT_EQ(SdkStandInControl::runReplayLine({"product", "gem.pack", "1.5", "EUR"}), "") << "replaced";
    sdk::ProductsRequest::start({"gem.pack", "other"}, delegates);
    StandInControl::drainMainQueue();

    EXPECT_EQ((std::vector<std::string>{"failed no address to load", "loaded", "failed offline",
                                        "message pay {} from https://shop.test/?item=1",
                                        "product gem.pack 1.500000 EUR"}),
              m_log);
    page->removeFromSuperview();
    EXPECT_NE(SdkStandInControl::runReplayLine({"page-loaded"}).find("no web view"), std::string::npos);
}

} // namespace
} // namespace gx::test
