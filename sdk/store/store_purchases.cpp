/*
 * Takes a purchase from product request to confirmed receipt. A product answer leads to a currency
 * check and a payment. A completed transaction then has its receipt stored as a pending record,
 * forwarded to the server and finished on the queue without waiting for the reply. Only a reply
 * whose code is "1001" removes the record, so redeliver() can send the others again later. The
 * pending list, purchase log, order context and currency live in storage shared by all objects of
 * the class, and replies are handled on the main queue through static helpers, whichever object
 * sent the request.
 */
#include "sdk/store/store_purchases.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/base64.h"
#include "gx/base/log.h"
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
#include "sdk/platform/notification_center.h"
#include "sdk/platform/url_session.h"
#include "sdk/core/stored_keys.h"
#include "sdk/core/stored_records.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>


namespace sdk {

namespace {

constexpr const char kDeliveredMessage[] = "Stored value is successful";
// Used when the server answered but the answer could not be parsed. The outcome is unknown then,
// so the pending record is kept.
constexpr const char kUnreadableReplyMessage[] = "Stored value is successful, if not arrive, please re-enter the game";
constexpr const char kNoProductMessage[] = "Unable to get product information, purchase is invalid";
constexpr const char kCurrencyMessage[] =
    "Doesn't support the currency of the current region. Please switch to another region";
constexpr const char kBannedMessage[] = "Failed, user banned in-app purchase";
// Restored and deferred transactions carry no error of their own.
constexpr const char kNotCompletedMessage[] = "The purchase was not completed";

// An absent value is passed on as null, so the text for a missing entry is chosen in one place,
// SdkValue::textForm.
std::string textOf(const std::optional<SdkValue>& value)
{
    return SdkValue::textForm(value ? &*value : nullptr);
}

std::string entryText(const SdkValue& record, const char* key)
{
    return SdkValue::textForm(record.find(key));
}

// A record's place in the pending list: its order, or its receipt when it has no order (the queue check's).
std::string pendingKey(const SdkValue& record)
{
    // The prefixes keep the two kinds of key apart: order "A17" gives "order:A17", while a record
    // without an order gives "receipt:" and its Base64 text. purchaseSucceeded builds the "order:"
    // form by hand, so a change here must be made there too.
    const SdkValue* order = record.find("orderID");
    return order ? "order:" + order->textForm() : "receipt:" + entryText(record, "transactionReceiptString");
}

std::string omidText()
{
    return sdk::SdkSettings::value(sdk::SdkSettings::Setting::Omid).value_or(std::string());
}

// Wall-clock time, which can jump when the device's clock is set. The pending list therefore
// relies on its own order, not on this text, to know which record is oldest.
std::string millisecondsNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The reply's "code" is "1001".
bool delivered(const std::optional<SdkValue>& reply)
{
    // The comparison is on the text form, so it does not depend on the type the server gave
    // "code". A missing reply counts as undelivered.
    return reply && SdkValue::textForm(reply->find("code")) == "1001";
}

void showDelivered()
{
    SdkAlerts().showAlert("", kDeliveredMessage, "", "");
}

} // namespace

// Describes the order that is in the stored order context at the time of the call, not one handed
// in. A completed purchase calls this twice, once for the pending list and once for the log, so
// the two "time" entries can differ slightly.
SdkValue StorePurchases::purchaseRecord(const std::string& receiptText)
{
    SdkValue record = SdkValue::dictionary();
    const auto context = [&record](const char* key, OrderContext entry) {
        record.set(key, SdkValue::text(orderContext(entry)));
    };
    context("gameCode", kGameCode);
    context("serverCode", kServerCode);
    context("packageName", kPackageName);
    context("orderID", kOrderId);
    context("passport", kPassport);
    context("productID", kProductId);
    record.set("time", SdkValue::text(millisecondsNow()));
    record.set("app_Name", SdkValue::text(textOf(sdk::Bundle::infoValue("CFBundleName"))));
    const std::optional<SdkValue> shortVersion = sdk::Bundle::infoValue("CFBundleShortVersionString");
    const std::optional<SdkValue> build = sdk::Bundle::infoValue("CFBundleVersion");
    // The short version wins and the build number stands in when it is blank. With both blank the
    // record has no "app_version" entry at all.
    if (!InputRules().isBlank(shortVersion ? &*shortVersion : nullptr))
        record.set("app_version", SdkValue::text(shortVersion->textForm()));
    else if (!InputRules().isBlank(build ? &*build : nullptr))
        record.set("app_version", SdkValue::text(build->textForm()));
    context("siteCode", kSiteCode);
    context("language", kLanguage);
    context("param", kParam);
    context("roleid", kRoleId);
    record.set("transactionReceiptString", SdkValue::text(receiptText));
    return record;
}

std::shared_ptr<StorePurchases> StorePurchases::shared()
{
    // call_once makes the object and registers it exactly once, even when several threads ask
    // first at the same time. The pointer to the shared_ptr is never deleted, so the observer is
    // not destroyed with the other statics at program exit.
    static std::once_flag s_once;
    static std::shared_ptr<StorePurchases>* s_shared = nullptr;
    std::call_once(s_once, [] {
        s_shared = new std::shared_ptr<StorePurchases>(create());
        // Once, not at every payment: the queue would otherwise hear of each transaction through a second door.
        sdk::PaymentQueue::addTransactionObserver(*s_shared);
    });
    return *s_shared;
}

std::shared_ptr<StorePurchases> StorePurchases::create()
{
    // make_shared matters here: weak_from_this() and shared_from_this() work only on an object
    // owned by a shared_ptr, not on a plain StorePurchases() temporary.
    return std::make_shared<StorePurchases>();
}

bool StorePurchases::requestProductWithId(const std::string& productId)
{
    if (productId.empty()) {
        gx::log("SDK store: no product identifier");
        // Posted without a message, so the notification carries no info dictionary.
        postFailure(std::nullopt);
        return false;
    }
    // The request gets a weak pointer. On an object that no shared_ptr owns that pointer is empty,
    // and the products could not be handed back to it.
    sdk::ProductsRequest::start({productId}, weak_from_this());
    return true;
}

// Continues what requestProductWithId started. Only the first product is used, since the request
// names a single id.
void StorePurchases::productsRequestDidReceive(const std::vector<sdk::Product>& products)
{
    if (products.empty()) {
        postFailure(std::string(kNoProductMessage));
        return;
    }
    m_product = products.front();
    const std::string currency = m_product->currencyCode;
    // Stored before the currency check and before the payment, because keepReceipt and
    // purchaseSucceeded read it back from the defaults once the transaction completes. A purchase
    // refused below leaves its currency stored as well.
    sdk::SdkDefaults::removeObject(keys::kCurrencySymbol);
    sdk::SdkDefaults::setObject(keys::kCurrencySymbol, SdkValue::text(currency));

    const std::optional<SdkValue> allowed = sdk::SdkDefaults::objectForKey(keys::kAllowedCurrencies);
    // A missing, empty or non-array list allows every currency. With a list of "USD" and "EUR", a
    // product priced in "JPY" posts the currency failure and no payment is queued.
    if (allowed && allowed->isArray() && !allowed->arrayValue().empty()) {
        bool found = false;
        for (const SdkValue& code : allowed->arrayValue())
            found = found || code.textForm() == currency;
        if (!found) {
            postFailure(std::string(kCurrencyMessage));
            return;
        }
    }
    purchaseProduct(m_product);
}

// The two refusals differ: a missing product gives false silently, while disallowed payments also
// post the failure. True means only that the payment was queued; the outcome arrives through
// paymentQueueUpdatedTransactions.
bool StorePurchases::purchaseProduct(const std::optional<sdk::Product>& product)
{
    if (!product)
        return false;
    if (!sdk::PaymentQueue::canMakePayments()) {
        postFailure(std::string(kBannedMessage));
        return false;
    }
    const std::optional<SdkValue> passport = sdk::SdkDefaults::objectForKey(keys::kPassport);
    // The stored passport goes along with the payment, or an empty text when none is stored.
    sdk::PaymentQueue::addPayment(*product, passport ? passport->textForm() : std::string());
    return true;
}

// Call this only on an object from shared() or create(): shared_from_this() throws
// std::bad_weak_ptr when no shared_ptr owns the object. Unlike purchaseProduct, a refusal here
// shows an alert besides posting the failure.
bool StorePurchases::restorePurchase()
{
    if (!sdk::PaymentQueue::canMakePayments()) {
        SdkAlerts().showAlert("", kBannedMessage, "", "");
        postFailure(std::string(kBannedMessage));
        return false;
    }
    sdk::PaymentQueue::addTransactionObserver(shared_from_this());
    sdk::PaymentQueue::restoreCompletedTransactions();
    return true;
}

void StorePurchases::paymentQueueUpdatedTransactions(const std::vector<sdk::PaymentTransaction>& transactions)
{
    for (const sdk::PaymentTransaction& transaction : transactions) {
        switch (transaction.state) {
        case sdk::TransactionState::Purchased:
            completeTransaction(transaction);
            break;
        case sdk::TransactionState::Failed:
        case sdk::TransactionState::Restored:
        case sdk::TransactionState::Deferred:
            failedTransaction(transaction);
            break;
        // The payment is still running, so there is nothing to report yet, and StoreKit does not
        // allow a transaction in this state to be finished.
        case sdk::TransactionState::Purchasing:
            break;
        }
    }
}

// The receipt is read once, so the stored record and the forwarded form hold the same text. The
// order of steps must stay: the record has to be written before the sending starts, since the
// reply may remove it, and before the finish, after which the queue no longer offers the
// transaction.
void StorePurchases::completeTransaction(const sdk::PaymentTransaction& transaction)
{
    const std::string receipt = receiptText();
    keepReceipt(receipt);
    purchaseSucceeded(transaction.productIdentifier, receipt);
    // The pending record, written above, is what survives a failed forwarding.
    sdk::PaymentQueue::finishTransaction(transaction.identifier);
}

void StorePurchases::failedTransaction(const sdk::PaymentTransaction& transaction)
{
    purchaseFailed(transaction.errorDescription.value_or(kNotCompletedMessage));
    sdk::PaymentQueue::finishTransaction(transaction.identifier);
}

void StorePurchases::purchaseFailed(const std::string& text)
{
    postFailure(text);
}

void StorePurchases::keepReceipt(const std::string& receiptText)
{
    SdkValue record = purchaseRecord(receiptText);
    record.set("omid", SdkValue::text(omidText()));
    record.set("currency", SdkValue::text(textOf(sdk::SdkDefaults::objectForKey(keys::kCurrencySymbol))));
    // "cishu" counts the attempts and starts at 1 for the live forwarding that follows. A failed
    // re-delivery later writes 2, then 3.
    record.set("cishu", SdkValue::text("1"));

    // One record per order: a second purchase joins the list instead of replacing an undelivered one.
    std::vector<SdkValue> records = pendingPurchases();
    const std::string key = pendingKey(record);
    // Compares keys, not whole records. erase() returns the next element, so the iterator must not
    // also be advanced after it. A replaced record loses its old place and is appended as the
    // newest.
    for (auto it = records.begin(); it != records.end();) {
        it = pendingKey(*it) == key ? records.erase(it) : it + 1;
    }
    records.push_back(std::move(record));
    savePending(records);
}

void StorePurchases::purchaseSucceeded(const std::string&, const std::string& receiptText)
{
    // Copied out of the order context now, because the reply arrives later and another order may
    // have overwritten the context by then.
    const std::string passport = orderContext(kPassport);
    const std::string orderId = orderContext(kOrderId);
    const std::string serverCode = orderContext(kServerCode);
    const std::string roleId = orderContext(kRoleId);
    checkOrder(passport, serverCode, roleId, orderId);

    appendToPurchaseLog(purchaseRecord(receiptText));

    // The log entry and the pending record already exist here, so leaving early loses nothing. The
    // shop gets the delivered-later message instead of a success.
    if (receiptText.empty()) {
        gx::log("SDK store: no receipt to forward for order %s; it stays pending", orderId.c_str());
        postFailure(std::string(kDeliveredLaterMessage));
        return;
    }
    const std::optional<std::string> url = ProjectConfig().endpointURL("hn_11");
    if (!url) {
        postFailure(std::string(kDeliveredLaterMessage));
        return;
    }
    sdk::SdkForm body;
    body.add("passport", passport)
        .add("receipt", receiptText)
        .add("orderID", orderId)
        .add("gameCode", orderContext(kGameCode))
        .add("serverCode", serverCode)
        .add("packageName", orderContext(kPackageName))
        .add("productID", orderContext(kProductId))
        .add("language", orderContext(kLanguage))
        .add("roleid", roleId)
        .add("onid", KeychainSlots::deviceId())
        .add("currency", textOf(sdk::SdkDefaults::objectForKey(keys::kCurrencySymbol)))
        .add("tokenParams", orderContext(kParam));
    // Must equal what pendingKey gives for the record keepReceipt has just written. Both take the
    // order from the same context entry, so they agree even when it is missing and reads "(null)".
    const std::string key = "order:" + orderId;
    // The callbacks capture texts by value and use only static members or a temporary object, so
    // they stay valid when this object is gone before the reply comes.
    SdkRequests().sendPost(
        *url, body,
        [=](const std::string& reply, const sdk::URLResponse&) {
            std::optional<SdkValue> object = SdkRequests::replyObject(reply);
            // Storage changes, alerts and notifications are moved to the main queue, so the
            // read-change-write of the pending list is not run by two replies at once.
            gx::MainDispatchQueue::async([=] {
                if (!object) {
                    postFailure(std::string(kUnreadableReplyMessage));
                    return;
                }
                // A refusal keeps the pending record. The server's own "msg" is shown if the reply
                // has one, otherwise the delivered-later text.
                if (!delivered(object)) {
                    const SdkValue* message = object->find("msg");
                    postFailure(message ? message->textForm() : std::string(kDeliveredLaterMessage));
                    return;
                }
                // Reached only with a confirmed receipt, and the only path in this method that
                // drops the pending record. The whole reply goes with the success notification, so
                // listeners can read its other entries.
                StorePurchases().reportPurchase(amountOf(*object), passport, roleId, serverCode, orderId);
                pruneFromPurchaseLog(receiptText);
                removePending(key);
                showDelivered();
                sdk::NotificationCenter::post(kSuccessNotification, *object);
            });
        },
        [orderId](const std::string& error) {
            gx::log("SDK store: the receipt of order %s did not reach the server (%s); it stays pending",
                    orderId.c_str(), error.c_str());
            gx::MainDispatchQueue::async([] { postFailure(std::string(kDeliveredLaterMessage)); });
        },
        SdkRequests::kReceiptTimeoutSeconds);
}

void StorePurchases::redeliver()
{
    const std::optional<std::string> url = ProjectConfig().endpointURL("hn_11");
    // Walks a copy of the list. Replies that change the stored list meanwhile do not disturb the
    // loop.
    for (const SdkValue& record : pendingPurchases()) {
        const std::string key = pendingKey(record);
        const SdkValue* counter = record.find("cishu");
        // A record without its own "cishu" falls back to the separately stored counter, which
        // savePending copies from the oldest record.
        const int64_t attempts = counter ? counter->integerValue()
                                   : SdkValue::text(textOf(sdk::SdkDefaults::objectForKey(keys::kPurchaseCounter))).integerValue();
        const std::string orderId = entryText(record, "orderID");
        // A high count is only logged; it does not stop the sending. The value 3 is the first to
        // be logged: the live forwarding and two failed re-deliveries.
        if (attempts > 2)
            gx::log("SDK store: order %s is still undelivered after %lld attempts; sending it again", orderId.c_str(),
                    static_cast<long long>(attempts));
        // Without an address nothing is sent, and the records and their counts stay as they were.
        if (!url)
            return;
        sdk::SdkForm body;
        // Every order detail comes from the record and not from the order context, which may
        // describe a newer order by now. Only the device id is read afresh.
        body.add("passport", entryText(record, "passport"))
            .add("receipt", entryText(record, "transactionReceiptString"))
            .add("orderID", orderId)
            .add("gameCode", entryText(record, "gameCode"))
            .add("serverCode", entryText(record, "serverCode"))
            .add("packageName", entryText(record, "packageName"))
            .add("productID", entryText(record, "productID"))
            .add("language", entryText(record, "language"))
            .add("roleid", entryText(record, "roleid"))
            .add("onid", KeychainSlots::deviceId())
            .add("omid", entryText(record, "omid"))
            .add("currency", entryText(record, "currency"))
            .add("tokenParams", entryText(record, "param"));
        // Shared end of both callbacks. A network error comes in as an empty reply and so takes
        // the same path as a refusal.
        const auto settle = [key, record, attempts](std::optional<SdkValue> reply) {
            gx::MainDispatchQueue::async([key, record, reply, attempts] {
                // The list is loaded again instead of reusing the one from the start of
                // redeliver(), because other replies may have changed it. If A was confirmed and
                // removed while B was under way, saving the old copy for B would bring A back.
                if (!delivered(reply)) {
                    // Kept for the next opening of the shop: a paid purchase never vanishes.
                    std::vector<SdkValue> records = pendingPurchases();
                    for (SdkValue& pending : records) {
                        if (pendingKey(pending) == key)
                            pending.set("cishu", SdkValue::text(std::to_string(attempts + 1)));
                    }
                    savePending(records);
                    return;
                }
                // Reports from the record's own entries. No success notification is posted here,
                // only the alert is shown, as the shop may not be waiting for this order.
                StorePurchases().reportPurchase(
                    amountOf(*reply), entryText(record, "passport"), entryText(record, "roleid"),
                    entryText(record, "serverCode"), entryText(record, "orderID"));
                removePending(key);
                showDelivered();
            });
        };
        SdkRequests().sendPost(
            *url, body,
            [settle](const std::string& reply, const sdk::URLResponse&) {
                settle(SdkRequests::replyObject(reply));
            },
            [settle](const std::string&) { settle(std::nullopt); }, SdkRequests::kReceiptTimeoutSeconds);
    }
}

// Looks at the front of the queue only and does nothing unless that transaction is Purchased.
// Later transactions have to wait for another call.
void StorePurchases::redeliverIfPending()
{
    const std::vector<sdk::PaymentTransaction> queued = sdk::PaymentQueue::transactions();
    if (queued.empty() || queued.front().state != sdk::TransactionState::Purchased)
        return;
    const sdk::PaymentTransaction& transaction = queued.front();
    const std::string receipt = receiptText();
    // Game and user details come from the project configuration and the user record, since the
    // order context may be missing or belong to another purchase.
    const SdkProjectFields fields = ProjectConfig().projectFieldTexts();
    const UserRecord user = UserRecord::load();
    const auto userText = [&user](const char* key) { return user.text(key); };

    // Kept before the transaction is finished, so its receipt is re-delivered should the check go astray.
    if (!receipt.empty()) {
        SdkValue record = SdkValue::dictionary();
        record.set("gameCode", SdkValue::text(fields.gameCode));
        record.set("serverCode", SdkValue::text(userText("serverCode")));
        record.set("packageName", SdkValue::text(fields.packageName));
        // The context's order is trusted only when its product is the transaction's. With
        // "gold_10" in the context and "gold_50" in the queue the record gets no "orderID", and
        // pendingKey falls back to the receipt.
        if (orderContext(kProductId) == transaction.productIdentifier)
            record.set("orderID", SdkValue::text(orderContext(kOrderId)));
        record.set("passport", SdkValue::text(userText("passport")));
        record.set("productID", SdkValue::text(transaction.productIdentifier));
        record.set("time", SdkValue::text(millisecondsNow()));
        record.set("siteCode", SdkValue::text(fields.siteCode));
        record.set("language", SdkValue::text(fields.language));
        record.set("roleid", SdkValue::text(userText("roleid")));
        record.set("transactionReceiptString", SdkValue::text(receipt));
        record.set("omid", SdkValue::text(omidText()));
        record.set("currency", SdkValue::text(textOf(sdk::SdkDefaults::objectForKey(keys::kCurrencySymbol))));
        record.set("cishu", SdkValue::text("1"));
        std::vector<SdkValue> records = pendingPurchases();
        bool known = false;
        // A record with the same key is left alone, not replaced as in keepReceipt, so its attempt
        // count and place in the list survive.
        for (const SdkValue& pending : records)
            known = known || pendingKey(pending) == pendingKey(record);
        if (!known) {
            records.push_back(record);
            savePending(records);
        }
    }

    sdk::SdkForm body;
    body.add("passport", userText("passport"))
        .add("siteCode", fields.siteCode)
        .add("gameCode", fields.gameCode)
        .add("serverCode", userText("serverCode"))
        .add("packageName", fields.packageName)
        .add("os", "ios")
        .add("roleid", userText("roleid"))
        .add("onid", KeychainSlots::deviceId())
        .add("ObjectStr", receipt)
        .add("language", fields.language);
    // No answer is awaited from this check. The record stored above stays pending until
    // redeliver() gets its receipt confirmed.
    SdkRequests().postToEndpoint("hn_25", body, nullptr, nullptr);
    sdk::PaymentQueue::finishTransaction(transaction.identifier);
}

void StorePurchases::checkOrder(const std::string&, const std::string&, const std::string&,
                                const std::string&)
{
    SdkReports().uploadEvent("Checkout");
}

// Both callers in this class come here only after the server confirmed the receipt. It uses no
// member data, which is why they can call it on a temporary object.
void StorePurchases::reportPurchase(double money, const std::string& passport, const std::string& roleId,
                                    const std::string& serverCode, const std::string& orderId)
{
    SdkValue parameters = SdkValue::dictionary();
    parameters.set("passport", SdkValue::text(passport));
    parameters.set("roleid", SdkValue::text(roleId));
    parameters.set("money", SdkValue::number(money));
    parameters.set("Currency", SdkValue::text("USD"));
    parameters.set("severCode", SdkValue::text(serverCode));
    parameters.set("orderID", SdkValue::text(orderId));
    SdkReports().uploadEvent("purchase", parameters);
}

std::string StorePurchases::receiptText()
{
    const std::string path = sdk::appStoreReceiptPath();
    std::error_code error;
    // The error_code overload reports a missing or unreadable file through `error` instead of
    // throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        gx::log("SDK store: there is no App Store receipt");
        return std::string();
    }
    // The upper bound of 4194304 bytes also keeps the size well within the uint32_t the encoder
    // takes.
    if (size == 0 || size > kMaxReceiptBytes) {
        gx::log("SDK store: the App Store receipt is %s (%ju bytes); it is not sent", size ? "too large" : "empty",
                size);
        return std::string();
    }
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Base64 turns each started group of 3 bytes into 4 characters, and one spare byte follows.
    // For 5 bytes this is (5 + 2) / 3 * 4 + 1 = 9: 8 characters and the spare, which is cut off
    // below. If the file could not be opened, 0 bytes give size 1 and the result is empty.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    gx::base64EncodeInternal(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                             &text[0]);
    text.resize(text.size() - 1);
    return text;
}

