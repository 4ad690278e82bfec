#pragma once
// The login controller. One per login request from the scripts: it starts the login (notice, screen choice,
// auto-login), owns the login state and the jobs (panel, agreement, account screens, requests, completion) whose
// screens stack inside its view, and holds what they share (alerts, images, buttons, the keyboard). Main thread,
// except where a method says otherwise.

#include "sdk/base/sdk_value.h"
#include "sdk/core/stored_keys.h"
#include "sdk/login/login_state.h"
#include "sdk/platform/notification_center.h"
#include "sdk/platform/ui_view.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

class AccountScreens;
class AgreementScreens;
class AlertController;
class LoginCompletion;
class LoginPanel;
class LoginWays;

class LoginController : public sdk::ViewController, public sdk::TextFieldDelegate
{
public:
    /** Login-way codes, as stored in "last_usertype" and the saved accounts. */
    static constexpr const char kGuest[] = "0";
    static constexpr const char kAccount[] = "1";
    static constexpr const char kFacebook[] = "2";
    static constexpr const char kGameCenter[] = "3";
    static constexpr const char kApple[] = "4";

    /** The user default that marks the accepted agreement, and its value. */
    static constexpr const auto& kAgreementKey = keys::kLoginAgreement;
    /** Posted when a login attempt failed, with the message the player was shown as user information's "msg". */
    static constexpr const char kLoginFailedNotification[] = "Login_Failed";
    /** Posted when the blocking notice's "Agree" is tapped. */
    static constexpr const char kNoticeAgreedNotification[] = "NB_TongYiXieYi";

    /** Control tags later steps rely on. */
    static constexpr long kLastAccountLoginTag = 11111;
    static constexpr long kAutoLoginTag = 22222;
    static constexpr long kFormLoginTag = 33333;
    static constexpr long kAccountFieldTag = 111111;
    /** Mode tags of the reset-password / bind form's confirm button and of the register button. */
    static constexpr long kResetPasswordTag = 33333;
    static constexpr long kGuestBindTag = 44444;
    static constexpr long kFacebookBindTag = 55555;
    static constexpr long kRegisterTag = 66666;
    static constexpr long kAppleBindTag = 88888;
    static constexpr long kIndicatorTag = 103;

    /** Seconds of the auto-login countdown, and of a toast. */
    static constexpr double kCountdownSeconds = 3.0;
    static constexpr double kToastSeconds = 2.0;

    /** The user-name and password rules' messages. */
    static constexpr const char kUserNameRuleMessage[] =
        "Please enter 3-32 digits or English string into the account, you can include underscore _@.";
    static constexpr const char kPasswordRuleMessage[] =
        "Please enter 6-20 digits or English string into the account, you can include underscore ._%@+-";
    /** What the player confirms before the delete-account request goes out. */
    static constexpr const char kDeleteAccountQuestion[] = "Delete this account on the server? This cannot be undone.";
    /** The keychain item of the Apple sign-in record. */
    static constexpr const auto& kAppleRecordItem = keys::kAppleRecord;

    LoginController();
    /** Removes its notification observers and stops its timers. */
    ~LoginController() override;

    static std::shared_ptr<LoginController> create();

    /** The values the screens share. */
    LoginState& state() { return m_state; }
    const LoginState& state() const { return m_state; }

    // ---- The jobs, each with its own views
    /** The login panel in its layouts and the account-login form. */
    LoginPanel& panel() { return *m_panel; }
    const LoginPanel& panel() const { return *m_panel; }
    /** The start-up agreement screen and the rules page. */
    AgreementScreens& agreement() { return *m_agreement; }
    const AgreementScreens& agreement() const { return *m_agreement; }
    /** The account screens over the panel. */
    AccountScreens& accountScreens() { return *m_accountScreens; }
    const AccountScreens& accountScreens() const { return *m_accountScreens; }
    /** The login ways' requests, the session step and the account requests. */
    LoginWays& logins() { return *m_logins; }
    const LoginWays& logins() const { return *m_logins; }
    /** The completion of a login and the saved accounts. */
    LoginCompletion& completion() { return *m_completion; }
    const LoginCompletion& completion() const { return *m_completion; }
    /** The auto-login overlay while it shows; empty otherwise. */
    const std::shared_ptr<sdk::View>& autoLoginView() const { return m_autoLoginView; }
    /** The keyboard's frame when it last showed. */
    const sdk::Rect& keyboardFrame() const { return m_keyboardFrame; }

