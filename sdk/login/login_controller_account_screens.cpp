/*
 * Builds the account screens as layers on the central panel, from shared pieces: accountPanel
 * makes the rounded frame with its title row and hands back a content area, which menuButton or
 * formBox and formButton then fill. Nothing is built while the central panel is missing. Button
 * tags carry the mode from a menu to its form and on to formConfirmed, so one form serves
 * resetting and three kinds of binding. The reset, bind, recovery and registration forms keep
 * their fields in the same members, which therefore refer to the form opened last. Deletion has
 * fields of its own and reuses the login calls, with a marker in the login state set while its
 * chooser is open.
 */
#include "sdk/login/login_controller.h"

#include "gx/base/log.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/login/login_parts.h"

namespace sdk {

// The account screens over the central panel: the account-management and bind-type menus, the reset-password / bind,
// forgot-password and registration forms, and the delete-account chooser and form. Each opening builds a fresh panel
// on top; its back button removes only that panel. Main thread.

using namespace sdk::login_parts;
using Self = LoginController;

namespace {

// Height of the black strip that holds the back button and title; the content area starts below it
// and is that much shorter than the panel.
constexpr double kTitleRow = 60.0;

// One row of a form: the icon, the field and the line under it.
struct FormRow
{
    // Name of a bundled image, turned into an image only when formBox calls its lookup function.
    const char* icon;
    // Created by the caller and never null here; formBox gives it its frame and its place in the
    // box, so the caller's frame does not matter.
    std::shared_ptr<sdk::TextField> field;
};

} // namespace

std::shared_ptr<sdk::View> LoginController::accountPanel(const std::string& title, const char* backName,
                                                         void (*back)(LoginController&),
                                                                   std::shared_ptr<sdk::View>& area)
{
    // The central panel must exist, which every caller checks first. Only its size is used: the
    // new panel is its subview, so it starts at 0, 0 and covers it whole.
    const sdk::Rect bounds = m_views.m_panelView->frame();
    auto panel = std::make_shared<sdk::View>(sdk::Rect{0.0, 0.0, bounds.width, bounds.height});
    panel->backgroundColor = sdk::Color::blackColor();
    panel->cornerRadius = 20.0;
    // Clips the square white content area to the rounded corners; without it the area's lower
    // corners would stick out.
    panel->masksToBounds = true;
    m_views.m_panelView->addSubview(panel);

    auto backButton = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{20.0, 15.0, 30.0, 30.0});
    backButton->setImage(imageNamed("hn_fh"), sdk::ControlState::Normal);
    // The back action is a plain function pointer, so callers can pass only lambdas without
    // captures. The controller comes in as an argument at tap time, through connect's weak
    // reference, so the panel does not keep the controller alive.
    connect(*backButton, backName, [back](Self& self, sdk::Button&) { back(self); });
    panel->addSubview(backButton);
    auto heading = label(sdk::Rect{60.0, 10.0, bounds.width - 120.0, 40.0}, title, sdk::TextAlignment::Center);
    heading->textColor = sdk::Color::whiteColor();
    panel->addSubview(heading);

    // Handed out through the reference parameter because callers need both views: the returned
    // panel to remove later, this area to fill now. Positions inside it are counted from below the
    // title row.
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
    // Four buttons and five gaps use up the height exactly (4/5 + 5/25 = 1). With an area 300
    // high, buttons are 60 and gaps 12, so rows 0 to 3 start at 12, 84, 156 and 228 and the last
    // ends at 288. A row 4 would start at 300, outside the area, so a fifth entry needs other
    // proportions.
    const double height = bounds.height / 5.0;
    const double gap = bounds.height / 25.0;
    auto button = systemButton(
        sdk::Rect{30.0, gap + static_cast<double>(row) * (height + gap), bounds.width - 60.0, height}, title);
    button->tintColor = sdk::Color::whiteColor();
    button->backgroundColor = Self::colorFromHex(color);
    button->cornerRadius = 10.0;
    area.addSubview(button);
    return button;
}

