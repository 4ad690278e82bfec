#pragma once
// NEW_InfectionUglyCurrency: the login controller. One per login request from the scripts; it owns every piece of
// login state and every login screen, stacked inside its view. Main thread, except where a method says otherwise.

#include "sdk/core/sdk_value.h"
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
} // namespace sdk

class NEW_InfectionUglyCurrency : public sdk::ViewController,
                                  public sdk::TextFieldDelegate,
                                  public sdk::TableViewDataSource,
                                  public sdk::TableViewDelegate
{
public:
    /** Login-way codes, as stored in "last_usertype" and the saved accounts. */
    static constexpr const char kGuest[] = "0";
    static constexpr const char kAccount[] = "1";
    static constexpr const char kFacebook[] = "2";
    static constexpr const char kGameCenter[] = "3";
    static constexpr const char kApple[] = "4";

    /** The user default that marks the accepted agreement, and its value. */
    static constexpr const char kAgreementKey[] = "loginXieYiButtosn";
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

    NEW_InfectionUglyCurrency();
    /** Removes its notification observers and stops its timers. */
    ~NEW_InfectionUglyCurrency() override;

    static std::shared_ptr<NEW_InfectionUglyCurrency> create();

    // ---- Client identity (set in viewDidLoad)
    std::string NB_SiteCode;
    std::string NB_GameCode;
    std::string NB_BaoMing;
    std::string NB_Language;
    std::string NB_IsIPGame;
    std::string NB_Versions;
    /** The image bundle's folder; empty when the application has none. */
    std::string NB_BundleIamge;

    // ---- Server settings (set by the notice reply; unset until then)
    std::optional<sdk::SdkValue> NB_GonggaoInDic;
    std::optional<std::string> NB_ExcToTime;
    std::optional<std::string> NB_NowTheTime;
    std::optional<std::string> NB_OpenFBTheButton;
    std::optional<std::string> NB_OpenSWTheButton;

    // ---- Auto-login
    std::optional<std::string> NB_ZiDongKaiguan;
    std::optional<std::string> NB_ZingDongLogin;
    /** The countdown's timer on the main queue; 0 for none. */
    uint64_t NB_ScrollTimers = 0;
    std::shared_ptr<sdk::View> NB_ZiDongLoginWithView;
    /** Credentials of a login started without the form; memory only. */
    std::string NB_Name;
    std::string NB_Password;

    // ---- Login results
    std::string NB_SessionID;
    std::string NB_LoginType;
    std::string NB_WithbBangding;
    std::string NEW_ShanChuString;

    // ---- Views and controls
    std::shared_ptr<sdk::View> NB_OneTheView;
    std::shared_ptr<sdk::View> NB_ButtonTheView;
    std::shared_ptr<sdk::Button> NB_SwButton;
    std::shared_ptr<sdk::View> NB_XianshiZHTheView;
    std::shared_ptr<sdk::Label> NB_XianshiInLable;
    std::shared_ptr<sdk::ImageView> NB_HeaderImageView;
    std::shared_ptr<sdk::View> NB_ZhangHaoInView;
    std::shared_ptr<sdk::TextField> NB_ZhangHaoField;
    std::shared_ptr<sdk::TextField> NB_MimaField;
    std::shared_ptr<sdk::TableView> NB_TableXiaLaView;
    std::vector<sdk::SdkValue> NB_DataToArray;
    std::shared_ptr<sdk::View> NB_ZhangHaoGLInView;
    std::shared_ptr<sdk::View> NEW_BangDingTypeView;
    std::shared_ptr<sdk::View> NB_BangdingXGToView;
    std::shared_ptr<sdk::View> NEW_ShanChuZhangHaoView;
    std::shared_ptr<sdk::View> NEW_ZhangHaoInView;
    std::shared_ptr<sdk::View> NB_WangJiPasswordToView;
    std::shared_ptr<sdk::View> NB_ZhuceOrView;
    std::shared_ptr<sdk::TextField> NB_NameField;
    std::shared_ptr<sdk::TextField> NB_PasswordField;
    std::shared_ptr<sdk::TextField> NB_RePasswordField;
    std::shared_ptr<sdk::TextField> NB_EamilField;
    std::shared_ptr<sdk::View> NB_WebMainInView;
    std::shared_ptr<sdk::Button> NB_LoginXYButton;
    sdk::Rect NB_KeyboardTheFrame;

    // ---- Start-up, notice and the screen choice
    /** The notice request to "hn_6". */
    void NB_LoginLoginzong();
    /** The endpoint-list download, without the launch's fallback. Needs no controller: it outlives a dismissed one. */
    static void NB_File();
    /** Chooses the first screen: the auto-login overlay, or a panel in one of its layouts. */
    void chooseScreen();
    /** The auto-login overlay and its countdown. */
    void NB_LoginAddZDLoginView();
    /** NB_StartWithLoadView: a spinning indicator of the rectangle's size, centred on its origin. */
    void NB_StartWithLoadView(const sdk::Rect& rect);
    /** The countdown's end: the automatic login. */
    void NB_DingShiqi();
    /** "Switch account": no automatic login; the last-account panel. */
    void NB_QieHuanLoginbuttonAction();
    /** After a failed login: a new login-ways panel once the countdown has fired here. */
    void NB_LoginView();
    /** aNotificationHandlerXieYi: the blocking notice was agreed to. */
    void aNotificationHandlerXieYi(const sdk::Notification& notification);

    // ---- Agreement, input and alerts
    void NB_LoginXiYieXY();
    void NB_LoginXieYiButton(sdk::Button& checkbox);
    void NB_LoginXYbuttonAction();
    /** The rules page over the panel. */
    void NB_LoginXyBtnAction();
    /** The registration form's agreement checkbox. */
    void NB_LoginXytyBtnAction(sdk::Button& checkbox);
    /** The show-password toggle of the account-login form. */
    void NB_LoginJlzmBtnAction(sdk::Button& toggle);
    void NB_JianpanWillShow(const sdk::Notification& notification);
    void NB_JianpanWillHide(const sdk::Notification& notification);
    bool textFieldShouldBeginEditing(sdk::TextField& field) override;
    bool textFieldShouldChangeCharacters(sdk::TextField& field, size_t location, size_t length,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(sdk::TextField& field) override;
    void LoginZhViewblackBtnAction();
    void LoginBlackZHGLBtnAction();
    void LoginBlackXGPWAndBDBtnAction();
    void LoginBlackWJBtnAction();
    void LoginBlackZCBtnAction();
    void LoginBlackXYBtnAction();
    /** NB_TanchuAlertViewWithTle:msg:leftBtonTle:rightBtonTies: the alert routine; absent texts are blank. */
    void NB_TanchuAlertViewWithTle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                                   const std::optional<std::string>& left, const std::optional<std::string>& right);
    /** Dismisses a buttonless alert. */
    void NB_TanchuangKill(const std::shared_ptr<sdk::AlertController>& alert);
    /** NB_AccelerationPrintoutDissipingWithColor: the colour of a hex text; none without hex digits. */
    static std::optional<sdk::Color> NB_AccelerationPrintoutDissipingWithColor(const std::string& text);
    static sdk::Color NB_ColorWithRGBHex(uint32_t rgb);
    /** The registration form's agreement flag, true at start; one for the process. */
    static bool registrationAgreed();
    /** Sets the flag; the registration form sets it to agreed each time it is built, as its checkbox starts clear. */
    static void setRegistrationAgreed(bool agreed);
    /** The agreement page's address: "hn_17" with its three markers filled; empty (logged) when it cannot be made
     *  or is not https. */
    std::string agreementURL() const;

    // ---- Login screens
    void NB_LoginZhuView();
    void NB_LoginZhuViewO();
    void NB_LoginZhuBtnViewO();
    void NB_LoginZhuViewT();
    void NB_LoginZhuBtnViewT();
    /** The account-login form over the panel. */
    void NB_LoginZhViewBtnAction();
    /** A dashed line along the view's top edge. */
    static void NB_BorderToLayer(sdk::View& view);
    /** NB_AttributeSizeWithText:fontSize:width: */
    static sdk::Size NB_AttributeSizeWithText(const std::string& text, int fontSize, double width);
    /** The side of the login panel for the main screen: the shorter side less 20, or 450 past 414 points. */
    static double panelSide();
    /** A white square of the panel side, centred on the screen. */
    static std::shared_ptr<sdk::View> centredPanel();

    // ---- Login requests and the session step
    /** The mode a login chain runs in, taken from the markers when the chain starts and kept with it. */
    enum class LoginMode
    {
        Normal,
        /** NB_WithbBangding is "ssss": the bind request follows a guest, Facebook or Apple login. */
        Bind,
        /** NEW_ShanChuString is "ShanChu": the delete-account request follows. */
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
    static constexpr const char kAppleRecordItem[] = "AppleLoginXinXi";

    LoginMode currentMode() const;
    /** The Apple sign-in record {"userID", "identityToken"}; a copy left in the user-defaults file by earlier
     *  storage moves into the keychain item. Nothing when there is none. */
    static std::optional<sdk::SdkValue> appleSignInRecord();
    /** The guest values of a fresh process (the next guest login reads the record again). */
    static void resetGuestValues();
    /** authorizationController:didCompleteWithAuthorization: / didCompleteWithError: */
    void authorizationControllerDidComplete(const sdk::AppleIdAuthorization& authorization);
    /** The Facebook validity time after a Facebook login completed. */
    void updateFacebookTokenTime();

    // ---- Login completion and saved accounts
    /** NB_LoginSuccess:::: saves the account, writes the last-login keys and the user-verification record, and tells
     *  the game (or shows a blocking notice instead). User name and password come plain. */
    void NB_LoginSuccess(const sdk::SdkValue& reply, const std::string& userName, const std::string& password,
                         const std::string& userType);

    // ---- Operations the login ways, the saved accounts and the account screens start
    void NB_LoginSwBtn();
    void NB_LoginPtBtnAction(sdk::Button& sender);
    /** NB_FaceBookLoginMethod:: with the saved token and name. */
    void NB_FaceBookLoginMethod(const std::string& token, const std::string& name);
    /** NB_AppleLoginWithSever:identityToken: */
    void NB_AppleLoginWithSever(const std::string& userId, const std::string& identityToken);
    void NB_AppleLogin();
    void LoginFbBtn();
    void NB_LoginXlBtnAction(sdk::Button& sender);
    void NB_LoginWjBtnActinView();
    void LoginZcViewBtnAction();
    void NB_LoginZhGLBtnActionView();
    /** "Confirm" of the delete confirmation: removes the saved account by value, wherever it stands by now. */
    void deleteSavedAccount(const sdk::SdkValue& record);
    /** NEW_ShanChuQuest: the delete-account request after a login in delete mode. */
    void NEW_ShanChuQuest();
    /** NB_LoginBdBtnAtion: the bind request after a login in bind mode, with the values confirmed on the form. */
    void NB_LoginBdBtnAtion();

    // ---- Saved-account drop-down
    /** Whether the drop-down list is open; one flag for the process. */
    static bool savedAccountListOpen();
    size_t numberOfRows(sdk::TableView& table) override;
    std::shared_ptr<sdk::TableViewCell> cellForRow(sdk::TableView& table, size_t row) override;
    double heightForRow(sdk::TableView& table, size_t row) override;
    void didSelectRow(sdk::TableView& table, size_t row) override;
    /** A row's delete button (its tag is the row): asks for confirmation. */
    void NB_LoginDelegateBtnAction(sdk::Button& sender);

    // ---- Account requests
    /** The confirm button of the reset-password / bind form and the register button: acts on the mode tag. */
    void NB_LoginBdqdBtnAtion(sdk::Button& sender);
    void NB_LoginZcBtn();
    void NB_LoginXgMiMaButton();
    void NB_LoginZhMiMaBtnAction();

    // ---- Account management screens
    void NEW_AddBangDingTypeView();
    void NB_BangDingTypeViewAction();
    /** The reset-password / bind form in the mode of the sender's tag. */
    void LoginBDView(sdk::Button& sender);

    // ---- Account deletion
    void NEW_ShanChuZhangHaoSwitchViewAction();
    void NB_ShanChuZhangHaoBlackAction();
    void NB_ShanChuZhangHaoViewAction();
    void NEW_ShanChuLoginZhViewblackBtnAction();
    /** The delete-account form's own fields. */
    std::shared_ptr<sdk::TextField> NEW_ShanChuNameField;
    std::shared_ptr<sdk::TextField> NEW_ShanChuPasswordField;

protected:
    void viewDidLoad() override;

private:
    std::weak_ptr<NEW_InfectionUglyCurrency> weakSelf();
    /** A button whose tap runs the member on this controller while it lives. */
    template <typename Action>
    void connect(sdk::Button& button, const char* name, Action action);
    /** The image of the bundle by name; empty when the file is not there. */
    std::string imageNamed(const std::string& name) const;
    void applyNoticeReply(const std::optional<sdk::SdkValue>& reply);
    /** The stored text, decrypted under the key setting unless blank; blank texts pass unchanged. */
    static std::string decryptStored(const char* defaultsKey, bool passwordKey);
    void addLoginWayButtons();

    /** The text enciphered or deciphered under the key setting; nothing (logged) without a key or when the cipher
     *  fails. */
    static std::optional<std::string> encrypted(const std::string& text, bool passwordKey);
    static std::optional<std::string> decrypted(const std::string& hexText, bool passwordKey);
    /** The saved-account list ("OVZhangHaoXinXi"); empty when none is stored or it is not a list. */
    static std::vector<sdk::SdkValue> savedAccountList();
    static void storeSavedAccountList(const std::vector<sdk::SdkValue>& list);
    /** The name a saved entry shows: an Apple entry's "name", else its account text deciphered (blank ones
     *  unchanged). */
    static std::string savedEntryName(const sdk::SdkValue& entry);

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
                  std::function<void(NEW_InfectionUglyCurrency&, const std::optional<sdk::SdkValue>&)> reply,
                  std::function<void(NEW_InfectionUglyCurrency&, const std::string&)> failure);
    /** The session step after a registration. */
    void registrationSession(const std::string& userName, const std::string& password);
    /** A panel of the account-login and account screens laid on the central panel: the black frame, back button,
     *  title and white content area (returned through `area`). */
    std::shared_ptr<sdk::View> accountPanel(const std::string& title, const char* backName,
                                            void (*back)(NEW_InfectionUglyCurrency&),
                                            std::shared_ptr<sdk::View>& area);
    /** The four values of the bind form, taken when "Confirm" is tapped. */
    struct BindValues
    {
        std::string name;
        std::string password;
        std::string repeated;
        std::string email;
    };
    BindValues m_bindValues;
};

template <typename Action>
void NEW_InfectionUglyCurrency::connect(sdk::Button& button, const char* name, Action action)
{
    // The button may outlive the controller (a test, a screen kept elsewhere): a tap then does nothing.
    std::weak_ptr<NEW_InfectionUglyCurrency> weak = weakSelf();
    button.addAction(name, [weak, action](sdk::Button& sender) {
        if (const auto self = weak.lock())
            action(*self, sender);
    });
}
