#pragma once
// The login controller. One per login request from the scripts; it owns every piece of
// login state and every login screen, stacked inside its view. Main thread, except where a method says otherwise.

#include "sdk/base/sdk_value.h"
#include "sdk/core/stored_keys.h"
#include "sdk/login/account_screens.h"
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

class AlertController;
class SdkForm;
class WebView;
struct AppleIdAuthorization;

class SavedAccountList;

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

    LoginController();
    /** Removes its notification observers and stops its timers. */
    ~LoginController() override;

    static std::shared_ptr<LoginController> create();

    /** The values the screens share, and the screens' views. */
    LoginState& state() { return m_state; }
    const LoginState& state() const { return m_state; }
    LoginViews& views() { return m_views; }
    const LoginViews& views() const { return m_views; }

    // ---- Start-up, notice and the screen choice
    /** The endpoint-list download, without the launch's fallback. Needs no controller: it outlives a dismissed one. */
    static void downloadEndpointList();
    /** After a failed login: a new login-ways panel once the countdown has fired here. */
    void showLoginWaysAfterFailure();

    // ---- Agreement, input and alerts
    bool textFieldShouldBeginEditing(sdk::TextField& field) override;
    bool textFieldShouldChangeCharacters(sdk::TextField& field, size_t location, size_t length,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(sdk::TextField& field) override;
    /** The alert routine; absent texts are blank. */
    void showMessage(const std::optional<std::string>& title, const std::optional<std::string>& message,
                     const std::optional<std::string>& left, const std::optional<std::string>& right);
    /** The colour of a hex text; none without hex digits. */
    static std::optional<sdk::Color> colorFromHex(const std::string& text);
    /** The agreement page's address: "hn_17" with its three markers filled; empty (logged) when it cannot be made
     *  or is not https. */
    std::string agreementURL() const;

    // ---- Login screens
    void showPanel();
    void showLoginWays();
    void showLastAccount();
    /** The account-login form over the panel. */
    void showAccountLogin();
    /** The side of the login panel for the main screen: the shorter side less 20, or 450 past 414 points. */
    static double panelSide();

    // ---- Login requests and the session step
    /** The mode a login chain runs in, taken from the markers when the chain starts and kept with it. */
    enum class LoginMode
    {
        Normal,
        /** The bind marker is "ssss": the bind request follows a guest, Facebook or Apple login. */
        Bind,
        /** The delete marker is "ShanChu": the delete-account request follows. */
        Delete,
    };
    /** The user-name and password rules' messages. */
    static constexpr const char kUserNameRuleMessage[] =
        "Please enter 3-32 digits or English string into the account, you can include underscore _@.";
    static constexpr const char kPasswordRuleMessage[] =
        "Please enter 6-20 digits or English string into the account, you can include underscore ._%@+-";
    /** What the player confirms before the delete-account request goes out. */
    static constexpr const char kDeleteAccountQuestion[] = "Delete this account on the server? This cannot be undone.";
    /** The keychain item of the Apple sign-in record. */
    static constexpr const auto& kAppleRecordItem = keys::kAppleRecord;

    /** The guest values of a fresh process (the next guest login reads the record again). */
    static void resetGuestValues();
    /** The Facebook validity time after a Facebook login completed. */
    void updateFacebookTokenTime();

    // ---- Login completion and saved accounts
    /** Saves the account, the last-login keys and the user-verification record (SavedLogins), and tells the game
     *  (or shows a blocking notice instead). User name and password come plain. */
    void completeLogin(const sdk::SdkValue& reply, const std::string& userName, const std::string& password,
                       const std::string& userType);

    // ---- Operations the login ways, the saved accounts and the account screens start
    void guestLogin();
    void accountLoginTapped(sdk::Button& sender);
    /** With the saved token and name. */
    void facebookLogin(const std::string& token, const std::string& name);
    /** */
    void appleLoginWithServer(const std::string& userId, const std::string& identityToken);
    void appleLogin();
    void facebookTapped();
    void toggleSavedAccountList(sdk::Button& sender);
    /** "Confirm" of the delete confirmation: removes the saved account by value, wherever it stands by now. */
    void deleteSavedAccount(const sdk::SdkValue& record);

    /** The account screens over the panel. */
    AccountScreens& accountScreens() { return *m_accountScreens; }

    // ---- Saved-account drop-down
    SavedAccountList& savedAccountList();
    /** A row's delete button (its tag is the row): asks for confirmation. */
    void deleteSavedAccountTapped(sdk::Button& sender);


protected:
    void viewDidLoad() override;

private:
    // ---- Steps the screens and their buttons run on this controller
    void keyboardWillShow(const sdk::Notification& notification);
    void keyboardWillHide(const sdk::Notification& notification);
    static sdk::Size textSize(const std::string& text, int fontSize, double width);
    /** The notice request to "hn_6". */
    void requestNotice();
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
    void showAgreementScreen();
    void toggleAgreementCheckbox(sdk::Button& checkbox);
    void agreementAccepted();
    /** The rules page over the panel. */
    void showRulesPage();
    /** The show-password toggle of the account-login form. */
    void togglePasswordShown(sdk::Button& toggle);
    void closeAccountLogin();
    void closeRulesPage();
    /** Dismisses a buttonless alert. */
    void dismissToast(const std::shared_ptr<sdk::AlertController>& alert);
    static sdk::Color colorFromRgb(uint32_t rgb);
    void loginWaysTapped();
    void lastAccountTapped();
    /** A dashed line along the view's top edge. */
    static void addDashedTopBorder(sdk::View& view);
    /** A white square of the panel side, centred on the screen. */
    static std::shared_ptr<sdk::View> centredPanel();
    LoginMode currentMode() const;
    /** The Apple sign-in record {"userID", "identityToken"}; a copy left in the user-defaults file by earlier
     *  storage moves into the keychain item. Nothing when there is none. */
    static std::optional<sdk::SdkValue> appleSignInRecord();
    /** authorizationController:didCompleteWithAuthorization: / didCompleteWithError: */
    void authorizationControllerDidComplete(const sdk::AppleIdAuthorization& authorization);
    /** The delete-account request after a login in delete mode. */
    void deleteAccountRequest();
    /** The bind request after a login in bind mode, with the values confirmed on the form. */
    void bindRequest();
    void registerRequest(const AccountFormValues& values);
    void changePasswordRequest(const AccountFormValues& values);
    void forgotPasswordRequest(const std::string& name, const std::string& email);
    /** A bind form's "Confirm": the login of the tag's way in bind mode, the bind request after its reply. */
    void bindAfterLogin(long tag, const AccountFormValues& values);

    std::weak_ptr<LoginController> weakSelf();
    LoginState m_state;
    LoginViews m_views;
    std::shared_ptr<SavedAccountList> m_savedAccountList;
    /** A button whose tap runs the member on this controller while it lives. */
    template <typename Action>
    void connect(sdk::Button& button, const char* name, Action action);
    /** The image of the bundle by name; empty when the file is not there. */
    std::string imageNamed(const std::string& name) const;
    void applyNoticeReply(const std::optional<sdk::SdkValue>& reply);
    void addLoginWayButtons();


    struct LoginChain;
    void sendLogin(const LoginChain& chain, const std::string& url, const std::string& body);
    void applyLoginReply(const LoginChain& chain, const std::optional<sdk::SdkValue>& reply);
    void loginRequestFailed(const LoginChain& chain, const std::string& error);
    void accountRequest(const std::string& userName, const std::string& password, LoginMode mode);
    void sessionStep(const LoginChain& chain, const std::string& account, const std::string& secret);
    void applySessionReply(const LoginChain& chain, const std::optional<sdk::SdkValue>& reply,
                           const std::string& account, const std::string& secret);
    void sessionStepFailed(const LoginChain& chain, const std::string& error);
    void forgetRefusedFacebookToken(const std::string& token);
    void enableGuestButton();

    sdk::NotificationCenter::Token m_noticeObserver;
    sdk::NotificationCenter::Token m_keyboardShowObserver;
    sdk::NotificationCenter::Token m_keyboardHideObserver;
    /** The alert routine's presentation: a buttonless alert is a toast that closes itself. */
    void showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
                   const std::optional<std::string>& left, const std::optional<std::string>& right,
                   std::function<void()> onRight);
    /** A "Tips" alert with "Confirm" (runs the action) and "Cancel". */
    void askConfirmation(const std::string& message, std::function<void()> confirm);
    /** The typed account login's rule checks, then its request. */
    void typedAccountLogin(const std::string& userName, const std::string& password);
    /** A form post to an endpoint of the list: the reply object (or nothing) and failures (a missing endpoint
     *  too) reach the handlers on the main queue while this lives. */
    void postForm(const char* endpointKey, const sdk::SdkForm& body,
                  std::function<void(LoginController&, const std::optional<sdk::SdkValue>&)> reply,
                  std::function<void(LoginController&, const std::string&)> failure);
    /** The session step after a registration. */
    void registrationSession(const std::string& userName, const std::string& password);
    /** A panel of the account-login and account screens laid on the central panel: the black frame, back button,
     *  title and white content area (returned through `area`). */
    std::shared_ptr<sdk::View> accountPanel(const std::string& title, const char* backName,
                                            void (*back)(LoginController&),
                                            std::shared_ptr<sdk::View>& area);
    /** The four values of the bind form, taken when "Confirm" is tapped. */
    AccountFormValues m_bindValues;
    std::unique_ptr<AccountScreens> m_accountScreens;
    friend class AccountScreens;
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
