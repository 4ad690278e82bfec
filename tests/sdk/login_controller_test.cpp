// The login controller against the loopback server: start-up and the first screen, the auto-login countdown, the
// agreement screen, the keyboard, text fields, alerts, and what bad configuration or replies do.
#include "sdk/platform/notification_center.h"
#include "sdk/platform/web_view.h"
#include "tests/sdk/login_test_support.h"
#include "tests/support/base/log_capture.h"

#include <optional>

namespace gx::test {
namespace {

using sdk::SdkValue;

TEST_F(LoginTest, StartUpSendsItsRequestsAndChoosesTheFirstScreen)
{
    struct Row
    {
        const char* name;
        bool endpoints;
        bool agreed;
        // A notice reply's body, or nothing for a transport failure.
        std::optional<std::string> reply;
        bool lastAccount;
        size_t saved;
        std::vector<std::string> requests;
        const char* screen;
    };
    const std::string ok = "{\"code\":\"1000\"}";
    const std::vector<Row> rows = {
        {"first start", false, false, ok, false, 0, {"/config"}, "agreement"},
        {"agreed, no endpoints yet", false, true, ok, false, 0, {"/config"}, "ways"},
        {"not agreed", true, false, ok, false, 0, {}, "agreement"},
        {"no accounts", true, true, ok, false, 0, {"/notice", "/steps"}, "ways"},
        {"saved accounts", true, true, ok, false, 2, {"/notice", "/steps"}, "last-account"},
        {"last account", true, true, ok, true, 2, {"/notice", "/steps"}, "overlay"},
        {"other code", true, true, std::string("{\"code\":\"2000\",\"msg\":\"busy\"}"), false, 1, {"/notice"},
         "last-account"},
        {"transport failure", true, true, std::nullopt, true, 0, {"/notice"}, "overlay"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        forgetLoginKeys();
        m_server.clearFaults();
        m_server.clearLog();
        if (row.endpoints)
            installEndpoints();
        if (row.agreed)
            agree();
        if (row.reply)
            notice(*row.reply);
        else
            m_server.setFault("/notice", HttpFault::cutting(HttpFault::Cut::Reset, 0));
        if (row.lastAccount)
            lastAccount("alice", "secret-pw", "1");
        savedAccounts(row.saved);

        sdk::LoginController& controller = show();
        ASSERT_TRUE(waitForScreen());
        // The configuration request answers "status" other than "1": the built-in list is installed.
        if (!row.endpoints) {
            ASSERT_TRUE(pumpMainQueueUntil([] { return sdk::EndpointList::url("hn_6").has_value(); }));
        }
        ASSERT_TRUE(pumpMainQueueUntil([&] { return paths().size() >= row.requests.size(); }));
        ASSERT_TRUE(m_server.settle());
        StandInControl::drainMainQueue();
        EXPECT_EQ(paths(), row.requests);
        EXPECT_EQ(topScreen(), row.screen);
        EXPECT_EQ(controller.state().m_gameCode, "game");
        EXPECT_EQ(controller.state().m_appVersion, "2.3");
        ASSERT_TRUE(controller.view()->backgroundColor.has_value());
        EXPECT_DOUBLE_EQ(controller.view()->backgroundColor->alpha, 0.5);
        if (row.endpoints && row.agreed && row.reply == ok) {
            EXPECT_NE(m_server.requestsFor("/steps").at(0).body.find("upd_show_sdk"), std::string::npos);
        }
        dismiss();
        StandInControl::drainMainQueue();
    }
}

TEST_F(LoginTest, TheControllersOwnDownloadInstallsNoFallbackList)
{
    agree();
    answer("/config", "{\"status\":\"1\"}");
    m_server.setFault("/urls.plist", HttpFault::cutting(HttpFault::Cut::Reset, 0));
    show();
    ASSERT_TRUE(waitForScreen());
    ASSERT_TRUE(pumpMainQueueUntil([this] { return !m_server.requestsFor("/urls.plist").empty(); }));
    ASSERT_TRUE(m_server.settle());
    StandInControl::drainMainQueue();
    EXPECT_FALSE(sdk::EndpointList::stored().has_value()) << "the next controller asks again";
}

TEST_F(LoginTest, StartUpSendsItsRequestBodiesAndTheStartEvent)
{
    installEndpoints();
    agree();
    show();
    ASSERT_TRUE(waitForScreen());
    ASSERT_TRUE(m_server.waitFor([](const std::vector<HttpRequest>& seen) {
        for (const HttpRequest& r : seen) {
            if (r.path == "/events")
                return true;
        }
        return false;
    }));
    const HttpRequest noticeRequest = m_server.requestsFor("/notice").at(0);
    EXPECT_EQ(noticeRequest.body, "gameCode=game&packageName=com.example.game&siteCode=site&os=ios&language=en&version=2.3");
    EXPECT_NE(m_server.requestsFor("/events").at(0).body.find("eventName=gc_startView"), std::string::npos);

    forgetLoginKeys();
    m_server.clearLog();
    dismiss();
    show();
    ASSERT_TRUE(pumpMainQueueUntil([this] { return !m_server.requestsFor("/config").empty(); }));
    EXPECT_EQ(m_server.requestsFor("/config").at(0).body,
              "packageName=com.example.game&gameCode=game&siteCode=site&os=ios&language=en&version=2.3");
}

TEST_F(LoginTest, NoticeSettingsDecideTheLoginWayButtons)
{
    struct Row
    {
        const char* reply;
        std::vector<std::string> images;
    };
    const std::vector<Row> rows = {
        {"{\"code\":\"1000\",\"openFBButton\":0,\"showfast\":\"1\"}", {"NB_LoginSwBtn", "NB_LoginZhViewBtnAction"}},
        {"{\"code\":\"1000\",\"openFBButton\":\"0\",\"showfast\":\"0\"}", {"NB_LoginZhViewBtnAction"}},
        {"{\"code\":\"1000\"}", {"NB_AppleLogin", "NB_LoginSwBtn", "NB_LoginZhViewBtnAction", "LoginFbBtn"}},
        {"{\"code\":\"1000\",\"openFBButton\":1,\"showfast\":0}",
         {"NB_AppleLogin", "NB_LoginZhViewBtnAction", "LoginFbBtn"}},
    };
    installEndpoints();
    agree();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reply);
        notice(row.reply);
        sdk::LoginController& controller = show();
        ASSERT_TRUE(waitForScreen());
        std::vector<std::string> actions;
        for (const auto& button : controller.panel().views().m_wayButtonRow->subviews())
            actions.push_back(dynamic_cast<sdk::Button&>(*button).actionNames().at(0));
        EXPECT_EQ(actions, row.images);
        dismiss();
    }
}

TEST_F(LoginTest, BadNoticeValuesAreIgnored)
{
    installEndpoints();
    agree();
    notice("{\"code\":\"1000\",\"notice\":[1,2],\"excTime\":\"soon\",\"nowTime\":{},\"openFBButton\":\"0\"}");
    LogCapture logs;
    sdk::LoginController& controller = show();
    ASSERT_TRUE(waitForScreen());
    EXPECT_FALSE(controller.state().m_notice.has_value());
    EXPECT_FALSE(controller.state().m_facebookValidSeconds.has_value());
    EXPECT_FALSE(controller.state().m_serverNow.has_value());
    EXPECT_EQ(controller.state().m_showFacebookButton, std::optional<std::string>("0"));
    EXPECT_TRUE((logs.text().find("\"notice\" is not a dictionary") != std::string::npos));
    EXPECT_TRUE((logs.text().find("\"excTime\" is not a number") != std::string::npos));

    dismiss();
    notice("{\"code\":1000,\"notice\":{\"code\":\"1\"},\"excTime\":86400,\"nowTime\":\"1700000000\"}");
    sdk::LoginController& second = show();
    ASSERT_TRUE(waitForScreen());
    ASSERT_TRUE(second.state().m_notice.has_value());
    EXPECT_EQ(second.state().m_facebookValidSeconds, std::optional<std::string>("86400"));
    EXPECT_EQ(second.state().m_serverNow, std::optional<std::string>("1700000000"));
    EXPECT_EQ(second.state().m_showFacebookButton, std::optional<std::string>("(null)"));
}

TEST_F(LoginTest, AnotherNoticeCodeShowsItsMessageAndTheScreens)
{
    installEndpoints();
    agree();
    notice("{\"code\":\"1001\",\"msg\":\"Server maintenance\"}");
    show();
    ASSERT_TRUE(waitForScreen());
    EXPECT_EQ(topScreen(), "ways");
    ASSERT_TRUE(pumpMainQueueUntil([] { return !SdkStandInControl::alerts().empty(); }));
    EXPECT_EQ(SdkStandInControl::alerts().at(0).message, "Server maintenance");
}

TEST_F(LoginTest, IncompleteIdentityShowsAConfigurationToast)
{
    installEndpoints();
    agree();
    bundleFile("List.plist", configurationList({{"sgpli", "c2l0ZS9nYW1l"}}, {}));
    LogCapture logs;
    sdk::LoginController& controller = show();
    ASSERT_TRUE(waitForScreen());
    EXPECT_TRUE(controller.state().m_gameCode.empty());
    ASSERT_FALSE(SdkStandInControl::alerts().empty());
    EXPECT_EQ(SdkStandInControl::alerts().at(0).message, "Configuration error");
    EXPECT_TRUE(SdkStandInControl::alerts().at(0).actions.empty());
    EXPECT_TRUE((logs.text().find("fewer than five fields") != std::string::npos));
}

class AutoLoginTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        installEndpoints();
        agree();
        savedAccounts(1);
        StandInControl::setMainQueueFakeClock(true);
    }

    sdk::LoginController& showOverlay()
    {
        sdk::LoginController& controller = show();
        EXPECT_TRUE(waitForScreen());
        EXPECT_EQ(topScreen(), "overlay");
        return controller;
    }

    static void advance(double seconds)
    {
        StandInControl::advanceMainQueueClock(seconds);
        StandInControl::drainMainQueue();
    }
};

