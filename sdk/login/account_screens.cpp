/*
 * Lays the account menus and forms over the login panel and hands what the player typed to the
 * login code. Each show method asks the panel for a titled area, fills it through the helpers
 * below and keeps the panel in m_views for its close method; without a panel view it opens
 * nothing. Button tags carry the choice: a menu button's tag picks the form, is copied to the
 * confirm button, and there picks the request. The reset, bind, registration and forgot-password
 * forms share one set of field pointers, so the form opened last is the one that is read; the
 * delete form has two fields of its own.
 */
#include "sdk/login/account_screens.h"

#include "sdk/login/agreement_screens.h"
#include "sdk/login/login_controller.h"
#include "sdk/login/login_panel.h"
#include "sdk/login/login_ways.h"

#include "gx/base/log.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/login/login_parts.h"

#include <atomic>

namespace sdk {

// The account screens over the central panel: the account-management and bind-type menus, the reset-password / bind,
// forgot-password and registration forms, and the delete-account chooser and form. Each opening builds a fresh panel
// on top; its back button removes only that panel. Main thread.

using namespace sdk::login_parts;
using Self = LoginController;

namespace {

// One flag for the whole process, not one per screen. It outlives the form: after the registration
// panel closes it holds the last choice until the next opening sets it to true. Being atomic, it
// may be read from another thread.
std::atomic<bool> s_registrationAgreed{true};

// One row of a form: the icon, the field and the line under it.
struct FormRow
{
    // Borrowed, not copied: it must live until formBox returns. The rows in this code pass string
    // literals.
    const char* icon;
    std::shared_ptr<sdk::TextField> field;
};

// Removes the view from the screen; the field keeps it for whoever looks later.
template <typename T>
void removePanel(const std::shared_ptr<T>& panel)
{
    if (panel)
        panel->removeFromSuperview();
}

// A menu button in the column: one fifth of the area's height, 30 points from each side, rows from the top.
std::shared_ptr<sdk::Button> menuButton(sdk::View& area, size_t row, const std::string& title, const char* color)
{
    const sdk::Rect bounds = area.frame();
    // Four buttons and five gaps fill the area exactly. With a height of 250 a button is 50 high
    // and a gap 10, so rows 0 to 3 start at 10, 70, 130 and 190 and the last ends at 240; a row 4
    // would start at 250, outside the area.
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
sdk::Rect formBox(sdk::View& area, const std::vector<FormRow>& rows,
                  const std::function<std::string(const char*)>& image)
{
    const sdk::Rect bounds = area.frame();
    // Counts two rows more than the form has, which leaves room below the box for the buttons.
    // Four rows in an area 280 high get min(50, 240 / 6) = 40 each, so the box runs from 20 to
    // 180. In an area 400 high the share would be 60 and the limit of 50 applies.
    const double rowHeight = std::min(50.0, (bounds.height - 40.0) / static_cast<double>(rows.size() + 2));
    auto box = std::make_shared<sdk::View>(
        sdk::Rect{20.0, 20.0, bounds.width - 40.0, rowHeight * static_cast<double>(rows.size())});
    box->cornerRadius = 10.0;
    box->masksToBounds = true;
    box->borderColor = sdk::Color::lightGrayColor();
    box->borderWidth = 2.0;
    area.addSubview(box);
    const double width = box->frame().width;
    // Leaves 10 points above and below the icon; the field gets the same height. A row of 40 has
    // an icon and a field 20 high.
    const double iconSide = rowHeight - 20.0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double y = static_cast<double>(i) * rowHeight;
        box->addSubview(imageView(sdk::Rect{10.0, y + 10.0, iconSide, iconSide}, image(rows[i].icon)));
        // The icon's left margin of 10, its side and a gap of 5. With an icon of 20 in a box 300
        // wide the field starts at 35, is 260 wide and ends 5 points before the box does.
        const double x = 15.0 + iconSide;
        rows[i].field->setFrame(sdk::Rect{x, y + 10.0, width - x - 5.0, iconSide});
        box->addSubview(rows[i].field);
        // The line is 2 points thick and lies across the boundary, one point in each row. The last
        // row gets none, since the box's own border closes it.
        if (i + 1 < rows.size())
            box->addSubview(greyLine(sdk::Rect{0.0, y + rowHeight - 1.0, width, 2.0}));
    }
    // In the area's coordinates, so the caller can place buttons under the box in the same area.
    return box->frame();
}

// The action button below a form's box, in the forms' colour.
std::shared_ptr<sdk::Button> formButton(sdk::View& area, const sdk::Rect& box, double y, const std::string& title)
{
    // The caller gives y because the registration form puts its agreement row between the box and
    // this button; the others pass 15 points below the box.
    auto button = systemButton(sdk::Rect{box.x, y, box.width, 44.0}, title);
    button->tintColor = sdk::Color::whiteColor();
    button->backgroundColor = Self::colorFromHex("#FFCCCC");
    button->cornerRadius = 10.0;
    area.addSubview(button);
    return button;
}

} // namespace

// The owner is held by plain reference and must outlive this object. Button callbacks do not
// capture this object: they are handed the owner and come back here through its m_accountScreens.
AccountScreens::AccountScreens(LoginController& owner)
    : m_owner(owner)
{
}

// ---- Account-management and bind-type menus

void AccountScreens::showAccountManagement()
{
    if (!m_owner.m_panel->panelView())
        return;
    std::shared_ptr<sdk::View> area;
    // accountPanel returns the whole panel, which is kept for closing, and sets area to the part
    // that takes the content; the buttons below go into area, not into the panel.
    m_views.m_accountManagementView = m_owner.m_panel->accountPanel(
        "Account Management", "LoginBlackZHGLBtnAction",
        [](Self& self) { self.m_accountScreens->closeAccountManagement(); }, area);
    auto reset = menuButton(*area, 0, "Reset password", "#CCFF99");
    // showResetOrBind reads this tag back from the button. The bind-type menu uses the same
    // handler with other tags.
    reset->tag = Self::kResetPasswordTag;
    m_owner.connect(*reset, "LoginBDView:",
                    [](Self& self, sdk::Button& sender) { self.m_accountScreens->showResetOrBind(sender); });
    auto remove = menuButton(*area, 1, "Delete Account", "#5599FF");
    m_owner.connect(*remove, "NEW_ShanChuZhangHaoSwitchViewAction",
                    [](Self& self, sdk::Button&) { self.m_accountScreens->showDeleteChooser(); });
    auto bind = menuButton(*area, 2, "Account Bind", "#B94FFF");
    m_owner.connect(*bind, "NEW_AddBangDingTypeView",
                    [](Self& self, sdk::Button&) { self.m_accountScreens->showBindTypes(); });
}

void AccountScreens::showBindTypes()
{
    if (!m_owner.m_panel->panelView())
        return;
    std::shared_ptr<sdk::View> area;
    m_views.m_bindTypeView = m_owner.m_panel->accountPanel(
        "Account Management", "NB_BangDingTypeViewAction", [](Self& self) { self.m_accountScreens->closeBindTypes(); },
        area);
    // A switch without a value counts as on.
    const bool facebookOff = m_owner.m_state.m_showFacebookButton && *m_owner.m_state.m_showFacebookButton == "0";
    // Only the exact text "0" turns a way off; an empty text or another value leaves it on.
    const bool guestOff = m_owner.m_state.m_showGuestButton && *m_owner.m_state.m_showGuestButton == "0";
    struct Kind
    {
        const char* name;
        const char* color;
        long tag;
    };
    const Kind guest{"Guest", "#00DDAA", Self::kGuestBindTag};
    const Kind facebook{"Facebook", "#5599FF", Self::kFacebookBindTag};
    const Kind apple{"Apple Login", "#B94FFF", Self::kAppleBindTag};
    // Rows are numbered after the filtering, so no hole is left: with the guest way off, Facebook
    // takes row 0 and Apple row 1.
    std::vector<Kind> shown;
    if (!guestOff)
        shown.push_back(guest);
    // The Facebook switch decides for Apple too: with it off only the guest row can remain, and
    // with both switches off the menu opens empty.
    if (!facebookOff) {
        shown.push_back(facebook);
        shown.push_back(apple);
    }
    for (size_t row = 0; row < shown.size(); ++row) {
        auto button = menuButton(*area, row, std::string(shown[row].name) + " " + " bind", shown[row].color);
        button->tag = shown[row].tag;
        m_owner.connect(*button, "LoginBDView:",
                        [](Self& self, sdk::Button& sender) { self.m_accountScreens->showResetOrBind(sender); });
    }
}

void AccountScreens::closeBindTypes()
{
    if (m_views.m_bindTypeView)
        m_views.m_bindTypeView->removeFromSuperview();
}

// ---- Forms

void AccountScreens::showResetOrBind(sdk::Button& sender)
{
    if (!m_owner.m_panel->panelView())
        return;
    // The tapped button's tag decides the title, the field labels and, through the confirm button,
    // the request that is sent.
    const long mode = sender.tag;
    std::string kind;
    if (mode == Self::kGuestBindTag)
        kind = "Guest";
    else if (mode == Self::kFacebookBindTag)
        kind = "Facebook";
    else if (mode == Self::kAppleBindTag)
        kind = "Apple Login";
    else if (mode != Self::kResetPasswordTag) {
        // Stops before a panel or field is made, so a form that is already open keeps its fields.
        gx::log("SDK account screens: no form for mode %ld", mode);
        return;
    }
    const bool reset = mode == Self::kResetPasswordTag;
    std::shared_ptr<sdk::View> area;
    m_views.m_resetOrBindView = m_owner.m_panel->accountPanel(
        reset ? std::string("Reset password") : kind + " bind", "LoginBlackXGPWAndBDBtnAction",
        [](Self& self) { self.m_accountScreens->closeResetOrBind(); }, area);
    // The four fields change meaning with the mode. For a bind they hold name, password, password
    // again and email; for a reset they hold name, old password, new password and new password
    // again. In a reset the value read from m_formEmailField is therefore a password, which is why
    // that field is hidden only then.
    m_views.m_formNameField = textField(222222, "Account(Email/Phone Number)", false);
    m_views.m_formPasswordField = textField(333333, reset ? "Old password" : "Password", true);
    m_views.m_formRepeatField = textField(444444, reset ? "New password" : "Confirm password", true);
    m_views.m_formEmailField =
        textField(555555, reset ? "Confirm new password" : "Email(You can get password back)", reset);
    // formBox calls the image lookup only while it runs and does not keep it, so capturing this
    // here cannot outlive the object.
    const sdk::Rect box = formBox(*area,
                                  {{"hn_zh", m_views.m_formNameField},
                                   {"hn_mm", m_views.m_formPasswordField},
                                   {reset ? "hn_mm" : "hn_rmm", m_views.m_formRepeatField},
                                   {reset ? "hn_rmm" : "hn_youxiang", m_views.m_formEmailField}},
                                  [this](const char* name) { return m_owner.imageNamed(name); });
    auto confirm = formButton(*area, box, box.maxY() + 15.0, "Confirm");
    // formConfirmed has no other record of the mode; without this tag the tap would match none of
    // its cases.
    confirm->tag = mode;
    m_owner.connect(*confirm, "NB_LoginBdqdBtnAtion:",
                    [](Self& owner, sdk::Button& button) { owner.m_accountScreens->formConfirmed(button); });
}

void AccountScreens::showForgotPassword()
{
    if (!m_owner.m_panel->panelView())
        return;
    std::shared_ptr<sdk::View> area;
    m_views.m_forgotPasswordView = m_owner.m_panel->accountPanel(
        "Forgot password", "LoginBlackWJBtnAction", [](Self& self) { self.m_accountScreens->closeForgotPassword(); },
        area);
    // Tagged 666666 and not 222222, because nextField must lead from here straight to the email
    // field; 222222 would lead to a password field that this form does not have.
    m_views.m_formNameField = textField(666666, "Account(Email/Phone Number)", false);
    // Tag 0 has no case in nextField, so the chain of fields ends here.
    m_views.m_formEmailField = textField(0, "Registered email", false);
    const sdk::Rect box = formBox(*area,
                                  {{"hn_zh", m_views.m_formNameField}, {"hn_youxiang", m_views.m_formEmailField}},
                                  [this](const char* name) { return m_owner.imageNamed(name); });
    auto recover = formButton(*area, box, box.maxY() + 15.0, "Get password back");
    m_owner.connect(*recover, "NB_LoginZhMiMaBtnAction",
                    [](Self& owner, sdk::Button&) { owner.m_accountScreens->forgotPasswordTapped(); });
}

void AccountScreens::showRegistration()
{
    // Reported ahead of the panel check, so the event counts the request for the form, even when
    // no form opens.
    SdkReports().uploadEvent("gc_register");
    if (!m_owner.m_panel->panelView())
        return;
    // The checkbox starts clear, which means agreed: the flag follows it from here.
    setRegistrationAgreed(true);
    std::shared_ptr<sdk::View> area;
    m_views.m_registrationView = m_owner.m_panel->accountPanel(
        "Account Registration", "LoginBlackZCBtnAction", [](Self& self) { self.m_accountScreens->closeRegistration(); },
        area);
    // The same tags as in the reset and bind form, so nextField walks 222222, 333333, 444444 and
    // stops at 555555.
    m_views.m_formNameField = textField(222222, "Account(Email/Phone Number)", false);
    m_views.m_formPasswordField = textField(333333, "Password", true);
    m_views.m_formRepeatField = textField(444444, "Confirm password", true);
    m_views.m_formEmailField = textField(555555, "Email(You can get password back)", false);
    const sdk::Rect box = formBox(*area,
                                  {{"hn_zh", m_views.m_formNameField},
                                   {"hn_mm", m_views.m_formPasswordField},
                                   {"hn_rmm", m_views.m_formRepeatField},
                                   {"hn_youxiang", m_views.m_formEmailField}},
                                  [this](const char* name) { return m_owner.imageNamed(name); });

    const double y = box.maxY() + 10.0;
    auto checkbox = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{box.x, y, 25.0, 25.0});
    checkbox->setImage(m_owner.imageNamed("hn_jz"), sdk::ControlState::Normal);
    // The selected picture stands for agreement withdrawn: toggleRegistrationAgreement stores the
    // opposite of selected.
    checkbox->setImage(m_owner.imageNamed("hn_bjz"), sdk::ControlState::Selected);
    m_owner.connect(*checkbox, "NB_LoginXytyBtnAction:",
                    [](Self& owner, sdk::Button& sender)
                    { owner.m_accountScreens->toggleRegistrationAgreement(sender); });
    area->addSubview(checkbox);
    // Starts 30 points in: the checkbox's 25 and a gap of 5.
    auto rules = systemButton(sdk::Rect{box.x + 30.0, y, box.width - 30.0, 25.0}, "Agree《Membership regulations》");
    rules->backgroundColor = sdk::Color::whiteColor();
    rules->tintColor = sdk::Color::lightGrayColor();
    rules->contentAlignment = sdk::TextAlignment::Left;
    // Opens the rules over the panel view as it is at the tap. It does not touch the agreement;
    // only the checkbox does.
    m_owner.connect(*rules, "NB_LoginXyBtnAction",
                    [](Self& owner, sdk::Button&) { owner.m_agreement->showRulesPage(owner.m_panel->panelView()); });
    area->addSubview(rules);

