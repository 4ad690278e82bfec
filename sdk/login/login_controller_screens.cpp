#include "sdk/login/login_controller.h"

#include "sdk/core/input_rules.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/login/login_parts.h"
#include "sdk/login/saved_logins.h"
#include "sdk/platform/foundation.h"
#include "sdk/core/stored_keys.h"

#include <algorithm>

namespace sdk {

// The login panel in its two layouts (the login ways; the last account first), the row of login-way buttons and the
// account-login form. Every call builds new views and points the fields at them; earlier ones stay beneath.


namespace {

using Self = LoginController;

using namespace sdk::login_parts;

constexpr double kTitleRow = 60.0;

} // namespace

sdk::Size LoginController::textSize(const std::string& text, int fontSize, double width)
{
    return sdk::measureText(text, fontSize, width);
}

void LoginController::addDashedTopBorder(sdk::View& view)
{
    sdk::ShapeLayer dash;
    dash.path = {sdk::Point{0.0, 0.0}, sdk::Point{view.frame().width, 0.0}};
    dash.strokeColor = sdk::Color::lightGrayColor();
    dash.fillColor.reset();
    dash.lineWidth = 2.0;
    dash.lineCap = "square";
    dash.lineDashPattern = {5.0, 5.0};
    view.sublayers.push_back(dash);
}

// A panel of the account-login and account screens laid on the central panel.
std::shared_ptr<sdk::View> LoginController::accountPanel(const std::string& title, const char* backName,
                                                         void (*back)(LoginController&),
                                                         std::shared_ptr<sdk::View>& area)
{
    const sdk::Rect bounds = m_views.m_panelView->frame();
    auto panel = std::make_shared<sdk::View>(sdk::Rect{0.0, 0.0, bounds.width, bounds.height});
    panel->backgroundColor = sdk::Color::blackColor();
    panel->cornerRadius = 20.0;
    panel->masksToBounds = true;
    m_views.m_panelView->addSubview(panel);

    auto backButton = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{20.0, 15.0, 30.0, 30.0});
    backButton->setImage(imageNamed("hn_fh"), sdk::ControlState::Normal);
    connect(*backButton, backName, [back](Self& self, sdk::Button&) { back(self); });
    panel->addSubview(backButton);
    auto heading = label(sdk::Rect{60.0, 10.0, bounds.width - 120.0, 40.0}, title, sdk::TextAlignment::Center);
    heading->textColor = sdk::Color::whiteColor();
    panel->addSubview(heading);

    area = std::make_shared<sdk::View>(sdk::Rect{0.0, kTitleRow, bounds.width, bounds.height - kTitleRow});
    area->backgroundColor = sdk::Color::whiteColor();
    panel->addSubview(area);
    return panel;
}

void LoginController::showPanel()
{
    auto panel = centredPanel();
    panel->masksToBounds = true;
    view()->addSubview(panel);
    m_views.m_panelView = panel;
}