TEST_F(AutoLoginTest, CountdownStartsTheStoredLogin)
{
    lastAccount("alice", "secret-pw", "1");
    sdk::LoginController& controller = showOverlay();
    const auto labels = viewsOf<sdk::Label>(*controller.autoLoginView());
    EXPECT_EQ(labels.at(0)->text, "alice");
    const auto indicators = viewsOf<sdk::ActivityIndicator>(*controller.autoLoginView());
    ASSERT_EQ(indicators.size(), 1u);
    EXPECT_EQ(indicators[0]->tag, 103);
    EXPECT_TRUE(indicators[0]->animating);
    EXPECT_DOUBLE_EQ(indicators[0]->frame().x, 87.5);

    advance(2.9);
    EXPECT_EQ(topScreen(), "overlay");
    EXPECT_FALSE(controller.state().m_autoLoginFired.has_value());
    advance(0.2);
    EXPECT_EQ(controller.state().m_autoLoginFired, std::optional<std::string>("1"));
    EXPECT_EQ(controller.state().m_autoLoginSwitch, std::optional<std::string>("2"));
    EXPECT_EQ(topScreen(), "veil");
    // Handed to the account login, which took them.
    EXPECT_TRUE(controller.state().m_pendingName.empty());
    EXPECT_TRUE(controller.state().m_pendingPassword.empty());

    // A failed automatic login offers the login ways, though saved accounts exist.
    controller.showLoginWaysAfterFailure();
    EXPECT_EQ(topScreen(), "ways");
}

