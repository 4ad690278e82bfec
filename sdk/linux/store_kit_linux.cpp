#include "sdk/platform/store_kit.h"

#include "gx/files/linux/file_utils_linux.h"
#include "gx/platform/main_dispatch_queue.h"
#include "sdk/linux/internal/sdk_stand_in_state.h"
#include "sdk/linux/sdk_stand_in_control.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

// A scripted store: tests set the catalogue, whether payments are allowed and how payments end; the payment queue
// keeps its transactions until they are finished, and tells its observers on the main queue as the device does.

namespace {

struct Outcome
{
    sdk::TransactionState state = sdk::TransactionState::Purchased;
    std::optional<std::string> error;
};

struct StoreState
{
    std::mutex mutex;
    std::map<std::string, sdk::Product> catalogue;
    bool canMakePayments = true;
    Outcome outcome;
    std::vector<std::string> restorable;
    std::vector<std::weak_ptr<sdk::PaymentTransactionObserver>> observers;
    std::vector<sdk::PaymentTransaction> queue;
    std::vector<std::string> finished;
    uint64_t lastIdentifier = 0;
};

// Never destroyed: main-queue tasks may still run while the process exits.
StoreState& store()
{
    static StoreState* s_store = new StoreState();
    return *s_store;
}

std::vector<std::shared_ptr<sdk::PaymentTransactionObserver>> liveObservers()
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<std::shared_ptr<sdk::PaymentTransactionObserver>> out;
    for (const auto& weak : s.observers) {
        if (auto observer = weak.lock())
            out.push_back(std::move(observer));
    }
    return out;
}

void tellObservers(const std::vector<sdk::PaymentTransaction>& transactions)
{
    for (const auto& observer : liveObservers())
        observer->paymentQueueUpdatedTransactions(transactions);
}

sdk::PaymentTransaction enqueue(const std::string& productId, const std::string& user, sdk::TransactionState state)
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    sdk::PaymentTransaction transaction;
    transaction.identifier = ++s.lastIdentifier;
    transaction.productIdentifier = productId;
    transaction.applicationUsername = user;
    transaction.state = state;
    s.queue.push_back(transaction);
    return transaction;
}

// Moves a queued transaction to its final state; false when it was finished meanwhile.
bool settle(sdk::PaymentTransaction& transaction, const Outcome& outcome)
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& queued : s.queue) {
        if (queued.identifier != transaction.identifier)
            continue;
        queued.state = outcome.state;
        queued.errorDescription = outcome.error;
        transaction = queued;
        return true;
    }
    return false;
}

} // namespace

namespace sdk {

void ProductsRequest::start(const std::vector<std::string>& productIdentifiers,
                            const std::weak_ptr<ProductsRequestDelegate>& delegate)
{
    sdk_stand_in::record("ProductsRequest.start");
    std::vector<Product> products;
    {
        StoreState& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const std::string& id : productIdentifiers) {
            const auto it = s.catalogue.find(id);
            if (it != s.catalogue.end())
                products.push_back(it->second);
        }
    }
    gx::MainDispatchQueue::async([delegate, products] {
        if (const auto target = delegate.lock())
            target->productsRequestDidReceive(products);
    });
}

bool PaymentQueue::canMakePayments()
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.canMakePayments;
}

void PaymentQueue::addTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer)
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const auto& weak : s.observers) {
        if (weak.lock() == observer)
            return;
    }
    s.observers.push_back(observer);
}

void PaymentQueue::removeTransactionObserver(const PaymentTransactionObserver* observer)
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.observers.erase(std::remove_if(s.observers.begin(), s.observers.end(),
                                     [observer](const std::weak_ptr<PaymentTransactionObserver>& weak) {
                                         const auto live = weak.lock();
                                         return !live || live.get() == observer;
                                     }),
                      s.observers.end());
}

void PaymentQueue::addPayment(const Product& product, const std::string& applicationUsername)
{
    sdk_stand_in::record("PaymentQueue.addPayment");
    Outcome outcome;
    {
        StoreState& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        outcome = s.outcome;
    }
    PaymentTransaction transaction =
        enqueue(product.productIdentifier, applicationUsername, TransactionState::Purchasing);
    gx::MainDispatchQueue::async([transaction, outcome]() mutable {
        tellObservers({transaction});
        if (settle(transaction, outcome))
            tellObservers({transaction});
    });
}

std::vector<PaymentTransaction> PaymentQueue::transactions()
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.queue;
}

void PaymentQueue::finishTransaction(uint64_t identifier)
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (it->identifier == identifier) {
            s.finished.push_back(it->productIdentifier);
            s.queue.erase(it);
            return;
        }
    }
}

void PaymentQueue::restoreCompletedTransactions()
{
    sdk_stand_in::record("PaymentQueue.restoreCompletedTransactions");
    std::vector<std::string> products;
    {
        StoreState& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        products = s.restorable;
    }
    std::vector<PaymentTransaction> restored;
    for (const std::string& id : products)
        restored.push_back(enqueue(id, std::string(), TransactionState::Restored));
    gx::MainDispatchQueue::async([restored] {
        if (!restored.empty())
            tellObservers(restored);
    });
}

std::string appStoreReceiptPath()
{
    return gx::FileUtilsLinux::getResourceRoot() + "StoreKit/receipt";
}

} // namespace sdk

namespace sdk_stand_in {

void resetStoreKit()
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.catalogue.clear();
    s.canMakePayments = true;
    s.outcome = Outcome();
    s.restorable.clear();
    // Observers stay: the application registers its store object once per process.
    s.queue.clear();
    s.finished.clear();
}

} // namespace sdk_stand_in

void SdkStandInControl::setStoreProducts(const std::vector<sdk::Product>& products)
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.catalogue.clear();
    for (const sdk::Product& product : products)
        s.catalogue[product.productIdentifier] = product;
}

void SdkStandInControl::addStoreProduct(const sdk::Product& product)
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.catalogue[product.productIdentifier] = product;
}

void SdkStandInControl::setCanMakePayments(bool allowed)
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.canMakePayments = allowed;
}

void SdkStandInControl::setPaymentOutcome(sdk::TransactionState state, const std::optional<std::string>& error)
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.outcome = Outcome{state, error};
}

uint64_t SdkStandInControl::addQueuedTransaction(const std::string& productId, sdk::TransactionState state)
{
    return enqueue(productId, std::string(), state).identifier;
}

void SdkStandInControl::setRestorableProducts(const std::vector<std::string>& productIds)
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.restorable = productIds;
}

std::vector<std::string> SdkStandInControl::finishedTransactions()
{
    StoreState& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.finished;
}

size_t SdkStandInControl::transactionObservers()
{
    return liveObservers().size();
}
