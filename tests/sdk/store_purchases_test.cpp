// Store purchases from the shop's "pay" to the receipt server: the outcome of every step, the pending records and
// their re-delivery, the request bodies and the payment-queue check.
#include "tests/sdk/store_test_support.h"
#include "tests/support/base/log_capture.h"

#include "gx/services/linux/user_defaults_store_linux.h"
#include "gx/services/user_defaults_store.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace gx::test {
namespace {

using sdk::SdkValue;
using sdk::TransactionState;

// The prefix up to and including the colon is 16 characters long. The rows below use kKept + 16
// for the text shown in the alert, so a change to the prefix has to be carried over to that
// number.
constexpr const char kKept[] = "APPSTROE_fAILED:The purchase is kept and will be delivered later, please re-enter the game";

// Keeps the order and any duplicates, so a comparison with a fixed list pins the layout of the
// body and not just the presence of its fields.
std::vector<std::string> keysOf(const std::vector<std::pair<std::string, std::string>>& body)
{
    std::vector<std::string> keys;
    for (const auto& field : body)
        keys.push_back(field.first);
    return keys;
}

// Gives the first match. An absent field reads as "missing" and so can't be mistaken for one that
// was sent empty.
std::string valueOf(const std::vector<std::pair<std::string, std::string>>& body, const std::string& key)
{
    for (const auto& field : body) {
        if (field.first == key)
            return field.second;
    }
    return "missing";
}

// Takes one purchase per row through order, product, payment, receipt and forwarding, and stops it
// at a different step each time. Whatever the step, there has to be one outcome of the purchase,
// one of the page, a closed shop and no transaction left in the queue.
TEST_F(StoreTest, PurchaseRoadEndsInOneOutcome)
{
    struct Row
    {
        const char* name;
        // The order server's reply; none: the connection drops.
        std::optional<std::string> order;
        bool product;
        bool payments;
        TransactionState transaction;
        bool receipt;
        // The receipt server's reply; none: the connection drops.
        std::optional<std::string> forwarding;
        // The notes joined with commas in the order they were posted: the outcome of the purchase
        // comes first, that of the page second.
        std::string notes;
        // Records kept for re-delivery. One is kept from the moment the store reports a paid
        // purchase until the receipt server confirms it, so it is 0 in the rows that stop before
        // payment and in the delivered one.
        size_t pending;
        size_t log;
        std::string alerts;
        // Shows how far the purchase came: "gc_addInfo" follows an accepted order, "Checkout" a
        // paid transaction, and "purchase" a confirmed delivery.
        std::vector<std::string> events;
    };
    const std::string ok = "{\"code\":9,\"orvastaOrderId\":\"order-1\"}";
    const std::string delivered = "{\"code\":1001,\"money\":\"4.99\"}";
    const auto P = TransactionState::Purchased;
    // The rows follow the order of the steps, and columns behind the failing step have no effect.
    // In "currency refused", for example, the order allows EUR while the product is priced in USD,
    // so it ends before payment: nothing is pending and "Checkout" is absent, although the row has
    // a paid transaction and a good server reply set.
    const std::vector<Row> rows = {
        {"no order reply", std::nullopt, true, true, P, true, delivered,
         "APPSTROE_fAILED:OrderId nil,APPSTROE_NEIGOU_fAILED", 0, 0, "OrderId nil", {}},
        {"order refused", std::string("{\"code\":\"7\",\"msg\":\"Sold out\"}"), true, true, P, true, delivered,
         "APPSTROE_fAILED:Sold out,APPSTROE_NEIGOU_fAILED", 0, 0, "Sold out", {}},
        {"no order id", std::string("{\"code\":9}"), true, true, P, true, delivered,
         "APPSTROE_fAILED:OrderId nil,APPSTROE_NEIGOU_fAILED", 0, 0, "OrderId nil", {}},
        {"currency refused", std::string("{\"code\":9,\"orvastaOrderId\":\"o\",\"successFulCountry\":[\"EUR\"]}"),
         true, true, P, true, delivered,
         "APPSTROE_fAILED:Doesn't support the currency of the current region. Please switch to another region,"
         "APPSTROE_NEIGOU_fAILED",
         0, 0, "Doesn't support the currency of the current region. Please switch to another region", {"gc_addInfo"}},
        {"no product", ok, false, true, P, true, delivered,
         "APPSTROE_fAILED:Unable to get product information, purchase is invalid,APPSTROE_NEIGOU_fAILED", 0, 0,
         "Unable to get product information, purchase is invalid", {"gc_addInfo"}},
        {"payments banned", ok, true, false, P, true, delivered,
         "APPSTROE_fAILED:Failed, user banned in-app purchase,APPSTROE_NEIGOU_fAILED", 0, 0,
         "Failed, user banned in-app purchase", {"gc_addInfo"}},
        {"failed", ok, true, true, TransactionState::Failed, true, delivered,
         "APPSTROE_fAILED:Payment cancelled,APPSTROE_NEIGOU_fAILED", 0, 0, "Payment cancelled", {"gc_addInfo"}},
        {"deferred", ok, true, true, TransactionState::Deferred, true, delivered,
         "APPSTROE_fAILED:The purchase was not completed,APPSTROE_NEIGOU_fAILED", 0, 0,
         "The purchase was not completed", {"gc_addInfo"}},
        {"restored", ok, true, true, TransactionState::Restored, true, delivered,
         "APPSTROE_fAILED:The purchase was not completed,APPSTROE_NEIGOU_fAILED", 0, 0,
         "The purchase was not completed", {"gc_addInfo"}},
        {"no receipt", ok, true, true, P, false, delivered, std::string(kKept) + ",APPSTROE_NEIGOU_fAILED", 1, 1,
         kKept + 16, {"gc_addInfo", "Checkout"}},
        {"forwarding dropped", ok, true, true, P, true, std::nullopt,
         std::string(kKept) + ",APPSTROE_NEIGOU_fAILED", 1, 1, kKept + 16, {"gc_addInfo", "Checkout"}},
        {"forwarding not JSON", ok, true, true, P, true, std::string("<html>"),
         "APPSTROE_fAILED:Stored value is successful, if not arrive, please re-enter the game,APPSTROE_NEIGOU_fAILED",
         1, 1, "Stored value is successful, if not arrive, please re-enter the game", {"gc_addInfo", "Checkout"}},
        {"forwarding refused", ok, true, true, P, true, std::string("{\"code\":\"1002\",\"msg\":\"Bad receipt\"}"),
         "APPSTROE_fAILED:Bad receipt,APPSTROE_NEIGOU_fAILED", 1, 1, "Bad receipt", {"gc_addInfo", "Checkout"}},
        {"delivered", ok, true, true, P, true, delivered, "APPSTROE_SUCCESS,APPSTROE_NEIGOU_SUCCESS", 0, 0,
         "Stored value is successful", {"gc_addInfo", "Checkout", "purchase"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Work left from the row before has to finish before the stored keys are forgotten, or it
        // could write a record or a counter into this row's fresh state.
        m_server.settle();
        StandInControl::drainMainQueue();
        forgetStoreKeys();
        SdkStandInControl::reset();
        // The anchor is set again after each reset(), before any request goes out, so that the
        // connection to the test's own server is accepted.
        SdkStandInControl::setTrustAnchor(trustAnchor());
        StandInControl::setMainQueueFakeClock(true);
        m_server.clearLog();
        m_server.clearFaults();
        m_notes.clear();
        if (row.order)
            answer("/order", *row.order);
        else
            m_server.setFault("/order", HttpFault::cutting(HttpFault::Cut::Reset, 0));
        // A reply that is not set means a cut connection, which must keep the paid purchase just
        // as an unreadable or refusing reply does.
        if (row.forwarding)
            answer("/receipt", *row.forwarding);
        else
            m_server.setFault("/receipt", HttpFault::cutting(HttpFault::Cut::Reset, 0));
        // After the reset the store offers nothing, so leaving this out is what makes the "no
        // product" row.
        if (row.product)
            SdkStandInControl::setStoreProducts({{"gem.1", 4.99, "USD"}});
        SdkStandInControl::setCanMakePayments(row.payments);
        // Only a failed transaction brings an error text, and that text is what the note and the
        // alert show. Deferred and restored transactions have none and get the fixed sentence
        // instead.
        SdkStandInControl::setPaymentOutcome(row.transaction, row.transaction == TransactionState::Failed
                                                                  ? std::optional<std::string>("Payment cancelled")
                                                                  : std::nullopt);
        // Every row either writes the receipt or removes it, as the file outlives a row and would
        // otherwise decide the next one.
        if (row.receipt)
            bundleFile("StoreKit/receipt", kReceiptBytes);
        else
            std::remove(m_bundle.at("StoreKit/receipt").c_str());

        const auto shop = openShop();
        ASSERT_TRUE(pageSays(*shop, "pay"));
        // The web view goes away as soon as "pay" is accepted, while the shop itself stays with
        // its indicator until the outcome.
        EXPECT_EQ(shop->m_webView->superview(), nullptr) << "the page leaves for the indicator";
        ASSERT_TRUE(shop->loadingView() && shop->loadingView()->animating);
        // This wait ends at the first note, which is the outcome of the purchase. The page's own
        // note is awaited separately after the clock has moved.
        ASSERT_TRUE(waitForNote("APPSTROE_"));
        m_server.settle();
        StandInControl::drainMainQueue();
        // In the failure rows the page holds back its note while the alert is up, so one note is
        // all there may be so far. The delivered row is left out of this check.
        if (row.notes.find("NEIGOU_fAILED") != std::string::npos) {
            EXPECT_EQ(m_notes.size(), 1u) << "nothing is announced before the alert's time";
        }
        // Two seconds of fake time end the alert's time, after which the page posts its outcome
        // and closes.
        StandInControl::advanceMainQueueClock(2.0);
        ASSERT_TRUE(waitForNote("APPSTROE_NEIGOU"));
        m_server.settle();
        StandInControl::drainMainQueue();

        EXPECT_EQ(notes(), row.notes);
        // Uploads run on threads of their own.
        pumpMainQueueUntil([&] { return events().size() >= row.events.size(); }, std::chrono::seconds(5));
        EXPECT_EQ(sdk::StorePurchases::pendingPurchases().size(), row.pending);
        // The counter goes together with the record: "1" while a purchase is waiting after its
        // first attempt, and gone when there is none.
        EXPECT_EQ(counter(), row.pending ? "1" : "none");
        EXPECT_EQ(purchaseLog(), row.log);
        EXPECT_EQ(alertMessages(), row.alerts);
        // Each upload has a thread of its own, so they may arrive in any order.
        auto uploaded = events();
        auto expected = row.events;
        std::sort(uploaded.begin(), uploaded.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(uploaded, expected);
        EXPECT_EQ(shop->view()->superview(), nullptr) << "the shop is gone";
        EXPECT_EQ(shop->parentViewController(), nullptr);
        EXPECT_TRUE(sdk::PaymentQueue::transactions().empty()) << "every transaction is finished";
    }
    StandInControl::setMainQueueFakeClock(false);
}

// Follows the price from the server's reply to the upload. Read as a single, 4.99 would become
// about 4.98999977, and that is the kind of value this test keeps out of the reports.
TEST_F(StoreTest, APaidPurchaseAmountKeepsItsDecimals)
{
    orderContext("order-1");
    // Hands a paid transaction straight to the completion step, without page, order or store. The
    // order context has to be set beforehand because the upload takes its order id from there.
    sdk::StorePurchases::create()->completeTransaction({7, "gem.1", "", TransactionState::Purchased, {}});
    ASSERT_TRUE(waitForNote("APPSTROE_SUCCESS"));
    // Other uploads use the same path and may come first, so the wait looks for one that mentions
    // "purchase". That is a rough search in the raw body; the decoded event name is matched
    // exactly afterwards.
    ASSERT_TRUE(m_server.waitFor([](const std::vector<HttpRequest>& all) {
        for (const HttpRequest& request : all) {
            if (request.path == "/events" && request.body.find("purchase") != std::string::npos)
                return true;
        }
        return false;
    }));
    const auto uploads = bodies("/events");
    const auto purchase = std::find_if(uploads.begin(), uploads.end(),
                                       [](const auto& body) { return valueOf(body, "eventName") == "purchase"; });
    ASSERT_NE(purchase, uploads.end());
    EXPECT_EQ(valueOf(*purchase, "amount"), "4.99") << "read as a double, not a single";
    EXPECT_EQ(valueOf(*purchase, "orderid"), "order-1");

    // An amount that is no number is reported as 0, with a line.
    LogCapture logs;
    SdkValue reply = SdkValue::dictionary();
    // The whole text has to be a number: "4.99x" gives 0 and not 4.99, and an empty text gives 0
    // as well.
    for (const char* money : {"abc", "", "4.99x"}) {
        reply.set("money", SdkValue::text(money));
        EXPECT_EQ(sdk::StorePurchases::amountOf(reply), 0.0) << money;
    }
    EXPECT_NE(logs.text().find("not a number"), std::string::npos);
}

// The refusal with code 1002 leaves the purchase pending, so redeliver() has something to send
// again. That gives two bodies for the same purchase, the first from the completion step and the
// second from the kept record.
TEST_F(StoreTest, ForwardingAndRedeliveryBodies)
{
    orderContext("order-1");
    answer("/receipt", "{\"code\":\"1002\"}");
    sdk::StorePurchases::create()->completeTransaction({7, "gem.1", "", TransactionState::Purchased, {}});
    ASSERT_TRUE(waitForNote("APPSTROE_fAILED"));
    sdk::StorePurchases::create()->redeliver();
    // Waits for both requests before settling; the exact count after that also rules out a third.
    ASSERT_TRUE(m_server.waitFor([](const std::vector<HttpRequest>& all) {
        return std::count_if(all.begin(), all.end(), [](const HttpRequest& r) { return r.path == "/receipt"; }) == 2;
    }));
    m_server.settle();
    const auto sent = bodies("/receipt");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(keysOf(sent[0]), (std::vector<std::string>{"passport", "receipt", "orderID", "gameCode", "serverCode",
                                                         "packageName", "productID", "language", "roleid", "onid",
                                                         "currency", "tokenParams"}));
    // The second body has one field more than the first, 13 instead of 12: "omid" stands between
    // "onid" and "currency". The rest keeps its names and places.
    EXPECT_EQ(keysOf(sent[1]), (std::vector<std::string>{"passport", "receipt", "orderID", "gameCode", "serverCode",
                                                         "packageName", "productID", "language", "roleid", "onid",
                                                         "omid", "currency", "tokenParams"}));
    for (const auto& body : sent) {
        // In a form body a bare "+" is read as a space, so a receipt text that was not escaped
        // would arrive changed and could not be checked by the server.
        EXPECT_EQ(valueOf(body, "receipt"), kReceiptText) << "\"+\", \"/\" and \"=\" arrive as they were";
        EXPECT_EQ(valueOf(body, "tokenParams"), "param & more");
        EXPECT_EQ(valueOf(body, "onid"), "device-1");
        EXPECT_EQ(valueOf(body, "passport"), "p1");
    }
    EXPECT_EQ(valueOf(sent[1], "omid"), kOmid);
    EXPECT_EQ(m_server.requestsFor("/receipt")[0].header("content-type"), "application/x-www-form-urlencoded");
}

// Each start of the counter meets each kind of reply. A confirmed purchase is removed together
// with its counter; a refused or dropped one stays and the count goes up by one. No value of the
// counter used here, not even "3", makes a paid purchase be given up.
TEST_F(StoreTest, RedeliveryKeepsEveryPaidPurchaseUntilItIsConfirmed)
{
    struct Row
    {
        std::optional<std::string> counter;
        // The server's reply; none: the connection drops.
        std::optional<std::string> reply;
        bool kept;
        std::string after;
    };
    const std::string ok = "{\"code\":\"1001\",\"money\":1}";
    const std::string refused = "{\"code\":\"1003\"}";
    std::vector<Row> rows;
    // Four starts and three replies make twelve rows. A missing counter counts as 0, so it becomes
    // "1" after a failed attempt, and "3" becomes "4".
    for (const std::optional<std::string>& start :
         {std::optional<std::string>(), std::optional<std::string>("1"), std::optional<std::string>("2"),
          std::optional<std::string>("3")}) {
        const int64_t next = (start ? std::stoll(*start) : 0) + 1;
        rows.push_back({start, ok, false, "none"});
        rows.push_back({start, refused, true, std::to_string(next)});
        rows.push_back({start, std::nullopt, true, std::to_string(next)});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.counter.value_or("missing") + " / " + row.reply.value_or("dropped"));
        m_server.settle();
        StandInControl::drainMainQueue();
        m_server.clearLog();
        m_server.clearFaults();
        SdkStandInControl::reset();
        SdkStandInControl::setTrustAnchor(trustAnchor());
        forgetStoreKeys();
        orderContext("order-1");
        sdk::StorePurchases::create()->keepReceipt(kReceiptText);
        // An older record as an earlier build kept it: one record, the counter only in the user defaults.
        std::vector<SdkValue> records = sdk::StorePurchases::pendingPurchases();
        ASSERT_EQ(records.size(), 1u);
        // Takes a copy of the record's entries, drops its own counter "cishu" and puts the rest
        // back. Without it, the count has to be taken from "CiShu" in the user defaults.
        records[0] = [&] {
            SdkValue::Dictionary entries = records[0].dictionaryValue();
            entries.erase("cishu");
            return SdkValue::dictionary(entries);
        }();
        sdk::KeychainSlots::savePurchaseRecord(SdkValue::array(records));
        // Written after keepReceipt(), so that nothing done there can change the count this row
        // starts from.
        if (row.counter)
            sdk::SdkDefaults::setObject("CiShu", SdkValue::text(*row.counter));
        else
            sdk::SdkDefaults::removeObject("CiShu");
        if (row.reply)
            answer("/receipt", *row.reply);
        else
            m_server.setFault("/receipt", HttpFault::cutting(HttpFault::Cut::Reset, 0));

        sdk::StorePurchases::create()->redeliver();
        ASSERT_TRUE(m_server.waitForRequests(1)) << "a paid purchase is always sent again";
        m_server.settle();
        // Waits until the record and the counter have both reached their final state, since one
        // may be seen changed before the other. empty() != kept is true when the record is gone
        // and should be, or is there and should be.
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            return sdk::StorePurchases::pendingPurchases().empty() != row.kept && counter() == row.after;
        })) << counter();
        // A single request even when the connection was cut: a failed re-delivery waits for the
        // next occasion and does not repeat itself.
        EXPECT_EQ(m_server.requestsFor("/receipt").size(), 1u);
        StandInControl::drainMainQueue();
        // Failure stays silent here, as the player did not start anything; just a delivery is
        // announced, and only by an alert.
        EXPECT_EQ(alertMessages(), row.kept ? "" : "Stored value is successful");
        EXPECT_TRUE(m_notes.empty()) << "re-delivery posts no notification";
    }
}