TEST_F(AutoLoginTest, SwitchAccountBeforeTheEndStartsNoLogin)
{
    lastAccount("alice", "secret-pw", "1");
    sdk::LoginController& controller = showOverlay();
    advance(2.9);
    ASSERT_TRUE(SdkStandInControl::tap(*findButton(*controller.autoLoginView(), "Switch account")));
    EXPECT_EQ(topScreen(), "last-account");
    advance(10.0);
    EXPECT_EQ(controller.state().m_autoLoginSwitch, std::optional<std::string>("1"));
    EXPECT_TRUE(controller.state().m_pendingName.empty());
    EXPECT_EQ(topScreen(), "last-account");
    EXPECT_EQ(controller.panel().views().m_lastAccountLabel->text, "alice");
    // A failed login from the panel leaves the panel alone.
    const sdk::View* panel = controller.panel().views().m_panelView.get();
    controller.showLoginWaysAfterFailure();
    EXPECT_EQ(controller.panel().views().m_panelView.get(), panel);
}

TEST_F(AutoLoginTest, StoredWaysDecideWhatTheCountdownDoes)
{
    struct Row
    {
        const char* type;
        const char* shownName;
        const char* screenAfter;
    };
    const std::vector<Row> rows = {
        // Without an Apple endpoint the login fails at once, and a failed automatic login offers the ways.
        {"4", "Apple Person", "ways"},
        {"3", "alice", "ways"},
        {"9", "alice", "ways"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        lastAccount("alice", "token", row.type);
        sdk::SdkDefaults::setObject("last_name", SdkValue::text("Apple Person"));
        sdk::LoginController& controller = showOverlay();
        EXPECT_EQ(viewsOf<sdk::Label>(*controller.autoLoginView()).at(0)->text, row.shownName);
        advance(3.0);
        EXPECT_EQ(topScreen(), row.screenAfter);
        dismiss();
    }
}

TEST_F(AutoLoginTest, AgreedBlockingNoticeAfterTheAutomaticLoginBuildsThePanel)
{
    lastAccount("alice", "secret-pw", "1");
    sdk::LoginController& controller = showOverlay();
    advance(3.0);
    // The account login waits for its settings here: nothing covers the veil.
    EXPECT_EQ(topScreen(), "veil");
    sdk::NotificationCenter::post("NB_TongYiXieYi");
    EXPECT_EQ(topScreen(), "last-account");
    EXPECT_EQ(controller.view()->subviews().size(), 1u);
}

TEST_F(AutoLoginTest, StoredNameThatIsNoCiphertextShowsEmpty)
{
    sdk::SdkDefaults::setObject("last_username", SdkValue::text("not hex at all"));
    sdk::SdkDefaults::setObject("last_usertype", SdkValue::text("1"));
    LogCapture logs;
    sdk::LoginController& controller = showOverlay();
    EXPECT_EQ(viewsOf<sdk::Label>(*controller.autoLoginView()).at(0)->text, "");
    EXPECT_TRUE((logs.text().find("does not decrypt") != std::string::npos));
}

TEST_F(AutoLoginTest, IndicatorStyleFollowsTheSystemVersion)
{
    lastAccount("alice", "secret-pw", "1");
    for (const auto& version : {std::make_pair("12.4", sdk::ActivityIndicator::Style::WhiteLarge),
                                std::make_pair("13.0", sdk::ActivityIndicator::Style::Large)}) {
        SdkStandInControl::setSystemVersion(version.first);
        sdk::LoginController& controller = showOverlay();
        EXPECT_EQ(viewsOf<sdk::ActivityIndicator>(*controller.autoLoginView()).at(0)->style, version.second);
        dismiss();
    }
}

TEST_F(LoginTest, AgreementScreenGatesTheNoticeRequest)
{
    installEndpoints();
    sdk::LoginController& controller = show();
    ASSERT_EQ(topScreen(), "agreement");
    EXPECT_DOUBLE_EQ(controller.agreement().views().m_agreementView->frame().width, 355.0);
    const auto pages = viewsOf<sdk::WebView>(*controller.agreement().views().m_agreementView);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->currentURL(), m_server.url("/agreement?g=game&l=en&p=com.example.game"));

    sdk::Button* checkbox = findAction(*controller.agreement().views().m_agreementView, "NB_LoginXieYiButton:");
    ASSERT_NE(checkbox, nullptr);
    sdk::Button& agreeButton = *controller.agreement().views().m_agreementCheckbox;
    EXPECT_EQ(agreeButton.backgroundColor, sdk::Color::rgbHex(0xFF3EFF));
    ASSERT_TRUE(SdkStandInControl::tap(*checkbox));
    EXPECT_EQ(agreeButton.backgroundColor, sdk::Color::lightGrayColor());
    EXPECT_FALSE(SdkStandInControl::tap(agreeButton));
    ASSERT_TRUE(SdkStandInControl::tap(*checkbox));
    EXPECT_EQ(agreeButton.backgroundColor, sdk::Color::rgbHex(0xFF3EFF));
    EXPECT_TRUE(paths().empty());

    ASSERT_TRUE(SdkStandInControl::tap(agreeButton));
    EXPECT_EQ(sdk::SdkDefaults::stringForKey("loginXieYiButtosn"), std::optional<std::string>("loginXieYiButtosn"));
    ASSERT_TRUE(waitForScreen());
    EXPECT_EQ(topScreen(), "ways");
    ASSERT_TRUE(m_server.settle());
    EXPECT_EQ(paths().at(0), "/notice");
}

