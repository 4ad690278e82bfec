#include "sdk/login/new_infection_ugly_currency.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/runtime/base/log.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/new_comet_pricy_phy.h"
#include "sdk/core/new_d_industrious.h"
#include "sdk/core/new_s_system.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_form.h"
#include "sdk/core/sdk_settings.h"
#include "sdk/login/login_parts.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/sign_in.h"
#include "sdk/platform/url_session.h"

// The login ways' requests and the session step they share.
//
// Threads: replies are parsed on the URL session's queue; everything they change (session fields, guest values and
// record, the markers, screens, messages, the next request) is applied in one step on the main queue, in the order
// the replies came. A chain carries the mode it started in, so a delete or bind chosen later never redirects a login
// already on its way.

using sdk::SdkValue;
using namespace sdk::login_parts;

namespace {

// The message the player was shown goes to whoever waits for the login (the scripts' door).
void postLoginFailure(const std::string& message)
{
    SdkValue info = SdkValue::dictionary();
    info.set("msg", SdkValue::text(message));
    sdk::NotificationCenter::post(NEW_InfectionUglyCurrency::kLoginFailedNotification, info);
}

constexpr const char kSavedAccounts[] = "OVZhangHaoXinXi";
constexpr const char kSessionSuccess[] = "1406";
constexpr const char kFacebookTokenTime[] = "facebooktokentime";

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
    return NEW_DIndustrious().NF_ConShiAndFoKong(text);
}

