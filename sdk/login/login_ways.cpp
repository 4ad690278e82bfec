#include "sdk/login/login_ways.h"

#include "sdk/login/login_completion.h"
#include "sdk/login/login_controller.h"
#include "sdk/login/login_panel.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/text_cipher.h"
#include "sdk/core/input_rules.h"
#include "sdk/core/project_config.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/core/sdk_requests.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_form.h"
#include "sdk/core/sdk_settings.h"
#include "sdk/login/login_parts.h"
#include "sdk/login/login_requests.h"
#include "sdk/login/saved_logins.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/sign_in.h"
#include "sdk/platform/url_session.h"
#include "sdk/core/stored_keys.h"
#include "sdk/core/stored_records.h"

namespace sdk {

using Self = LoginController;

using namespace sdk::login_parts;

namespace {

// The message the player was shown goes to whoever waits for the login (the scripts' door).
void postLoginFailure(const std::string& message)
{
    SdkValue info = SdkValue::dictionary();
    info.set("msg", SdkValue::text(message));
    sdk::NotificationCenter::post(LoginController::kLoginFailedNotification, info);
}

constexpr const char kSessionSuccess[] = "1406";

// The five guest values, one set for the process; main thread only.
struct GuestValues
{
    std::optional<std::string> isFirst;
    std::string id;
    std::string ps;
    std::string siteCode;
    std::string t;
};

GuestValues& guestValues()
{
    static GuestValues s_values;
    return s_values;
}

std::string infoText(const char* key)
{
    const std::optional<SdkValue> value = sdk::Bundle::infoValue(key);
    return textOf(value);
}

bool isBlank(const std::string& text)
{
    return InputRules().isBlank(text);
}

// Loads the guest values from the guest record, or the user-defaults fallback.
void loadGuestValues()
{
    GuestValues& guest = guestValues();
    const std::optional<SdkValue> stored = KeychainSlots::loadGuestRecord();
    const SdkValue* record =
        stored && stored->isArray() && stored->arrayValue().size() == 1 ? &stored->arrayValue()[0] : nullptr;
    const SdkValue* entries = record ? record->find("ShiWanLogin") : nullptr;
    if (record && !record->dictionaryValue().empty() && entries) {
        if (entries->isNull() || entries->arrayValue().empty()) {
            guest.isFirst = textOf(sdk::SdkDefaults::objectForKey(keys::kGuestIsFirst));
            guest.id = textOf(sdk::SdkDefaults::objectForKey(keys::kGuestId));
            guest.ps = textOf(sdk::SdkDefaults::objectForKey(keys::kGuestSecret));
            guest.siteCode = textOf(sdk::SdkDefaults::objectForKey(keys::kGuestSiteCode));
            guest.t = textOf(sdk::SdkDefaults::objectForKey(keys::kGuestTime));
        } else {
            for (const SdkValue& entry : entries->arrayValue()) {
                guest.isFirst = textOf(entry.find("isFirst"));
                guest.id = textOf(entry.find("idL"));
                guest.ps = textOf(entry.find("ps"));
                guest.siteCode = textOf(entry.find("siteCode"));
                guest.t = textOf(entry.find("t"));
            }
        }
    }
    if (!guest.isFirst || *guest.isFirst != "no") {
        guest.isFirst = "yes";
        guest.id.clear();
        guest.ps.clear();
        guest.siteCode.clear();
        guest.t.clear();
    }
}

// A guest reply that succeeded: the guest values and a record of exactly this one entry, whatever the mode and
// whether or not its controller is still there, as the server now holds the account.
void keepGuestAccount(const SdkValue& reply)
{
    GuestValues& guest = guestValues();
    guest.isFirst = "no";
    guest.id = textOf(reply.find("id"));
    guest.ps = textOf(reply.find("ps"));
    guest.siteCode = textOf(reply.find("siteCode"));
    guest.t = textOf(reply.find("t"));
    SdkValue entry = SdkValue::dictionary();
    entry.set("isFirst", SdkValue::text("no"));
    entry.set("idL", SdkValue::text(guest.id));
    entry.set("ps", SdkValue::text(guest.ps));
    entry.set("siteCode", SdkValue::text(guest.siteCode));
    entry.set("t", SdkValue::text(guest.t));
    SdkValue record = SdkValue::dictionary();
    record.set("ShiWanLogin", SdkValue::array({entry}));
    KeychainSlots::deleteGuestRecord();
    KeychainSlots::saveGuestRecord(SdkValue::array({record}));
}

const char* appleErrorMessage(long code)
{
    switch (code) {
    case 1000:
        return "Reason why authorization request failed";
    case 1001:
        return "User cancels authorization request";
    case 1002:
        return "Authorization request response is invalid";
    case 1003:
        return "Failed to process authorization request";
    case 1004:
        return "Authorization request failed";
    default:
        return nullptr;
    }
}

bool isUtf8(const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t extra = 0;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace

/** One login on its way: its kind ("usertype") and the mode it started in. */
struct LoginWays::LoginChain
{
    std::string kind;
    LoginMode mode = LoginMode::Normal;
    /** The account text and secret handed on (the guest's come with the replies). */
    std::string account;
    std::string secret;
};

LoginWays::LoginMode LoginWays::currentMode() const
{
    if (m_owner.m_state.m_deleteMarker == kDeleteModeMarker)
        return LoginMode::Delete;
    if (m_owner.m_state.m_bindMarker == kBindModeMarker)
        return LoginMode::Bind;
    return LoginMode::Normal;
}

LoginWays::LoginWays(LoginController& owner)
    : m_owner(owner)
{
}

void LoginWays::resetGuestValues()
{
    guestValues() = GuestValues();
}

void LoginWays::enableGuestButton()
{
    m_owner.m_panel->setGuestButtonEnabled(true);
}

// ---- Sending and the reply's common steps

void LoginWays::sendLogin(const LoginChain& chain, const std::string& url, const std::string& body)
{
    const std::weak_ptr<LoginController> weak = m_owner.weakSelf();
    LoginRequests::post(
        url, body,
        [weak, chain](const std::optional<SdkValue>& object) {
            if (chain.kind == Self::kGuest && object && codeOf(object) == "1400" && object->find("sessionID") &&
                object->find("type"))
                keepGuestAccount(*object);
            if (const auto self = weak.lock())
                self->m_logins->applyLoginReply(chain, object);
        },
        [weak, chain](const std::string& error) {
            if (const auto self = weak.lock())
                self->m_logins->loginRequestFailed(chain, error);
        });
}

void LoginWays::applyLoginReply(const LoginChain& chain, const std::optional<SdkValue>& reply)
{
    const std::string success = chain.kind == Self::kAccount ? "1000" : "1400";
    const std::string code = codeOf(reply);
    const SdkValue* sessionId = reply ? reply->find("sessionID") : nullptr;
    const SdkValue* type = reply ? reply->find("type") : nullptr;
    if (code != success || !sessionId || !type) {
        if (code == success)
            gx::log("SDK login: a reply without \"sessionID\" or \"type\" is taken as a failure");
        if (chain.kind == Self::kFacebook && code == "-99")
            forgetRefusedFacebookToken(chain.secret);
        const std::string message =
            chain.kind == Self::kApple ? textOf(reply ? reply->find("msg") : nullptr) : failureMessage(reply);
        m_owner.showMessage(std::nullopt, message, std::nullopt, std::nullopt);
        postLoginFailure(message);
        m_owner.showLoginWaysAfterFailure();
        if (chain.kind == Self::kGuest)
            enableGuestButton();
        return;
    }
    m_owner.m_state.m_sessionId = sessionId->textForm();
    m_owner.m_state.m_loginType = type->textForm();

    if (chain.mode == LoginMode::Delete) {
        deleteAccountRequest();
        return;
    }
    if (chain.mode == LoginMode::Bind && chain.kind != Self::kAccount) {
        m_owner.m_state.m_bindMarker.clear();
        if (chain.kind == Self::kGuest)
            enableGuestButton();
        bindRequest();
        return;
    }
    if (chain.kind == Self::kGuest || chain.kind == Self::kFacebook)
        m_owner.m_state.m_bindMarker.clear();
    sessionStep(chain, chain.account, chain.kind == Self::kGuest ? guestValues().ps : chain.secret);
}

void LoginWays::loginRequestFailed(const LoginChain& chain, const std::string& error)
{
    m_owner.showMessage(std::nullopt, "error:" + error, std::string("Confirm"), std::nullopt);
    postLoginFailure("error:" + error);
    m_owner.showLoginWaysAfterFailure();
    if (chain.kind == Self::kGuest)
        enableGuestButton();
}

void LoginWays::postForm(
    const char* endpointKey, const sdk::SdkForm& body,
    std::function<void(LoginController&, const std::optional<SdkValue>&)> reply,
    std::function<void(LoginController&, const std::string&)> failure)
{
    const std::weak_ptr<LoginController> weak = m_owner.weakSelf();
    LoginRequests::postForm(
        endpointKey, body,
        [weak, reply](const std::optional<SdkValue>& object) {
            if (const auto self = weak.lock())
                reply(*self, object);
        },
        [weak, failure](const std::string& error) {
            if (const auto self = weak.lock())
                failure(*self, error);
        });
}

void LoginWays::sessionStep(const LoginChain& chain, const std::string& account,
                                  const std::string& secret)
{
    const sdk::SdkForm body = LoginRequests::sessionForm(m_owner.m_state);
    postForm(
        "hn_2", body,
        [chain, account, secret](LoginController& self, const std::optional<SdkValue>& reply) {
            self.m_logins->applySessionReply(chain, reply, account, secret);
        },
        [chain](LoginController& self, const std::string& error) { self.m_logins->sessionStepFailed(chain, error); });
}

void LoginWays::applySessionReply(const LoginChain& chain, const std::optional<SdkValue>& reply,
                                        const std::string& account, const std::string& secret)
{
    if (codeOf(reply) != kSessionSuccess) {
        m_owner.showMessage(std::nullopt, failureMessage(reply), std::nullopt, std::nullopt);
        postLoginFailure(failureMessage(reply));
        m_owner.showLoginWaysAfterFailure();
        if (chain.kind == Self::kGuest)
            enableGuestButton();
        return;
    }
    // The guest's account text is the name the session gave it.
    const SdkValue* cache = reply->find("toCacheInfo");
    const std::string accountText =
        chain.kind == Self::kGuest ? textOf(cache ? cache->find("username") : nullptr) : account;
    if (chain.kind == Self::kFacebook) {
        // At most one Facebook account stays saved: the completion adds the new one.
        std::vector<SdkValue> list = SavedAccounts::load();
        std::vector<SdkValue> kept;
        for (const SdkValue& entry : list) {
            if (textOf(entry.find("usertype")) != Self::kFacebook)
                kept.push_back(entry);
        }
        SavedAccounts::store(kept);
    }
    m_owner.m_completion->completeLogin(*reply, accountText, secret, chain.kind);
    if (chain.kind == Self::kFacebook)
        updateFacebookTokenTime();
    if (chain.kind == Self::kGuest)
        enableGuestButton();
}

void LoginWays::sessionStepFailed(const LoginChain& chain, const std::string& error)
{
    if (chain.kind == Self::kApple) {
        m_owner.showMessage(std::nullopt, error, std::nullopt, std::nullopt);
        postLoginFailure(error);
    } else {
        m_owner.showMessage(std::nullopt, "error:" + error, std::string("Confirm"), std::nullopt);
        postLoginFailure("error:" + error);
    }
    m_owner.showLoginWaysAfterFailure();
    if (chain.kind == Self::kGuest)
        enableGuestButton();
}

void LoginWays::updateFacebookTokenTime()
{
    const std::optional<SdkValue> stored = sdk::SdkDefaults::objectForKey(keys::kFacebookTokenTime);
    const std::string now = m_owner.m_state.m_serverNow.value_or(std::string());
    if (stored && !isBlank(textOf(stored))) {
        const int64_t period =
            SdkValue::text(m_owner.m_state.m_facebookValidSeconds.value_or(std::string())).integerValue();
        if (stored->integerValue() + period < SdkValue::text(now).integerValue())
            sdk::SdkDefaults::removeObject(keys::kFacebookTokenTime);
    }
    const std::optional<SdkValue> after = sdk::SdkDefaults::objectForKey(keys::kFacebookTokenTime);
    if (!after || textOf(after).empty())
        sdk::SdkDefaults::setObject(keys::kFacebookTokenTime, SdkValue::text(now));
}

// ---- Guest

void LoginWays::guestLogin()
{
    m_owner.m_panel->setGuestButtonEnabled(false);
    SdkReports().uploadEvent("gc_shiwan");
    loadGuestValues();
    const LoginChain chain{Self::kGuest, currentMode(), std::string(), std::string()};
    const std::optional<std::string> url = ProjectConfig().endpointURL("hn_3");
    if (!url) {
        loginRequestFailed(chain, "no endpoint \"hn_3\"");
        return;
    }
    const GuestValues& guest = guestValues();
    sdk::SdkForm body;
    body.add("isFirst", *guest.isFirst)
        .add("id", guest.id)
        .add("ps", guest.ps)
        .add("siteCode", guest.siteCode)
        .add("t", guest.t);
    LoginRequests::addGameFields(body, m_owner.m_state);
    sendLogin(chain, *url, body.encoded());
}

// ---- Account

void LoginWays::accountLoginTapped(sdk::Button& sender)
{
    const LoginMode mode = currentMode();
    if (sender.tag == Self::kLastAccountLoginTag) {
        const std::string shown = m_owner.m_panel->lastAccountName();
        const std::optional<std::string> shownEncrypted = SavedLogins::encrypted(shown, false);
        if (!shownEncrypted)
            return;
        bool matched = false;
        std::string userName;
        std::string secret;
        std::string userType;
        for (const SdkValue& entry : SavedAccounts::load()) {
            if (textOf(entry.find("username")) != *shownEncrypted && textOf(entry.find("name")) != shown)
                continue;
            matched = true;
            const std::string storedName = textOf(entry.find("username"));
            const std::string storedSecret = textOf(entry.find("password"));
            userName =
                storedName.empty() ? storedName : SavedLogins::decrypted(storedName, false).value_or(std::string());
            secret = storedSecret.empty() ? storedSecret
                                          : SavedLogins::decrypted(storedSecret, true).value_or(std::string());
            userType = textOf(entry.find("usertype"));
        }
        if (matched && userType == Self::kGuest)
            guestLogin();
        else if (matched && userType == Self::kFacebook)
            facebookLogin(secret, userName);
        else if (matched && userType == Self::kGameCenter)
            return;
        else if (matched && userType == Self::kApple)
            appleLoginWithServer(userName, secret);
        else
            accountRequest(userName, secret, mode);
        return;
    }

    std::string userName;
    std::string password;
    if (sender.tag == Self::kAutoLoginTag) {
        if (!isBlank(m_owner.m_state.m_pendingName)) {
            userName = m_owner.m_state.m_pendingName;
            password = m_owner.m_state.m_pendingPassword;
            m_owner.m_state.m_pendingName.clear();
            m_owner.m_state.m_pendingPassword.clear();
        } else {
            const AccountFormValues typed = m_owner.m_accountScreens->formValues();
            userName = typed.name;
            password = typed.password;
        }
    } else {
        userName = m_owner.m_panel->typedName();
        password = m_owner.m_panel->typedPassword();
    }
    typedAccountLogin(userName, password);
}

void LoginWays::typedAccountLogin(const std::string& userName, const std::string& password)
{
    const LoginMode mode = currentMode();
    if (const std::optional<std::string> message =
            firstFailure({{Rule::UserName, &userName}, {Rule::Password, &password}})) {
        m_owner.showMessage(std::nullopt, *message, std::string("Confirm"), std::nullopt);
        return;
    }
    accountRequest(userName, password, mode);
}

void LoginWays::accountRequest(const std::string& userName, const std::string& password,
                                     LoginMode mode)
{
    const std::optional<std::string> time = sdk::SdkSettings::value(sdk::SdkSettings::Setting::AccountTime);
    const std::optional<std::string> check = sdk::SdkSettings::value(sdk::SdkSettings::Setting::AccountCheck);
    if (!time || !check)
        return;
    // The account login does not look at the bind marker.
    const LoginChain chain{Self::kAccount, mode == LoginMode::Delete ? LoginMode::Delete : LoginMode::Normal, userName,
                           password};
    const std::optional<std::string> url = ProjectConfig().endpointURL("hn_5");
    if (!url) {
        loginRequestFailed(chain, "no endpoint \"hn_5\"");
        return;
    }
    sdk::SdkForm body;
    body.add("siteCode", "quintabrel")
        .add("ismobile", "yes")
        .add("t", *time)
        .add("ck", *check)
        .add("username", userName)
        .add("password", password);
    LoginRequests::addGameFields(body, m_owner.m_state);
    sendLogin(chain, *url, body.encoded());
}

// ---- Facebook

void LoginWays::facebookTapped()
{
    SdkReports().uploadEvent("gc_facebook");
    if (sdk::SocialLogin::currentAccessToken())
        sdk::SocialLogin::clearCurrentAccessToken();
    const std::weak_ptr<LoginController> weak = m_owner.weakSelf();
    sdk::SocialLogin::logIn({"public_profile", "email"}, [weak](const sdk::SocialLogin::LoginResult& result) {
        if (result.failed || result.cancelled)
            return;
        const std::optional<std::string> token = sdk::SocialLogin::currentAccessToken();
        if (!token)
            return;
        SdkValue parameters = SdkValue::dictionary();
        parameters.set("fields", SdkValue::text("id, name, email"));
        sdk::SocialLogin::graphRequest(
            "me", parameters, [weak](const std::optional<SdkValue>& graph, const std::string& error) {
                if (!graph || !error.empty())
                    return;
                const std::optional<std::string> current = sdk::SocialLogin::currentAccessToken();
                const std::string name = textOf(graph->find("name"));
                // The request goes from the main thread, where the controller's fields live.
                gx::MainDispatchQueue::async([weak, current, name] {
                    if (const auto self = weak.lock())
                        self->m_logins->facebookLogin(current.value_or(std::string()), name);
                });
            });
    });
}

void LoginWays::facebookLogin(const std::string& token, const std::string& name)
{
    const LoginChain chain{Self::kFacebook, currentMode(), name, token};
    const std::optional<std::string> url = ProjectConfig().endpointURL("hn_4");
    if (!url) {
        loginRequestFailed(chain, "no endpoint \"hn_4\"");
        return;
    }
    sdk::SdkForm body;
    body.add("access_token", token);
    LoginRequests::addGameFields(body, m_owner.m_state).add("appid", infoText("FacebookAppID"));
    sendLogin(chain, *url, body.encoded());
}

void LoginWays::forgetRefusedFacebookToken(const std::string& token)
{
    sdk::SdkDefaults::removeObject(keys::kFacebookToken);
    sdk::SdkDefaults::removeObject(keys::kFacebookName);
    const std::optional<std::string> refused = SavedLogins::encrypted(token, true);
    if (!refused)
        return;
    if (sdk::SdkDefaults::stringForKey(keys::kLastPassword) == refused) {
        for (const char* key : {keys::kLastUserName, keys::kLastPassword, keys::kLastUserType})
            sdk::SdkDefaults::removeObject(key);
    }
    std::vector<SdkValue> kept;
    for (const SdkValue& entry : SavedAccounts::load()) {
        if (textOf(entry.find("password")) != *refused)
            kept.push_back(entry);
    }
    SavedAccounts::store(kept);
}

// ---- Sign in with Apple

std::optional<SdkValue> LoginWays::appleSignInRecord()
{
    std::optional<SdkValue> record = KeychainSlots::loadItem(Self::kAppleRecordItem);
    if (record && record->isDictionary())
        return record;
    const std::optional<SdkValue> legacy = sdk::SdkDefaults::takeLegacyPlainCopy(Self::kAppleRecordItem);
    if (!legacy || !legacy->isDictionary())
        return std::nullopt;
    KeychainSlots::saveItem(Self::kAppleRecordItem, *legacy);
    return legacy;
}

void LoginWays::appleLogin()
{
    SdkReports().uploadEvent("gc_apple");
    if (const std::optional<SdkValue> record = appleSignInRecord()) {
        // The stored token is sent again as it is; a refusal rebuilds the panel.
        appleLoginWithServer(textOf(record->find("userID")), textOf(record->find("identityToken")));
        return;
    }
    if (sdk::systemMajorVersion() < 13) {
        m_owner.showMessage(std::nullopt, std::string("Apple login not available for this version"),
                    std::nullopt, std::nullopt);
        return;
    }
    const std::weak_ptr<LoginController> weak = m_owner.weakSelf();
    sdk::AppleIdProvider::performRequests([weak](const sdk::AppleIdAuthorization& authorization) {
        if (const auto self = weak.lock())
            self->m_logins->authorizationControllerDidComplete(authorization);
    });
}

void LoginWays::authorizationControllerDidComplete(const sdk::AppleIdAuthorization& authorization)
{
    long errorCode = authorization.errorCode;
    if (errorCode == 0 && authorization.user && !isUtf8(authorization.identityToken)) {
        gx::log("SDK Apple login: the identity token is not UTF-8; it is refused");
        errorCode = 1002;
    }
    if (errorCode != 0) {
        if (const char* message = appleErrorMessage(errorCode))
            m_owner.showMessage(std::nullopt, std::string(message), std::nullopt, std::nullopt);
        return;
    }
    if (!authorization.user)
        return;
    SdkValue record = SdkValue::dictionary();
    record.set("userID", SdkValue::text(*authorization.user));
    record.set("identityToken", SdkValue::text(authorization.identityToken));
    KeychainSlots::deleteItem(Self::kAppleRecordItem);
    KeychainSlots::saveItem(Self::kAppleRecordItem, record);
    appleLoginWithServer(*authorization.user, authorization.identityToken);
}

void LoginWays::appleLoginWithServer(const std::string& userId, const std::string& identityToken)
{
    const LoginChain chain{Self::kApple, currentMode(), userId, identityToken};
    const std::optional<std::string> url = ProjectConfig().endpointURL("hn_21");
    const std::optional<std::string> pattern = ProjectConfig().endpointURL("hn_22");
    const std::optional<std::string> body =
        pattern ? sdk::SdkForm::fillTemplate(*pattern,
                                             {userId, m_owner.m_state.m_packageName, identityToken,
                                              m_owner.m_state.m_language, m_owner.m_state.m_gameCode},
                                             "hn_22")
                : std::nullopt;
    if (!url || !body) {
        loginRequestFailed(chain, "the Apple login request cannot be made");
        return;
    }
    sendLogin(chain, *url, *body);
}

void LoginWays::registrationSession(const std::string& userName, const std::string& password)
{
    // The same session step as the logins', completing as an account login.
    const LoginChain chain{Self::kAccount, LoginMode::Normal, userName, password};
    sessionStep(chain, userName, password);
}

} // namespace sdk
