#include "sdk/login/login_controller.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/input_rules.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_form.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/platform/web_view.h"
#include "sdk/login/saved_account_list.h"

#include <cstdlib>

namespace sdk {

// The start-up agreement screen and the rules page, the checkboxes and the password toggle, the keyboard and the
// text fields, the back buttons, the alert routine and the colours.


namespace {

constexpr const char kAgreeColor[] = "#FF3EFF";
constexpr const char kDeleteMarker[] = "删除";

sdk::Color agreeColor()
{
    return sdk::Color::fromHexText(kAgreeColor).value_or(sdk::Color::whiteColor());
}

// Removes the view from the screen and forgets it.
template <typename T>
void removePanel(std::shared_ptr<T>& panel)
{
    if (panel)
        panel->removeFromSuperview();
}

} // namespace

double LoginController::panelSide()
{
    const sdk::Rect screen = sdk::Screen::bounds();
    const double shorter = screen.height > screen.width ? screen.width : screen.height;
    return shorter > 414.0 ? 450.0 : shorter - 20.0;
}

std::shared_ptr<sdk::View> LoginController::centredPanel()
{
    const double side = panelSide();
    const sdk::Rect screen = sdk::Screen::bounds();
    auto panel = std::make_shared<sdk::View>(
        sdk::Rect{(screen.width - side) / 2.0, (screen.height - side) / 2.0, side, side});
    panel->backgroundColor = sdk::Color::whiteColor();
    panel->cornerRadius = 20.0;
    return panel;
}

std::string LoginController::agreementURL() const
{
    const std::optional<std::string> pattern = sdk::EndpointList::url("hn_17");
    if (!pattern)
        return std::string();
    const std::optional<std::string> url =
        sdk::SdkForm::fillTemplate(*pattern, {m_state.m_gameCode, m_state.m_language, m_state.m_packageName},
                                   "the agreement page \"hn_17\"");
    if (!url)
        return std::string();
    if (url->compare(0, 8, "https://") != 0) {
        gx::log("SDK agreement page: \"hn_17\" is not an https address; the page is not loaded");
        return std::string();
    }
    return *url;
}

void LoginController::showAgreementScreen()
{
    auto panel = centredPanel();
    const double side = panel->frame().width;
    view()->addSubview(panel);
    m_views.m_agreementView = panel;

    auto page = std::make_shared<sdk::WebView>(sdk::Rect{0.0, 0.0, side, side - 80.0}, sdk::WebViewConfiguration());
    page->backgroundColor = sdk::Color::whiteColor();
    panel->addSubview(page);
    page->loadRequest(agreementURL());

    auto checkbox = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{20.0, side - 75.0, 20.0, 20.0});
    checkbox->setImage(imageNamed("hn_jz"), sdk::ControlState::Normal);
    checkbox->setImage(imageNamed("hn_bjz"), sdk::ControlState::Selected);
    connect(*checkbox, "NB_LoginXieYiButton:",
            [](LoginController& self, sdk::Button& sender) { self.toggleAgreementCheckbox(sender); });
    panel->addSubview(checkbox);

    auto label = std::make_shared<sdk::Label>(sdk::Rect{checkbox->frame().maxX() + 5.0, side - 75.0, side - 30.0, 20.0});
    label->text = "Agree《Membership regulations》";
    label->textAlignment = sdk::TextAlignment::Center;
    label->fontSize = 10.0;
    label->adjustsFontSizeToFitWidth = true;
    label->backgroundColor = sdk::Color::whiteColor();
    panel->addSubview(label);

    auto agree = std::make_shared<sdk::Button>(sdk::Button::Type::System,
                                               sdk::Rect{(side - 200.0) / 2.0, side - 50.0, 200.0, 40.0});
    agree->setTitle("Agree", sdk::ControlState::Normal);
    agree->cornerRadius = 10.0;
    agree->backgroundColor = agreeColor();
    connect(*agree, "NB_LoginXYbuttonAction",
            [](LoginController& self, sdk::Button&) { self.agreementAccepted(); });
    panel->addSubview(agree);
    m_views.m_agreementCheckbox = agree;
}