    // Below the agreement row of 25 with a gap of 10. For a box ending at 180 the row is at 190
    // and this button runs from 225 to 269.
    auto registerButton = formButton(*area, box, y + 35.0, "Register");
    registerButton->tag = Self::kRegisterTag;
    m_owner.connect(*registerButton, "NB_LoginBdqdBtnAtion:",
                    [](Self& owner, sdk::Button& sender) { owner.m_accountScreens->formConfirmed(sender); });
}

// ---- Deletion

void AccountScreens::showDeleteChooser()
{
    // The guest, Facebook and Apple buttons below call login methods without an argument that
    // speaks of deletion; this marker in the owner's state is the only sign of it that this code
    // leaves.
    m_owner.m_state.m_deleteMarker = kDeleteModeMarker;
    if (!m_owner.m_panel->panelView())
        return;
    std::shared_ptr<sdk::View> area;
    m_views.m_deleteChooserView = m_owner.m_panel->accountPanel(
        "Delete Account", "NB_ShanChuZhangHaoBlackAction",
        [](Self& self) { self.m_accountScreens->closeDeleteChooser(); }, area);
    // Every way is offered, whatever the switches say.
    m_owner.connect(*menuButton(*area, 0, "Account", "#00DDAA"), "NB_ShanChuZhangHaoViewAction",
                    [](Self& self, sdk::Button&) { self.m_accountScreens->showDeleteForm(); });
    m_owner.connect(*menuButton(*area, 1, "Guest", "#5599FF"), "NB_LoginSwBtn",
                    [](Self& self, sdk::Button&) { self.m_logins->guestLogin(); });
    m_owner.connect(*menuButton(*area, 2, "Facebook", "#B94FFF"), "LoginFbBtn",
                    [](Self& self, sdk::Button&) { self.m_logins->facebookTapped(); });
    m_owner.connect(*menuButton(*area, 3, "Apple", "#5599FF"), "NB_AppleLogin",
                    [](Self& self, sdk::Button&) { self.m_logins->appleLogin(); });
}