// Records are told apart by their order, although product, transaction number and receipt are the
// same for both. A store with a single place would lose the first paid purchase when the second
// one fails.
TEST_F(StoreTest, TwoUndeliveredPurchasesAreBothKeptAndDeliveredApart)
{
    answer("/receipt", "{\"code\":\"1002\"}");
    for (const char* order : {"order-1", "order-2"}) {
        orderContext(order);
        sdk::StorePurchases::create()->completeTransaction({7, "gem.1", "", TransactionState::Purchased, {}});
        ASSERT_TRUE(waitForNote("APPSTROE_fAILED"));
        // Without this the second round would find the first round's failure and not wait for its
        // own.
        m_notes.clear();
    }
    std::vector<SdkValue> pending = sdk::StorePurchases::pendingPurchases();
    ASSERT_EQ(pending.size(), 2u) << "the second purchase does not replace the first";
    EXPECT_EQ(pending[0].find("orderID")->textForm(), "order-1");
    EXPECT_EQ(pending[1].find("orderID")->textForm(), "order-2");
    m_server.settle();

    // The server takes order-2 only.
    m_server.setHandler("/receipt", [](const HttpRequest& request) {
        HttpResponse response;
        response.body = request.body.find("order-2") != std::string::npos ? "{\"code\":1001,\"money\":2}"
                                                                          : "{\"code\":\"1002\"}";
        return response;
    });
    sdk::StorePurchases::create()->redeliver();
    // Both re-deliveries run at once: wait for order-1's refusal too, not only for order-2's delivery.
    ASSERT_TRUE(pumpMainQueueUntil([] {
        const std::vector<SdkValue> left = sdk::StorePurchases::pendingPurchases();
        // Each record was counted once when its first attempt was refused. The second refusal
        // brings order-1 to "2", which marks the end of its re-delivery; the null check comes
        // first because a record need not have the entry.
        return left.size() == 1 && left[0].find("cishu") && left[0].find("cishu")->textForm() == "2";
    }));
    m_server.settle();
    StandInControl::drainMainQueue();
    pending = sdk::StorePurchases::pendingPurchases();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].find("orderID")->textForm(), "order-1");
    EXPECT_EQ(pending[0].find("cishu")->textForm(), "2");
    EXPECT_EQ(counter(), "2");
    EXPECT_EQ(purchaseLog(), 2u) << "a purchase delivered by re-delivery stays in the log";
}

