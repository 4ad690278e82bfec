#include "sdk/login/new_infection_ugly_currency.h"

#include "gx/runtime/base/log.h"
#include "sdk/core/new_d_industrious.h"
#include "sdk/core/new_s_system.h"
#include "sdk/core/sdk_form.h"
#include "sdk/login/login_parts.h"

// The account requests (registration, bind, password change and recovery) and the delete-account request.
//
// Threads: replies are parsed on the URL session's queue; what they change (session fields, messages, the next
// request or login) is applied on the main queue while the controller lives. Passwords are never logged; failure
// toasts carry only the reply's code and message.

using sdk::SdkValue;
using namespace sdk::login_parts;
using Self = NEW_InfectionUglyCurrency;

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

void toast(NEW_InfectionUglyCurrency& self, const std::string& message)
{
    self.NB_TanchuAlertViewWithTle(std::nullopt, message, std::nullopt, std::nullopt);
}

void confirmAlert(NEW_InfectionUglyCurrency& self, const std::string& message)
{
    self.NB_TanchuAlertViewWithTle(std::nullopt, message, std::string("Confirm"), std::nullopt);
}

void transportFailure(NEW_InfectionUglyCurrency& self, const std::string& error)
{
    confirmAlert(self, "error:" + error);
}

// A successful bind or password change logs in at once with the account and the password handed over.
void loginWith(NEW_InfectionUglyCurrency& self, const std::string& name, const std::string& password)
{
    self.NB_Name = name;
    self.NB_Password = password;
    sdk::Button handedOver;
    handedOver.tag = NEW_InfectionUglyCurrency::kAutoLoginTag;
    self.NB_LoginPtBtnAction(handedOver);
}

} // namespace

void NEW_InfectionUglyCurrency::NB_LoginBdqdBtnAtion(sdk::Button& sender)
{
    switch (sender.tag) {
    case kResetPasswordTag:
        NB_LoginXgMiMaButton();
        return;
    case kRegisterTag:
        NB_LoginZcBtn();
        return;
    case kGuestBindTag:
    case kFacebookBindTag:
    case kAppleBindTag:
        break;
    default:
        return;
    }
    // The bind request follows the login's reply; by then the player may have opened another form over these
    // fields, so the values go now.
    m_bindValues = BindValues{fieldText(NB_NameField), fieldText(NB_PasswordField), fieldText(NB_RePasswordField),
                              fieldText(NB_EamilField)};
    NB_WithbBangding = kBindModeMarker;
    if (sender.tag == kGuestBindTag)
        NB_LoginSwBtn();
    else if (sender.tag == kFacebookBindTag)
        LoginFbBtn();
    else
        NB_AppleLogin();
}

void NEW_InfectionUglyCurrency::NB_LoginZhMiMaBtnAction()
{
    const std::string name = fieldText(NB_NameField);
    const std::string email = fieldText(NB_EamilField);
    if (const std::optional<std::string> message = firstFailure({{Rule::UserName, &name}, {Rule::Email, &email}})) {
        confirmAlert(*this, *message);
        return;
    }
    sdk::SdkForm body;
    body.add("username", name)
        .add("email", email)
        .add("isIPGame", NB_IsIPGame)
        .add("language", NB_Language)
        .add("gameCode", NB_GameCode)
        .add("packageName", NB_BaoMing)
        .add("os", "ios");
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

void NEW_InfectionUglyCurrency::NB_LoginBdBtnAtion()
{
    const BindValues values = m_bindValues;
    if (const std::optional<std::string> message =
            newAccountFailure(values.name, values.password, values.repeated, values.email)) {
        toast(*this, *message);
        return;
    }
    sdk::SdkForm body;
    body.add("username", values.name)
        .add("password", values.password)
        .add("repassword", values.repeated)
        .add("email", values.email)
        .add("SessionID_OV", NB_SessionID)
        .add("language", NB_Language)
        .add("gameCode", NB_GameCode)
        .add("packageName", NB_BaoMing)
        .add("os", "ios");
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

void NEW_InfectionUglyCurrency::NB_LoginZcBtn()
{
    const std::string name = fieldText(NB_NameField);
    const std::string password = fieldText(NB_PasswordField);
    const std::string repeated = fieldText(NB_RePasswordField);
    const std::string email = fieldText(NB_EamilField);
    if (const std::optional<std::string> message = newAccountFailure(name, password, repeated, email)) {
        toast(*this, *message);
        return;
    }
    if (!registrationAgreed()) {
        toast(*this, kAgreementMessage);
        return;
    }
    sdk::SdkForm body;
    body.add("os", "ios")
        .add("username", name)
        .add("password", password)
        .add("repassword", repeated)
        .add("email", email)
        .add("language", NB_Language)
        .add("gameCode", NB_GameCode)
        .add("packageName", NB_BaoMing);
    postForm(
        "hn_1", body,
        [name, password](Self& self, const std::optional<SdkValue>& reply) {
            if (codeOf(reply) != "1100") {
                toast(self, failureMessage(reply));
                return;
            }
            self.NB_SessionID = textOf(reply->find("sessionID"));
            self.NB_LoginType = textOf(reply->find("type"));
            self.registrationSession(name, password);
        },
        transportFailure);
}

void NEW_InfectionUglyCurrency::NB_LoginXgMiMaButton()
{
    const std::string name = fieldText(NB_NameField);
    const std::string old = fieldText(NB_PasswordField);
    const std::string fresh = fieldText(NB_RePasswordField);
    const std::string again = fieldText(NB_EamilField);
    if (const std::optional<std::string> message = firstFailure({{Rule::UserName, &name},
                                                                 {Rule::Password, &old},
                                                                 {Rule::Password, &fresh},
                                                                 {Rule::Password, &again}})) {
        toast(*this, *message);
        return;
    }
    if (fresh != again) {
        toast(*this, kSameMessage);
        return;
    }
    sdk::SdkForm body;
    body.add("username", name)
        .add("password", old)
        .add("newpassword", fresh)
        .add("renewpassword", again)
        .add("language", NB_Language)
        .add("gameCode", NB_GameCode)
        .add("packageName", NB_BaoMing)
        .add("os", "ios");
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

void NEW_InfectionUglyCurrency::NEW_ShanChuQuest()
{
    // Irreversible: the player confirms first. The values are those of this login's reply.
    sdk::SdkForm body;
    body.add("SessionID_OV", NB_SessionID)
        .add("gameCode", NB_GameCode)
        .add("packageName", NB_BaoMing)
        .add("packageVersion", NB_Versions)
        .add("onid", NEW_SSystem::deviceId())
        .add("os", "ios")
        .add("language", NB_Language);
    const std::weak_ptr<NEW_InfectionUglyCurrency> weak = weakSelf();
    askConfirmation(kDeleteAccountQuestion, [weak, body] {
        const auto self = weak.lock();
        if (!self)
            return;
        // Whatever the code, the server's message shows; nothing on the device changes.
        self->postForm(
            "hn_33", body, [](Self& owner, const std::optional<SdkValue>& reply) { toast(owner, messageOf(reply)); },
            [](Self& owner, const std::string& error) { toast(owner, error); });
    });
}