// Loads the guest values from the guest record, or the user-defaults fallback.
void loadGuestValues()
{
    GuestValues& guest = guestValues();
    const std::optional<SdkValue> stored = NEW_SSystem::ND_KChainLoad();
    const SdkValue* record =
        stored && stored->isArray() && stored->arrayValue().size() == 1 ? &stored->arrayValue()[0] : nullptr;
    const SdkValue* entries = record ? record->find("ShiWanLogin") : nullptr;
    if (record && !record->dictionaryValue().empty() && entries) {
        if (entries->isNull() || entries->arrayValue().empty()) {
            guest.isFirst = textOf(sdk::SdkDefaults::objectForKey("isFirst"));
            guest.id = textOf(sdk::SdkDefaults::objectForKey("id"));
            guest.ps = textOf(sdk::SdkDefaults::objectForKey("ps"));
            guest.siteCode = textOf(sdk::SdkDefaults::objectForKey("siteCode"));
            guest.t = textOf(sdk::SdkDefaults::objectForKey("t"));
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
    NEW_SSystem::ND_KChainDele();
    NEW_SSystem::ND_KChainSave(SdkValue::array({record}));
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
struct NEW_InfectionUglyCurrency::LoginChain
{
    std::string kind;
    LoginMode mode = LoginMode::Normal;
    /** The account text and secret handed on (the guest's come with the replies). */
    std::string account;
    std::string secret;
};

NEW_InfectionUglyCurrency::LoginMode NEW_InfectionUglyCurrency::currentMode() const
{
    if (NEW_ShanChuString == kDeleteModeMarker)
        return LoginMode::Delete;
    if (NB_WithbBangding == kBindModeMarker)
        return LoginMode::Bind;
    return LoginMode::Normal;
}

void NEW_InfectionUglyCurrency::resetGuestValues()
{
    guestValues() = GuestValues();
}

std::optional<std::string> NEW_InfectionUglyCurrency::encrypted(const std::string& text, bool passwordKey)
{
    const std::optional<std::string> key = sdk::SdkSettings::value(
        passwordKey ? sdk::SdkSettings::Setting::PasswordKeyText : sdk::SdkSettings::Setting::UserNameKeyText);
    if (!key)
        return std::nullopt;
    std::optional<std::string> out = NEW_CometPricyPhy::NH_AES128Encrypt(text, *key);
    if (!out)
        gx::log("SDK login: a saved-account text could not be enciphered");
    return out;
}

std::optional<std::string> NEW_InfectionUglyCurrency::decrypted(const std::string& hexText, bool passwordKey)
{
    const std::optional<std::string> key = sdk::SdkSettings::value(
        passwordKey ? sdk::SdkSettings::Setting::PasswordKeyText : sdk::SdkSettings::Setting::UserNameKeyText);
    if (!key)
        return std::nullopt;
    std::optional<std::string> out = NEW_CometPricyPhy::NH_AES128Decrypt(hexText, *key);
    if (!out)
        gx::log("SDK login: a saved-account text does not decipher; it is taken as empty");
    return out;
}

std::vector<SdkValue> NEW_InfectionUglyCurrency::savedAccountList()
{
    const std::optional<SdkValue> stored = sdk::SdkDefaults::objectForKey(kSavedAccounts);
    return stored && stored->isArray() ? stored->arrayValue() : std::vector<SdkValue>();
}

void NEW_InfectionUglyCurrency::storeSavedAccountList(const std::vector<SdkValue>& list)
{
    sdk::SdkDefaults::removeObject(kSavedAccounts);
    sdk::SdkDefaults::setObject(kSavedAccounts, SdkValue::array(list));
}

void NEW_InfectionUglyCurrency::enableGuestButton()
{
    if (NB_SwButton)
        NB_SwButton->enabled = true;
}

// ---- Sending and the reply's common steps

void NEW_InfectionUglyCurrency::sendLogin(const LoginChain& chain, const std::string& url, const std::string& body)
{
    const std::weak_ptr<NEW_InfectionUglyCurrency> weak = weakSelf();
    NEW_DIndustrious().NF_ConPostRequest(
        url, body,
        [weak, chain](const std::string& reply, const sdk::URLResponse&) {
            std::optional<SdkValue> object = NEW_DIndustrious::replyObject(reply);
            gx::MainDispatchQueue::async([weak, chain, object] {
                if (chain.kind == kGuest && object && codeOf(object) == "1400" && object->find("sessionID") &&
                    object->find("type"))
                    keepGuestAccount(*object);
                if (const auto self = weak.lock())
                    self->applyLoginReply(chain, object);
            });
        },
        [weak, chain](const std::string& error) {
            gx::MainDispatchQueue::async([weak, chain, error] {
                if (const auto self = weak.lock())
                    self->loginRequestFailed(chain, error);
            });
        });
}

void NEW_InfectionUglyCurrency::applyLoginReply(const LoginChain& chain, const std::optional<SdkValue>& reply)
{
    const std::string success = chain.kind == kAccount ? "1000" : "1400";
    const std::string code = codeOf(reply);
    const SdkValue* sessionId = reply ? reply->find("sessionID") : nullptr;
    const SdkValue* type = reply ? reply->find("type") : nullptr;
    if (code != success || !sessionId || !type) {
        if (code == success)
            gx::log("SDK login: a reply without \"sessionID\" or \"type\" is taken as a failure");
        if (chain.kind == kFacebook && code == "-99")
            forgetRefusedFacebookToken(chain.secret);
        const std::string message =
            chain.kind == kApple ? textOf(reply ? reply->find("msg") : nullptr) : failureMessage(reply);
        NB_TanchuAlertViewWithTle(std::nullopt, message, std::nullopt, std::nullopt);
        postLoginFailure(message);
        NB_LoginView();
        if (chain.kind == kGuest)
            enableGuestButton();
        return;
    }
    NB_SessionID = sessionId->textForm();
    NB_LoginType = type->textForm();

    if (chain.mode == LoginMode::Delete) {
        NEW_ShanChuQuest();
        return;
    }
    if (chain.mode == LoginMode::Bind && chain.kind != kAccount) {
        NB_WithbBangding.clear();
        if (chain.kind == kGuest)
            enableGuestButton();
        NB_LoginBdBtnAtion();
        return;
    }
    if (chain.kind == kGuest || chain.kind == kFacebook)
        NB_WithbBangding.clear();
    sessionStep(chain, chain.account, chain.kind == kGuest ? guestValues().ps : chain.secret);
}

void NEW_InfectionUglyCurrency::loginRequestFailed(const LoginChain& chain, const std::string& error)
{
    NB_TanchuAlertViewWithTle(std::nullopt, "error:" + error, std::string("Confirm"), std::nullopt);
    postLoginFailure("error:" + error);
    NB_LoginView();
    if (chain.kind == kGuest)
        enableGuestButton();
}

void NEW_InfectionUglyCurrency::postForm(
    const char* endpointKey, const sdk::SdkForm& body,
    std::function<void(NEW_InfectionUglyCurrency&, const std::optional<SdkValue>&)> reply,
    std::function<void(NEW_InfectionUglyCurrency&, const std::string&)> failure)
{
    const std::weak_ptr<NEW_InfectionUglyCurrency> weak = weakSelf();
    NEW_DIndustrious().postToEndpoint(
        endpointKey, body,
        [weak, reply](const std::string& bytes, const sdk::URLResponse&) {
            std::optional<SdkValue> object = NEW_DIndustrious::replyObject(bytes);
            gx::MainDispatchQueue::async([weak, reply, object] {
                if (const auto self = weak.lock())
                    reply(*self, object);
            });
        },
        [weak, failure](const std::string& error) {
            gx::MainDispatchQueue::async([weak, failure, error] {
                if (const auto self = weak.lock())
                    failure(*self, error);
            });
        });
}

void NEW_InfectionUglyCurrency::sessionStep(const LoginChain& chain, const std::string& account,
                                            const std::string& secret)
{
    sdk::SdkForm body;
    body.add("sitecode", NB_SiteCode)
        .add("os", "ios")
        .add("type", NB_LoginType)
        .add("SessionID_OV", NB_SessionID)
        .add("language", NB_Language)
        .add("gameCode", NB_GameCode)
        .add("packageName", NB_BaoMing)
        .add("packageVersion", infoText("CFBundleShortVersionString"))
        .add("onid", NEW_SSystem::deviceId());
    postForm(
        "hn_2", body,
        [chain, account, secret](NEW_InfectionUglyCurrency& self, const std::optional<SdkValue>& reply) {
            self.applySessionReply(chain, reply, account, secret);
        },
        [chain](NEW_InfectionUglyCurrency& self, const std::string& error) { self.sessionStepFailed(chain, error); });
}

void NEW_InfectionUglyCurrency::applySessionReply(const LoginChain& chain, const std::optional<SdkValue>& reply,
                                                  const std::string& account, const std::string& secret)
{
    if (codeOf(reply) != kSessionSuccess) {
        NB_TanchuAlertViewWithTle(std::nullopt, failureMessage(reply), std::nullopt, std::nullopt);
        postLoginFailure(failureMessage(reply));
        NB_LoginView();
        if (chain.kind == kGuest)
            enableGuestButton();
        return;
    }
    // The guest's account text is the name the session gave it.
    const SdkValue* cache = reply->find("toCacheInfo");
    const std::string accountText =
        chain.kind == kGuest ? textOf(cache ? cache->find("username") : nullptr) : account;
    if (chain.kind == kFacebook) {
        // At most one Facebook account stays saved: the completion adds the new one.
        std::vector<SdkValue> list = savedAccountList();
        std::vector<SdkValue> kept;
        for (const SdkValue& entry : list) {
            if (textOf(entry.find("usertype")) != kFacebook)
                kept.push_back(entry);
        }
        storeSavedAccountList(kept);
    }
    NB_LoginSuccess(*reply, accountText, secret, chain.kind);
    if (chain.kind == kFacebook)
        updateFacebookTokenTime();
    if (chain.kind == kGuest)
        enableGuestButton();
}

void NEW_InfectionUglyCurrency::sessionStepFailed(const LoginChain& chain, const std::string& error)
{
    if (chain.kind == kApple) {
        NB_TanchuAlertViewWithTle(std::nullopt, error, std::nullopt, std::nullopt);
        postLoginFailure(error);
    } else {
        NB_TanchuAlertViewWithTle(std::nullopt, "error:" + error, std::string("Confirm"), std::nullopt);
        postLoginFailure("error:" + error);
    }
    NB_LoginView();
    if (chain.kind == kGuest)
        enableGuestButton();
}

void NEW_InfectionUglyCurrency::updateFacebookTokenTime()
{
    const std::optional<SdkValue> stored = sdk::SdkDefaults::objectForKey(kFacebookTokenTime);
    const std::string now = NB_NowTheTime.value_or(std::string());
    if (stored && !isBlank(textOf(stored))) {
        const int64_t period = SdkValue::text(NB_ExcToTime.value_or(std::string())).integerValue();
        if (stored->integerValue() + period < SdkValue::text(now).integerValue())
            sdk::SdkDefaults::removeObject(kFacebookTokenTime);
    }
    const std::optional<SdkValue> after = sdk::SdkDefaults::objectForKey(kFacebookTokenTime);
    if (!after || textOf(after).empty())
        sdk::SdkDefaults::setObject(kFacebookTokenTime, SdkValue::text(now));
}

// ---- Guest

void NEW_InfectionUglyCurrency::NB_LoginSwBtn()
{
    if (NB_SwButton)
        NB_SwButton->enabled = false;
    NEW_DIndustrious().NF_NewUpLoadEventWithEventName("gc_shiwan");
    loadGuestValues();
    const LoginChain chain{kGuest, currentMode(), std::string(), std::string()};
    const std::optional<std::string> url = NEW_DIndustrious().endpointURL("hn_3");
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
        .add("t", guest.t)
        .add("language", NB_Language)
        .add("gameCode", NB_GameCode)
        .add("packageName", NB_BaoMing)
        .add("os", "ios");
    sendLogin(chain, *url, body.encoded());
}

// ---- Account

void NEW_InfectionUglyCurrency::NB_LoginPtBtnAction(sdk::Button& sender)
{
    const LoginMode mode = currentMode();
    if (sender.tag == kLastAccountLoginTag) {
        const std::string shown = NB_XianshiInLable ? NB_XianshiInLable->text : std::string();
        const std::optional<std::string> shownEncrypted = encrypted(shown, false);
        if (!shownEncrypted)
            return;
        bool matched = false;
        std::string userName;
        std::string secret;
        std::string userType;
        for (const SdkValue& entry : savedAccountList()) {
            if (textOf(entry.find("username")) != *shownEncrypted && textOf(entry.find("name")) != shown)
                continue;
            matched = true;
            const std::string storedName = textOf(entry.find("username"));
            const std::string storedSecret = textOf(entry.find("password"));
            userName = storedName.empty() ? storedName : decrypted(storedName, false).value_or(std::string());
            secret = storedSecret.empty() ? storedSecret : decrypted(storedSecret, true).value_or(std::string());
            userType = textOf(entry.find("usertype"));
        }
        if (matched && userType == kGuest)
            NB_LoginSwBtn();
        else if (matched && userType == kFacebook)
            NB_FaceBookLoginMethod(secret, userName);
        else if (matched && userType == kGameCenter)
            return;
        else if (matched && userType == kApple)
            NB_AppleLoginWithSever(userName, secret);
        else
            accountRequest(userName, secret, mode);
        return;
    }

    std::string userName;
    std::string password;
    if (sender.tag == kAutoLoginTag) {
        if (!isBlank(NB_Name)) {
            userName = NB_Name;
            password = NB_Password;
            NB_Name.clear();
            NB_Password.clear();
        } else {
            userName = fieldText(NB_NameField);
            password = fieldText(NB_PasswordField);
        }
    } else {
        userName = fieldText(NB_ZhangHaoField);
        password = fieldText(NB_MimaField);
    }
    typedAccountLogin(userName, password);
}

void NEW_InfectionUglyCurrency::typedAccountLogin(const std::string& userName, const std::string& password)
{
    const LoginMode mode = currentMode();
    if (const std::optional<std::string> message =
            firstFailure({{Rule::UserName, &userName}, {Rule::Password, &password}})) {
        NB_TanchuAlertViewWithTle(std::nullopt, *message, std::string("Confirm"), std::nullopt);
        return;
    }
    accountRequest(userName, password, mode);
}

void NEW_InfectionUglyCurrency::accountRequest(const std::string& userName, const std::string& password,
                                               LoginMode mode)
{
    const std::optional<std::string> time = sdk::SdkSettings::value(sdk::SdkSettings::Setting::AccountTime);
    const std::optional<std::string> check = sdk::SdkSettings::value(sdk::SdkSettings::Setting::AccountCheck);
    if (!time || !check)
        return;
    // The account login does not look at the bind marker.
    const LoginChain chain{kAccount, mode == LoginMode::Delete ? LoginMode::Delete : LoginMode::Normal, userName,
                           password};
    const std::optional<std::string> url = NEW_DIndustrious().endpointURL("hn_5");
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
        .add("password", password)
        .add("language", NB_Language)
        .add("gameCode", NB_GameCode)
        .add("packageName", NB_BaoMing)
        .add("os", "ios");
    sendLogin(chain, *url, body.encoded());
}

// ---- Facebook

void NEW_InfectionUglyCurrency::LoginFbBtn()
{
    NEW_DIndustrious().NF_NewUpLoadEventWithEventName("gc_facebook");
    if (sdk::SocialLogin::currentAccessToken())
        sdk::SocialLogin::clearCurrentAccessToken();
    const std::weak_ptr<NEW_InfectionUglyCurrency> weak = weakSelf();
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
                        self->NB_FaceBookLoginMethod(current.value_or(std::string()), name);
                });
            });
    });
}