// The box of a form with its rows; returns the frame of the box.
sdk::Rect formBox(sdk::View& area, const std::vector<FormRow>& rows, const std::function<std::string(const char*)>& image)
{
    const sdk::Rect bounds = area.frame();
    // Two extra row heights are set aside for what stands below the box, and 50 is the upper
    // limit. In an area 280 high, four rows give 240 / 6 = 40 each and a box from 20 to 180; two
    // rows give 240 / 4 = 60, cut to 50.
    const double rowHeight = std::min(50.0, (bounds.height - 40.0) / static_cast<double>(rows.size() + 2));
    auto box = std::make_shared<sdk::View>(
        sdk::Rect{20.0, 20.0, bounds.width - 40.0, rowHeight * static_cast<double>(rows.size())});
    box->cornerRadius = 10.0;
    box->masksToBounds = true;
    box->borderColor = sdk::Color::lightGrayColor();
    box->borderWidth = 2.0;
    area.addSubview(box);
    const double width = box->frame().width;
    // Leaves 10 points above and below; the field takes the same height as the icon, so both line
    // up in the row.
    const double iconSide = rowHeight - 20.0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double y = static_cast<double>(i) * rowHeight;
        box->addSubview(imageView(sdk::Rect{10.0, y + 10.0, iconSide, iconSide}, image(rows[i].icon)));
        const double x = 15.0 + iconSide;
        // Starts 5 points right of the icon and stops 5 short of the box edge. In a box 300 wide
        // with 40-point rows, the icon side is 20, the field starts at 35 and is 260 wide.
        rows[i].field->setFrame(sdk::Rect{x, y + 10.0, width - x - 5.0, iconSide});
        box->addSubview(rows[i].field);
        // The line is 2 points thick and straddles the boundary between two rows. The last row
        // gets none, since the box border already closes it.
        if (i + 1 < rows.size())
            box->addSubview(greyLine(sdk::Rect{0.0, y + rowHeight - 1.0, width, 2.0}));
    }
    // In the area's coordinates, so callers can place the controls below the box from its maxY.
    return box->frame();
}

// The action button below a form's box, in the forms' colour.
std::shared_ptr<sdk::Button> formButton(sdk::View& area, const sdk::Rect& box, double y, const std::string& title)
{
    auto button = systemButton(sdk::Rect{box.x, y, box.width, 44.0}, title);
    button->tintColor = sdk::Color::whiteColor();
    button->backgroundColor = Self::colorFromHex("#FFCCCC");
    button->cornerRadius = 10.0;
    area.addSubview(button);
    return button;
}

std::shared_ptr<sdk::TextField> textField(const std::shared_ptr<LoginController>& owner, long tag,
                                          const std::string& placeholder, bool hidden)
{
    // No frame is set here: formBox does that. The controller becomes the delegate, so its
    // textField... methods receive this field's editing events and can tell fields apart by tag.
    auto field = std::make_shared<sdk::TextField>();
    field->tag = tag;
    field->placeholder = placeholder;
    field->secureTextEntry = hidden;
    field->delegate = owner;
    return field;
}

} // namespace

// ---- Account-management and bind-type menus

void LoginController::showAccountManagement()
{
    if (!m_views.m_panelView)
        return;
    std::shared_ptr<sdk::View> area;
    m_views.m_accountManagementView = accountPanel("Account Management", "LoginBlackZHGLBtnAction",
                                           [](Self& self) { self.closeAccountManagement(); }, area);
    auto reset = menuButton(*area, 0, "Reset password", "#CCFF99");
    // showResetOrBind picks its form from this tag, so it must be set on the button. The number
    // equals kFormLoginTag, so a tag has a meaning only within the handler that receives it.
    reset->tag = kResetPasswordTag;
    connect(*reset, "LoginBDView:", [](Self& self, sdk::Button& sender) { self.showResetOrBind(sender); });
    auto remove = menuButton(*area, 1, "Delete Account", "#5599FF");
    connect(*remove, "NEW_ShanChuZhangHaoSwitchViewAction",
            [](Self& self, sdk::Button&) { self.showDeleteChooser(); });
    auto bind = menuButton(*area, 2, "Account Bind", "#B94FFF");
    connect(*bind, "NEW_AddBangDingTypeView", [](Self& self, sdk::Button&) { self.showBindTypes(); });
}

