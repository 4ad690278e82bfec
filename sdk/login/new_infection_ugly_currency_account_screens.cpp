#include "sdk/login/new_infection_ugly_currency.h"

#include "gx/runtime/base/log.h"
#include "sdk/core/new_d_industrious.h"
#include "sdk/login/login_parts.h"

// The account screens over the central panel: the account-management and bind-type menus, the reset-password / bind,
// forgot-password and registration forms, and the delete-account chooser and form. Each opening builds a fresh panel
// on top; its back button removes only that panel. Main thread.

using sdk::SdkValue;
using namespace sdk::login_parts;
using Self = NEW_InfectionUglyCurrency;

namespace {

constexpr double kTitleRow = 60.0;

// One row of a form: the icon, the field and the line under it.
struct FormRow
{
    const char* icon;
    std::shared_ptr<sdk::TextField> field;
};

} // namespace

std::shared_ptr<sdk::View> NEW_InfectionUglyCurrency::accountPanel(const std::string& title, const char* backName,
                                                                   void (*back)(NEW_InfectionUglyCurrency&),
                                                                   std::shared_ptr<sdk::View>& area)
{
    const sdk::Rect bounds = NB_OneTheView->frame();
    auto panel = std::make_shared<sdk::View>(sdk::Rect{0.0, 0.0, bounds.width, bounds.height});
    panel->backgroundColor = sdk::Color::blackColor();
    panel->cornerRadius = 20.0;
    panel->masksToBounds = true;
    NB_OneTheView->addSubview(panel);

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

namespace {

// A menu button in the column: one fifth of the area's height, 30 points from each side, rows from the top.
std::shared_ptr<sdk::Button> menuButton(sdk::View& area, size_t row, const std::string& title, const char* color)
{
    const sdk::Rect bounds = area.frame();
    const double height = bounds.height / 5.0;
    const double gap = bounds.height / 25.0;
    auto button = systemButton(
        sdk::Rect{30.0, gap + static_cast<double>(row) * (height + gap), bounds.width - 60.0, height}, title);
    button->tintColor = sdk::Color::whiteColor();
    button->backgroundColor = Self::NB_AccelerationPrintoutDissipingWithColor(color);
    button->cornerRadius = 10.0;
    area.addSubview(button);
    return button;
}

// The box of a form with its rows; returns the frame of the box.
sdk::Rect formBox(sdk::View& area, const std::vector<FormRow>& rows, const std::function<std::string(const char*)>& image)
{
    const sdk::Rect bounds = area.frame();
    const double rowHeight = std::min(50.0, (bounds.height - 40.0) / static_cast<double>(rows.size() + 2));
    auto box = std::make_shared<sdk::View>(
        sdk::Rect{20.0, 20.0, bounds.width - 40.0, rowHeight * static_cast<double>(rows.size())});
    box->cornerRadius = 10.0;
    box->masksToBounds = true;
    box->borderColor = sdk::Color::lightGrayColor();
    box->borderWidth = 2.0;
    area.addSubview(box);
    const double width = box->frame().width;
    const double iconSide = rowHeight - 20.0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double y = static_cast<double>(i) * rowHeight;
        box->addSubview(imageView(sdk::Rect{10.0, y + 10.0, iconSide, iconSide}, image(rows[i].icon)));
        const double x = 15.0 + iconSide;
        rows[i].field->setFrame(sdk::Rect{x, y + 10.0, width - x - 5.0, iconSide});
        box->addSubview(rows[i].field);
        if (i + 1 < rows.size())
            box->addSubview(greyLine(sdk::Rect{0.0, y + rowHeight - 1.0, width, 2.0}));
    }
    return box->frame();
}

// The action button below a form's box, in the forms' colour.
std::shared_ptr<sdk::Button> formButton(sdk::View& area, const sdk::Rect& box, double y, const std::string& title)
{
    auto button = systemButton(sdk::Rect{box.x, y, box.width, 44.0}, title);
    button->tintColor = sdk::Color::whiteColor();
    button->backgroundColor = Self::NB_AccelerationPrintoutDissipingWithColor("#FFCCCC");
    button->cornerRadius = 10.0;
    area.addSubview(button);
    return button;
}

std::shared_ptr<sdk::TextField> textField(const std::shared_ptr<NEW_InfectionUglyCurrency>& owner, long tag,
                                          const std::string& placeholder, bool hidden)
{
    auto field = std::make_shared<sdk::TextField>();
    field->tag = tag;
    field->placeholder = placeholder;
    field->secureTextEntry = hidden;
    field->delegate = owner;
    return field;
}

} // namespace