void NEW_InfectionUglyCurrency::NB_FaceBookLoginMethod(const std::string& token, const std::string& name)
{
    const LoginChain chain{kFacebook, currentMode(), name, token};
    const std::optional<std::string> url = NEW_DIndustrious().endpointURL("hn_4");
    if (!url) {
        loginRequestFailed(chain, "no endpoint \"hn_4\"");
        return;
    }
    sdk::SdkForm body;
    body.add("access_token", token)
        .add("language", NB_Language)
        .add("gameCode", NB_GameCode)
        .add("packageName", NB_BaoMing)
        .add("os", "ios")
        .add("appid", infoText("FacebookAppID"));
    sendLogin(chain, *url, body.encoded());
}

void NEW_InfectionUglyCurrency::forgetRefusedFacebookToken(const std::string& token)
{
    sdk::SdkDefaults::removeObject("NB_Facebook_token");
    sdk::SdkDefaults::removeObject("NB_Facebook_Name");
    const std::optional<std::string> refused = encrypted(token, true);
    if (!refused)
        return;
    if (sdk::SdkDefaults::stringForKey("last_password") == refused) {
        for (const char* key : {"last_username", "last_password", "last_usertype"})
            sdk::SdkDefaults::removeObject(key);
    }
    std::vector<SdkValue> kept;
    for (const SdkValue& entry : savedAccountList()) {
        if (textOf(entry.find("password")) != *refused)
            kept.push_back(entry);
    }
    storeSavedAccountList(kept);
}