void LoginController::showBindTypes()
{
    if (!m_views.m_panelView)
        return;
    std::shared_ptr<sdk::View> area;
    m_views.m_bindTypeView = accountPanel("Account Management", "NB_BangDingTypeViewAction",
                                  [](Self& self) { self.closeBindTypes(); }, area);
    // A switch without a value counts as on.
    const bool facebookOff = m_state.m_showFacebookButton && *m_state.m_showFacebookButton == "0";
    // Only the exact text "0" switches a way off; any other value leaves it shown.
    const bool guestOff = m_state.m_showGuestButton && *m_state.m_showGuestButton == "0";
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
    // Facebook's switch governs the Apple row as well, so the two appear or vanish together. With
    // both switches off the list is empty and the panel shows just its title and back button.
    if (!facebookOff) {
        shown.push_back(facebook);
        shown.push_back(apple);
    }
    // Rows are numbered by position in the filtered list, so a hidden way leaves no hole: with
    // guest off, Facebook moves up to row 0 and Apple to row 1.
    for (size_t row = 0; row < shown.size(); ++row) {
        auto button = menuButton(*area, row, std::string(shown[row].name) + " " + " bind", shown[row].color);
        button->tag = shown[row].tag;
        connect(*button, "LoginBDView:", [](Self& self, sdk::Button& sender) { self.showResetOrBind(sender); });
    }
}

void LoginController::closeBindTypes()
{
    // Uncovers the account-management menu, which stayed in place underneath.
    if (m_views.m_bindTypeView)
        m_views.m_bindTypeView->removeFromSuperview();
}

// ---- Forms

void LoginController::showResetOrBind(sdk::Button& sender)
{
    if (!m_views.m_panelView)
        return;
    // The tapped button's tag selects the form, so any new button wired to this method must carry
    // one of the four mode tags.
    const long mode = sender.tag;
    std::string kind;
    if (mode == kGuestBindTag)
        kind = "Guest";
    else if (mode == kFacebookBindTag)
        kind = "Facebook";
    else if (mode == kAppleBindTag)
        kind = "Apple Login";
    else if (mode != kResetPasswordTag) {
        // Checked before anything is built, so an unknown tag leaves the current screen as it was.
        gx::log("SDK account screens: no form for mode %ld", mode);
        return;
    }
    const bool reset = mode == kResetPasswordTag;
    std::shared_ptr<sdk::View> area;
    m_views.m_resetOrBindView = accountPanel(reset ? std::string("Reset password") : kind + " bind",
                                     "LoginBlackXGPWAndBDBtnAction",
                                       [](Self& self) { self.closeResetOrBind(); }, area);
    // Needs the controller to be owned by a shared pointer already, so this cannot run from its
    // constructor.
    const auto self = std::static_pointer_cast<LoginController>(shared_from_this());
    m_views.m_formNameField = textField(self, 222222, "Account(Email/Phone Number)", false);
    m_views.m_formPasswordField = textField(self, 333333, reset ? "Old password" : "Password", true);
    m_views.m_formRepeatField = textField(self, 444444, reset ? "New password" : "Confirm password", true);
    // The meaning of the last three fields depends on the mode. When resetting they hold the old
    // password, the new one and its repetition, and this one is hidden; when binding they hold the
    // password, its repetition and a readable email address.
    m_views.m_formEmailField =
        textField(self, 555555, reset ? "Confirm new password" : "Email(You can get password back)", reset);
    const sdk::Rect box = formBox(*area,
                                  {{"hn_zh", m_views.m_formNameField},
                                   {"hn_mm", m_views.m_formPasswordField},
                                   {reset ? "hn_mm" : "hn_rmm", m_views.m_formRepeatField},
                                   {reset ? "hn_rmm" : "hn_youxiang", m_views.m_formEmailField}},
                                  [this](const char* name) { return imageNamed(name); });
    auto confirm = formButton(*area, box, box.maxY() + 15.0, "Confirm");
    // Passes the mode on: the confirm handler receives this button and also serves registration,
    // so the tag is what tells the requests apart.
    confirm->tag = mode;
    connect(*confirm, "NB_LoginBdqdBtnAtion:", [](Self& owner, sdk::Button& button) { owner.formConfirmed(button); });
}

