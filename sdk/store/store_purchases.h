#pragma once
// The SDK's store object: buys one store product after the shop created its order, keeps
// every completed purchase as a pending record in the secure store until the publisher's server confirms its
// receipt, forwards the receipt, re-delivers undelivered ones and checks the payment queue for unfinished
// purchases. Tells the shop how it went with "APPSTROE_SUCCESS" and "APPSTROE_fAILED".

#include "sdk/base/sdk_value.h"
#include "sdk/platform/store_kit.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

class StorePurchases : public sdk::ProductsRequestDelegate,
                       public sdk::PaymentTransactionObserver,
                       public std::enable_shared_from_this<StorePurchases>
{
public:
    static constexpr const char kSuccessNotification[] = "APPSTROE_SUCCESS";
    static constexpr const char kFailedNotification[] = "APPSTROE_fAILED";
    /** The message of a purchase whose receipt could not reach the server yet; its record stays pending. */
    static constexpr const char kDeliveredLaterMessage[] =
        "The purchase is kept and will be delivered later, please re-enter the game";
    /** The purchase log keeps the newest records only. */
    static constexpr size_t kPurchaseLogLimit = 20;
    /** A receipt file larger than this is no App Store receipt and is not read. */
    static constexpr size_t kMaxReceiptBytes = 4 << 20;
    /** Entries of the order context "IPComeArr". */
    enum OrderContext
    {
        kGameCode,
        kPackageName,
        kSiteCode,
        kLanguage,
        kServerCode,
        kPassport,
        kProductId,
        kOrderId,
        kParam,
        kRoleId,
        kOrderContextSize,
    };

    /** The shared store object, made and registered as the payment queue's observer on first use. */
    static std::shared_ptr<StorePurchases> shared();
    /** A fresh object for re-delivery and the queue check; it keeps nothing between calls. */
    static std::shared_ptr<StorePurchases> create();

    /** requestProductWithId: starts the product request; an empty id posts the failure and gives false. */
    bool requestProductWithId(const std::string& productId);
    /** purchaseProduct: queues a payment for the product; false when there is none or payments are not allowed. */
    bool purchaseProduct(const std::optional<sdk::Product>& product);
    /** restorePurchase: asks the queue to restore completed transactions; false when payments are not allowed. */
    bool restorePurchase();

    void productsRequestDidReceive(const std::vector<sdk::Product>& products) override;
    void paymentQueueUpdatedTransactions(const std::vector<sdk::PaymentTransaction>& transactions) override;

    /** Keeps the record, forwards the receipt, finishes the transaction. */
    void completeTransaction(const sdk::PaymentTransaction& transaction);
    /** Reports the failure and finishes the transaction. */
    void failedTransaction(const sdk::PaymentTransaction& transaction);
    /** Adds the pending record of the current order (replacing one of the same order). */
    void keepReceipt(const std::string& receiptText);
    /** The live forwarding. */
    void purchaseSucceeded(const std::string& productId, const std::string& receiptText);
    /** Posts the failure with the text (from the main queue). */
    void purchaseFailed(const std::string& text);
    /** Re-delivers every pending record. */
    void redeliver();
    /** The queue check of the first queued transaction. */
    void redeliverIfPending();
    /** Reports "Checkout". */
    void checkOrder(const std::string& passport, const std::string& serverCode, const std::string& roleId,
                    const std::string& orderId);
    /** Reports "purchase" with the amount. */
    void reportPurchase(double money, const std::string& passport, const std::string& roleId,
                        const std::string& serverCode, const std::string& orderId);

    /** The product of the running purchase. */
    std::optional<sdk::Product> m_product;

    /** The receipt file as one line of standard Base64; empty (logged) when it is missing, empty or too large. */
    static std::string receiptText();
    /** The pending records, oldest first. */
    static std::vector<sdk::SdkValue> pendingPurchases();
    /** The order context's entry in its text form; "(null)" when the context or the entry is missing. */
    static std::string orderContext(OrderContext entry);
    /** A reply's amount: "money" read as a number; 0 (logged) when it is not numeric. */
    static double amountOf(const sdk::SdkValue& reply);

private:
    /** The entries a pending record and a purchase-log record share, from the order context and the bundle. */
    static sdk::SdkValue purchaseRecord(const std::string& receiptText);
    static void savePending(const std::vector<sdk::SdkValue>& records);
    static void removePending(const std::string& key);
    static void appendToPurchaseLog(const sdk::SdkValue& record);
    static void pruneFromPurchaseLog(const std::string& receiptText);
    static void postFailure(const std::optional<std::string>& message);
};

} // namespace sdk
