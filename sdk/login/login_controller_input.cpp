#include "sdk/login/login_controller.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/input_rules.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/login/account_screens.h"
#include "sdk/login/login_completion.h"
#include "sdk/login/login_panel.h"
#include "sdk/login/saved_account_list.h"

#include <cstdlib>

namespace sdk {

// What the login screens share: the panel's size, the keyboard and the text fields, the alert routine and the
// colours.


namespace {

constexpr const char kDeleteMarker[] = "删除";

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

// ---- Keyboard and text fields

void LoginController::keyboardWillShow(const sdk::Notification& notification)
{
    m_keyboardFrame = sdk::keyboardFrameEnd(notification.userInfo);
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
    const double offset = sdk::Screen::bounds().height / 2.0 - 80.0 - m_keyboardFrame.height;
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
    if (!next)
        next = m_panel->nextField(field);
    if (next)
        next->becomeFirstResponder();
    else
        field.resignFirstResponder();
    return true;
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
            static_cast<size_t>(position) < m_completion->savedAccountList().rows().size())
            record = m_completion->savedAccountList().rows()[static_cast<size_t>(position)];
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
                self->m_completion->deleteSavedAccount(*record);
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
