/*
 * Carries out parsed script requests and answers them by handle through
 * SDKDelegate::proxyCallback. Events and role information are answered before their handler
 * returns. Login, pay and the review state park the handle beside a notification observer in a
 * mutex-guarded holder that lasts for the process, and the notification answers later. When that
 * happens the observer's token is moved out under the lock and dropped outside it. A logout
 * request just waits for notifyLogout.
 */
#include "sdk/bridge/script_request_handlers.h"

#include "gx/base/log.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/base/sdk_value.h"
#include "sdk/entry/publisher_sdk.h"
#include "sdk/login/login_controller.h"
#include "sdk/platform/notification_center.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/platform/ui_view.h"
#include "sdk/store/web_shop_page.h"
#include "sdk/store/store_purchases.h"
#include "sdk/web/support_page.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>


namespace sdk {

namespace {

// One login-success observer per pending "login" request, removed once the request is answered.
struct LoginObservers
{
    std::mutex mutex;
    std::map<SDKRequestHandle, sdk::NotificationCenter::Token> tokens;
};

LoginObservers& loginObservers()
{
    // Allocated once and never deleted, so no destructor drops tokens at exit, when the
    // notification centre may already be gone; stateWaiter and payObservers do the same.
    static LoginObservers* s_observers = new LoginObservers();
    return *s_observers;
}

// The requests waiting for the review state, and the one observer of the user defaults that wakes them.
struct StateWaiter
{
    std::mutex mutex;
    std::vector<SDKRequestHandle> waiting;
    sdk::NotificationCenter::Token token;
};

StateWaiter& stateWaiter()
{
    static StateWaiter* s_waiter = new StateWaiter();
    return *s_waiter;
}

std::optional<std::string> storedState()
{
    const std::optional<SdkValue> state = sdk::SdkDefaults::objectForKey(PublisherSdk::kStateKey);
    if (!state)
        return std::nullopt;
    return state->textForm();
}

// Answers every waiting request once "State" is there, and stops listening.
void wakeStateWaiters()
{
    const std::optional<std::string> state = storedState();
    // The observer is not tied to one key, so a change elsewhere in the defaults also lands here,
    // and the waiters then stay put.
    if (!state)
        return;
    std::vector<SDKRequestHandle> answered;
    sdk::NotificationCenter::Token token;
    {
        StateWaiter& w = stateWaiter();
        std::lock_guard<std::mutex> lock(w.mutex);
        // The swap empties the shared list under the lock, so if the observer and reviewState wake
        // at the same time, one gets the handles and the other an empty vector.
        answered.swap(w.waiting);
        token = std::move(w.token);
    }
    // Listening ends before the callbacks run and with the mutex free: on the main thread a script
    // callback may call straight back into reviewState, which locks it.
    token.reset();
    for (const SDKRequestHandle handle : answered)
        SDKDelegate::proxyCallback(handle, *state);
}

// The two outcome observers of each pending "pay" request, removed once it is answered.
struct PayObservers
{
    std::mutex mutex;
    std::map<SDKRequestHandle, std::vector<sdk::NotificationCenter::Token>> tokens;
};

PayObservers& payObservers()
{
    static PayObservers* s_observers = new PayObservers();
    return *s_observers;
}

void answerPay(SDKRequestHandle handle, const char* answer)
{
    // Declared outside the block so that the tokens are dropped after the lock is released and the
    // answer has gone out. Taking the pair also ends the observer of the other outcome, so a later
    // failure notice cannot reach a request that succeeded.
    std::vector<sdk::NotificationCenter::Token> ended;
    {
        PayObservers& o = payObservers();
        std::lock_guard<std::mutex> lock(o.mutex);
        const auto it = o.tokens.find(handle);
        if (it != o.tokens.end()) {
            ended = std::move(it->second);
            o.tokens.erase(it);
        }
    }
    SDKDelegate::proxyCallback(handle, answer);
}

// Puts the screen over the game: a child of the root view controller, its view over the root view.
void attach(const std::shared_ptr<sdk::ViewController>& screen, const char* what)
{
    const std::shared_ptr<sdk::ViewController> root = sdk::Window::applicationWindow()->rootViewController();
    if (!root) {
        gx::log("SDKImpl: no root view controller to show the %s on", what);
        return;
    }
    root->addChildViewController(screen);
    root->view()->addSubview(screen->view());
}

bool loginScreenShown(const std::shared_ptr<sdk::ViewController>& root)
{
    for (const auto& child : root->childViewControllers()) {
        if (dynamic_cast<LoginController*>(child.get()))
            return true;
    }
    return false;
}

// One observer for the process: tells the scripts the failure's message while a request of the function waits.
void relayFailures(const char* notification, const char* messageKey, const char* funcName, const char* scriptFunction)
{
    // Kept for the process, never destroyed: the notification centre may be gone first at exit.
    static std::mutex* s_mutex = new std::mutex();
    // Keyed by notification name, so the first call for a name decides its relay. The lambda keeps
    // the three pointers, not their text, so they must stay valid for the whole process, as
    // literals and static constants do.
    static auto* s_tokens = new std::map<std::string, sdk::NotificationCenter::Token>();
    std::lock_guard<std::mutex> lock(*s_mutex);
    if (s_tokens->count(notification))
        return;
    (*s_tokens)[notification] = sdk::NotificationCenter::addObserver(
        notification, [messageKey, funcName, scriptFunction](const sdk::Notification& n) {
            const SdkValue* message = n.userInfo ? n.userInfo->find(messageKey) : nullptr;
            // The message is passed on once however many requests of the function wait, and none
            // of them is ended here.
            if (!message || SDKDelegate::getProxyCallbackByName(funcName).empty())
                return;
            SDKDelegate::callLua(scriptFunction, message->textForm());
        });
}

} // namespace

std::optional<SdkValue> ScriptRequestHandlers::parseBundleJson(const std::string& bundle)
{
    // Plain text such as game is not JSON and gives nothing, and so does a valid array such as
    // [1]. The raw text stays readable through SDKDelegate::getRequest, as notifyLogout needs.
    std::optional<SdkValue> value = SdkValue::fromJson(bundle);
    if (!value || !value->isDictionary())
        return std::nullopt;
    return value;
}

void ScriptRequestHandlers::login(const ScriptRequest& request)
{
    const SDKRequestHandle handle = request.handle;
    gx::log("SDKImpl::login --------------");
    relayFailures(LoginController::kLoginFailedNotification, "msg", "login", kLoginFailedScriptFunction);
    // Each waiting request has its own observer and the handler checks no handle in the
    // notification, so one completed login answers all of them. Registering before the screen is
    // shown means its outcome cannot come first.
    sdk::NotificationCenter::Token token =
        sdk::NotificationCenter::addObserver(kLoginSuccessNotification, [handle](const sdk::Notification& n) {
            onLoginSuccess(handle, n);
            // Holds the token until the lambda ends, so the observer is not removed while the
            // captured handle is still in use.
            sdk::NotificationCenter::Token ended;
            {
                LoginObservers& o = loginObservers();
                std::lock_guard<std::mutex> lock(o.mutex);
                const auto it = o.tokens.find(handle);
                if (it != o.tokens.end()) {
                    ended = std::move(it->second);
                    o.tokens.erase(it);
                }
            }
        });
    {
        LoginObservers& o = loginObservers();
        std::lock_guard<std::mutex> lock(o.mutex);
        o.tokens[handle] = std::move(token);
    }
    // One login screen at a time: a second request waits for the same login.
    const std::shared_ptr<sdk::ViewController> root = sdk::Window::applicationWindow()->rootViewController();
    if (!root) {
        gx::log("SDKImpl::login: no root view controller to show the login screen on");
        return;
    }
    if (loginScreenShown(root))
        return;
    const std::shared_ptr<LoginController> screen = PublisherSdk().makeLoginController();
    // Being a child of the root is what lets loginScreenShown find this screen when the next
    // request comes.
    root->addChildViewController(screen);
    root->view()->addSubview(screen->view());
}

std::optional<std::string> ScriptRequestHandlers::loginAnswer(const std::optional<SdkValue>& info)
{
    static const std::pair<const char*, const char*> kMembers[] = {
        {"version", "version"}, {"ck", "ck"}, {"passport", "passport"}, {"t", "t"}, {"site_code", "sitecode"},
    };
    std::string json;
    for (const auto& member : kMembers) {
        const SdkValue* value = info ? info->find(member.second) : nullptr;
        // Stops instead of skipping: with version 3, ck 7, no passport and t 9, the answer holds
        // version and ck, and t is left out. If version is missing, the answer is {}.
        if (!value)
            break;
        const std::optional<std::string> text = value->toJson();
        if (!text)
            return std::nullopt;
        // The first member opens the object and later ones put the comma before themselves, so
        // none is left trailing wherever the loop stops.
        json += std::string(json.empty() ? "{\n" : ",\n") + "  \"" + member.first + "\" : " + *text;
    }
    return json.empty() ? std::string("{}") : json + "\n}";
}

void ScriptRequestHandlers::onLoginSuccess(SDKRequestHandle handle, const sdk::Notification& notification)
{
    const SdkValue* passport = notification.userInfo ? notification.userInfo->find("passport") : nullptr;
    // Kept before the answer goes out, because on the main thread the script's callback runs
    // inside proxyCallback and may start a pay that reads it. Without a passport in the
    // notification the earlier one stays.
    if (passport)
        SDKDelegate::setKeptPassport(passport->textForm());
    const std::optional<std::string> answer = loginAnswer(notification.userInfo);
    SDKDelegate::proxyCallback(handle, answer ? *answer : std::string("error"));
}

// The dispatcher has already put the request in the pending set, where notifyLogout finds it by
// name; an answer here would remove it too early.
void ScriptRequestHandlers::logout(const ScriptRequest&)
{
}

void ScriptRequestHandlers::switchAccount(const ScriptRequest& request)
{
    const SDKRequestHandle handle = request.handle;
    notifyLogout();
    SDKDelegate::proxyCallback(handle, "ok");
}

void ScriptRequestHandlers::notifyLogout()
{
    // A snapshot, oldest first. Callbacks run below may register new logout requests, and this
    // pass does not touch those.
    std::vector<SDKRequestHandle> pending = SDKDelegate::getProxyCallbackByName("logout");
    if (pending.empty())
        return;
    auto chosen = pending.begin();
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        const std::optional<SDKProxyRequest> request = SDKDelegate::getRequest(*it);
        // The raw bundle text is compared, not JSON. If handles 3 (empty bundle), 5 ("game") and 8
        // ("game") wait, 5 gets "ok" and 3 and 8 are deleted.
        if (request && request->bundle == "game") {
            chosen = it;
            break;
        }
    }
    SDKDelegate::proxyCallback(*chosen, "ok");
    pending.erase(chosen);
    for (const SDKRequestHandle handle : pending)
        SDKDelegate::proxyCallbackDelete(handle);
}