void LoginController::showLoginWays()
{
    if (!m_views.m_panelView)
        return;
    sdk::View& panel = *m_views.m_panelView;
    const double side = panel.frame().width;
    const double u = side / 10.0;

    auto leftLine = imageView(sdk::Rect{u / 2.0, 3.0 * u, (side - 6.0 * u) / 2.0, 1.0}, std::string());
    addDashedTopBorder(*leftLine);
    panel.addSubview(leftLine);
    auto title = label(sdk::Rect{leftLine->frame().maxX(), leftLine->frame().y - 15.0, 5.0 * u, 30.0},
                       "Switch way to login", sdk::TextAlignment::Center);
    panel.addSubview(title);
    auto rightLine = imageView(sdk::Rect{title->frame().maxX(), leftLine->frame().y, leftLine->frame().width, 1.0},
                               std::string());
    addDashedTopBorder(*rightLine);
    panel.addSubview(rightLine);
    panel.addSubview(imageView(sdk::Rect{(side - 7.0 * u) / 2.0, u / 6.0, 7.0 * u, 7.0 * u / 3.0},
                               imageNamed("orvasta_logo")));

    auto row = std::make_shared<sdk::View>(sdk::Rect{0.0, 3.0 * u + 15.0, side, 5.0 * u - 30.0});
    row->backgroundColor = sdk::Color::clearColor();
    panel.addSubview(row);
    m_views.m_wayButtonRow = row;
    loginWaysTapped();

    auto separator = greyLine(sdk::Rect{0.0, 8.0 * u, side, 1.0});
    panel.addSubview(separator);

    // The agreement line: when the whole line wraps, both parts give up half of what they exceed it by.
    const double lineWidth = side - u;
    const sdk::Size whole = textSize("Commercial Agreement:  Privacy Policy", 12, lineWidth);
    const sdk::Size first = textSize("Commercial Agreement:", 12, lineWidth);
    const sdk::Size second = textSize("Privacy Policy", 12, lineWidth);
    const double d = whole.width < first.width + second.width ? (first.width + second.width - whole.width) / 2.0 : 0.0;

    auto agreement = label(sdk::Rect{20.0, separator->frame().y + 1.0, first.width - d, u}, "Commercial Agreement:",
                           sdk::TextAlignment::Left);
    agreement->textColor = sdk::Color::lightGrayColor();
    agreement->fontSize = 12.0;
    agreement->minimumScaleFactor = 0.1;
    panel.addSubview(agreement);

    auto policy = systemButton(sdk::Rect{agreement->frame().maxX(), agreement->frame().y + (u - second.height) / 2.0,
                                         second.width - d, second.height},
                               "Privacy Policy");
    policy->contentAlignment = sdk::TextAlignment::Left;
    policy->tintColor = sdk::Color::lightGrayColor();
    policy->titleFontSize = 12.0;
    policy->titleMinimumScaleFactor = 0.1;
    connect(*policy, "NB_LoginXyBtnAction", [](Self& self, sdk::Button&) { self.showRulesPage(); });
    panel.addSubview(policy);
    panel.addSubview(greyLine(sdk::Rect{policy->frame().x, policy->frame().maxY(), policy->frame().width, 1.0}));

    const std::optional<SdkValue> version = sdk::Bundle::infoValue("CFBundleShortVersionString");
    auto versionLabel = label(sdk::Rect{20.0, policy->frame().maxY(), side, u},
                              "Version Detail:" + SdkValue::textForm(version ? &*version : nullptr),
                              sdk::TextAlignment::Left);
    versionLabel->adjustsFontSizeToFitWidth = false;
    versionLabel->textColor = sdk::Color::lightGrayColor();
    versionLabel->fontSize = 10.0;
    panel.addSubview(versionLabel);
}

void LoginController::loginWaysTapped()
{
    addLoginWayButtons();
}

void LoginController::lastAccountTapped()
{
    addLoginWayButtons();
}

void LoginController::addLoginWayButtons()
{
    if (!m_views.m_wayButtonRow)
        return;
    sdk::View& row = *m_views.m_wayButtonRow;
    const double w = row.frame().width / 12.0;
    const double y = (row.frame().height - 3.0 * w) / 3.0;
    const bool withFacebook = !m_state.m_showFacebookButton || *m_state.m_showFacebookButton != "0";
    const bool withGuest = !m_state.m_showGuestButton || *m_state.m_showGuestButton != "0";

    struct Way
    {
        const char* image;
        const char* action;
        void (*run)(Self&, sdk::Button&);
    };
    std::vector<Way> ways;
    if (withFacebook)
        ways.push_back({"hn_applelogin", "NB_AppleLogin", [](Self& self, sdk::Button&) { self.appleLogin(); }});
    if (withGuest)
        ways.push_back({"hn_sw", "NB_LoginSwBtn", [](Self& self, sdk::Button&) { self.guestLogin(); }});
    ways.push_back({"hn_zhlogin", "NB_LoginZhViewBtnAction",
                    [](Self& self, sdk::Button&) { self.showAccountLogin(); }});
    if (withFacebook)
        ways.push_back({"hn_fb", "LoginFbBtn", [](Self& self, sdk::Button&) { self.facebookTapped(); }});

    const double n = static_cast<double>(ways.size());
    const double gap = (12.0 - 2.0 * n) * w / (n + 1.0);
    double x = gap;
    for (const Way& way : ways) {
        auto button = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{x, y, 2.0 * w, 2.0 * w});
        button->setImage(imageNamed(way.image), sdk::ControlState::Normal);
        const auto run = way.run;
        connect(*button, way.action, [run](Self& self, sdk::Button& sender) { run(self, sender); });
        if (std::string(way.image) == "hn_applelogin") {
            button->cornerRadius = w;
            button->masksToBounds = true;
        } else if (std::string(way.image) == "hn_sw") {
            m_views.m_guestButton = button;
        }
        row.addSubview(button);
        x += 2.0 * w + gap;
    }
}

