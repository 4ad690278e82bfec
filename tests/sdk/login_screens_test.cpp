// The login panel's two layouts and the account-login form: geometry on phone and tablet screens, which login-way
// buttons show, the wrapped agreement line, the last-account box, and what each control's tap starts.
#include "sdk/platform/web_view.h"
#include "tests/sdk/login_test_support.h"

#include <cmath>
#include <cstdio>

namespace gx::test {
namespace {

using sdk::SdkValue;

class LoginScreensTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        installEndpoints();
        agree();
        for (const char* image : {"orvasta_logo", "hn_applelogin", "hn_sw", "hn_zhlogin", "hn_fb", "hn_gC",
                                  "hn_xiala", "hn_fh", "hn_zh", "hn_mm", "hn_Yyj", "hn_Xyj"})
            bundleFile(std::string("Image.bundle/") + image + ".png", "png");
    }

    /** A controller on the login-ways panel, on a screen of the size. */
    sdk::LoginController& showOn(double width, double height)
    {
        SdkStandInControl::setScreenSize(width, height);
        sdk::LoginController& controller = show();
        EXPECT_TRUE(waitForScreen());
        return controller;
    }

    static std::vector<double> buttonXs(const sdk::LoginController& controller)
    {
        std::vector<double> xs;
        for (const auto& button : controller.panel().views().m_wayButtonRow->subviews())
            xs.push_back(button->frame().x);
        return xs;
    }
};

TEST_F(LoginScreensTest, PanelSideFollowsTheShorterSideOfTheScreen)
{
    struct Row
    {
        double width;
        double height;
        double side;
    };
    for (const Row& row : std::vector<Row>{{375, 667, 355}, {414, 896, 394}, {1024, 768, 450}, {667, 375, 355}}) {
        SCOPED_TRACE(row.width);
        sdk::LoginController& controller = showOn(row.width, row.height);
        const sdk::Rect panel = controller.panel().views().m_panelView->frame();
        EXPECT_DOUBLE_EQ(panel.width, row.side);
        EXPECT_DOUBLE_EQ(panel.height, row.side);
        EXPECT_DOUBLE_EQ(panel.x, (row.width - row.side) / 2.0);
        EXPECT_DOUBLE_EQ(panel.y, (row.height - row.side) / 2.0);
        // Login ways: u = S/10, the row under the title line.
        const sdk::Rect buttons = controller.panel().views().m_wayButtonRow->frame();
        EXPECT_DOUBLE_EQ(buttons.y, 3.0 * row.side / 10.0 + 15.0);
        EXPECT_DOUBLE_EQ(buttons.height, row.side / 2.0 - 30.0);
        const double w = row.side / 12.0;
        for (const auto& button : controller.panel().views().m_wayButtonRow->subviews()) {
            EXPECT_DOUBLE_EQ(button->frame().width, 2.0 * w);
            EXPECT_DOUBLE_EQ(button->frame().y, (buttons.height - 3.0 * w) / 3.0);
        }
        // Last account: u = S/9.
        controller.panel().showPanel();
        controller.panel().showLastAccount();
        const double u = row.side / 9.0;
        EXPECT_DOUBLE_EQ(controller.panel().views().m_lastAccountBox->frame().height, 2.0 * u - 20.0);
        EXPECT_DOUBLE_EQ(controller.panel().views().m_wayButtonRow->frame().y, 6.0 * u + 10.0);
        dismiss();
    }
}

TEST_F(LoginScreensTest, SwitchesDecideTheButtonsAndTheirPlaces)
{
    struct Row
    {
        std::optional<std::string> facebook;
        std::optional<std::string> guest;
        std::vector<double> xsInW;
        std::vector<std::string> images;
    };
    const std::vector<Row> rows = {
        {std::nullopt, std::nullopt, {4.0 / 5, 18.0 / 5, 32.0 / 5, 46.0 / 5}, {"hn_applelogin", "hn_sw", "hn_zhlogin", "hn_fb"}},
        {std::string("1"), std::string("0"), {3.0 / 2, 5.0, 17.0 / 2}, {"hn_applelogin", "hn_zhlogin", "hn_fb"}},
        {std::string("0"), std::string("1"), {8.0 / 3, 22.0 / 3}, {"hn_sw", "hn_zhlogin"}},
        {std::string("0"), std::string("0"), {5.0}, {"hn_zhlogin"}},
    };
    sdk::LoginController& controller = showOn(375, 667);
    for (const Row& row : rows) {
        controller.state().m_showFacebookButton = row.facebook;
        controller.state().m_showGuestButton = row.guest;
        for (const bool lastAccountLayout : {false, true}) {
            SCOPED_TRACE(std::to_string(row.images.size()) + (lastAccountLayout ? " last account" : " ways"));
            controller.panel().showPanel();
            if (lastAccountLayout)
                controller.panel().showLastAccount();
            else
                controller.panel().showLoginWays();
            const double w = controller.panel().views().m_wayButtonRow->frame().width / 12.0;
            const std::vector<double> xs = buttonXs(controller);
            ASSERT_EQ(xs.size(), row.xsInW.size());
            std::vector<std::string> images;
            for (size_t i = 0; i < xs.size(); ++i) {
                EXPECT_NEAR(xs[i], row.xsInW[i] * w, 1e-9);
                images.push_back(
                    dynamic_cast<sdk::Button&>(*controller.panel().views().m_wayButtonRow->subviews()[i]).image());
            }
            EXPECT_EQ(images, row.images);
            const bool guest = row.guest != std::optional<std::string>("0");
            EXPECT_EQ(controller.panel().views().m_guestButton &&
                          controller.panel().views().m_guestButton->superview() ==
                              controller.panel().views().m_wayButtonRow.get(),
                      guest);
        }
    }
    // The Apple button is a circle.
    controller.state().m_showFacebookButton.reset();
    controller.panel().showPanel();
    controller.panel().showLoginWays();
    const sdk::View& apple = *controller.panel().views().m_wayButtonRow->subviews().at(0);
    EXPECT_DOUBLE_EQ(apple.cornerRadius, apple.frame().width / 2.0);
    EXPECT_TRUE(apple.masksToBounds);
}