// A missing slot, or one that is not an array, reads as an empty list. Entries that are not
// dictionaries are skipped, and so disappear from the store at the next savePending.
std::vector<SdkValue> StorePurchases::pendingPurchases()
{
    const std::optional<SdkValue> slot = KeychainSlots::loadPurchaseRecord();
    std::vector<SdkValue> records;
    if (!slot || !slot->isArray())
        return records;
    for (const SdkValue& record : slot->arrayValue()) {
        if (record.isDictionary())
            records.push_back(record);
    }
    return records;
}

std::string StorePurchases::orderContext(OrderContext entry)
{
    const std::optional<SdkValue> context = sdk::SdkDefaults::objectForKey(keys::kOrderContext);
    // The enum values are positions in the stored array, so their order must match the order in
    // which it is written. kOrderId is 7: an array of 7 entries ends at index 6 and gives
    // "(null)".
    if (!context || !context->isArray() || static_cast<size_t>(entry) >= context->arrayValue().size())
        return "(null)";
    return context->arrayValue()[entry].textForm();
}

double StorePurchases::amountOf(const SdkValue& reply)
{
    const std::string text = SdkValue::textForm(reply.find("money"));
    char* end = nullptr;
    const double amount = std::strtod(text.c_str(), &end);
    // The whole text must be a finite number. "4.99" gives 4.99, "4.99 USD" stops at the space and
    // gives 0, and "inf" or an overflowing "1e999" fails the isfinite test.
    if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(amount)) {
        gx::log("SDK store: the reply's amount is not a number; 0 is reported");
        return 0.0;
    }
    return amount;
}