void ScriptRequestHandlers::trackEvent(const ScriptRequest& request)
{
    const SDKRequestHandle handle = request.handle;
    const std::optional<SdkValue>& bundle = request.bundle;
    PublisherSdk().uploadEvent(SdkValue::textForm(bundle ? bundle->find("event") : nullptr));
    SDKDelegate::proxyCallback(handle, "ok");
}

void ScriptRequestHandlers::commitRoleInfo(const ScriptRequest& request)
{
    const SDKRequestHandle handle = request.handle;
    const std::optional<SdkValue>& bundle = request.bundle;
    if (!bundle) {
        gx::log("SDKImpl::commitRoleInfo: the bundle is not a JSON object");
        SDKDelegate::proxyCallback(handle, "error");
        return;
    }
    // Area 12 gives "fkdjxen12". pay builds its server code the same way, and changing one alone
    // would make the two name the same area differently.
    const std::string serverCode = "fkdjxen" + SdkValue::textForm(bundle->find("area_id"));
    const std::string roleId = SdkValue::textForm(bundle->find("user_id"));
    const std::string level = SdkValue::textForm(bundle->find("level"));
    const SdkValue* type = bundle->find("upload_type");
    // A type that is absent or not a text becomes empty, matches no branch below and is still
    // answered "ok".
    const std::string uploadType = type && type->isText() ? type->textValue() : std::string();
    if (uploadType == "EnterServer") {
        PublisherSdk entry;
        entry.recordRole(serverCode, roleId, level);
        entry.uploadEvent("role_login");
    } else if (uploadType == "CreateRole") {
        PublisherSdk entry;
        entry.recordRole(serverCode, roleId, level);
        entry.uploadEvent("register");
        entry.uploadEvent("role_login");
    } else if (uploadType == "LevelUp") {
        PublisherSdk().recordRole(serverCode, roleId, level);
    } else if (uploadType == "NewbieGuideEnd") {
        PublisherSdk().uploadEvent("tutorial_complete");
    }
    SDKDelegate::proxyCallback(handle, "ok");
}

