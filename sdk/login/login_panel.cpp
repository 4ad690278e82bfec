#include "sdk/login/login_panel.h"

#include "sdk/login/account_screens.h"
#include "sdk/login/agreement_screens.h"
#include "sdk/login/login_completion.h"
#include "sdk/login/login_controller.h"
#include "sdk/login/login_ways.h"

#include "sdk/core/input_rules.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/login/login_parts.h"
#include "sdk/login/saved_account_list.h"
#include "sdk/login/saved_logins.h"
#include "sdk/platform/foundation.h"
#include "sdk/core/stored_keys.h"

#include <algorithm>

namespace sdk {

using Self = LoginController;
using namespace sdk::login_parts;

namespace {

constexpr double kTitleRow = 60.0;

sdk::Size textSize(const std::string& text, int fontSize, double width)
{
    return sdk::measureText(text, fontSize, width);
}

// A dashed line along the view's top edge.
void addDashedTopBorder(sdk::View& view)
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

} // namespace

std::shared_ptr<sdk::View> LoginPanel::accountPanel(const std::string& title, const char* backName,
                                                    void (*back)(LoginController&), std::shared_ptr<sdk::View>& area)
{
    const sdk::Rect bounds = m_views.m_panelView->frame();
    auto panel = std::make_shared<sdk::View>(sdk::Rect{0.0, 0.0, bounds.width, bounds.height});
    panel->backgroundColor = sdk::Color::blackColor();
    panel->cornerRadius = 20.0;
    panel->masksToBounds = true;
    m_views.m_panelView->addSubview(panel);

    auto backButton = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{20.0, 15.0, 30.0, 30.0});
    backButton->setImage(m_owner.imageNamed("hn_fh"), sdk::ControlState::Normal);
    m_owner.connect(*backButton, backName, [back](Self& self, sdk::Button&) { back(self); });
    panel->addSubview(backButton);
    auto heading = label(sdk::Rect{60.0, 10.0, bounds.width - 120.0, 40.0}, title, sdk::TextAlignment::Center);
    heading->textColor = sdk::Color::whiteColor();
    panel->addSubview(heading);

    area = std::make_shared<sdk::View>(sdk::Rect{0.0, kTitleRow, bounds.width, bounds.height - kTitleRow});
    area->backgroundColor = sdk::Color::whiteColor();
    panel->addSubview(area);
    return panel;
}

LoginPanel::LoginPanel(LoginController& owner)
    : m_owner(owner)
{
}

void LoginPanel::showPanel()
{
    auto panel = LoginController::centredPanel();
    panel->masksToBounds = true;
    m_owner.view()->addSubview(panel);
    m_views.m_panelView = panel;
}

void LoginPanel::showLoginWays()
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
                               m_owner.imageNamed("orvasta_logo")));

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
    m_owner.connect(*policy, "NB_LoginXyBtnAction",
                    [](Self& self, sdk::Button&) { self.m_agreement->showRulesPage(self.m_panel->panelView()); });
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

void LoginPanel::loginWaysTapped()
{
    addLoginWayButtons();
}

void LoginPanel::lastAccountTapped()
{
    addLoginWayButtons();
}