// ---- Account-management and bind-type menus

void NEW_InfectionUglyCurrency::NB_LoginZhGLBtnActionView()
{
    if (!NB_OneTheView)
        return;
    std::shared_ptr<sdk::View> area;
    NB_ZhangHaoGLInView = accountPanel("Account Management", "LoginBlackZHGLBtnAction",
                                       [](Self& self) { self.LoginBlackZHGLBtnAction(); }, area);
    auto reset = menuButton(*area, 0, "Reset password", "#CCFF99");
    reset->tag = kResetPasswordTag;
    connect(*reset, "LoginBDView:", [](Self& self, sdk::Button& sender) { self.LoginBDView(sender); });
    auto remove = menuButton(*area, 1, "Delete Account", "#5599FF");
    connect(*remove, "NEW_ShanChuZhangHaoSwitchViewAction",
            [](Self& self, sdk::Button&) { self.NEW_ShanChuZhangHaoSwitchViewAction(); });
    auto bind = menuButton(*area, 2, "Account Bind", "#B94FFF");
    connect(*bind, "NEW_AddBangDingTypeView", [](Self& self, sdk::Button&) { self.NEW_AddBangDingTypeView(); });
}

void NEW_InfectionUglyCurrency::NEW_AddBangDingTypeView()
{
    if (!NB_OneTheView)
        return;
    std::shared_ptr<sdk::View> area;
    NEW_BangDingTypeView = accountPanel("Account Management", "NB_BangDingTypeViewAction",
                                        [](Self& self) { self.NB_BangDingTypeViewAction(); }, area);
    // A switch without a value counts as on.
    const bool facebookOff = NB_OpenFBTheButton && *NB_OpenFBTheButton == "0";
    const bool guestOff = NB_OpenSWTheButton && *NB_OpenSWTheButton == "0";
    struct Kind
    {
        const char* name;
        const char* color;
        long tag;
    };
    const Kind guest{"Guest", "#00DDAA", kGuestBindTag};
    const Kind facebook{"Facebook", "#5599FF", kFacebookBindTag};
    const Kind apple{"Apple Login", "#B94FFF", kAppleBindTag};
    std::vector<Kind> shown;
    if (!guestOff)
        shown.push_back(guest);
    if (!facebookOff) {
        shown.push_back(facebook);
        shown.push_back(apple);
    }
    for (size_t row = 0; row < shown.size(); ++row) {
        auto button = menuButton(*area, row, std::string(shown[row].name) + " " + " bind", shown[row].color);
        button->tag = shown[row].tag;
        connect(*button, "LoginBDView:", [](Self& self, sdk::Button& sender) { self.LoginBDView(sender); });
    }
}

void NEW_InfectionUglyCurrency::NB_BangDingTypeViewAction()
{
    if (NEW_BangDingTypeView)
        NEW_BangDingTypeView->removeFromSuperview();
}

// ---- Forms

void NEW_InfectionUglyCurrency::LoginBDView(sdk::Button& sender)
{
    if (!NB_OneTheView)
        return;
    const long mode = sender.tag;
    std::string kind;
    if (mode == kGuestBindTag)
        kind = "Guest";
    else if (mode == kFacebookBindTag)
        kind = "Facebook";
    else if (mode == kAppleBindTag)
        kind = "Apple Login";
    else if (mode != kResetPasswordTag) {
        gx::log("SDK account screens: no form for mode %ld", mode);
        return;
    }
    const bool reset = mode == kResetPasswordTag;
    std::shared_ptr<sdk::View> area;
    NB_BangdingXGToView = accountPanel(reset ? std::string("Reset password") : kind + " bind",
                                       "LoginBlackXGPWAndBDBtnAction",
                                       [](Self& self) { self.LoginBlackXGPWAndBDBtnAction(); }, area);
    const auto self = std::static_pointer_cast<NEW_InfectionUglyCurrency>(shared_from_this());
    NB_NameField = textField(self, 222222, "Account(Email/Phone Number)", false);
    NB_PasswordField = textField(self, 333333, reset ? "Old password" : "Password", true);
    NB_RePasswordField = textField(self, 444444, reset ? "New password" : "Confirm password", true);
    NB_EamilField = textField(self, 555555, reset ? "Confirm new password" : "Email(You can get password back)", reset);
    const sdk::Rect box = formBox(*area,
                                  {{"hn_zh", NB_NameField},
                                   {"hn_mm", NB_PasswordField},
                                   {reset ? "hn_mm" : "hn_rmm", NB_RePasswordField},
                                   {reset ? "hn_rmm" : "hn_youxiang", NB_EamilField}},
                                  [this](const char* name) { return imageNamed(name); });
    auto confirm = formButton(*area, box, box.maxY() + 15.0, "Confirm");
    confirm->tag = mode;
    connect(*confirm, "NB_LoginBdqdBtnAtion:", [](Self& owner, sdk::Button& button) { owner.NB_LoginBdqdBtnAtion(button); });
}