void AccountScreens::closeDeleteChooser()
{
    // Leaving the chooser ends delete mode. Without this a later ordinary login would still find
    // the marker set.
    m_owner.m_state.m_deleteMarker.clear();
    if (m_views.m_deleteChooserView)
        m_views.m_deleteChooserView->removeFromSuperview();
}

void AccountScreens::showDeleteForm()
{
    if (!m_owner.m_panel->panelView())
        return;
    std::shared_ptr<sdk::View> area;
    m_views.m_deleteFormView = m_owner.m_panel->accountPanel(
        "Delete Account", "NEW_ShanChuLoginZhViewblackBtnAction",
        [](Self& self) { self.m_accountScreens->closeDeleteForm(); }, area);
    // Kept apart from the shared form fields, so opening this form leaves what formValues reads
    // unchanged.
    m_views.m_deleteNameField = textField(Self::kAccountFieldTag, "Account(Email/Phone Number)", false);
    m_views.m_deleteNameField->adjustsFontSizeToFitWidth = true;
    m_views.m_deletePasswordField = textField(0, "Password", true);
    m_views.m_deletePasswordField->clearsOnBeginEditing = false;
    const sdk::Rect box =
        formBox(*area, {{"hn_zh", m_views.m_deleteNameField}, {"hn_mm", m_views.m_deletePasswordField}},
                [this](const char* name) { return m_owner.imageNamed(name); });

    // The eye button at the password row's right end.
    sdk::Rect passwordFrame = m_views.m_deletePasswordField->frame();
    // formBox has just set the field's frame, so this has to follow it. In a box 300 wide with
    // rows of 50 the field starts at 45 and is 250 wide and 30 high; it shrinks to 215, and the
    // eye takes 265 to 295, ending where the field ended before.
    const double side = passwordFrame.height;
    passwordFrame.width -= side + 5.0;
    m_views.m_deletePasswordField->setFrame(passwordFrame);
    auto eye = std::make_shared<sdk::Button>(
        sdk::Button::Type::Custom, sdk::Rect{passwordFrame.maxX() + 5.0, passwordFrame.y, side, side});
    eye->setImage(m_owner.imageNamed("hn_Yyj"), sdk::ControlState::Normal);
    eye->setImage(m_owner.imageNamed("hn_Xyj"), sdk::ControlState::Selected);
    m_owner.connect(*eye, "NB_LoginJlzmBtnAction:",
                    [](Self& owner, sdk::Button& toggle)
                    {
                        // The first tap selects the button and shows the password, the next hides
                        // it again.
                        toggle.selected = !toggle.selected;
                        // Looked up at the tap and not captured, so the handler acts on the field
                        // that m_views holds at that moment.
                        const AccountScreens::Views& views = owner.m_accountScreens->m_views;
                        if (views.m_deletePasswordField)
                            views.m_deletePasswordField->secureTextEntry = !toggle.selected;
                    });
    // The eye's frame was worked out from the field's, which is relative to the box. Added to the
    // area instead, it would sit 20 points too far left and too high.
    m_views.m_deletePasswordField->superview()->addSubview(eye);

    auto remove = formButton(*area, box, box.maxY() + 15.0, "Delete Account");
    m_owner.connect(*remove, "NB_LoginPtBtnAction:",
                    [](Self& owner, sdk::Button&)
                    {
                        const AccountScreens::Views& views = owner.m_accountScreens->m_views;
                        // Nothing is deleted here: the button starts a login with the typed name
                        // and password, while the marker from showDeleteChooser still stands in
                        // the owner's state.
                        owner.m_logins->typedAccountLogin(fieldText(views.m_deleteNameField),
                                                          fieldText(views.m_deletePasswordField));
                    });
}