TEST_F(LoginScreensTest, AgreementLineNeverGetsWiderThanTheWrappedLine)
{
    for (const double width : {375.0, 240.0, 200.0, 120.0}) {
        SCOPED_TRACE(width);
        sdk::LoginController& controller = showOn(width, 700);
        sdk::Button* policy = findAction(*controller.panel().views().m_panelView, "NB_LoginXyBtnAction");
        ASSERT_NE(policy, nullptr);
        sdk::Label* label = nullptr;
        for (sdk::Label* l : viewsOf<sdk::Label>(*controller.panel().views().m_panelView)) {
            if (l->text == "Commercial Agreement:")
                label = l;
        }
        ASSERT_NE(label, nullptr);
        const double side = controller.panel().views().m_panelView->frame().width;
        const double lineWidth = side - side / 10.0;
        const sdk::Size whole = sdk::measureText("Commercial Agreement:  Privacy Policy", 12, lineWidth);
        const sdk::Size a = sdk::measureText("Commercial Agreement:", 12, lineWidth);
        const sdk::Size b = sdk::measureText("Privacy Policy", 12, lineWidth);
        EXPECT_DOUBLE_EQ(policy->frame().x, label->frame().maxX());
        EXPECT_LE(label->frame().width + policy->frame().width, std::max(whole.width, a.width + b.width) + 1e-9);
        if (whole.width < a.width + b.width) {
            EXPECT_NEAR(label->frame().width + policy->frame().width, whole.width, 1e-9);
        } else {
            EXPECT_DOUBLE_EQ(label->frame().width, a.width);
        }
        EXPECT_DOUBLE_EQ(policy->frame().height, b.height);
        dismiss();
    }
}

TEST_F(LoginScreensTest, LastAccountBoxShowsTheWayAndTheName)
{
    struct Row
    {
        const char* type;
        bool blankName;
        const char* icon;
        const char* name;
    };
    const std::vector<Row> rows = {
        {"1", false, "hn_zhlogin", "alice"}, {"4", false, "hn_applelogin", "Apple Person"},
        {"3", false, "hn_gC", "alice"},      {"7", false, "", "alice"},
        {"1", true, "hn_zhlogin", ""},
    };
    sdk::LoginController& controller = showOn(375, 667);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + (row.blankName ? " blank" : ""));
        lastAccount("alice", "pw", row.type);
        if (row.blankName)
            sdk::SdkDefaults::setObject("last_username", SdkValue::text(" "));
        sdk::SdkDefaults::setObject("last_name", SdkValue::text("Apple Person"));
        controller.panel().showPanel();
        controller.panel().showLastAccount();
        EXPECT_EQ(controller.panel().views().m_headerImage->image, row.icon);
        EXPECT_EQ(controller.panel().views().m_lastAccountLabel->text, row.name);
        sdk::Button* login = findAction(*controller.panel().views().m_panelView, "NB_LoginPtBtnAction:");
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->tag, sdk::LoginController::kLastAccountLoginTag);
        EXPECT_EQ(login->backgroundColor, sdk::Color::rgbHex(0xCC6600));
        EXPECT_NE(findAction(*controller.panel().views().m_lastAccountBox, "NB_LoginXlBtnAction:"), nullptr);
    }
}