TEST_F(LoginTest, AgreementAddressIsFilledLiterallyAndHttpsOnly)
{
    struct Row
    {
        std::string pattern;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {m_server.url("/a?g=%@&l=%@&p=%@"), m_server.url("/a?g=game&l=en&p=com.example.game")},
        {m_server.url("/a?x=%d&g=%@&l=%@&p=%@%s"), m_server.url("/a?x=%d&g=game&l=en&p=com.example.game%s")},
        {m_server.url("/a?g=%@&l=%@"), ""},
        {m_server.url("/a?g=%@&l=%@&p=%@&q=%@"), ""},
        {"http://127.0.0.1/a?g=%@&l=%@&p=%@", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        sdk::SdkValue list = sdk::SdkValue::dictionary();
        list.set("hn_17", SdkValue::text(row.pattern));
        sdk::EndpointList::install(list);
        sdk::LoginController controller;
        controller.state().m_gameCode = "game";
        controller.state().m_language = "en";
        controller.state().m_packageName = "com.example.game";
        EXPECT_EQ(controller.agreement().agreementURL(), row.expected);
    }
    // Values are encoded: a marker's value cannot add parameters.
    sdk::LoginController controller;
    controller.state().m_gameCode = "g&admin=1";
    sdk::SdkValue list = sdk::SdkValue::dictionary();
    list.set("hn_17", SdkValue::text(m_server.url("/a?g=%@&l=%@&p=%@")));
    sdk::EndpointList::install(list);
    EXPECT_EQ(controller.agreement().agreementURL(), m_server.url("/a?g=g%26admin%3D1&l=&p="));
}

TEST_F(LoginTest, KeyboardMovesTheViewOnlyWhenItWouldCoverTheField)
{
    installEndpoints();
    agree();
    sdk::LoginController& controller = show();
    ASSERT_TRUE(waitForScreen());
    controller.panel().showAccountLogin();
    sdk::TextField& account = *controller.panel().views().m_accountField;

    ASSERT_TRUE(account.becomeFirstResponder());
    EXPECT_DOUBLE_EQ(controller.view()->frame().y, 0.0);
    account.resignFirstResponder();

    SdkStandInControl::postKeyboardWillShow(0.0, 367.0, 375.0, 300.0);
    EXPECT_DOUBLE_EQ(controller.keyboardFrame().height, 300.0);
    EXPECT_DOUBLE_EQ(controller.view()->frame().y, 0.0);
    ASSERT_TRUE(account.becomeFirstResponder());
    EXPECT_DOUBLE_EQ(controller.view()->frame().y, -46.5);
    SdkStandInControl::postKeyboardWillHide();
    EXPECT_DOUBLE_EQ(controller.view()->frame().y, 0.0);
}

TEST_F(LoginTest, ReturnKeyChainsFieldsAndSecureFieldKeepsItsText)
{
    installEndpoints();
    agree();
    sdk::LoginController& controller = show();
    ASSERT_TRUE(waitForScreen());
    controller.panel().showAccountLogin();
    sdk::TextField& account = *controller.panel().views().m_accountField;
    sdk::TextField& password = *controller.panel().views().m_passwordField;

    ASSERT_TRUE(account.becomeFirstResponder());
    account.typeText("alice");
    EXPECT_TRUE(account.pressReturn());
    EXPECT_TRUE(password.isFirstResponder());
    password.typeText("abc");
    EXPECT_TRUE(password.pressReturn());
    EXPECT_EQ(sdk::TextField::firstResponder(), nullptr);

    // Back into the password field: the device would clear it at the next key.
    ASSERT_TRUE(password.becomeFirstResponder());
    password.typeText("def");
    EXPECT_EQ(password.text, "abcdef");
    EXPECT_EQ(account.text, "alice");

    // Fields of the account forms move on by their tags; any other closes the keyboard.
    auto field = [this, &controller](long tag) {
        auto f = std::make_shared<sdk::TextField>();
        f->tag = tag;
        f->delegate = m_controller;
        controller.view()->addSubview(f);
        return f;
    };
    controller.accountScreens().views().m_formPasswordField = field(1);
    controller.accountScreens().views().m_formRepeatField = field(2);
    controller.accountScreens().views().m_formEmailField = field(3);
    const std::vector<std::pair<long, sdk::TextField*>> chain = {
        {222222, controller.accountScreens().views().m_formPasswordField.get()},
        {333333, controller.accountScreens().views().m_formRepeatField.get()},
        {444444, controller.accountScreens().views().m_formEmailField.get()},
        {666666, controller.accountScreens().views().m_formEmailField.get()},
        {555555, nullptr},
    };
    for (const auto& link : chain) {
        SCOPED_TRACE(link.first);
        auto from = field(link.first);
        ASSERT_TRUE(from->becomeFirstResponder());
        EXPECT_TRUE(from->pressReturn());
        EXPECT_EQ(sdk::TextField::firstResponder(), link.second);
    }
}

TEST_F(LoginTest, PasswordToggleShowsAndHidesTheText)
{
    installEndpoints();
    agree();
    sdk::LoginController& controller = show();
    ASSERT_TRUE(waitForScreen());
    controller.panel().showAccountLogin();
    EXPECT_TRUE(controller.panel().views().m_passwordField->secureTextEntry);
    sdk::Button* toggle = findAction(*controller.panel().views().m_accountLoginView, "NB_LoginJlzmBtnAction:");
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(SdkStandInControl::tap(*toggle));
    EXPECT_FALSE(controller.panel().views().m_passwordField->secureTextEntry);
    ASSERT_TRUE(SdkStandInControl::tap(*toggle));
    EXPECT_TRUE(controller.panel().views().m_passwordField->secureTextEntry);
}

TEST_F(LoginTest, AlertRoutineChoosesItsButtons)
{
    struct Row
    {
        std::optional<std::string> left;
        std::optional<std::string> right;
        std::vector<std::pair<std::string, std::string>> actions;
    };
    const std::vector<Row> rows = {
        {std::nullopt, std::string("OK"), {{"OK", "default"}}},
        {std::string("Close"), std::string(" \t"), {{"Close", "cancel"}}},
        {std::string("Close"), std::string("OK"), {{"OK", "default"}, {"Close", "cancel"}}},
        {std::string("3"), std::string("删除"), {{"Confirm", "default"}, {"Cancel", "cancel"}}},
    };
    sdk::LoginController& controller = show();
    StandInControl::drainMainQueue();
    SdkStandInControl::reset();
    for (const Row& row : rows) {
        controller.showMessage(std::string("Tips"), std::string("text"), row.left, row.right);
        EXPECT_TRUE(SdkStandInControl::alerts().empty() || !SdkStandInControl::alerts().back().shown);
        StandInControl::drainMainQueue();
        const SdkAlertRecord shown = SdkStandInControl::alerts().back();
        EXPECT_EQ(shown.actions, row.actions);
        EXPECT_FALSE(shown.presentedAnimated);
        ASSERT_TRUE(SdkStandInControl::pressAlertAction(0));
    }
}

TEST_F(LoginTest, ToastClosesAfterTwoSeconds)
{
    sdk::LoginController& controller = show();
    StandInControl::drainMainQueue();
    SdkStandInControl::reset();
    StandInControl::setMainQueueFakeClock(true);
    controller.showMessage(std::string("Tips"), std::string("Saved"), std::nullopt, std::nullopt);
    StandInControl::drainMainQueue();
    ASSERT_EQ(SdkStandInControl::alerts().size(), 1u);
    EXPECT_TRUE(SdkStandInControl::alerts()[0].actions.empty());
    StandInControl::advanceMainQueueClock(1.9);
    StandInControl::drainMainQueue();
    EXPECT_TRUE(SdkStandInControl::alerts()[0].shown);
    StandInControl::advanceMainQueueClock(0.2);
    StandInControl::drainMainQueue();
    EXPECT_TRUE(SdkStandInControl::alerts()[0].dismissed);
    EXPECT_TRUE(SdkStandInControl::alerts()[0].dismissedAnimated);
}

TEST_F(LoginTest, DestroyedControllerHearsNoMoreNotices)
{
    installEndpoints();
    agree();
    std::weak_ptr<sdk::LoginController> gone;
    {
        sdk::LoginController& controller = show();
        ASSERT_TRUE(waitForScreen());
        controller.state().m_autoLoginSwitch = "2";
        gone = m_controller;
        dismiss();
    }
    ASSERT_TRUE(gone.expired());
    sdk::NotificationCenter::post("NB_TongYiXieYi");
    SdkStandInControl::postKeyboardWillShow(0.0, 0.0, 375.0, 300.0);
    SdkStandInControl::postKeyboardWillHide();
    StandInControl::drainMainQueue();
}

TEST(LoginColours, HexTextsGiveColours)
{
    struct Row
    {
        const char* text;
        std::optional<sdk::Color> colour;
    };
    const std::vector<Row> rows = {
        {"#FF3EFF", sdk::Color{1.0, 62.0 / 255.0, 1.0, 1.0}},
        {"FF3EFF", sdk::Color{1.0, 62.0 / 255.0, 1.0, 1.0}},
        {"# cc6600", sdk::Color{204.0 / 255.0, 102.0 / 255.0, 0.0, 1.0}},
        {"#00FFzz", sdk::Color{0.0, 0.0, 1.0, 1.0}},
        {"#zz", std::nullopt},
        {"", std::nullopt},
        {"##FF", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(sdk::LoginController::colorFromHex(row.text), row.colour);
    }
}

TEST_F(LoginTest, NeitherLogsNorAlertsHoldTheSecrets)
{
    installEndpoints();
    agree();
    savedAccounts(1);
    lastAccount("alice", "secret-pw", "1");
    LogCapture logs;
    StandInControl::setMainQueueFakeClock(true);
    sdk::LoginController& controller = show();
    ASSERT_TRUE(waitForScreen());
    StandInControl::advanceMainQueueClock(3.0);
    StandInControl::drainMainQueue();
    controller.panel().showPanel();
    controller.panel().showLastAccount();
    controller.panel().showAccountLogin();
    controller.panel().views().m_passwordField->becomeFirstResponder();
    controller.panel().views().m_passwordField->typeText("typed-pw");
    EXPECT_FALSE((logs.text().find("secret-pw") != std::string::npos));
    EXPECT_FALSE((logs.text().find("typed-pw") != std::string::npos));
    EXPECT_FALSE((logs.text().find(kPasswordKey) != std::string::npos));
    for (const SdkAlertRecord& alert : SdkStandInControl::alerts())
        EXPECT_EQ(alert.message.find("secret-pw"), std::string::npos);
}

} // namespace
} // namespace gx::test
