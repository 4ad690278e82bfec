#include "sdk/login/login_ways.h"

#include "sdk/login/login_controller.h"

#include "gx/base/log.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_form.h"
#include "sdk/login/login_parts.h"
#include "sdk/login/login_requests.h"

namespace sdk {

// The account requests (registration, bind, password change and recovery) and the delete-account request.
//
// Failure toasts carry only the reply's code and message.

using namespace sdk::login_parts;
using Self = LoginController;

namespace {

constexpr const char kSameMessage[] = "The passwords need to be the same.";
constexpr const char kAgreementMessage[] =
    "Please agree with the rules of member management, otherwise can not register account";

// The checks of a new account (registration, bind): name, both passwords, their equality, then the e-mail address.
std::optional<std::string> newAccountFailure(const std::string& name, const std::string& password,
                                             const std::string& repeated, const std::string& email)
{
    if (std::optional<std::string> message =
            firstFailure({{Rule::UserName, &name}, {Rule::Password, &password}, {Rule::Password, &repeated}}))
        return message;
    if (password != repeated)
        return std::string(kSameMessage);
    return firstFailure({{Rule::Email, &email}});
}

void toast(LoginController& self, const std::string& message)
{
    self.showMessage(std::nullopt, message, std::nullopt, std::nullopt);
}

void confirmAlert(LoginController& self, const std::string& message)
{
    self.showMessage(std::nullopt, message, std::string("Confirm"), std::nullopt);
}

void transportFailure(LoginController& self, const std::string& error)
{
    confirmAlert(self, "error:" + error);
}

// A successful bind or password change logs in at once with the account and the password handed over.
void loginWith(LoginController& self, const std::string& name, const std::string& password)
{
    self.state().m_pendingName = name;
    self.state().m_pendingPassword = password;
    sdk::Button handedOver;
    handedOver.tag = LoginController::kAutoLoginTag;
    self.logins().accountLoginTapped(handedOver);
}

} // namespace

void LoginWays::bindAfterLogin(long tag, const AccountFormValues& values)
{
    m_bindValues = values;
    m_owner.m_state.m_bindMarker = kBindModeMarker;
    if (tag == Self::kGuestBindTag)
        guestLogin();
    else if (tag == Self::kFacebookBindTag)
        facebookTapped();
    else
        appleLogin();
}

void LoginWays::forgotPasswordRequest(const std::string& name, const std::string& email)
{
    if (const std::optional<std::string> message = firstFailure({{Rule::UserName, &name}, {Rule::Email, &email}})) {
        confirmAlert(m_owner, *message);
        return;
    }
    const sdk::SdkForm body = LoginRequests::recoverPasswordForm(m_owner.m_state, name, email);
    postForm(
        "hn_12", body,
        [](Self& self, const std::optional<SdkValue>& reply) {
            // Every decodable reply shows its message, the success code included.
            if (!reply) {
                gx::log("SDK password recovery: the reply is not a JSON object; nothing is shown");
                return;
            }
            confirmAlert(self, messageOf(reply));
        },
        [](Self& self, const std::string& error) { toast(self, error); });
}

void LoginWays::bindRequest()
{
    const AccountFormValues values = m_bindValues;
    if (const std::optional<std::string> message =
            newAccountFailure(values.name, values.password, values.repeated, values.email)) {
        toast(m_owner, *message);
        return;
    }
    const sdk::SdkForm body =
        LoginRequests::bindForm(m_owner.m_state, values.name, values.password, values.repeated, values.email);
    postForm(
        "hn_8", body,
        [values](Self& self, const std::optional<SdkValue>& reply) {
            if (codeOf(reply) != "1110") {
                toast(self, failureMessage(reply));
                return;
            }
            toast(self, messageOf(reply));
            loginWith(self, values.name, values.password);
        },
        transportFailure);
}

void LoginWays::registerRequest(const AccountFormValues& values)
{
    const std::string& name = values.name;
    const std::string& password = values.password;
    const std::string& repeated = values.repeated;
    const std::string& email = values.email;
    if (const std::optional<std::string> message = newAccountFailure(name, password, repeated, email)) {
        toast(m_owner, *message);
        return;
    }
    if (!AccountScreens::registrationAgreed()) {
        toast(m_owner, kAgreementMessage);
        return;
    }
    const sdk::SdkForm body = LoginRequests::registerForm(m_owner.m_state, name, password, repeated, email);
    postForm(
        "hn_1", body,
        [name, password](Self& self, const std::optional<SdkValue>& reply) {
            if (codeOf(reply) != "1100") {
                toast(self, failureMessage(reply));
                return;
            }
            self.state().m_sessionId = textOf(reply->find("sessionID"));
            self.state().m_loginType = textOf(reply->find("type"));
            self.logins().registrationSession(name, password);
        },
        transportFailure);
}

void LoginWays::changePasswordRequest(const AccountFormValues& values)
{
    const std::string& name = values.name;
    const std::string& old = values.password;
    const std::string& fresh = values.repeated;
    const std::string& again = values.email;
    if (const std::optional<std::string> message = firstFailure({{Rule::UserName, &name},
                                                                 {Rule::Password, &old},
                                                                 {Rule::Password, &fresh},
                                                                 {Rule::Password, &again}})) {
        toast(m_owner, *message);
        return;
    }
    if (fresh != again) {
        toast(m_owner, kSameMessage);
        return;
    }
    const sdk::SdkForm body = LoginRequests::changePasswordForm(m_owner.m_state, name, old, fresh, again);
    postForm(
        "hn_7", body,
        [name, fresh](Self& self, const std::optional<SdkValue>& reply) {
            if (codeOf(reply) != "1009") {
                toast(self, failureMessage(reply));
                return;
            }
            toast(self, messageOf(reply));
            loginWith(self, name, fresh);
        },
        transportFailure);
}

// ---- Deletion

void LoginWays::deleteAccountRequest()
{
    // Irreversible: the player confirms first. The values are those of this login's reply.
    const sdk::SdkForm body = LoginRequests::deleteAccountForm(m_owner.m_state);
    const std::weak_ptr<LoginController> weak = m_owner.weakSelf();
    m_owner.askConfirmation(Self::kDeleteAccountQuestion, [weak, body] {
        const auto self = weak.lock();
        if (!self)
            return;
        // Whatever the code, the server's message shows; nothing on the device changes.
        self->m_logins->postForm(
            "hn_33", body, [](Self& owner, const std::optional<SdkValue>& reply) { toast(owner, messageOf(reply)); },
            [](Self& owner, const std::string& error) { toast(owner, error); });
    });
}

} // namespace sdk