void AccountScreens::closeDeleteForm()
{
    // The marker is left alone, because the chooser lies under this form and delete mode goes on
    // until that is closed.
    if (m_views.m_deleteFormView)
        m_views.m_deleteFormView->removeFromSuperview();
}

void AccountScreens::closeAccountManagement()
{
    removePanel(m_views.m_accountManagementView);
}

void AccountScreens::closeResetOrBind()
{
    removePanel(m_views.m_resetOrBindView);
}

void AccountScreens::closeForgotPassword()
{
    removePanel(m_views.m_forgotPasswordView);
}

void AccountScreens::closeRegistration()
{
    // The fields and the agreement flag stay as the player left them, so both can still be read
    // after the panel has gone.
    removePanel(m_views.m_registrationView);
}

// ---- Fields and the forms' buttons

std::shared_ptr<sdk::TextField> AccountScreens::textField(long tag, const std::string& placeholder, bool hidden) const
{
    auto field = std::make_shared<sdk::TextField>();
    field->tag = tag;
    field->placeholder = placeholder;
    field->secureTextEntry = hidden;
    // shared_from_this needs an owner that a shared_ptr already holds and throws std::bad_weak_ptr
    // otherwise, so no form can be built from the owner's constructor. The cast brings the pointer
    // back to the controller's own type.
    field->delegate = std::static_pointer_cast<LoginController>(m_owner.shared_from_this());
    return field;
}

