#pragma once
// The login ways' requests (guest, account, Facebook, Apple), the session step they share, and the account requests
// (registration, bind, password change and recovery, deletion).

#include "sdk/base/sdk_value.h"
#include "sdk/login/account_screens.h"
#include "sdk/platform/ui_view.h"

#include <functional>
#include <optional>
#include <string>

namespace sdk {

class LoginController;
class SdkForm;
struct AppleIdAuthorization;

/** Threads: replies are parsed on the URL session's queue; everything they change (session fields, guest values and
 *  record, the markers, screens, messages, the next request) is applied in one step on the main queue while the
 *  controller lives, in the order the replies came. A chain carries the mode it started in, so a delete or bind
 *  chosen later never redirects a login already on its way. Passwords are never logged. */
class LoginWays
{
public:
    explicit LoginWays(LoginController& owner);

    /** The guest values of a fresh process (the next guest login reads the record again). */
    static void resetGuestValues();

    void guestLogin();
    /** The login buttons (their tag says which): the last account, the auto-login and the typed account. */
    void accountLoginTapped(sdk::Button& sender);
    /** The typed account login's rule checks, then its request. */
    void typedAccountLogin(const std::string& userName, const std::string& password);
    /** With the saved token and name. */
    void facebookLogin(const std::string& token, const std::string& name);
    void facebookTapped();
    void appleLoginWithServer(const std::string& userId, const std::string& identityToken);
    void appleLogin();
    /** The Facebook validity time after a Facebook login completed. */
    void updateFacebookTokenTime();

    void registerRequest(const AccountFormValues& values);
    void changePasswordRequest(const AccountFormValues& values);
    void forgotPasswordRequest(const std::string& name, const std::string& email);
    /** A bind form's "Confirm": the login of the tag's way in bind mode, the bind request after its reply. */
    void bindAfterLogin(long tag, const AccountFormValues& values);

private:
    /** The mode a login chain runs in, taken from the markers when the chain starts and kept with it. */
    enum class LoginMode
    {
        Normal,
        /** The bind marker is "ssss": the bind request follows a guest, Facebook or Apple login. */
        Bind,
        /** The delete marker is "ShanChu": the delete-account request follows. */
        Delete,
    };
    struct LoginChain;

    LoginMode currentMode() const;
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
    /** The Apple sign-in record {"userID", "identityToken"}; a copy left in the user-defaults file by earlier
     *  storage moves into the keychain item. Nothing when there is none. */
    static std::optional<sdk::SdkValue> appleSignInRecord();
    /** authorizationController:didCompleteWithAuthorization: / didCompleteWithError: */
    void authorizationControllerDidComplete(const sdk::AppleIdAuthorization& authorization);
    /** The session step after a registration. */
    void registrationSession(const std::string& userName, const std::string& password);
    /** The delete-account request after a login in delete mode. */
    void deleteAccountRequest();
    /** The bind request after a login in bind mode, with the values confirmed on the form. */
    void bindRequest();
    /** A form post to an endpoint of the list: the reply object (or nothing) and failures (a missing endpoint
     *  too) reach the handlers on the main queue while the controller lives. */
    void postForm(const char* endpointKey, const sdk::SdkForm& body,
                  std::function<void(LoginController&, const std::optional<sdk::SdkValue>&)> reply,
                  std::function<void(LoginController&, const std::string&)> failure);

    LoginController& m_owner;
    /** The four values of the bind form, taken when "Confirm" is tapped. */
    AccountFormValues m_bindValues;
};

} // namespace sdk