void LoginController::showLastAccount()
{
    if (!m_views.m_panelView)
        return;
    sdk::View& panel = *m_views.m_panelView;
    const double side = panel.frame().width;
    const double u = side / 9.0;
    const double boxHeight = 2.0 * u - 20.0;

    panel.addSubview(greyLine(sdk::Rect{0.0, 2.0 * u, side, 1.0}));
    panel.addSubview(imageView(sdk::Rect{(side - 5.0 * u) / 2.0, u / 6.0, 5.0 * u, 5.0 * u / 3.0},
                               imageNamed("orvasta_logo")));

    auto box = std::make_shared<sdk::View>(sdk::Rect{10.0, 2.0 * u + 10.0, side - 20.0, boxHeight});
    box->cornerRadius = 5.0;
    box->masksToBounds = true;
    box->borderColor = sdk::Color::lightGrayColor();
    box->borderWidth = 2.0;
    panel.addSubview(box);
    m_views.m_lastAccountBox = box;

    auto login = systemButton(sdk::Rect{10.0, 2.0 * u + 20.0 + boxHeight, side - 20.0, boxHeight}, "Login");
    login->backgroundColor = colorFromHex("#CC6600");
    login->tintColor = sdk::Color::whiteColor();
    login->titleFontSize = 18.0;
    login->cornerRadius = 5.0;
    login->tag = kLastAccountLoginTag;
    connect(*login, "NB_LoginPtBtnAction:", [](Self& self, sdk::Button& sender) { self.accountLoginTapped(sender); });
    panel.addSubview(login);

    auto leftLine = imageView(sdk::Rect{u / 2.0 - 5.0, 6.0 * u, (side - 5.0 * u) / 2.0, 1.0}, std::string());
    addDashedTopBorder(*leftLine);
    panel.addSubview(leftLine);
    auto title = label(sdk::Rect{leftLine->frame().maxX() + 5.0, leftLine->frame().y - 10.0, 4.0 * u, 20.0},
                       "Switch way to login", sdk::TextAlignment::Center);
    title->textColor = sdk::Color::lightGrayColor();
    panel.addSubview(title);
    auto rightLine = imageView(
        sdk::Rect{title->frame().maxX() + 10.0, leftLine->frame().y, leftLine->frame().width, 1.0}, std::string());
    addDashedTopBorder(*rightLine);
    panel.addSubview(rightLine);

    auto row = std::make_shared<sdk::View>(sdk::Rect{0.0, 6.0 * u + 10.0, side, 3.0 * u - 10.0});
    row->backgroundColor = sdk::Color::whiteColor();
    panel.addSubview(row);
    m_views.m_wayButtonRow = row;

    // The last-account box.
    const double i = boxHeight - 20.0;
    const double boxWidth = box->frame().width;
    const std::string type = sdk::SdkDefaults::stringForKey(keys::kLastUserType).value_or(std::string());
    auto icon = imageView(sdk::Rect{10.0, 10.0, i, i}, imageNamed(wayIcon(type)));
    box->addSubview(icon);
    m_views.m_headerImage = icon;

    auto arrow = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{boxWidth - i - 8.0, 10.0, i, i});
    arrow->setImage(imageNamed("hn_xiala"), sdk::ControlState::Normal);
    connect(*arrow, "NB_LoginXlBtnAction:", [](Self& self, sdk::Button& sender) { self.toggleSavedAccountList(sender); });
    box->addSubview(arrow);

    std::string shown = type == kApple ? sdk::SdkDefaults::stringForKey(keys::kLastName).value_or(std::string())
                                       : SavedLogins::decryptStored(keys::kLastUserName, false);
    // No last account (only saved ones): the box starts without a name.
    if (InputRules().isBlank(shown))
        shown.clear();
    auto name = label(sdk::Rect{i + 15.0, 10.0, boxWidth - (2.0 * i + 40.0), i}, shown, sdk::TextAlignment::Natural);
    box->addSubview(name);
    m_views.m_lastAccountLabel = name;

    box->addSubview(greyLine(sdk::Rect{arrow->frame().x - 5.0, 10.0, 2.0, i}));

    lastAccountTapped();
}