// Every change to the pending list goes through here, which keeps the separate counter in step
// with it. An empty list deletes both, so no stale count is left for later records.
void StorePurchases::savePending(const std::vector<SdkValue>& records)
{
    if (records.empty()) {
        KeychainSlots::deletePurchaseRecord();
        sdk::SdkDefaults::removeObject(keys::kPurchaseCounter);
        return;
    }
    KeychainSlots::savePurchaseRecord(SdkValue::array(records));
    // The counter follows the oldest undelivered record.
    sdk::SdkDefaults::setObject(keys::kPurchaseCounter, SdkValue::text(entryText(records.front(), "cishu")));
}

// Removes every record with the key. An unknown key leaves the records as they are and just saves
// them again.
void StorePurchases::removePending(const std::string& key)
{
    std::vector<SdkValue> records = pendingPurchases();
    for (auto it = records.begin(); it != records.end();)
        it = pendingKey(*it) == key ? records.erase(it) : it + 1;
    savePending(records);
}

void StorePurchases::appendToPurchaseLog(const SdkValue& record)
{
    const std::optional<SdkValue> stored = sdk::SdkDefaults::objectForKey(keys::kPurchaseLog);
    SdkValue::Array log = stored && stored->isArray() ? stored->arrayValue() : SdkValue::Array();
    log.push_back(record);
    if (log.size() > kPurchaseLogLimit)
        log.erase(log.begin(), log.end() - kPurchaseLogLimit);
    sdk::SdkDefaults::setObject(keys::kPurchaseLog, SdkValue::array(std::move(log)));
}

// Matches by receipt text and not by order, so every log record holding this receipt goes. The key
// is written again only if some record is left.
void StorePurchases::pruneFromPurchaseLog(const std::string& receiptText)
{
    const std::optional<SdkValue> stored = sdk::SdkDefaults::objectForKey(keys::kPurchaseLog);
    SdkValue::Array log;
    if (stored && stored->isArray()) {
        for (const SdkValue& record : stored->arrayValue()) {
            if (entryText(record, "transactionReceiptString") != receiptText)
                log.push_back(record);
        }
    }
    sdk::SdkDefaults::removeObject(keys::kPurchaseLog);
    if (!log.empty())
        sdk::SdkDefaults::setObject(keys::kPurchaseLog, SdkValue::array(std::move(log)));
}

void StorePurchases::postFailure(const std::optional<std::string>& message)
{
    std::optional<SdkValue> info;
    if (message) {
        info = SdkValue::dictionary();
        info->set("key", SdkValue::text(*message));
    }
    // The block holds its own copy of the info, so the caller may return at once. Going through
    // the main queue lets callers on other threads use this too.
    gx::MainDispatchQueue::async([info] { sdk::NotificationCenter::post(kFailedNotification, info); });
}

} // namespace sdk