void LoginController::showForgotPassword()
{
    if (!m_views.m_panelView)
        return;
    std::shared_ptr<sdk::View> area;
    m_views.m_forgotPasswordView = accountPanel("Forgot password", "LoginBlackWJBtnAction",
                                        [](Self& self) { self.closeForgotPassword(); }, area);
    const auto self = std::static_pointer_cast<LoginController>(shared_from_this());
    // Only the name and email members are replaced here; the password and repeat members keep
    // whatever an earlier form left in them.
    m_views.m_formNameField = textField(self, 666666, "Account(Email/Phone Number)", false);
    m_views.m_formEmailField = textField(self, 0, "Registered email", false);
    const sdk::Rect box = formBox(*area,
                                  {{"hn_zh", m_views.m_formNameField}, {"hn_youxiang", m_views.m_formEmailField}},
                                  [this](const char* name) { return imageNamed(name); });
    auto recover = formButton(*area, box, box.maxY() + 15.0, "Get password back");
    connect(*recover, "NB_LoginZhMiMaBtnAction", [](Self& owner, sdk::Button&) { owner.forgotPasswordRequest(); });
}

void LoginController::showRegistration()
{
    // Sent ahead of the panel check, so the event is reported even when no form opens.
    SdkReports().uploadEvent("gc_register");
    if (!m_views.m_panelView)
        return;
    // The checkbox starts clear, which means agreed: the flag follows it from here.
    setRegistrationAgreed(true);
    std::shared_ptr<sdk::View> area;
    m_views.m_registrationView = accountPanel("Account Registration", "LoginBlackZCBtnAction",
                                      [](Self& self) { self.closeRegistration(); }, area);
    const auto self = std::static_pointer_cast<LoginController>(shared_from_this());
    m_views.m_formNameField = textField(self, 222222, "Account(Email/Phone Number)", false);
    m_views.m_formPasswordField = textField(self, 333333, "Password", true);
    m_views.m_formRepeatField = textField(self, 444444, "Confirm password", true);
    m_views.m_formEmailField = textField(self, 555555, "Email(You can get password back)", false);
    const sdk::Rect box = formBox(*area,
                                  {{"hn_zh", m_views.m_formNameField},
                                   {"hn_mm", m_views.m_formPasswordField},
                                   {"hn_rmm", m_views.m_formRepeatField},
                                   {"hn_youxiang", m_views.m_formEmailField}},
                                  [this](const char* name) { return imageNamed(name); });

    // The agreement row is 25 high and the button follows 10 below it. With the box ending at 180,
    // the row starts at 190 and the button runs from 225 to 269, inside an area 280 high.
    const double y = box.maxY() + 10.0;
    auto checkbox = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{box.x, y, 25.0, 25.0});
    checkbox->setImage(imageNamed("hn_jz"), sdk::ControlState::Normal);
    // Selected stands for not agreed, the reverse of a usual checkbox, so the two images must not
    // be swapped.
    checkbox->setImage(imageNamed("hn_bjz"), sdk::ControlState::Selected);
    connect(*checkbox, "NB_LoginXytyBtnAction:",
            [](Self& owner, sdk::Button& sender) { owner.toggleRegistrationAgreement(sender); });
    area->addSubview(checkbox);
    auto rules = systemButton(sdk::Rect{box.x + 30.0, y, box.width - 30.0, 25.0}, "Agree《Membership regulations》");
    rules->backgroundColor = sdk::Color::whiteColor();
    rules->tintColor = sdk::Color::lightGrayColor();
    rules->contentAlignment = sdk::TextAlignment::Left;
    connect(*rules, "NB_LoginXyBtnAction", [](Self& owner, sdk::Button&) { owner.showRulesPage(); });
    area->addSubview(rules);

    auto registerButton = formButton(*area, box, y + 35.0, "Register");
    // Sets registration apart from the reset and bind modes, which end in the same handler.
    registerButton->tag = kRegisterTag;
    connect(*registerButton, "NB_LoginBdqdBtnAtion:",
            [](Self& owner, sdk::Button& sender) { owner.formConfirmed(sender); });
}

// ---- Deletion