void LoginController::toggleAgreementCheckbox(sdk::Button& checkbox)
{
    checkbox.selected = !checkbox.selected;
    if (!m_views.m_agreementCheckbox)
        return;
    // Selected shows the empty box: not agreed.
    m_views.m_agreementCheckbox->backgroundColor = checkbox.selected ? sdk::Color::lightGrayColor() : agreeColor();
    m_views.m_agreementCheckbox->userInteractionEnabled = !checkbox.selected;
}

void LoginController::agreementAccepted()
{
    sdk::SdkDefaults::setObject(kAgreementKey, SdkValue::text(kAgreementKey));
    requestNotice();
    removePanel(m_views.m_agreementView);
}

void LoginController::showRulesPage()
{
    if (!m_views.m_panelView) {
        gx::log("SDK rules page: no login panel to show it over");
        return;
    }
    const sdk::Rect area = m_views.m_panelView->bounds();
    auto panel = std::make_shared<sdk::View>(area);
    panel->backgroundColor = sdk::Color::blackColor();
    panel->cornerRadius = 20.0;
    m_views.m_panelView->addSubview(panel);
    m_views.m_agreementView = panel;

    auto back = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{20.0, 15.0, 30.0, 30.0});
    back->setImage(imageNamed("hn_fh"), sdk::ControlState::Normal);
    connect(*back, "LoginBlackXYBtnAction",
            [](LoginController& self, sdk::Button&) { self.closeRulesPage(); });
    panel->addSubview(back);

    auto title = std::make_shared<sdk::Label>(sdk::Rect{60.0, 10.0, area.width - 120.0, 40.0});
    title->text = "Commercial agreement";
    title->textColor = sdk::Color::whiteColor();
    title->textAlignment = sdk::TextAlignment::Center;
    title->adjustsFontSizeToFitWidth = true;
    panel->addSubview(title);

    auto page = std::make_shared<sdk::WebView>(sdk::Rect{0.0, 60.0, area.width, area.height - 60.0},
                                               sdk::WebViewConfiguration());
    page->backgroundColor = sdk::Color::whiteColor();
    panel->addSubview(page);
    page->loadRequest(agreementURL());
}

void LoginController::togglePasswordShown(sdk::Button& toggle)
{
    toggle.selected = !toggle.selected;
    if (m_views.m_passwordField)
        m_views.m_passwordField->secureTextEntry = !toggle.selected;
}

// ---- Keyboard and text fields

void LoginController::keyboardWillShow(const sdk::Notification& notification)
{
    m_views.m_keyboardFrame = sdk::keyboardFrameEnd(notification.userInfo);
}

void LoginController::keyboardWillHide(const sdk::Notification&)
{
    if (!isViewLoaded())
        return;
    sdk::Rect frame = view()->frame();
    frame.y = 0.0;
    view()->setFrame(frame);
}

bool LoginController::textFieldShouldBeginEditing(sdk::TextField&)
{
    const double offset = sdk::Screen::bounds().height / 2.0 - 80.0 - m_views.m_keyboardFrame.height;
    if (offset <= 0.0) {
        const std::shared_ptr<sdk::View> root = view();
        sdk::animate(0.1, [root, offset] {
            sdk::Rect frame = root->frame();
            frame.y = offset;
            root->setFrame(frame);
        });
    }
    return true;
}

bool LoginController::textFieldShouldChangeCharacters(sdk::TextField& field, size_t location, size_t length,
                                                      const std::string& replacement)
{
    if (!field.secureTextEntry)
        return true;
    // The device would clear a secure field at the first key after editing resumes: apply the change here instead.
    if (location > field.text.size())
        location = field.text.size();
    field.text.replace(location, std::min(length, field.text.size() - location), replacement);
    return false;
}