void LoginPanel::addLoginWayButtons()
{
    if (!m_views.m_wayButtonRow)
        return;
    sdk::View& row = *m_views.m_wayButtonRow;
    const double w = row.frame().width / 12.0;
    const double y = (row.frame().height - 3.0 * w) / 3.0;
    const bool withFacebook = !m_owner.m_state.m_showFacebookButton || *m_owner.m_state.m_showFacebookButton != "0";
    const bool withGuest = !m_owner.m_state.m_showGuestButton || *m_owner.m_state.m_showGuestButton != "0";

    struct Way
    {
        const char* image;
        const char* action;
        void (*run)(Self&, sdk::Button&);
    };
    std::vector<Way> ways;
    if (withFacebook)
        ways.push_back(
            {"hn_applelogin", "NB_AppleLogin", [](Self& self, sdk::Button&) { self.m_logins->appleLogin(); }});
    if (withGuest)
        ways.push_back({"hn_sw", "NB_LoginSwBtn", [](Self& self, sdk::Button&) { self.m_logins->guestLogin(); }});
    ways.push_back({"hn_zhlogin", "NB_LoginZhViewBtnAction",
                    [](Self& self, sdk::Button&) { self.m_panel->showAccountLogin(); }});
    if (withFacebook)
        ways.push_back({"hn_fb", "LoginFbBtn", [](Self& self, sdk::Button&) { self.m_logins->facebookTapped(); }});

    const double n = static_cast<double>(ways.size());
    const double gap = (12.0 - 2.0 * n) * w / (n + 1.0);
    double x = gap;
    for (const Way& way : ways) {
        auto button = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{x, y, 2.0 * w, 2.0 * w});
        button->setImage(m_owner.imageNamed(way.image), sdk::ControlState::Normal);
        const auto run = way.run;
        m_owner.connect(*button, way.action, [run](Self& self, sdk::Button& sender) { run(self, sender); });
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

void LoginPanel::showLastAccount()
{
    if (!m_views.m_panelView)
        return;
    sdk::View& panel = *m_views.m_panelView;
    const double side = panel.frame().width;
    const double u = side / 9.0;
    const double boxHeight = 2.0 * u - 20.0;

    panel.addSubview(greyLine(sdk::Rect{0.0, 2.0 * u, side, 1.0}));
    panel.addSubview(imageView(sdk::Rect{(side - 5.0 * u) / 2.0, u / 6.0, 5.0 * u, 5.0 * u / 3.0},
                               m_owner.imageNamed("orvasta_logo")));

    auto box = std::make_shared<sdk::View>(sdk::Rect{10.0, 2.0 * u + 10.0, side - 20.0, boxHeight});
    box->cornerRadius = 5.0;
    box->masksToBounds = true;
    box->borderColor = sdk::Color::lightGrayColor();
    box->borderWidth = 2.0;
    panel.addSubview(box);
    m_views.m_lastAccountBox = box;

    auto login = systemButton(sdk::Rect{10.0, 2.0 * u + 20.0 + boxHeight, side - 20.0, boxHeight}, "Login");
    login->backgroundColor = LoginController::colorFromHex("#CC6600");
    login->tintColor = sdk::Color::whiteColor();
    login->titleFontSize = 18.0;
    login->cornerRadius = 5.0;
    login->tag = Self::kLastAccountLoginTag;
    m_owner.connect(*login, "NB_LoginPtBtnAction:",
                    [](Self& self, sdk::Button& sender) { self.m_logins->accountLoginTapped(sender); });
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
    auto icon = imageView(sdk::Rect{10.0, 10.0, i, i}, m_owner.imageNamed(wayIcon(type)));
    box->addSubview(icon);
    m_views.m_headerImage = icon;

    auto arrow = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{boxWidth - i - 8.0, 10.0, i, i});
    arrow->setImage(m_owner.imageNamed("hn_xiala"), sdk::ControlState::Normal);
    m_owner.connect(*arrow, "NB_LoginXlBtnAction:",
                    [](Self& self, sdk::Button& sender) { self.m_panel->toggleSavedAccountList(sender); });
    box->addSubview(arrow);

    std::string shown = type == Self::kApple ? sdk::SdkDefaults::stringForKey(keys::kLastName).value_or(std::string())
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

void LoginPanel::showAccountLogin()
{
    if (!m_views.m_panelView)
        return;
    const double side = m_views.m_panelView->frame().width;
    std::shared_ptr<sdk::View> area;
    m_views.m_accountLoginView = accountPanel("Account login", "LoginZhViewblackBtnAction",
                                      [](Self& self) { self.m_panel->closeAccountLogin(); }, area);

    const double b = (side - 60.0) / 2.0;
    auto box = std::make_shared<sdk::View>(sdk::Rect{20.0, 20.0, side - 40.0, b});
    box->cornerRadius = 10.0;
    box->masksToBounds = true;
    box->borderColor = sdk::Color::lightGrayColor();
    box->borderWidth = 2.0;
    area->addSubview(box);
    const double boxWidth = box->frame().width;
    const double iconSide = b / 2.0 - 30.0;

    auto accountIcon = imageView(sdk::Rect{10.0, 15.0, iconSide, iconSide}, m_owner.imageNamed("hn_zh"));
    box->addSubview(accountIcon);
    const double fieldX = accountIcon->frame().maxX() + 5.0;
    auto account = std::make_shared<sdk::TextField>(sdk::Rect{fieldX, 15.0, boxWidth - 5.0 - fieldX, iconSide});
    account->tag = Self::kAccountFieldTag;
    account->delegate = std::static_pointer_cast<LoginController>(m_owner.weak_from_this().lock());
    account->placeholder = "Account(Email/Phone Number)";
    account->adjustsFontSizeToFitWidth = true;
    account->minimumFontSize = 5.0;
    box->addSubview(account);
    m_views.m_accountField = account;

    auto passwordIcon = imageView(sdk::Rect{10.0, b / 2.0 + 15.0, iconSide, iconSide}, m_owner.imageNamed("hn_mm"));
    box->addSubview(passwordIcon);
    auto password = std::make_shared<sdk::TextField>(sdk::Rect{
        fieldX, passwordIcon->frame().y, boxWidth - passwordIcon->frame().maxX() - 5.0 - iconSide - 15.0, iconSide});
    password->delegate = std::static_pointer_cast<LoginController>(m_owner.weak_from_this().lock());
    password->secureTextEntry = true;
    password->clearsOnBeginEditing = false;
    password->placeholder = "Password";
    box->addSubview(password);
    m_views.m_passwordField = password;

    auto toggle = std::make_shared<sdk::Button>(
        sdk::Button::Type::Custom,
        sdk::Rect{password->frame().maxX() + 5.0, passwordIcon->frame().y, iconSide, iconSide});
    toggle->setImage(m_owner.imageNamed("hn_Yyj"), sdk::ControlState::Normal);
    toggle->setImage(m_owner.imageNamed("hn_Xyj"), sdk::ControlState::Selected);
    m_owner.connect(*toggle, "NB_LoginJlzmBtnAction:",
                    [](Self& self, sdk::Button& sender) { self.m_panel->togglePasswordShown(sender); });
    box->addSubview(toggle);
    box->addSubview(greyLine(sdk::Rect{0.0, b / 2.0, boxWidth, 2.0}));

    const double r = (side - 60.0) - b - 40.0;
    auto forgot = systemButton(sdk::Rect{20.0, b + 25.0, (side - 40.0) / 3.0, r / 4.0}, "Forgot password");
    forgot->contentAlignment = sdk::TextAlignment::Left;
    m_owner.connect(*forgot, "NB_LoginWjBtnActinView",
                    [](Self& self, sdk::Button&) { self.m_accountScreens->showForgotPassword(); });
    area->addSubview(forgot);

    auto login = systemButton(sdk::Rect{20.0, b + 30.0 + r / 4.0, side - 40.0, r / 2.0}, "Login");
    login->backgroundColor = LoginController::colorFromHex("#FFCCCC");
    login->tintColor = sdk::Color::whiteColor();
    login->cornerRadius = 10.0;
    login->tag = Self::kFormLoginTag;
    m_owner.connect(*login, "NB_LoginPtBtnAction:",
                    [](Self& self, sdk::Button& sender) { self.m_logins->accountLoginTapped(sender); });
    area->addSubview(login);

    const double l = login->frame().width;
    auto registerButton =
        systemButton(sdk::Rect{20.0 + l / 15.0, login->frame().maxY() + 5.0, 2.0 * l / 5.0, r / 4.0}, "Register");
    registerButton->contentAlignment = sdk::TextAlignment::Right;
    m_owner.connect(*registerButton, "LoginZcViewBtnAction",
                    [](Self& self, sdk::Button&) { self.m_accountScreens->showRegistration(); });
    area->addSubview(registerButton);

    const sdk::Rect rf = registerButton->frame();
    auto manage =
        systemButton(sdk::Rect{rf.x + rf.width * 17.0 / 15.0, rf.y, rf.width, rf.height}, "Account Management");
    manage->contentAlignment = sdk::TextAlignment::Left;
    m_owner.connect(*manage, "NB_LoginZhGLBtnActionView",
                    [](Self& self, sdk::Button&) { self.m_accountScreens->showAccountManagement(); });
    area->addSubview(manage);
}

void LoginPanel::togglePasswordShown(sdk::Button& toggle)
{
    toggle.selected = !toggle.selected;
    if (m_views.m_passwordField)
        m_views.m_passwordField->secureTextEntry = !toggle.selected;
}

void LoginPanel::closeAccountLogin()
{
    if (m_views.m_accountLoginView)
        m_views.m_accountLoginView->removeFromSuperview();
}

void LoginPanel::toggleSavedAccountList(sdk::Button& sender)
{
    m_owner.m_completion->savedAccountList().toggle(sender, m_views.m_lastAccountBox, m_views.m_panelView);
}

void LoginPanel::setGuestButtonEnabled(bool enabled)
{
    if (m_views.m_guestButton)
        m_views.m_guestButton->enabled = enabled;
}

std::string LoginPanel::lastAccountName() const
{
    return m_views.m_lastAccountLabel ? m_views.m_lastAccountLabel->text : std::string();
}

void LoginPanel::showAccount(const std::string& name, const std::string& icon)
{
    if (m_views.m_lastAccountLabel)
        m_views.m_lastAccountLabel->text = name;
    if (m_views.m_headerImage && !icon.empty())
        m_views.m_headerImage->image = m_owner.imageNamed(icon);
}

void LoginPanel::clearLastAccount()
{
    if (m_views.m_lastAccountLabel)
        m_views.m_lastAccountLabel->text.clear();
    if (m_views.m_headerImage)
        m_views.m_headerImage->image.clear();
}

std::string LoginPanel::typedName() const
{
    return fieldText(m_views.m_accountField);
}

std::string LoginPanel::typedPassword() const
{
    return fieldText(m_views.m_passwordField);
}

std::shared_ptr<sdk::TextField> LoginPanel::nextField(const sdk::TextField& field) const
{
    return field.tag == Self::kAccountFieldTag ? m_views.m_passwordField : nullptr;
}

} // namespace sdk