void LoginController::showDeleteChooser()
{
    // Set before any way can be tapped. The buttons below call the ordinary login methods with no
    // argument for deletion, so this marker is what sets such a login apart.
    m_state.m_deleteMarker = kDeleteModeMarker;
    if (!m_views.m_panelView)
        return;
    std::shared_ptr<sdk::View> area;
    m_views.m_deleteChooserView = accountPanel("Delete Account", "NB_ShanChuZhangHaoBlackAction",
                                       [](Self& self) { self.closeDeleteChooser(); }, area);
    // Every way is offered, whatever the switches say.
    connect(*menuButton(*area, 0, "Account", "#00DDAA"), "NB_ShanChuZhangHaoViewAction",
            [](Self& self, sdk::Button&) { self.showDeleteForm(); });
    // The returned pointer is temporary; the button lives on because menuButton has already added
    // it to the area.
    connect(*menuButton(*area, 1, "Guest", "#5599FF"), "NB_LoginSwBtn",
            [](Self& self, sdk::Button&) { self.guestLogin(); });
    connect(*menuButton(*area, 2, "Facebook", "#B94FFF"), "LoginFbBtn",
            [](Self& self, sdk::Button&) { self.facebookTapped(); });
    connect(*menuButton(*area, 3, "Apple", "#5599FF"), "NB_AppleLogin",
            [](Self& self, sdk::Button&) { self.appleLogin(); });
}

void LoginController::closeDeleteChooser()
{
    // Leaving the chooser ends deletion mode, so a login started afterwards from the panel below
    // is an ordinary one again.
    m_state.m_deleteMarker.clear();
    if (m_views.m_deleteChooserView)
        m_views.m_deleteChooserView->removeFromSuperview();
}

void LoginController::showDeleteForm()
{
    if (!m_views.m_panelView)
        return;
    std::shared_ptr<sdk::View> area;
    m_views.m_deleteFormView = accountPanel("Delete Account", "NEW_ShanChuLoginZhViewblackBtnAction",
                                    [](Self& self) { self.closeDeleteForm(); }, area);
    const auto self = std::static_pointer_cast<LoginController>(shared_from_this());
    // Kept in members separate from the other forms' fields, so opening this form does not disturb
    // those.
    m_views.m_deleteNameField = textField(self, kAccountFieldTag, "Account(Email/Phone Number)", false);
    m_views.m_deleteNameField->adjustsFontSizeToFitWidth = true;
    m_views.m_deletePasswordField = textField(self, 0, "Password", true);
    m_views.m_deletePasswordField->clearsOnBeginEditing = false;
    const sdk::Rect box =
        formBox(*area, {{"hn_zh", m_views.m_deleteNameField}, {"hn_mm", m_views.m_deletePasswordField}},
                [this](const char* name) { return imageNamed(name); });

    // The eye button at the password row's right end.
    sdk::Rect passwordFrame = m_views.m_deletePasswordField->frame();
    // Must come after formBox, which sets the frame and the superview used below. In a box 300
    // wide with 50-point rows the field runs from 45 to 295; cut by 30 + 5 it ends at 260, and the
    // eye takes 265 to 295, the field's former right end.
    const double side = passwordFrame.height;
    passwordFrame.width -= side + 5.0;
    m_views.m_deletePasswordField->setFrame(passwordFrame);
    auto eye = std::make_shared<sdk::Button>(
        sdk::Button::Type::Custom, sdk::Rect{passwordFrame.maxX() + 5.0, passwordFrame.y, side, side});
    eye->setImage(imageNamed("hn_Yyj"), sdk::ControlState::Normal);
    eye->setImage(imageNamed("hn_Xyj"), sdk::ControlState::Selected);
    connect(*eye, "NB_LoginJlzmBtnAction:", [](Self& owner, sdk::Button& toggle) {
        // Selected means the password is readable. The button starts unselected and the field
        // starts hidden, so the two agree from the first tap on.
        toggle.selected = !toggle.selected;
        if (owner.m_views.m_deletePasswordField)
            owner.m_views.m_deletePasswordField->secureTextEntry = !toggle.selected;
    });
    m_views.m_deletePasswordField->superview()->addSubview(eye);

    auto remove = formButton(*area, box, box.maxY() + 15.0, "Delete Account");
    // The texts are read at the tap, not when the form is built. The call is the one for a typed
    // account login, made while the chooser's deletion marker is still set.
    connect(*remove, "NB_LoginPtBtnAction:", [](Self& owner, sdk::Button&) {
        owner.typedAccountLogin(fieldText(owner.m_views.m_deleteNameField),
                                fieldText(owner.m_views.m_deletePasswordField));
    });
}

void LoginController::closeDeleteForm()
{
    // The marker stays set here, because the chooser is still open underneath and its other ways
    // must go on counting as deletion.
    if (m_views.m_deleteFormView)
        m_views.m_deleteFormView->removeFromSuperview();
}

} // namespace sdk