    /** After a failed login: a new login-ways panel once the countdown has fired here. */
    void showLoginWaysAfterFailure();
    /** The alert routine; absent texts are blank. */
    void showMessage(const std::optional<std::string>& title, const std::optional<std::string>& message,
                     const std::optional<std::string>& left, const std::optional<std::string>& right);
    /** The colour of a hex text; none without hex digits. */
    static std::optional<sdk::Color> colorFromHex(const std::string& text);
    /** The side of the login panel for the main screen: the shorter side less 20, or 450 past 414 points. */
    static double panelSide();

    bool textFieldShouldBeginEditing(sdk::TextField& field) override;
    bool textFieldShouldChangeCharacters(sdk::TextField& field, size_t location, size_t length,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(sdk::TextField& field) override;

protected:
    void viewDidLoad() override;

private:
    friend class AccountScreens;
    friend class AgreementScreens;
    friend class LoginCompletion;
    friend class LoginPanel;
    friend class LoginWays;

    /** The endpoint-list download, without the launch's fallback. Needs no controller: it outlives a dismissed one. */
    static void downloadEndpointList();
    void keyboardWillShow(const sdk::Notification& notification);
    void keyboardWillHide(const sdk::Notification& notification);
    /** The notice request to "hn_6". */
    void requestNotice();
    void applyNoticeReply(const std::optional<sdk::SdkValue>& reply);
    /** Chooses the first screen: the auto-login overlay, or a panel in one of its layouts. */
    void chooseScreen();
    /** The auto-login overlay and its countdown. */
    void showAutoLogin();
    /** A spinning indicator of the rectangle's size, centred on its origin. */
    void showSpinner(const sdk::Rect& rect);
    /** The countdown's end: the automatic login. */
    void countdownEnded();
    /** "Switch account": no automatic login; the last-account panel. */
    void switchAccountTapped();
    /** The blocking notice was agreed to. */
    void noticeAgreed(const sdk::Notification& notification);
    /** Dismisses a buttonless alert. */
    void dismissToast(const std::shared_ptr<sdk::AlertController>& alert);
    static sdk::Color colorFromRgb(uint32_t rgb);
    /** A white square of the panel side, centred on the screen. */
    static std::shared_ptr<sdk::View> centredPanel();
    /** The alert routine's presentation: a buttonless alert is a toast that closes itself. */
    void showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
                   const std::optional<std::string>& left, const std::optional<std::string>& right,
                   std::function<void()> onRight);
    /** A "Tips" alert with "Confirm" (runs the action) and "Cancel". */
    void askConfirmation(const std::string& message, std::function<void()> confirm);
    /** The image of the bundle by name; empty when the file is not there. */
    std::string imageNamed(const std::string& name) const;
    std::weak_ptr<LoginController> weakSelf();
    /** A button whose tap runs the action on this controller while it lives. */
    template <typename Action>
    void connect(sdk::Button& button, const char* name, Action action);

    LoginState m_state;
    std::unique_ptr<LoginPanel> m_panel;
    std::unique_ptr<AgreementScreens> m_agreement;
    std::unique_ptr<AccountScreens> m_accountScreens;
    std::unique_ptr<LoginWays> m_logins;
    std::unique_ptr<LoginCompletion> m_completion;
    std::shared_ptr<sdk::View> m_autoLoginView;
    sdk::Rect m_keyboardFrame;
    sdk::NotificationCenter::Token m_noticeObserver;
    sdk::NotificationCenter::Token m_keyboardShowObserver;
    sdk::NotificationCenter::Token m_keyboardHideObserver;
};

template <typename Action>
void LoginController::connect(sdk::Button& button, const char* name, Action action)
{
    // The button may outlive the controller (a test, a screen kept elsewhere): a tap then does nothing.
    std::weak_ptr<LoginController> weak = weakSelf();
    button.addAction(name, [weak, action](sdk::Button& sender) {
        if (const auto self = weak.lock())
            action(*self, sender);
    });
}

} // namespace sdk