void NEW_InfectionUglyCurrency::NB_LoginWjBtnActinView()
{
    if (!NB_OneTheView)
        return;
    std::shared_ptr<sdk::View> area;
    NB_WangJiPasswordToView = accountPanel("Forgot password", "LoginBlackWJBtnAction",
                                           [](Self& self) { self.LoginBlackWJBtnAction(); }, area);
    const auto self = std::static_pointer_cast<NEW_InfectionUglyCurrency>(shared_from_this());
    NB_NameField = textField(self, 666666, "Account(Email/Phone Number)", false);
    NB_EamilField = textField(self, 0, "Registered email", false);
    const sdk::Rect box = formBox(*area, {{"hn_zh", NB_NameField}, {"hn_youxiang", NB_EamilField}},
                                  [this](const char* name) { return imageNamed(name); });
    auto recover = formButton(*area, box, box.maxY() + 15.0, "Get password back");
    connect(*recover, "NB_LoginZhMiMaBtnAction", [](Self& owner, sdk::Button&) { owner.NB_LoginZhMiMaBtnAction(); });
}

void NEW_InfectionUglyCurrency::LoginZcViewBtnAction()
{
    NEW_DIndustrious().NF_NewUpLoadEventWithEventName("gc_register");
    if (!NB_OneTheView)
        return;
    // The checkbox starts clear, which means agreed: the flag follows it from here.
    setRegistrationAgreed(true);
    std::shared_ptr<sdk::View> area;
    NB_ZhuceOrView = accountPanel("Account Registration", "LoginBlackZCBtnAction",
                                  [](Self& self) { self.LoginBlackZCBtnAction(); }, area);
    const auto self = std::static_pointer_cast<NEW_InfectionUglyCurrency>(shared_from_this());
    NB_NameField = textField(self, 222222, "Account(Email/Phone Number)", false);
    NB_PasswordField = textField(self, 333333, "Password", true);
    NB_RePasswordField = textField(self, 444444, "Confirm password", true);
    NB_EamilField = textField(self, 555555, "Email(You can get password back)", false);
    const sdk::Rect box = formBox(*area,
                                  {{"hn_zh", NB_NameField},
                                   {"hn_mm", NB_PasswordField},
                                   {"hn_rmm", NB_RePasswordField},
                                   {"hn_youxiang", NB_EamilField}},
                                  [this](const char* name) { return imageNamed(name); });

    const double y = box.maxY() + 10.0;
    auto checkbox = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{box.x, y, 25.0, 25.0});
    checkbox->setImage(imageNamed("hn_jz"), sdk::ControlState::Normal);
    checkbox->setImage(imageNamed("hn_bjz"), sdk::ControlState::Selected);
    connect(*checkbox, "NB_LoginXytyBtnAction:",
            [](Self& owner, sdk::Button& sender) { owner.NB_LoginXytyBtnAction(sender); });
    area->addSubview(checkbox);
    auto rules = systemButton(sdk::Rect{box.x + 30.0, y, box.width - 30.0, 25.0}, "Agree《Membership regulations》");
    rules->backgroundColor = sdk::Color::whiteColor();
    rules->tintColor = sdk::Color::lightGrayColor();
    rules->contentAlignment = sdk::TextAlignment::Left;
    connect(*rules, "NB_LoginXyBtnAction", [](Self& owner, sdk::Button&) { owner.NB_LoginXyBtnAction(); });
    area->addSubview(rules);

    auto registerButton = formButton(*area, box, y + 35.0, "Register");
    registerButton->tag = kRegisterTag;
    connect(*registerButton, "NB_LoginBdqdBtnAtion:",
            [](Self& owner, sdk::Button& sender) { owner.NB_LoginBdqdBtnAtion(sender); });
}