bool LoginController::textFieldShouldReturn(sdk::TextField& field)
{
    std::shared_ptr<sdk::TextField> next;
    // The delete-account form has its own account and password fields; the account-login form's come after them.
    next = m_accountScreens->nextField(field);
    if (!next && field.tag == kAccountFieldTag)
        next = m_views.m_passwordField;
    if (next)
        next->becomeFirstResponder();
    else
        field.resignFirstResponder();
    return true;
}

// ---- Back buttons

void LoginController::closeAccountLogin()
{
    removePanel(m_views.m_accountLoginView);
}

void LoginController::closeRulesPage()
{
    removePanel(m_views.m_agreementView);
}

// ---- Alerts and colours

void LoginController::showMessage(const std::optional<std::string>& title,
                                  const std::optional<std::string>& message,
                                                         const std::optional<std::string>& left,
                                                         const std::optional<std::string>& right)
{
    std::optional<std::string> leftText = left;
    std::optional<std::string> rightText = right;
    const bool deleting = right && *right == kDeleteMarker;
    // The list can change before "Confirm" (a completion, another delete): keep the record, not its position.
    std::optional<SdkValue> record;
    if (deleting) {
        const std::string row = left.value_or(std::string());
        char* end = nullptr;
        const long position = std::strtol(row.c_str(), &end, 10);
        if (!row.empty() && *end == '\0' && position >= 0 &&
            static_cast<size_t>(position) < savedAccountList().rows().size())
            record = savedAccountList().rows()[static_cast<size_t>(position)];
        else
            gx::log("SDK saved accounts: no row %s to delete", row.c_str());
        leftText = "Cancel";
        rightText = "Confirm";
    }
    std::function<void()> confirm;
    if (record) {
        const std::weak_ptr<LoginController> weak = weakSelf();
        confirm = [weak, record] {
            if (const auto self = weak.lock())
                self->deleteSavedAccount(*record);
        };
    }
    showAlert(title, message, leftText, rightText, std::move(confirm));
}

void LoginController::askConfirmation(const std::string& message, std::function<void()> confirm)
{
    showAlert(std::string("Tips"), message, std::string("Cancel"), std::string("Confirm"), std::move(confirm));
}

void LoginController::showAlert(const std::optional<std::string>& title,
                                const std::optional<std::string>& message,
                                          const std::optional<std::string>& leftText,
                                          const std::optional<std::string>& rightText, std::function<void()> onRight)
{
    const auto localized = [](const std::optional<std::string>& text) {
        return text ? sdk::Bundle::localizedString(*text) : std::string();
    };
    const std::string leftTitle = localized(leftText);
    const std::string rightTitle = localized(rightText);
    const bool hasLeft = !InputRules().isBlank(leftTitle);
    const bool hasRight = !InputRules().isBlank(rightTitle);
    auto alert = std::make_shared<sdk::AlertController>(localized(title), localized(message));
    const std::weak_ptr<LoginController> weak = weakSelf();
    if (hasRight)
        alert->addAction(sdk::AlertAction{rightTitle, sdk::AlertAction::Style::Default, std::move(onRight)});
    if (hasLeft)
        alert->addAction(sdk::AlertAction{leftTitle, sdk::AlertAction::Style::Cancel, nullptr});
    const bool toast = !hasLeft && !hasRight;
    gx::MainDispatchQueue::async([weak, alert, toast] {
        if (!weak.lock())
            return;
        if (!sdk::Window::applicationWindow()->presentAlert(alert, false) || !toast)
            return;
        // The toast closes even when its controller is gone by then.
        gx::MainDispatchQueue::scheduleTimer(kToastSeconds, false, [weak, alert] {
            if (const auto owner = weak.lock())
                owner->dismissToast(alert);
            else
                alert->dismiss(true);
        });
    });
}

void LoginController::dismissToast(const std::shared_ptr<sdk::AlertController>& alert)
{
    if (alert)
        alert->dismiss(true);
}

std::optional<sdk::Color> LoginController::colorFromHex(const std::string& text)
{
    return sdk::Color::fromHexText(text);
}

sdk::Color LoginController::colorFromRgb(uint32_t rgb)
{
    return sdk::Color::rgbHex(rgb);
}

} // namespace sdk