TEST_F(LoginScreensTest, ControlsStartTheirOperations)
{
    sdk::LoginController& controller = showOn(375, 667);
    std::vector<std::string> ways;
    for (sdk::Button* b : viewsOf<sdk::Button>(*controller.panel().views().m_panelView))
        ways.push_back(b->actionNames().at(0));
    EXPECT_EQ(ways, (std::vector<std::string>{"NB_AppleLogin", "NB_LoginSwBtn", "NB_LoginZhViewBtnAction", "LoginFbBtn",
                                              "NB_LoginXyBtnAction"}));

    // The rules page covers the panel and its back button uncovers it.
    ASSERT_TRUE(SdkStandInControl::tap(*findAction(*controller.panel().views().m_panelView, "NB_LoginXyBtnAction")));
    ASSERT_EQ(controller.panel().views().m_panelView->subviews().back(),
              controller.agreement().views().m_agreementView);
    const auto pages = viewsOf<sdk::WebView>(*controller.agreement().views().m_agreementView);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->currentURL(), m_server.url("/agreement?g=game&l=en&p=com.example.game"));
    EXPECT_DOUBLE_EQ(pages[0]->frame().y, 60.0);
    ASSERT_TRUE(
        SdkStandInControl::tap(*findAction(*controller.agreement().views().m_agreementView, "LoginBlackXYBtnAction")));
    EXPECT_FALSE(isUnder(controller.agreement().views().m_agreementView.get(), *controller.view()));

    // The account-login form.
    ASSERT_TRUE(
        SdkStandInControl::tap(*findAction(*controller.panel().views().m_panelView, "NB_LoginZhViewBtnAction")));
    sdk::View& form = *controller.panel().views().m_accountLoginView;
    ASSERT_EQ(controller.panel().views().m_panelView->subviews().back().get(), &form);
    std::vector<std::string> formActions;
    for (sdk::Button* b : viewsOf<sdk::Button>(form))
        formActions.push_back(b->actionNames().at(0));
    EXPECT_EQ(formActions, (std::vector<std::string>{"LoginZhViewblackBtnAction", "NB_LoginJlzmBtnAction:",
                                                     "NB_LoginWjBtnActinView", "NB_LoginPtBtnAction:",
                                                     "LoginZcViewBtnAction", "NB_LoginZhGLBtnActionView"}));
    EXPECT_EQ(findAction(form, "NB_LoginPtBtnAction:")->tag, sdk::LoginController::kFormLoginTag);
    EXPECT_EQ(controller.panel().views().m_accountField->tag, sdk::LoginController::kAccountFieldTag);
    EXPECT_EQ(controller.panel().views().m_accountField->placeholder, "Account(Email/Phone Number)");
    EXPECT_TRUE(controller.panel().views().m_passwordField->secureTextEntry);
    EXPECT_TRUE(controller.panel().views().m_accountField->text.empty());
    // The password field leaves room for its toggle inside the box.
    const sdk::View& box = *controller.panel().views().m_passwordField->superview();
    const sdk::Button& toggle = *findAction(form, "NB_LoginJlzmBtnAction:");
    EXPECT_LE(toggle.frame().maxX(), box.frame().width);
    EXPECT_DOUBLE_EQ(toggle.frame().x, controller.panel().views().m_passwordField->frame().maxX() + 5.0);

    ASSERT_TRUE(SdkStandInControl::tap(*findAction(form, "LoginZhViewblackBtnAction")));
    EXPECT_FALSE(isUnder(&form, *controller.view()));

    // A hidden panel takes no taps.
    controller.panel().views().m_panelView->hidden = true;
    EXPECT_FALSE(
        SdkStandInControl::tap(*findAction(*controller.panel().views().m_panelView, "NB_LoginZhViewBtnAction")));
}

TEST_F(LoginScreensTest, DashedLinesAndMissingImages)
{
    sdk::LoginController& controller = showOn(375, 667);
    std::vector<const sdk::ShapeLayer*> dashes;
    for (sdk::View* v : viewsOf<sdk::View>(*controller.panel().views().m_panelView)) {
        for (const sdk::ShapeLayer& layer : v->sublayers)
            dashes.push_back(&layer);
    }
    ASSERT_EQ(dashes.size(), 2u);
    EXPECT_EQ(dashes[0]->lineDashPattern, (std::vector<double>{5.0, 5.0}));
    EXPECT_EQ(dashes[0]->lineCap, "square");
    EXPECT_DOUBLE_EQ(dashes[0]->lineWidth, 2.0);
    EXPECT_FALSE(dashes[0]->fillColor.has_value());

    // Without the bundle's file, the image view has no image.
    dismiss();
    std::remove(m_bundle.at("Image.bundle/orvasta_logo.png").c_str());
    sdk::LoginController& second = showOn(375, 667);
    bool logoShown = false;
    for (sdk::ImageView* v : viewsOf<sdk::ImageView>(*second.panel().views().m_panelView))
        logoShown = logoShown || v->image == "orvasta_logo";
    EXPECT_FALSE(logoShown);
}

} // namespace
} // namespace gx::test
