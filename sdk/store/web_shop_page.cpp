/*
 * Shows a web shop page and turns what the page and the store report into a success or failure
 * notification. The purchase fields must be set before the view loads, because the address is
 * built from them then. The page drives the flow by script messages: "pay" asks the order server
 * for an order, and a good reply stores the order's context and starts the store purchase. Order
 * errors travel through the store's own failure notification, so both kinds end in purchaseFailed.
 * m_ended marks a shop that has left the screen, and the store callbacks check it before acting.
 */
#include "sdk/store/web_shop_page.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/text_cipher.h"
#include "sdk/core/input_rules.h"
#include "sdk/core/project_config.h"
#include "sdk/core/sdk_alerts.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/core/sdk_requests.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_form.h"
#include "sdk/core/sdk_settings.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/platform/url_session.h"
#include "sdk/store/store_purchases.h"
#include "sdk/web/web_page_support.h"
#include "sdk/core/stored_keys.h"
#include "sdk/core/stored_records.h"


namespace sdk {

namespace {

constexpr const char kOrderRefusedMessage[] = "The order was refused";
// What a navigation the page itself stopped reports; it is no failure of the shop.
constexpr const char kCancelledNavigation[] = "cancelled";

std::string shopValueText(const std::optional<SdkValue>& value)
{
    return SdkValue::textForm(value ? &*value : nullptr);
}

} // namespace

void WebShopPage::viewDidLoad()
{
    m_sendState = "0";
    view()->backgroundColor = sdk::Color::clearColor();
    view()->opaque = false;
    // The callbacks hold the shop weakly because the shop holds their tokens; a strong reference
    // could keep it alive while it is subscribed. The shop must be owned by a shared_ptr, or the
    // lock yields null and the callbacks do nothing.
    const std::weak_ptr<WebShopPage> weak =
        std::static_pointer_cast<WebShopPage>(weak_from_this().lock());
    m_successToken = sdk::NotificationCenter::addObserver(StorePurchases::kSuccessNotification,
                                                          [weak](const sdk::Notification& notification) {
                                                              if (const auto self = weak.lock())
                                                                  self->purchaseSucceeded(notification);
                                                          });
    m_failedToken = sdk::NotificationCenter::addObserver(StorePurchases::kFailedNotification,
                                                         [weak](const sdk::Notification& notification) {
                                                             if (const auto self = weak.lock())
                                                                 self->purchaseFailed(notification);
                                                         });
    loadShop(m_passport, m_productId, m_serverCode, m_param, m_roleId, m_itemName);
}

std::optional<std::string> WebShopPage::shopAddress(const std::string& passport,
                                                    const std::string& productId,
                                                                      const std::string& serverCode,
                                                                      const std::string& param,
                                                                      const std::string& roleId,
                                                                      const std::string& itemName)
{
    const std::optional<std::string> base = ProjectConfig().endpointURL("hn_24");
    if (!base)
        return std::nullopt;
    // An address shorter than eight characters, even an empty one, simply compares unequal, so no
    // length check is needed first.
    if (base->compare(0, 8, "https://") != 0) {
        gx::log("SDK shop: \"hn_24\" is not an https address; the shop page is not loaded");
        return std::nullopt;
    }
    const SdkProjectFields fields = ProjectConfig().projectFieldTexts();
    const UserRecord record = UserRecord::load();
    const std::optional<std::string> agreed = sdk::SdkDefaults::stringForKey(keys::kShopAgreed);
    sdk::SdkForm query;
    // "target" is "2" when the stored flag is "1", and "1" otherwise, also when there is no flag.
    // The page's "pay" sets the flag after this address is built, so the shop that first sets it
    // was itself loaded with "1".
    query.add("itemCode", productId)
        .add("siteCode", fields.siteCode)
        .add("gameCode", fields.gameCode)
        .add("serverCode", serverCode)
        .add("packageName", fields.packageName)
        .add("language", fields.language)
        .add("os", "ios")
        .add("roleid", roleId)
        .add("tokenParam", param)
        .add("level", record.find("glevel"))
        .add("target", agreed && *agreed == "1" ? "2" : "1")
        .add("desc", itemName)
        .add("version", shopValueText(sdk::Bundle::infoValue("CFBundleShortVersionString")))
        .add("passport", passport)
        .add("DeviceID", DeviceModel().modelName())
        .add("onid", KeychainSlots::deviceId());
    return *base + query.encoded();
}

void WebShopPage::loadShop(const std::string& passport, const std::string& productId,
                           const std::string& serverCode, const std::string& param,
                                                 const std::string& roleId, const std::string& itemName)
{
    const auto self = std::static_pointer_cast<WebShopPage>(weak_from_this().lock());
    sdk::WebViewConfiguration configuration;
    configuration.minimumFontSize = 20.0;
    // Each name needs its branch in didReceiveScriptMessage, and the handlers go into the
    // configuration before the web view is constructed from it.
    for (const char* name : {"pay", "close", "AP_ShiJian", "send"})
        configuration.addScriptMessageHandler(self, name);
    const sdk::Rect bounds = view()->bounds();
    m_webView = std::make_shared<sdk::WebView>(sdk::Rect{0.0, 0.0, bounds.width, bounds.height}, configuration);
    view()->addSubview(m_webView);
    m_webView->backgroundColor = sdk::Color::clearColor();
    m_webView->opaque = false;
    m_webView->uiDelegate = self;
    m_webView->navigationDelegate = self;

    // Kept before loading starts, because didReceiveScriptMessage checks each message's source
    // against it. Without a usable address it is empty text.
    m_loadedURL = shopAddress(passport, productId, serverCode, param, roleId, itemName).value_or(std::string());
    m_webView->loadRequest(m_loadedURL);

    // The button sits on the web view, not on the controller's view, so it goes away with the page
    // when "pay" removes the web view.
    const std::weak_ptr<WebShopPage> weak = self;
    m_webView->addSubview(sdk::makeCloseButton("hn_sc", "quxiaoButton", [weak] {
        if (const auto shop = weak.lock())
            shop->cancelTapped();
    }));
}

void WebShopPage::didReceiveScriptMessage(sdk::WebView&, const sdk::ScriptMessage& message)
{
    if (!sdk::isMessageFromPage(message, m_loadedURL)) {
        gx::log("SDK shop: message \"%s\" from another frame or address is ignored", message.name.c_str());
        return;
    }
    if (message.name == "pay") {
        if (sdk::SdkDefaults::stringForKey(keys::kShopAgreed).value_or(std::string()) != "1")
            sdk::SdkDefaults::setObject(keys::kShopAgreed, SdkValue::text("1"));
        // With no order address, placeOrder calls orderReply before it returns, but that failure
        // is posted from the queue, so the web view is already off the screen when the alert
        // appears.
        placeOrder(m_passport, m_productId, m_serverCode, m_param, m_roleId);
        if (m_webView)
            m_webView->removeFromSuperview();
    } else if (message.name == "send") {
        // From here on cancelTapped reports success instead of failure.
        m_sendState = "1";
        if (m_webView)
            m_webView->backgroundColor = sdk::Color::whiteColor();
    } else if (message.name == "close") {
        leaveScreen();
        postFailed();
    } else if (message.name == "AP_ShiJian") {
        const std::optional<SdkValue> body = SdkValue::fromJson(message.body);
        const SdkValue* params = body ? body->find("params") : nullptr;
        if (!params || !params->isDictionary()) {
            gx::log("SDK shop: \"AP_ShiJian\" without its parameters is ignored");
            return;
        }
        SdkValue event = SdkValue::dictionary();
        // The key spellings differ between page and report: "roleID" is sent as "roleid" and
        // "ServerCode" as "severCode". The currency is a fixed "USD", not read from the message.
        event.set("passport", SdkValue::text(SdkValue::textForm(params->find("passport"))));
        event.set("roleid", SdkValue::text(SdkValue::textForm(params->find("roleID"))));
        event.set("money", SdkValue::text(SdkValue::textForm(params->find("money"))));
        event.set("Currency", SdkValue::text("USD"));
        event.set("severCode", SdkValue::text(SdkValue::textForm(params->find("ServerCode"))));
        SdkReports().uploadEvent("purchase", event);
    }
}

// While the shop exists, each way out leads to orderReply: directly when no address can be built,
// otherwise from the main queue once the request is over. The indicator goes up first and stays
// until hideLoading, which both outcomes reach.
void WebShopPage::placeOrder(const std::string& passport, const std::string& productId,
                             const std::string& serverCode, const std::string& param,
                                                        const std::string& roleId)
{
    showLoading();
    const SdkProjectFields fields = ProjectConfig().projectFieldTexts();
    const std::optional<std::string> pattern = ProjectConfig().endpointURL("hn_9");
    // The values carry no names, so their order has to match the places in the "hn_9" pattern,
    // from passport as the first to param as the eleventh. An unset Omid goes in as empty text,
    // which keeps param in its place.
    const std::optional<std::string> url =
        pattern ? sdk::SdkForm::fillTemplate(*pattern,
                                             {passport, productId, fields.siteCode,
                                              fields.gameCode, serverCode,
                                              fields.packageName,
                                              fields.language, roleId,
                                              KeychainSlots::deviceId(),
                                              sdk::SdkSettings::value(sdk::SdkSettings::Setting::Omid)
                                                  .value_or(std::string()),
                                              param},
                                             "\"hn_9\"")
                : std::nullopt;
    if (!url) {
        orderReply(std::nullopt);
        return;
    }
    // In the background: the frame loop goes on while the order server answers.
    sdk::URLRequest request;
    request.url = *url;
    request.timeoutSeconds = SdkRequests::kPostTimeoutSeconds;
    const std::weak_ptr<WebShopPage> weak =
        std::static_pointer_cast<WebShopPage>(weak_from_this().lock());
    // The weak reference is locked only after the hop to the main queue, so the session's callback
    // touches no member. A request that did not complete passes on no text, which orderReply
    // treats like an unreadable reply.
    sdk::URLSession::dataTask(std::move(request), [weak](const sdk::URLResponse& response) {
        std::optional<std::string> reply;
        if (response.completed)
            reply = response.body;
        gx::MainDispatchQueue::async([weak, reply] {
            if (const auto self = weak.lock())
                self->orderReply(reply);
            else
                gx::log("SDK shop: the order reply came after the shop was gone");
        });
    });
}

// Starts the store purchase only when each check on the reply passes. It reads the m_ fields, not
// the values given to placeOrder, so those fields must stay unchanged while the request runs.
void WebShopPage::orderReply(const std::optional<std::string>& bytes)
{
    // Reports through the store's notification, which this shop observes itself. For example,
    // fail("OrderId nil") posts {"key": "OrderId nil"}, purchaseFailed shows that text, and 2.0
    // seconds later the shop announces its failure and closes.
    const auto fail = [](const std::string& message) {
        SdkValue info = SdkValue::dictionary();
        info.set("key", SdkValue::text(message));
        gx::MainDispatchQueue::async(
            [info] { sdk::NotificationCenter::post(StorePurchases::kFailedNotification, info); });
    };
    const std::optional<SdkValue> reply = bytes ? SdkRequests::replyObject(*bytes) : std::nullopt;
    if (!reply) {
        fail(kNoOrderMessage);
        return;
    }
    if (SdkValue::textForm(reply->find("code")) != "9") {
        const SdkValue* message = reply->find("msg");
        fail(message ? message->textForm() : std::string(kOrderRefusedMessage));
        return;
    }
    const SdkValue* order = reply->find("orvastaOrderId");
    // order is null when the key is missing and is dereferenced below, so isBlank has to catch
    // that case as well as an empty identifier.
    if (InputRules().isBlank(order)) {
        gx::log("SDK shop: the order reply holds no order identifier; the order is refused");
        fail(kNoOrderMessage);
        return;
    }
    const std::string orderId = order->textForm();

    // The old list goes first, so a reply without a list cannot leave the previous order's
    // currencies in force. A single entry whose text is "null" counts as no list; ["A", "B"] is
    // stored whole, and so is an empty list.
    sdk::SdkDefaults::removeObject(keys::kAllowedCurrencies);
    const SdkValue* countries = reply->find("successFulCountry");
    if (countries && !countries->isArray()) {
        gx::log("SDK shop: the order reply's currency list is not a list; every currency is accepted");
    } else if (countries) {
        const SdkValue::Array& list = countries->arrayValue();
        if (!(list.size() == 1 && list[0].textForm() == "null"))
            sdk::SdkDefaults::setObject(keys::kAllowedCurrencies, *countries);
    }

    checkOrder(m_passport, m_serverCode, m_roleId, orderId);
    const SdkProjectFields fields = ProjectConfig().projectFieldTexts();
    sdk::SdkDefaults::removeObject(keys::kOrderContext);
    // Entries are told apart by position alone: gameCode is at 0, orderId at 7 and m_roleId at 9,
    // so a value inserted in the middle would shift the rest. The list is stored before the
    // product is requested, so it is in place when the purchase begins.
    SdkValue::Array context;
    for (const std::string& value :
         {fields.gameCode, fields.packageName,
          fields.siteCode, fields.language, m_serverCode,
          m_passport, m_productId, orderId, m_param, m_roleId})
        context.push_back(SdkValue::text(value));
    sdk::SdkDefaults::setObject(keys::kOrderContext, SdkValue::array(std::move(context)));
    StorePurchases::shared()->requestProductWithId(m_productId);
}

void WebShopPage::checkOrder(const std::string&, const std::string&, const std::string&,
                             const std::string&)
{
    SdkReports().uploadEvent("gc_addInfo");
}

void WebShopPage::purchaseSucceeded(const sdk::Notification&)
{
    const std::weak_ptr<WebShopPage> weak =
        std::static_pointer_cast<WebShopPage>(weak_from_this().lock());
    // m_ended is read on the main queue, not when the notification arrives, because the shop may
    // close in between. hideLoading sets it, so a repeated success is dropped.
    gx::MainDispatchQueue::async([weak] {
        const auto self = weak.lock();
        if (!self || self->m_ended)
            return;
        sdk::NotificationCenter::post(kSuccessNotification);
        self->hideLoading();
    });
}

void WebShopPage::purchaseFailed(const sdk::Notification& notification)
{
    const std::weak_ptr<WebShopPage> weak =
        std::static_pointer_cast<WebShopPage>(weak_from_this().lock());
    const std::optional<SdkValue> info = notification.userInfo;
    gx::MainDispatchQueue::async([weak, info] {
        const auto self = weak.lock();
        // One outcome per shop, however many failures arrive.
        if (!self || self->m_ended || self->m_failing)
            return;
        // m_ended stays false until the timer fires, so without this flag a second failure within
        // the 2.0 seconds would show another alert and start another timer.
        self->m_failing = true;
        if (info)
            SdkAlerts().showAlert("", SdkValue::textForm(info->find("key")), "", "");
        // The timer holds the shop strongly, so it lasts until the failure is announced even if
        // its parent lets go. postFailed only queues its notification, so the shop is off the
        // screen before listeners hear of it.
        gx::MainDispatchQueue::scheduleTimer(kFailureSeconds, false, [self] {
            self->postFailed();
            self->hideLoading();
        });
    });
}

void WebShopPage::postFailed()
{
    gx::MainDispatchQueue::async([] { sdk::NotificationCenter::post(kFailedNotification); });
}

void WebShopPage::postSucceeded()
{
    gx::MainDispatchQueue::async([] { sdk::NotificationCenter::post(kSuccessNotification); });
}

void WebShopPage::cancelTapped()
{
    leaveScreen();
    if (m_sendState == "0") {
        postFailed();
        return;
    }
    m_sendState = "0";
    gx::MainDispatchQueue::scheduleTimer(kSettledCloseSeconds, false, [] { postSucceeded(); });
}

void WebShopPage::didFailNavigation(sdk::WebView&, const std::string& error)
{
    if (error == kCancelledNavigation)
        return;
    gx::log("SDK shop: the page failed to load (%s); the shop ends", error.c_str());
    // m_webView is not reset when the shop leaves, so a late error can still arrive here; without
    // this check it would announce another outcome.
    if (m_ended)
        return;
    leaveScreen();
    postFailed();
}

void WebShopPage::runJavaScriptAlertPanel(sdk::WebView&, const std::string& message,
                                          std::function<void()> done)
{
    // The page's script waits until done is called. The alert's button calls it when the alert is
    // shown; with no window, or one that does not present the alert, it is called below so that
    // the page does not hang.
    auto alert = std::make_shared<sdk::AlertController>("", message);
    alert->addAction(sdk::AlertAction{"Confirm", sdk::AlertAction::Style::Cancel, done});
    sdk::Window* window = sdk::Window::foregroundWindow();
    if (!window || !window->presentAlert(alert, false))
        done();
}

void WebShopPage::showLoading()
{
    if (m_loading) {
        m_loading->animating = true;
        return;
    }
    const sdk::Rect screen = sdk::Screen::bounds();
    // The offsets are half the box's size, which centres it: on a 390 by 844 screen, midX 195
    // gives x 115 and midY 422 gives y 382.
    m_loading = std::make_shared<sdk::ActivityIndicator>(
        sdk::Rect{screen.midX() - 80.0, screen.midY() - 40.0, 160.0, 80.0});
    m_loading->style = sdk::systemMajorVersion() >= 13 ? sdk::ActivityIndicator::Style::Large
                                                       : sdk::ActivityIndicator::Style::WhiteLarge;
    m_loading->backgroundColor = sdk::Color{0.0, 0.0, 0.0, 0.8};
    m_loading->cornerRadius = 6.0;
    m_loading->masksToBounds = true;
    m_loading->animating = true;
    view()->addSubview(m_loading);
}

// Ends the shop as well, so it is no plain counterpart of showLoading; call it only once the
// outcome is decided.
void WebShopPage::hideLoading()
{
    if (m_loading)
        m_loading->animating = false;
    leaveScreen();
    view()->hidden = true;
}

void WebShopPage::leaveScreen()
{
    // Keep this controller alive while it leaves its parent.
    const std::shared_ptr<sdk::ViewController> keep = weak_from_this().lock();
    // The flag stops store callbacks that are already queued; dropping the tokens is for
    // notifications still to come.
    m_ended = true;
    m_successToken.reset();
    m_failedToken.reset();
    if (m_webView)
        m_webView->removeFromSuperview();
    view()->removeFromSuperview();
    removeFromParentViewController();
}

} // namespace sdk