// ---- Sign in with Apple

std::optional<SdkValue> NEW_InfectionUglyCurrency::appleSignInRecord()
{
    std::optional<SdkValue> record = NEW_SSystem::ND_Load(kAppleRecordItem);
    if (record && record->isDictionary())
        return record;
    const std::optional<SdkValue> legacy = sdk::SdkDefaults::takeLegacyPlainCopy(kAppleRecordItem);
    if (!legacy || !legacy->isDictionary())
        return std::nullopt;
    NEW_SSystem::ND_Save(kAppleRecordItem, *legacy);
    return legacy;
}

void NEW_InfectionUglyCurrency::NB_AppleLogin()
{
    NEW_DIndustrious().NF_NewUpLoadEventWithEventName("gc_apple");
    if (const std::optional<SdkValue> record = appleSignInRecord()) {
        // The stored token is sent again as it is; a refusal rebuilds the panel.
        NB_AppleLoginWithSever(textOf(record->find("userID")), textOf(record->find("identityToken")));
        return;
    }
    if (sdk::systemMajorVersion() < 13) {
        NB_TanchuAlertViewWithTle(std::nullopt, std::string("Apple login not available for this version"),
                                  std::nullopt, std::nullopt);
        return;
    }
    const std::weak_ptr<NEW_InfectionUglyCurrency> weak = weakSelf();
    sdk::AppleIdProvider::performRequests([weak](const sdk::AppleIdAuthorization& authorization) {
        if (const auto self = weak.lock())
            self->authorizationControllerDidComplete(authorization);
    });
}