void ScriptRequestHandlers::reviewState(const ScriptRequest& request)
{
    const SDKRequestHandle handle = request.handle;
    if (const std::optional<std::string> state = storedState()) {
        SDKDelegate::proxyCallback(handle, *state);
        return;
    }
    {
        // This block must end before wakeStateWaiters is called, since that takes the same
        // non-recursive mutex and would deadlock.
        StateWaiter& w = stateWaiter();
        std::lock_guard<std::mutex> lock(w.mutex);
        w.waiting.push_back(handle);
        if (!w.token.isActive()) {
            w.token = sdk::NotificationCenter::addObserver(sdk::SdkDefaults::kDidChangeNotification,
                                                           [](const sdk::Notification&) { wakeStateWaiters(); });
        }
    }
    // Stored between the first look and the observer's registration.
    wakeStateWaiters();
}

size_t ScriptRequestHandlers::waitingForState()
{
    StateWaiter& w = stateWaiter();
    std::lock_guard<std::mutex> lock(w.mutex);
    // Falls to zero as soon as a wake-up takes the list, which is before its answers have gone
    // out.
    return w.waiting.size();
}

void ScriptRequestHandlers::pay(const ScriptRequest& request)
{
    const SDKRequestHandle handle = request.handle;
    const std::optional<SdkValue>& bundle = request.bundle;
    if (!bundle) {
        gx::log("SDKImpl::pay: the bundle is not a JSON object");
        SDKDelegate::proxyCallback(handle, "error");
        return;
    }
    relayFailures(StorePurchases::kFailedNotification, "key", "pay", kPayFailedScriptFunction);
    // The outcome handlers look at no handle in the notification: if two pay requests wait, one
    // shop result answers both. Both observers are in place before the shop is shown.
    sdk::NotificationCenter::Token success = sdk::NotificationCenter::addObserver(
        WebShopPage::kSuccessNotification, [handle](const sdk::Notification&) {
            gx::log("APPSTROE_NEIGOU_SUCCESS");
            answerPay(handle, "ok");
        });
    sdk::NotificationCenter::Token failed = sdk::NotificationCenter::addObserver(
        WebShopPage::kFailedNotification, [handle](const sdk::Notification&) {
            gx::log("APPSTORE_NEIGOU_fAILED");
            answerPay(handle, "error");
        });
    {
        PayObservers& o = payObservers();
        std::lock_guard<std::mutex> lock(o.mutex);
        std::vector<sdk::NotificationCenter::Token>& tokens = o.tokens[handle];
        tokens.push_back(std::move(success));
        tokens.push_back(std::move(failed));
    }
    // Empty until setKeptPassport has been called in this process, which onLoginSuccess does.
    const std::string passport = SDKDelegate::keptPassport();
    const std::string serverCode = "fkdjxen" + SdkValue::textForm(bundle->find("area_id"));
    gx::log("severCode is %s", serverCode.c_str());
    const std::shared_ptr<WebShopPage> shop = PublisherSdk().makeShopPage(
        passport, SdkValue::textForm(bundle->find("productID")), serverCode,
        SdkValue::textForm(bundle->find("extInfo")), SdkValue::textForm(bundle->find("roleId")),
        SdkValue::textForm(bundle->find("productName")));
    attach(shop, "shop");
}

void ScriptRequestHandlers::openSupport(const ScriptRequest& request)
{
    const SDKRequestHandle handle = request.handle;
    // Three cases reach the page: "0" without a readable bundle, the text of "vip" when it is
    // there, and no value at all for a readable bundle that lacks it.
    std::optional<std::string> vipLevel = std::string("0");
    if (const std::optional<SdkValue>& bundle = request.bundle) {
        const SdkValue* vip = bundle->find("vip");
        vipLevel = vip ? std::optional<std::string>(vip->textForm()) : std::nullopt;
    }
    attach(PublisherSdk().makeSupportPage(vipLevel), "customer-service page");
    SDKDelegate::proxyCallback(handle, "ok");
}

} // namespace sdk