AccountFormValues AccountScreens::formValues() const
{
    // Copies the texts as they are now. A form that sets only some of these fields leaves the
    // others pointing at an earlier form's, so the caller must use only the values its own form
    // has.
    return AccountFormValues{fieldText(m_views.m_formNameField), fieldText(m_views.m_formPasswordField),
                             fieldText(m_views.m_formRepeatField), fieldText(m_views.m_formEmailField)};
}

std::shared_ptr<sdk::TextField> AccountScreens::nextField(const sdk::TextField& field) const
{
    switch (field.tag) {
    case Self::kAccountFieldTag:
        // The tag alone is not enough: the address is compared too, so another field with the same
        // tag gets no next field from here.
        return &field == m_views.m_deleteNameField.get() ? m_views.m_deletePasswordField : nullptr;
    case 222222: return m_views.m_formPasswordField;
    case 333333: return m_views.m_formRepeatField;
    // Two ways to the last field: from the third row of a four-row form, and from the account row
    // of the forgot-password form, which has no password rows.
    case 444444:
    case 666666: return m_views.m_formEmailField;
    // Reached by the last fields, tagged 555555 or 0, and by unknown tags; null means there is no
    // field to move on to.
    default: return nullptr;
    }
}

void AccountScreens::setRegistrationAgreed(bool agreed)
{
    s_registrationAgreed = agreed;
}