// Every purchase here is refused and so stays undelivered. The log of purchases may then hold only
// its newest entries, and the receipts must appear neither in that log nor in the output or the
// alerts.
TEST_F(StoreTest, PurchaseLogIsBoundedAndKeptOutOfTheUserDefaults)
{
    LogCapture logs;
    answer("/receipt", "{\"code\":\"1002\"}");
    for (int i = 0; i < 25; ++i) {
        orderContext("order-" + std::to_string(i));
        // Goes in behind the transaction step with the receipt given directly, so no store or
        // receipt file is involved.
        sdk::StorePurchases::create()->purchaseSucceeded("gem.1", kReceiptText);
    }
    m_server.settle();
    StandInControl::drainMainQueue();
    const std::optional<SdkValue> log = sdk::SdkDefaults::objectForKey("IPComeChuZhi");
    ASSERT_TRUE(log);
    ASSERT_EQ(log->arrayValue().size(), sdk::StorePurchases::kPurchaseLogLimit);
    // The orders run from 0 to 24. With order-5 in front, the five oldest are gone and 5 to 24
    // remain, which makes 20 entries.
    EXPECT_EQ(log->arrayValue().front().find("orderID")->textForm(), "order-5") << "the oldest go first";
    EXPECT_EQ(log->arrayValue().front().find("omid"), nullptr);

    // The defaults have to be written out before the file is read; otherwise a receipt still held
    // in memory would not be found and the search below would prove nothing.
    ASSERT_TRUE(sdk::SdkDefaults::synchronize());
    // The path is known to the Linux store alone, which ties this check to that implementation of
    // the user defaults.
    const std::string defaultsFile =
        static_cast<UserDefaultsStoreLinux*>(UserDefaultsStore::getStandard())->getFilePath();
    std::ifstream file(defaultsFile, std::ios::binary);
    const std::string defaults((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const char* secret : {kReceiptText, "IHJlY2VpcHQ"}) {
        EXPECT_EQ(logs.text().find(secret), std::string::npos) << "a receipt is never logged";
        EXPECT_EQ(defaults.find(secret), std::string::npos) << "nor kept in the user defaults";
        EXPECT_EQ(alertMessages().find(secret), std::string::npos);
    }
}

// A receipt that is absent, empty or too large is treated alike: the text is empty and a line is
// logged. An empty text is therefore the one sign callers get that there is nothing to send.
TEST_F(StoreTest, ReceiptFilesThatCannotBeSent)
{
    struct Row
    {
        const char* name;
        std::optional<std::string> bytes;
    };
    // The large file has 10 << 20, that is 10,485,760 bytes, which is already over what is
    // accepted.
    const std::vector<Row> rows = {
        {"missing", std::nullopt},
        {"empty", std::string()},
        {"too large", std::string(10 << 20, 'r')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A capture for each row, so that a line logged for one file can't satisfy the check for
        // the next.
        LogCapture logs;
        if (row.bytes)
            bundleFile("StoreKit/receipt", *row.bytes);
        else
            std::remove(m_bundle.at("StoreKit/receipt").c_str());
        EXPECT_EQ(sdk::StorePurchases::receiptText(), "");
        EXPECT_NE(logs.text().find("receipt"), std::string::npos);
    }
}

// The order context is a list read by position. With two entries stored, the game code and the
// package name are found, the number 5 reads as "5", and the role id lies beyond the end and reads
// as "(null)". A stored value that is no list gives the same text instead of a failure.
TEST_F(StoreTest, AMissingOrShortOrderContextReadsAsNull)
{
    EXPECT_EQ(sdk::StorePurchases::orderContext(sdk::StorePurchases::kRoleId), "(null)");
    sdk::SdkDefaults::setObject("IPComeArr", SdkValue::array({SdkValue::text("game"), SdkValue::integer(5)}));
    EXPECT_EQ(sdk::StorePurchases::orderContext(sdk::StorePurchases::kGameCode), "game");
    EXPECT_EQ(sdk::StorePurchases::orderContext(sdk::StorePurchases::kPackageName), "5");
    EXPECT_EQ(sdk::StorePurchases::orderContext(sdk::StorePurchases::kRoleId), "(null)");
    sdk::SdkDefaults::setObject("IPComeArr", SdkValue::text("not a list"));
    EXPECT_EQ(sdk::StorePurchases::orderContext(sdk::StorePurchases::kOrderId), "(null)");
}

// The check looks at the first transaction in the payment queue and no further. If it is
// purchased, the receipt is kept, the transaction finished and the receipt sent to "/queue", in an
// order that leaves a record behind whatever becomes of the request.
TEST_F(StoreTest, QueueCheckKeepsThenFinishesTheFirstPurchasedTransaction)
{
    SdkValue user = SdkValue::dictionary();
    user.set("passport", SdkValue::text("p1"));
    user.set("serverCode", SdkValue::text("srv1"));
    user.set("roleid", SdkValue::integer(9));
    sdk::SdkDefaults::setObject("YongHuYanZhengXinXi", user);

    // A first transaction that is not purchased stops the check.
    SdkStandInControl::addQueuedTransaction("gem.0", TransactionState::Purchasing);
    SdkStandInControl::addQueuedTransaction("gem.1", TransactionState::Purchased);
    // gem.1 is paid but stands second, behind a transaction still in progress, so neither a
    // request nor a finish may happen.
    sdk::StorePurchases::create()->redeliverIfPending();
    m_server.settle();
    EXPECT_TRUE(m_server.requestsFor("/queue").empty());
    EXPECT_TRUE(SdkStandInControl::finishedTransactions().empty());

    // Empties the queue of the first part, so that gem.1 now stands first.
    SdkStandInControl::reset();
    SdkStandInControl::setTrustAnchor(trustAnchor());
    SdkStandInControl::addQueuedTransaction("gem.1", TransactionState::Purchased);
    SdkStandInControl::addQueuedTransaction("gem.2", TransactionState::Purchased);
    sdk::StorePurchases::create()->redeliverIfPending();
    // Checked before waiting for the server: finishing does not depend on its answer, which is why
    // the kept record has to exist by now.
    EXPECT_EQ(SdkStandInControl::finishedTransactions(), std::vector<std::string>{"gem.1"}) << "only the first";
    const std::vector<SdkValue> pending = sdk::StorePurchases::pendingPurchases();
    ASSERT_EQ(pending.size(), 1u) << "kept before it is finished";
    EXPECT_EQ(pending[0].find("transactionReceiptString")->textForm(), kReceiptText);
    EXPECT_EQ(pending[0].find("productID")->textForm(), "gem.1");
    ASSERT_TRUE(m_server.waitForRequests(1));
    const auto sent = bodies("/queue");
    ASSERT_EQ(sent.size(), 1u);
    // This body has its own layout: it adds "siteCode" and "os", and the receipt travels as
    // "ObjectStr" instead of "receipt".
    EXPECT_EQ(keysOf(sent[0]), (std::vector<std::string>{"passport", "siteCode", "gameCode", "serverCode",
                                                         "packageName", "os", "roleid", "onid", "ObjectStr",
                                                         "language"}));
    EXPECT_EQ(valueOf(sent[0], "ObjectStr"), kReceiptText);
    EXPECT_EQ(valueOf(sent[0], "roleid"), "9");
    EXPECT_EQ(valueOf(sent[0], "siteCode"), "site");
}

// Calls single steps directly, without a page. The parts build on each other, as the payment made
// in the middle is still in the queue when the restore part begins, so their order matters.
TEST_F(StoreTest, StoreStepsOnTheirOwn)
{
    // An empty product id: a failure without information, and no request.
    EXPECT_FALSE(sdk::StorePurchases::create()->requestProductWithId(""));
    ASSERT_TRUE(waitForNote("APPSTROE_fAILED"));
    EXPECT_EQ(notes(), "APPSTROE_fAILED");
    EXPECT_TRUE(SdkStandInControl::calls().empty());
    // Without a product the step reports false to its caller and makes no payment.
    EXPECT_FALSE(sdk::StorePurchases::create()->purchaseProduct(std::nullopt));

    // An empty currency list lets every currency through; the payment carries the passport.
    sdk::SdkDefaults::setObject("IPComeCity", SdkValue::array());
    sdk::SdkDefaults::setObject("IPComePassport", SdkValue::text("p1"));
    // A transaction that stays in the purchasing state is not finished, so the payment is still in
    // the queue to be examined.
    SdkStandInControl::setPaymentOutcome(TransactionState::Purchasing, std::nullopt);
    // JPY stands in no list, but the stored list is empty and therefore sets no limit. The
    // product's currency is stored in passing and can be read back.
    sdk::StorePurchases::shared()->productsRequestDidReceive({{"gem.1", 4.99, "JPY"}});
    EXPECT_EQ(sdk::SdkDefaults::stringForKey("IPCurrencySymbol"), std::optional<std::string>("JPY"));
    ASSERT_EQ(sdk::PaymentQueue::transactions().size(), 1u);
    EXPECT_EQ(sdk::PaymentQueue::transactions()[0].applicationUsername, "p1");

    // The shared object observes the queue once, however often it is used; a purchasing transaction does nothing.
    sdk::StorePurchases::shared()->restorePurchase();
    EXPECT_EQ(SdkStandInControl::transactionObservers(), 1u);
    // Nothing is restorable yet, so the call above has no transaction to report; clearing and
    // draining shows that the purchase in progress posts nothing either.
    m_notes.clear();
    StandInControl::drainMainQueue();
    EXPECT_TRUE(m_notes.empty());

    // Restoring reports each restored transaction as a failure, and is refused without payments.
    SdkStandInControl::setRestorableProducts({"gem.1"});
    EXPECT_TRUE(sdk::StorePurchases::shared()->restorePurchase());
    ASSERT_TRUE(waitForNote("APPSTROE_fAILED"));
    EXPECT_EQ(notes(), "APPSTROE_fAILED:The purchase was not completed");
    // With payments switched off the restore returns false and still posts a failure with its
    // reason, so a caller that listens to notes alone also learns of it.
    SdkStandInControl::setCanMakePayments(false);
    m_notes.clear();
    EXPECT_FALSE(sdk::StorePurchases::shared()->restorePurchase());
    ASSERT_TRUE(waitForNote("APPSTROE_fAILED"));
    EXPECT_EQ(notes(), "APPSTROE_fAILED:Failed, user banned in-app purchase");
}

} // namespace
} // namespace gx::test