void LoginController::showAccountLogin()
{
    if (!m_views.m_panelView)
        return;
    const double side = m_views.m_panelView->frame().width;
    std::shared_ptr<sdk::View> area;
    m_views.m_accountLoginView = accountPanel("Account login", "LoginZhViewblackBtnAction",
                                      [](Self& self) { self.closeAccountLogin(); }, area);

    const double b = (side - 60.0) / 2.0;
    auto box = std::make_shared<sdk::View>(sdk::Rect{20.0, 20.0, side - 40.0, b});
    box->cornerRadius = 10.0;
    box->masksToBounds = true;
    box->borderColor = sdk::Color::lightGrayColor();
    box->borderWidth = 2.0;
    area->addSubview(box);
    const double boxWidth = box->frame().width;
    const double iconSide = b / 2.0 - 30.0;

    auto accountIcon = imageView(sdk::Rect{10.0, 15.0, iconSide, iconSide}, imageNamed("hn_zh"));
    box->addSubview(accountIcon);
    const double fieldX = accountIcon->frame().maxX() + 5.0;
    auto account = std::make_shared<sdk::TextField>(sdk::Rect{fieldX, 15.0, boxWidth - 5.0 - fieldX, iconSide});
    account->tag = kAccountFieldTag;
    account->delegate = std::static_pointer_cast<LoginController>(weak_from_this().lock());
    account->placeholder = "Account(Email/Phone Number)";
    account->adjustsFontSizeToFitWidth = true;
    account->minimumFontSize = 5.0;
    box->addSubview(account);
    m_views.m_accountField = account;

    auto passwordIcon = imageView(sdk::Rect{10.0, b / 2.0 + 15.0, iconSide, iconSide}, imageNamed("hn_mm"));
    box->addSubview(passwordIcon);
    auto password = std::make_shared<sdk::TextField>(sdk::Rect{
        fieldX, passwordIcon->frame().y, boxWidth - passwordIcon->frame().maxX() - 5.0 - iconSide - 15.0, iconSide});
    password->delegate = std::static_pointer_cast<LoginController>(weak_from_this().lock());
    password->secureTextEntry = true;
    password->clearsOnBeginEditing = false;
    password->placeholder = "Password";
    box->addSubview(password);
    m_views.m_passwordField = password;

    auto toggle = std::make_shared<sdk::Button>(
        sdk::Button::Type::Custom, sdk::Rect{password->frame().maxX() + 5.0, passwordIcon->frame().y, iconSide, iconSide});
    toggle->setImage(imageNamed("hn_Yyj"), sdk::ControlState::Normal);
    toggle->setImage(imageNamed("hn_Xyj"), sdk::ControlState::Selected);
    connect(*toggle, "NB_LoginJlzmBtnAction:",
            [](Self& self, sdk::Button& sender) { self.togglePasswordShown(sender); });
    box->addSubview(toggle);
    box->addSubview(greyLine(sdk::Rect{0.0, b / 2.0, boxWidth, 2.0}));

    const double r = (side - 60.0) - b - 40.0;
    auto forgot = systemButton(sdk::Rect{20.0, b + 25.0, (side - 40.0) / 3.0, r / 4.0}, "Forgot password");
    forgot->contentAlignment = sdk::TextAlignment::Left;
    connect(*forgot, "NB_LoginWjBtnActinView", [](Self& self, sdk::Button&) { self.m_accountScreens->showForgotPassword(); });
    area->addSubview(forgot);

    auto login = systemButton(sdk::Rect{20.0, b + 30.0 + r / 4.0, side - 40.0, r / 2.0}, "Login");
    login->backgroundColor = colorFromHex("#FFCCCC");
    login->tintColor = sdk::Color::whiteColor();
    login->cornerRadius = 10.0;
    login->tag = kFormLoginTag;
    connect(*login, "NB_LoginPtBtnAction:", [](Self& self, sdk::Button& sender) { self.accountLoginTapped(sender); });
    area->addSubview(login);

    const double l = login->frame().width;
    auto registerButton =
        systemButton(sdk::Rect{20.0 + l / 15.0, login->frame().maxY() + 5.0, 2.0 * l / 5.0, r / 4.0}, "Register");
    registerButton->contentAlignment = sdk::TextAlignment::Right;
    connect(*registerButton, "LoginZcViewBtnAction", [](Self& self, sdk::Button&) { self.m_accountScreens->showRegistration(); });
    area->addSubview(registerButton);

    const sdk::Rect rf = registerButton->frame();
    auto manage = systemButton(sdk::Rect{rf.x + rf.width * 17.0 / 15.0, rf.y, rf.width, rf.height}, "Account Management");
    manage->contentAlignment = sdk::TextAlignment::Left;
    connect(*manage, "NB_LoginZhGLBtnActionView", [](Self& self, sdk::Button&) { self.m_accountScreens->showAccountManagement(); });
    area->addSubview(manage);
}

} // namespace sdk