bool AccountScreens::registrationAgreed()
{
    return s_registrationAgreed.load();
}

void AccountScreens::toggleRegistrationAgreement(sdk::Button& checkbox)
{
    checkbox.selected = !checkbox.selected;
    // The sense is reversed: the first tap selects the box and withdraws the agreement, the second
    // clears it and agrees again.
    s_registrationAgreed = !checkbox.selected;
}

void AccountScreens::forgotPasswordTapped()
{
    const AccountFormValues values = formValues();
    // Only name and email are passed on, since the forgot-password form sets no other fields.
    m_owner.m_logins->forgotPasswordRequest(values.name, values.email);
}

void AccountScreens::formConfirmed(sdk::Button& sender)
{
    switch (sender.tag) {
    case Self::kResetPasswordTag:
        // Here the repeat value is the new password and the email value its confirmation, as
        // showResetOrBind laid the rows out.
        m_owner.m_logins->changePasswordRequest(formValues());
        return;
    case Self::kRegisterTag:
        m_owner.m_logins->registerRequest(formValues());
        return;
    case Self::kGuestBindTag:
    case Self::kFacebookBindTag:
    case Self::kAppleBindTag:
        // The bind request follows the login's reply; by then the player may have opened another form over these
        // fields, so the values go now.
        m_owner.m_logins->bindAfterLogin(sender.tag, formValues());
        return;
    // The buttons built above carry one of the five tags handled here, so another tag is ignored
    // without a request.
    default:
        return;
    }
}

} // namespace sdk
