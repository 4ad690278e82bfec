#pragma once
// NEW_HelioSpreadQuality: the SDK's store object: buys one store product after the shop created its order, keeps
// every completed purchase as a pending record in the secure store until the publisher's server confirms its
// receipt, forwards the receipt, re-delivers undelivered ones and checks the payment queue for unfinished
// purchases. Tells the shop how it went with "APPSTROE_SUCCESS" and "APPSTROE_fAILED".

#include "sdk/core/sdk_value.h"
#include "sdk/platform/store_kit.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NEW_HelioSpreadQuality : public sdk::ProductsRequestDelegate,
                               public sdk::PaymentTransactionObserver,
                               public std::enable_shared_from_this<NEW_HelioSpreadQuality>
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

    /** initChuZhi: the shared store object, made and registered as the payment queue's observer on first use. */
    static std::shared_ptr<NEW_HelioSpreadQuality> initChuZhi();
    /** A fresh object for re-delivery and the queue check; it keeps nothing between calls. */
    static std::shared_ptr<NEW_HelioSpreadQuality> create();

    /** requestProductWithId: starts the product request; an empty id posts the failure and gives false. */
    bool requestProductWithId(const std::string& productId);
    /** purchaseProduct: queues a payment for the product; false when there is none or payments are not allowed. */
    bool purchaseProduct(const std::optional<sdk::Product>& product);
    /** restorePurchase: asks the queue to restore completed transactions; false when payments are not allowed. */
    bool restorePurchase();

    void productsRequestDidReceive(const std::vector<sdk::Product>& products) override;
    void paymentQueueUpdatedTransactions(const std::vector<sdk::PaymentTransaction>& transactions) override;

    /** CompleteTransaction: keeps the record, forwards the receipt, finishes the transaction. */
    void CompleteTransaction(const sdk::PaymentTransaction& transaction);
    /** FailedTransaction: reports the failure and finishes the transaction. */
    void FailedTransaction(const sdk::PaymentTransaction& transaction);
    /** NB_AddKeyChainAndCZ: adds the pending record of the current order (replacing one of the same order). */
    void NB_AddKeyChainAndCZ(const std::string& receiptText);
    /** NB_SuccessfulPurchaseOfId:andReceipt: the live forwarding. */
    void NB_SuccessfulPurchaseOfId(const std::string& productId, const std::string& receiptText);
    /** NB_FailedPurchaseWithError: posts the failure with the text (from the main queue). */
    void NB_FailedPurchaseWithError(const std::string& text);
    /** NB_BuDan: re-delivers every pending record. */
    void NB_BuDan();
    /** NB_PanDuanShiFouBuDan: the queue check of the first queued transaction. */
    void NB_PanDuanShiFouBuDan();
    /** NB_CheckoutPassport:serverCode:roleid:orderID: reports "Checkout". */
    void NB_CheckoutPassport(const std::string& passport, const std::string& serverCode, const std::string& roleId,
                             const std::string& orderId);
    /** AppflyerWithMoney:ContentId:roleid:severCode:orderID: reports "purchase" with the amount. */
    void AppflyerWithMoney(double money, const std::string& passport, const std::string& roleId,
                           const std::string& serverCode, const std::string& orderId);

    /** The product of the running purchase. */
    std::optional<sdk::Product> myProduct;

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
