#pragma once
// The SDK's StoreKit services: product requests, the default payment queue with its transaction observers, and the
// App Store receipt of the application. Main thread, except where said.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

/** A store product as a product request returns it. */
struct Product
{
    std::string productIdentifier;
    double price = 0.0;
    /** The price locale's currency code ("USD"). */
    std::string currencyCode;
};

/** A payment's transaction in the queue. The numbers are the platform's. */
enum class TransactionState
{
    Purchasing = 0,
    Purchased = 1,
    Failed = 2,
    Restored = 3,
    Deferred = 4,
};

struct PaymentTransaction
{
    /** Names the transaction in the queue; never 0, never reused. */
    uint64_t identifier = 0;
    std::string productIdentifier;
    std::string applicationUsername;
    TransactionState state = TransactionState::Purchasing;
    /** The error's localized description; restored and deferred transactions carry none. */
    std::optional<std::string> errorDescription;
};

class ProductsRequestDelegate
{
public:
    virtual ~ProductsRequestDelegate() = default;
    /** The store's answer: the products it knows of those asked for. */
    virtual void productsRequestDidReceive(const std::vector<Product>& products) = 0;
};

class PaymentTransactionObserver
{
public:
    virtual ~PaymentTransactionObserver() = default;
    virtual void paymentQueueUpdatedTransactions(const std::vector<PaymentTransaction>& transactions) = 0;
};

/** A products request; the delegate hears the answer later, on the main queue, unless it is gone by then. */
class ProductsRequest
{
public:
    ProductsRequest() = delete;
    static void start(const std::vector<std::string>& productIdentifiers,
                      const std::weak_ptr<ProductsRequestDelegate>& delegate);
};

/** The default payment queue. Observers are held weakly; adding one twice keeps one registration. */
class PaymentQueue
{
public:
    PaymentQueue() = delete;

    static bool canMakePayments();
    static void addTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer);
    static void removeTransactionObserver(const PaymentTransactionObserver* observer);
    /** Queues a payment of one unit of the product; its updates reach the observers later, on the main queue. */
    static void addPayment(const Product& product, const std::string& applicationUsername);
    /** The transactions not finished yet, oldest first. */
    static std::vector<PaymentTransaction> transactions();
    /** Takes the transaction out of the queue; unknown identifiers do nothing. */
    static void finishTransaction(uint64_t identifier);
    /** Asks the store for the completed purchases again; they arrive as restored transactions. */
    static void restoreCompletedTransactions();
};

/** The path of the application's App Store receipt file (it may not exist). Any thread. */
std::string appStoreReceiptPath();

} // namespace sdk