void NEW_InfectionUglyCurrency::authorizationControllerDidComplete(const sdk::AppleIdAuthorization& authorization)
{
    long errorCode = authorization.errorCode;
    if (errorCode == 0 && authorization.user && !isUtf8(authorization.identityToken)) {
        gx::log("SDK Apple login: the identity token is not UTF-8; it is refused");
        errorCode = 1002;
    }
    if (errorCode != 0) {
        if (const char* message = appleErrorMessage(errorCode))
            NB_TanchuAlertViewWithTle(std::nullopt, std::string(message), std::nullopt, std::nullopt);
        return;
    }
    if (!authorization.user)
        return;
    SdkValue record = SdkValue::dictionary();
    record.set("userID", SdkValue::text(*authorization.user));
    record.set("identityToken", SdkValue::text(authorization.identityToken));
    NEW_SSystem::ND_Delete(kAppleRecordItem);
    NEW_SSystem::ND_Save(kAppleRecordItem, record);
    NB_AppleLoginWithSever(*authorization.user, authorization.identityToken);
}

void NEW_InfectionUglyCurrency::NB_AppleLoginWithSever(const std::string& userId, const std::string& identityToken)
{
    const LoginChain chain{kApple, currentMode(), userId, identityToken};
    NEW_DIndustrious utility;
    const std::optional<std::string> url = utility.endpointURL("hn_21");
    const std::optional<std::string> pattern = utility.endpointURL("hn_22");
    const std::optional<std::string> body =
        pattern ? sdk::SdkForm::fillTemplate(*pattern, {userId, NB_BaoMing, identityToken, NB_Language, NB_GameCode},
                                             "hn_22")
                : std::nullopt;
    if (!url || !body) {
        loginRequestFailed(chain, "the Apple login request cannot be made");
        return;
    }
    sendLogin(chain, *url, *body);
}

void NEW_InfectionUglyCurrency::registrationSession(const std::string& userName, const std::string& password)
{
    // The same session step as the logins', completing as an account login.
    const LoginChain chain{kAccount, LoginMode::Normal, userName, password};
    sessionStep(chain, userName, password);
}