// ---- Deletion

void NEW_InfectionUglyCurrency::NEW_ShanChuZhangHaoSwitchViewAction()
{
    NEW_ShanChuString = kDeleteModeMarker;
    if (!NB_OneTheView)
        return;
    std::shared_ptr<sdk::View> area;
    NEW_ShanChuZhangHaoView = accountPanel("Delete Account", "NB_ShanChuZhangHaoBlackAction",
                                           [](Self& self) { self.NB_ShanChuZhangHaoBlackAction(); }, area);
    // Every way is offered, whatever the switches say.
    connect(*menuButton(*area, 0, "Account", "#00DDAA"), "NB_ShanChuZhangHaoViewAction",
            [](Self& self, sdk::Button&) { self.NB_ShanChuZhangHaoViewAction(); });
    connect(*menuButton(*area, 1, "Guest", "#5599FF"), "NB_LoginSwBtn",
            [](Self& self, sdk::Button&) { self.NB_LoginSwBtn(); });
    connect(*menuButton(*area, 2, "Facebook", "#B94FFF"), "LoginFbBtn",
            [](Self& self, sdk::Button&) { self.LoginFbBtn(); });
    connect(*menuButton(*area, 3, "Apple", "#5599FF"), "NB_AppleLogin",
            [](Self& self, sdk::Button&) { self.NB_AppleLogin(); });
}

void NEW_InfectionUglyCurrency::NB_ShanChuZhangHaoBlackAction()
{
    NEW_ShanChuString.clear();
    if (NEW_ShanChuZhangHaoView)
        NEW_ShanChuZhangHaoView->removeFromSuperview();
}

void NEW_InfectionUglyCurrency::NB_ShanChuZhangHaoViewAction()
{
    if (!NB_OneTheView)
        return;
    std::shared_ptr<sdk::View> area;
    NEW_ZhangHaoInView = accountPanel("Delete Account", "NEW_ShanChuLoginZhViewblackBtnAction",
                                      [](Self& self) { self.NEW_ShanChuLoginZhViewblackBtnAction(); }, area);
    const auto self = std::static_pointer_cast<NEW_InfectionUglyCurrency>(shared_from_this());
    NEW_ShanChuNameField = textField(self, kAccountFieldTag, "Account(Email/Phone Number)", false);
    NEW_ShanChuNameField->adjustsFontSizeToFitWidth = true;
    NEW_ShanChuPasswordField = textField(self, 0, "Password", true);
    NEW_ShanChuPasswordField->clearsOnBeginEditing = false;
    const sdk::Rect box =
        formBox(*area, {{"hn_zh", NEW_ShanChuNameField}, {"hn_mm", NEW_ShanChuPasswordField}},
                [this](const char* name) { return imageNamed(name); });

    // The eye button at the password row's right end.
    sdk::Rect passwordFrame = NEW_ShanChuPasswordField->frame();
    const double side = passwordFrame.height;
    passwordFrame.width -= side + 5.0;
    NEW_ShanChuPasswordField->setFrame(passwordFrame);
    auto eye = std::make_shared<sdk::Button>(
        sdk::Button::Type::Custom, sdk::Rect{passwordFrame.maxX() + 5.0, passwordFrame.y, side, side});
    eye->setImage(imageNamed("hn_Yyj"), sdk::ControlState::Normal);
    eye->setImage(imageNamed("hn_Xyj"), sdk::ControlState::Selected);
    connect(*eye, "NB_LoginJlzmBtnAction:", [](Self& owner, sdk::Button& toggle) {
        toggle.selected = !toggle.selected;
        if (owner.NEW_ShanChuPasswordField)
            owner.NEW_ShanChuPasswordField->secureTextEntry = !toggle.selected;
    });
    NEW_ShanChuPasswordField->superview()->addSubview(eye);

    auto remove = formButton(*area, box, box.maxY() + 15.0, "Delete Account");
    connect(*remove, "NB_LoginPtBtnAction:", [](Self& owner, sdk::Button&) {
        owner.typedAccountLogin(fieldText(owner.NEW_ShanChuNameField), fieldText(owner.NEW_ShanChuPasswordField));
    });
}

void NEW_InfectionUglyCurrency::NEW_ShanChuLoginZhViewblackBtnAction()
{
    if (NEW_ZhangHaoInView)
        NEW_ZhangHaoInView->removeFromSuperview();
}
