// The web shop's page (address, messages, close rules), the customer-service page, the in-game step timer and the
// scripts' "pay" and "openSupport".
#include "gx/platform/main_dispatch_queue.h"
#include "sdk/bridge/script_request_handlers.h"
#include "sdk/core/in_game_step_timer.h"
#include "sdk/web/support_page.h"
#include "tests/sdk/script_door.h"
#include "tests/sdk/store_test_support.h"
#include "tests/support/base/log_capture.h"

#include <algorithm>

namespace gx::test {
namespace {

using sdk::SdkValue;

// Returns what follows base in url. If url does not begin with base, the result is a text that
// names both, so a comparison fails with the whole address in its output instead of with a slice
// cut at the wrong place.
std::string queryOf(const std::string& url, const std::string& base)
{
    return url.compare(0, base.size(), base) == 0 ? url.substr(base.size()) : "not after " + base + ": " + url;
}

// The first field with the key wins, so a duplicate further on goes unnoticed here; tests that
// care compare the whole list or its size. "missing" for an absent key keeps it apart from a key
// that is present with an empty value.
std::string valueOf(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& key)
{
    for (const auto& field : fields) {
        if (field.first == key)
            return field.second;
    }
    return "missing";
}

// Opens three shops in a row in one test because each depends on what the one before left in the
// stored defaults and the endpoint list. The steps can't be reordered: "target" is 1 only until
// the first "pay".
TEST_F(StoreTest, ShopAddressCarriesEachValueWhole)
{
    // The level and the bundle version have to be in place before the first openShop(), since they
    // come back in its address as "level=20" and "version=2.3".
    SdkValue user = SdkValue::dictionary();
    user.set("glevel", SdkValue::integer(20));
    sdk::SdkDefaults::setObject("YongHuYanZhengXinXi", user);
    bundleFile("Info.plist", plistDocument(plistEntries({{"CFBundleShortVersionString", "2.3"}})));

    const auto first = openShop();
    const std::string base = m_server.url("/shop?");
    // The query is compared in its raw form first, which pins both the order of the parameters and
    // their escaping: "Sword & Shield" has to appear as "Sword+%26+Shield". Decoding alone would
    // hide a change of either.
    const std::string query = queryOf(first->m_webView->currentURL(), base);
    EXPECT_EQ(query, "itemCode=gem.1&siteCode=site&gameCode=game&serverCode=srv1&packageName=com.example.game&"
                     "language=en&os=ios&roleid=role9&tokenParam=param+%26+more&level=20&target=1&"
                     "desc=Sword+%26+Shield&version=2.3&passport=p1&DeviceID=" +
                         sdk::DeviceModel().modelName() + "&onid=device-1");
    const auto fields = decodeForm(query);
    EXPECT_EQ(fields.size(), 16u) << "\"&\" in a value makes no extra parameter";
    EXPECT_EQ(valueOf(fields, "desc"), "Sword & Shield");
    EXPECT_EQ(first->m_webView->configuration().minimumFontSize, 20.0);
    EXPECT_NE(findAction(*first->m_webView, "quxiaoButton"), nullptr);

    // The first "pay" on the device turns "target" to 2 for every later shop.
    ASSERT_TRUE(pageSays(*first, "pay"));
    // The mark is kept in the stored defaults and not in the page object, so the second shop,
    // which is a new object, is opened with "target" 2 where the first address had 1.
    EXPECT_EQ(sdk::SdkDefaults::stringForKey("xieyi"), std::optional<std::string>("1"));
    const auto second = openShop();
    EXPECT_EQ(valueOf(decodeForm(queryOf(second->m_webView->currentURL(), base)), "target"), "2");
    // Lets the first shop's purchase run to the page's closing note before the endpoint list is
    // changed below.
    ASSERT_TRUE(waitForNote("APPSTROE_NEIGOU"));

    // A shop address that is not https loads nothing.
    sdk::SdkValue list = *sdk::EndpointList::stored();
    // One entry of a copy of the stored list is replaced and the whole list installed again, so
    // the other addresses stay usable. openShop() still returns a page in this case; its web view
    // simply has an empty address.
    list.set("hn_24", SdkValue::text("http://shop.example/?"));
    sdk::EndpointList::install(list);
    EXPECT_EQ(openShop()->m_webView->currentURL(), "");
}

// The order address is a pattern whose "%@" places are filled with eleven values. The second row
// has ten places and the third adds a twelfth; both must end without a request, as a pattern of
// the wrong length would put values under the wrong names or leave a place unfilled.
TEST_F(StoreTest, OrderTemplateTakesExactlyElevenValues)
{
    struct Row
    {
        std::string pattern;
        bool sent;
    };
    const std::vector<Row> rows = {
        {kOrderTemplate, true},
        {"/order?a=%@&b=%@&c=%@&d=%@&e=%@&f=%@&g=%@&h=%@&i=%@&j=%@", false},
        {std::string(kOrderTemplate) + "&x=%@", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        // Late requests and queued notes of the row before have to arrive before the log and the
        // notes are cleared. Cleared first, they would be counted for this row.
        m_server.settle();
        StandInControl::drainMainQueue();
        m_server.clearLog();
        m_notes.clear();
        sdk::SdkValue list = *sdk::EndpointList::stored();
        list.set("hn_9", SdkValue::text(m_server.url(row.pattern)));
        sdk::EndpointList::install(list);
        const auto shop = openShop();
        ASSERT_TRUE(pageSays(*shop, "pay"));
        // The short prefix fits success and failure alike, so the wait ends whichever way the row
        // goes. Settling afterwards gives a request that should not have been sent time to reach
        // the server before it is counted.
        ASSERT_TRUE(waitForNote("APPSTROE_"));
        m_server.settle();
        const auto orders = m_server.requestsFor("/order");
        ASSERT_EQ(orders.size(), row.sent ? 1u : 0u);
        if (!row.sent) {
            // Just one note is expected at this point: the failure of the order is announced at
            // once, while the page's own "APPSTROE_NEIGOU_fAILED" follows after the time of the
            // alert.
            EXPECT_EQ(notes(), "APPSTROE_fAILED:OrderId nil");
            continue;
        }
        // The fields are compared as an ordered list, so two values that changed places in the
        // template would fail here even though both are present. "param & more" coming back in one
        // piece shows that values are escaped before they are put into the pattern.
        const auto fields = decodeForm(orders[0].query);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"p", "p1"},    {"i", "gem.1"},    {"s", "site"},     {"g", "game"},         {"v", "srv1"}, {"k", "com.example.game"},
            {"l", "en"},    {"r", "role9"},    {"d", "device-1"}, {"o", kOmid},          {"t", "param & more"}};
        EXPECT_EQ(fields, expected);
        ASSERT_TRUE(waitForNote("APPSTROE_SUCCESS"));
        // The currencies named in the order reply are stored for the later product step.
        // OrderCurrencyLists goes through the other forms this part of the reply can take.
        EXPECT_EQ(sdk::SdkDefaults::objectForKey("IPComeCity"),
                  std::optional<SdkValue>(SdkValue::array({SdkValue::text("USD"), SdkValue::text("EUR")})));
    }
}

// Each row puts a different JSON value under "successFulCountry". An empty list is stored as an
// empty list, while a list holding "null", a bare text and a dictionary leave nothing stored. In
// all four cases the purchase in USD goes through, so neither form of "no list" may be read as "no
// currency allowed".
TEST_F(StoreTest, OrderCurrencyLists)
{
    struct Row
    {
        const char* list;
        std::optional<SdkValue> stored;
    };
    const std::vector<Row> rows = {
        {"[\"null\"]", std::nullopt},
        {"[]", SdkValue::array()},
        {"\"USD\"", std::nullopt},
        {"{\"a\":1}", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        m_server.settle();
        StandInControl::drainMainQueue();
        m_notes.clear();
        // The old entry makes a skipped update visible: std::nullopt can be met only if the reply
        // removed the key, and not if it merely failed to write it.
        sdk::SdkDefaults::setObject("IPComeCity", SdkValue::array({SdkValue::text("old")}));
        // The code is sent as the text "9" and the order id as the number 7; the id is read back
        // below as "7". The server may use either type for such values, so the reader must not
        // insist on one.
        answer("/order", std::string("{\"code\":\"9\",\"orvastaOrderId\":7,\"successFulCountry\":") + row.list + "}");
        const auto shop = openShop();
        ASSERT_TRUE(pageSays(*shop, "pay"));
        ASSERT_TRUE(waitForNote("APPSTROE_SUCCESS")) << "every currency is accepted";
        EXPECT_EQ(sdk::SdkDefaults::objectForKey("IPComeCity"), row.stored);
        EXPECT_EQ(sdk::StorePurchases::orderContext(sdk::StorePurchases::kOrderId), "7");
    }
}

// Runs one shop per row and compares the notes twice, before and after three seconds of fake time.
// The rule under test is that closing counts as a failure at once, except when the close button is
// tapped after the page said "send": then the outcome is a success, and it comes later.
TEST_F(StoreTest, ShopCloseRules)
{
    // With the fake clock, timers of the main queue fire when the test advances it, so the delayed
    // case needs no real waiting and "nothing yet" can be checked exactly.
    StandInControl::setMainQueueFakeClock(true);
    // Timers left by earlier shops of this process fire first.
    StandInControl::advanceMainQueueClock(10.0);
    drainAll();
    struct Row
    {
        const char* name;
        std::vector<std::string> messages;
        bool button;
        std::optional<std::string> navigationError;
        // Both texts are the complete list of notes up to that moment, not what was added since
        // the last check. The same text in both therefore means that nothing more was posted
        // during the three seconds; two empty texts mean the shop is still open.
        std::string atOnce;
        std::string after3s;
    };
    // "close after send" and "button after send" differ only in who closes: the page's own "close"
    // stays a failure, the player's button becomes a delayed success. A navigation that ends with
    // "cancelled" is no failure and must leave the shop where it is.
    const std::vector<Row> rows = {
        {"close", {"close"}, false, std::nullopt, "APPSTROE_NEIGOU_fAILED", "APPSTROE_NEIGOU_fAILED"},
        {"close after send", {"send", "close"}, false, std::nullopt, "APPSTROE_NEIGOU_fAILED",
         "APPSTROE_NEIGOU_fAILED"},
        {"button", {}, true, std::nullopt, "APPSTROE_NEIGOU_fAILED", "APPSTROE_NEIGOU_fAILED"},
        {"button after send", {"send"}, true, std::nullopt, "", "APPSTROE_NEIGOU_SUCCESS"},
        {"navigation failed", {}, false, std::string("host not found"), "APPSTROE_NEIGOU_fAILED",
         "APPSTROE_NEIGOU_fAILED"},
        {"navigation cancelled", {}, false, std::string("cancelled"), "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_notes.clear();
        const auto shop = openShop();
        for (const std::string& message : row.messages)
            ASSERT_TRUE(pageSays(*shop, message));
        if (row.button) {
            sdk::Button* close = findAction(*shop->m_webView, "quxiaoButton");
            ASSERT_NE(close, nullptr);
            ASSERT_TRUE(SdkStandInControl::tap(*close));
            // The state is back at "0" right after the tap, also in the row that said "send"
            // before. The success that follows after the delay therefore can't be decided by
            // reading the state at that later time.
            EXPECT_EQ(shop->m_sendState, "0");
        }
        if (row.navigationError)
            SdkStandInControl::failNavigation(*shop->m_webView, *row.navigationError);
        drainAll();
        EXPECT_EQ(notes(), row.atOnce);
        StandInControl::advanceMainQueueClock(3.0);
        drainAll();
        EXPECT_EQ(notes(), row.after3s);
        // A shop that has posted its outcome must be gone from both the view tree and the
        // controller tree. Leaving one of the two would keep a dead page on the screen or a hidden
        // controller alive.
        const bool ended = !row.after3s.empty();
        EXPECT_EQ(shop->view()->superview() == nullptr, ended);
        EXPECT_EQ(shop->parentViewController() == nullptr, ended);
        // A shop that stays open by design is taken down by hand, so that it does not remain on
        // the root controller for the tests that follow.
        if (!ended)
            shop->view()->removeFromSuperview(), shop->removeFromParentViewController();
    }
    StandInControl::setMainQueueFakeClock(false);
}

// A message counts only if it comes from the main frame and from the page's own address. The first
// message below breaks the address rule and the second, sent with the right address, breaks the
// frame rule, so each condition is tested without the help of the other.
TEST_F(StoreTest, ShopHearsOnlyItsOwnPage)
{
    const auto shop = openShop();
    sdk::ScriptMessage message;
    // The two names leave different traces: an accepted "send" would show in m_sendState, an
    // accepted "close" in a note and a removed view.
    message.name = "send";
    message.frameURL = "https://elsewhere.example/shop";
    SdkStandInControl::deliverScriptMessage(*shop->m_webView, message);
    message.name = "close";
    message.frameURL = shop->m_webView->currentURL();
    message.isMainFrame = false;
    // Capturing begins between the two deliveries, so the log line looked for below belongs to the
    // message from the inner frame.
    LogCapture logs;
    SdkStandInControl::deliverScriptMessage(*shop->m_webView, message);
    StandInControl::drainMainQueue();
    EXPECT_EQ(shop->m_sendState, "0");
    EXPECT_TRUE(m_notes.empty());
    EXPECT_NE(logs.text().find("from another frame or address is ignored"), std::string::npos);
    EXPECT_NE(shop->view()->superview(), nullptr);

    // "AP_ShiJian" reports five entries; a body without its parameters is refused with a line.
    ASSERT_TRUE(pageSays(*shop, "AP_ShiJian", "{\"params\":\"none\"}"));
    ASSERT_TRUE(pageSays(*shop, "AP_ShiJian", "not json"));
    EXPECT_NE(logs.text().find("without its parameters"), std::string::npos);
    ASSERT_TRUE(pageSays(*shop, "AP_ShiJian",
                         "{\"params\":{\"money\":4.99,\"roleID\":9,\"ServerCode\":\"s\",\"passport\":\"p\","
                         "\"level\":3,\"orderID\":\"o\"}}"));
    // The upload is not finished when the message returns. After the first one is seen, settling
    // lets further ones arrive, so the count of one also proves that the two refused bodies sent
    // nothing.
    ASSERT_TRUE(m_server.waitFor([](const std::vector<HttpRequest>& all) {
        for (const HttpRequest& request : all) {
            if (request.path == "/events")
                return true;
        }
        return false;
    }));
    m_server.settle();
    const auto uploads = bodies("/events");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(valueOf(uploads[0], "eventName"), "purchase");
    EXPECT_EQ(valueOf(uploads[0], "amount"), "4.99");
    // The body carries "orderID":"o", yet "(null)" is uploaded, the same text
    // StorePurchases::orderContext gives when no order is stored.
    EXPECT_EQ(valueOf(uploads[0], "orderid"), "(null)") << "the page's order is not used";

    // The page's alerts show with one "Confirm" that ends them.
    EXPECT_FALSE(SdkStandInControl::runJavaScriptAlert(*shop->m_webView, "Hello"));
    ASSERT_FALSE(SdkStandInControl::alerts().empty());
    EXPECT_EQ(SdkStandInControl::alerts().back().message, "Hello");
    EXPECT_EQ(SdkStandInControl::alerts().back().actions,
              (std::vector<std::pair<std::string, std::string>>{{"Confirm", "cancel"}}));
    EXPECT_TRUE(SdkStandInControl::pressAlertAction(0));
}

// A record left from an earlier purchase is sent as soon as a shop opens, without a "pay". The
// order context is set before keepReceipt(), because the record has to carry "order-9" with it.
TEST_F(StoreTest, OpeningTheShopRedeliversFirst)
{
    orderContext("order-9");
    sdk::StorePurchases::create()->keepReceipt(kReceiptText);
    const auto shop = openShop();
    ASSERT_TRUE(pumpMainQueueUntil([] { return sdk::StorePurchases::pendingPurchases().empty(); }));
    const auto sent = bodies("/receipt");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(valueOf(sent[0], "orderID"), "order-9");
}

// Prepares a player and two server replies for the support page. The page first asks "/session-a"
// for a session, passes that on to "/user-b" for the player's points, and only then creates its
// web view with the help address.
class SupportPageTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Some values are stored as numbers and some as text, as with serverCode 101 and passport
        // "p1". All of them have to come out as plain text in the requests and in the address.
        SdkValue user = SdkValue::dictionary();
        for (const auto& entry : std::vector<std::pair<const char*, SdkValue>>{
                 {"passport", SdkValue::text("p1")}, {"serverCode", SdkValue::integer(101)},
                 {"roleid", SdkValue::integer(55)}, {"glevel", SdkValue::integer(20)}, {"ck", SdkValue::text("ck1")},
                 {"sitecode", SdkValue::text("site")}, {"t", SdkValue::text("t1")}})
            user.set(entry.first, entry.second);
        sdk::SdkDefaults::setObject("YongHuYanZhengXinXi", user);
        bundleFile("Info.plist", plistDocument(plistEntries({{"CFBundleShortVersionString", "2.3"}})));
        // One reply has its code as the number 1000 and the other as the text "1000", so a run
        // that succeeds has accepted both.
        answer("/session-a", "{\"code\":1000,\"sessionID\":\"sess-1\"}");
        answer("/user-b", "{\"code\":\"1000\",\"user\":{\"usepoint\":350}}");
    }

    // Attaches the page as a child controller and its view as a subview, since closing has to undo
    // both. The requests are still under way on return, so callers wait for m_webView or for the
    // close button.
    std::shared_ptr<sdk::SupportPage> open(const std::optional<std::string>& vip)
    {
        auto page = sdk::PublisherSdk().makeSupportPage(vip);
        const auto root = sdk::Window::applicationWindow()->rootViewController();
        root->addChildViewController(page);
        root->view()->addSubview(page->view());
        return page;
    }

    // Speaks with the page's current address, so the message passes as the page's own. The web
    // view must exist already; a test that calls this has to wait for it first.
    static bool says(sdk::SupportPage& page, const std::string& name, const std::string& body)
    {
        sdk::ScriptMessage message;
        message.name = name;
        message.body = body;
        message.frameURL = page.m_webView->currentURL();
        return SdkStandInControl::deliverScriptMessage(*page.m_webView, message);
    }
};

TEST_F(SupportPageTest, HelpPageOpensForThePlayer)
{
    const auto page = open(std::string("3"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return page->m_webView != nullptr; }));
    // The last value comes from the second reply, where "usepoint" is 350. "ip" stays in the
    // address with an empty value.
    EXPECT_EQ(queryOf(page->m_webView->currentURL(), m_server.url("/help?")),
              "vipLevel=3&serverCode=101&os=ios&passport=p1&roleID=55&ip=&gameCode=game&language=en&"
              "packageVersion=2.3&packageName=com.example.game&roleLevel=20&points=350");
    const auto a = bodies("/session-a");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], (std::vector<std::pair<std::string, std::string>>{
                        {"passport", "p1"}, {"sitecode", "site"}, {"t", "t1"}, {"ck", "ck1"}, {"language", "en"},
                        {"gameCode", "game"}, {"packageName", "com.example.game"}, {"os", "ios"}}));
    // "sess-1" is taken from the reply to "/session-a", which proves that the second request waits
    // for the first.
    const auto b = bodies("/user-b");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], (std::vector<std::pair<std::string, std::string>>{{"SessionID_OV", "sess-1"},
                                                                      {"language", "en"},
                                                                      {"gameCode", "game"},
                                                                      {"packageName", "com.example.game"},
                                                                      {"os", "ios"}}));
    EXPECT_EQ(findAction(*page->view(), "blackButton"), nullptr) << "no close button over a working page";

    // "sendUrl" opens a page of the help site with its query encoded for a fragment, and adds the close button.
    const std::string follow = m_server.url("/faq?q=a b|c");
    EXPECT_TRUE(says(*page, "sendUrl", "{\"url\":\"" + m_server.url("/faq") + "\"}"));
    // The one loaded request is the help page itself, so an unchanged count means nothing was
    // opened. The result of the message can't tell this, as it is true here too.
    EXPECT_EQ(page->m_webView->loadedRequests().size(), 1u) << "an address without \"?\" does nothing";
    // The script address and the foreign host both contain a "?", so they are not turned away by
    // the rule for addresses without one but by their scheme and host. The other bodies have a
    // number, blanks, or no dictionary at all.
    for (const std::string& refused : {std::string("{\"url\":7}"), std::string("{\"url\":\"javascript:alert(1)?x\"}"),
                                       std::string("{\"url\":\"https://elsewhere.example/p?x=1\"}"),
                                       std::string("{\"url\":\"  \"}"), std::string("[]")}) {
        says(*page, "sendUrl", refused);
        EXPECT_EQ(page->m_webView->loadedRequests().size(), 1u) << refused;
    }
    EXPECT_TRUE(says(*page, "sendUrl", "{\"url\":\"" + follow + "\"}"));
    EXPECT_EQ(page->m_webView->currentURL(), m_server.url("/faq?q=a%20b%7Cc"));
    sdk::Button* close = findAction(*page->view(), "blackButton");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(SdkStandInControl::tap(*close));
    EXPECT_EQ(page->view()->superview(), nullptr);
    EXPECT_EQ(page->parentViewController(), nullptr);
}

// If either request fails there is no help page, so the close button has to appear, otherwise the
// player would be stuck on an empty screen. The last row gets past "/session-a" and is stopped by
// the "/user-b" reply set before the loop.
TEST_F(SupportPageTest, FailedRequestsLeaveAWayOut)
{
    struct Row
    {
        const char* name;
        std::string a;
        bool aDrops;
        bool bSent;
    };
    const std::vector<Row> rows = {
        {"A refused", "{\"code\":\"1001\"}", false, false},
        {"A not JSON", "oops", false, false},
        {"A dropped", "", true, false},
        {"B refused", "{\"code\":\"1000\",\"sessionID\":\"s\"}", false, true},
    };
    answer("/user-b", "{\"code\":\"1002\"}");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_server.settle();
        m_server.clearLog();
        // The fault of the dropped row would otherwise still cut "/session-a" in the last row,
        // which needs a real reply.
        m_server.clearFaults();
        if (row.aDrops)
            m_server.setFault("/session-a", HttpFault::cutting(HttpFault::Cut::Reset, 0));
        else
            answer("/session-a", row.a);
        const auto page = open(std::nullopt);
        ASSERT_TRUE(pumpMainQueueUntil([&] { return findAction(*page->view(), "blackButton") != nullptr; }));
        // Settling after the button has appeared gives a wrongly sent "/user-b" request time to be
        // seen before the count.
        m_server.settle();
        EXPECT_EQ(m_server.requestsFor("/user-b").size(), row.bSent ? 1u : 0u);
        EXPECT_EQ(page->m_webView, nullptr);
        page->closeTapped();
        EXPECT_EQ(page->view()->superview(), nullptr);
    }
}

// Without a vip level the parameter stays first in the address with an empty value. A failed
// navigation adds the close button over the existing web view, and the page can still be closed by
// its own message afterwards.
TEST_F(SupportPageTest, ClosesOnItsOwnPagesMessage)
{
    const auto page = open(std::nullopt);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return page->m_webView != nullptr; }));
    EXPECT_EQ(decodeForm(queryOf(page->m_webView->currentURL(), m_server.url("/help?")))[0],
              (std::pair<std::string, std::string>("vipLevel", "")));
    SdkStandInControl::failNavigation(*page->m_webView, "offline");
    EXPECT_NE(findAction(*page->view(), "blackButton"), nullptr);
    EXPECT_TRUE(says(*page, "close", "{}"));
    EXPECT_EQ(page->view()->superview(), nullptr);
}

// Joins the store fixture with the script side, so that a test can call "pay" and "openSupport" as
// a script would and read the answers in the order they came.
class PayHandlerTest : public StoreTest, protected ScriptDoor
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        openDoor();
    }
    void TearDown() override
    {
        closeDoor({"pay", "openSupport", ""});
        // The passport is kept by the class and not by an object of this test, so it would still
        // be there for the next one.
        sdk::SDKDelegate::setKeptPassport(std::string());
        StoreTest::TearDown();
    }

    // Collects the root controller's children that are of type T, in the order they are held
    // there. The shared pointers keep a page usable after it has taken itself off the screen.
    template <typename T>
    static std::vector<std::shared_ptr<T>> screens()
    {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& child : sdk::Window::applicationWindow()->rootViewController()->childViewControllers()) {
            if (auto screen = std::dynamic_pointer_cast<T>(child))
                out.push_back(screen);
        }
        return out;
    }
};

TEST_F(PayHandlerTest, PayAnswersWithTheShopsOutcome)
{
    // The script's call itself returns true with no error even for a bundle that can't be read;
    // the refusal arrives through the callback, before the call returns, and no shop is opened.
    EXPECT_EQ(run("return call('pay', 'not json')"), "true nil");
    EXPECT_EQ(answers(), "error,returned") << "answered at once";
    EXPECT_TRUE(screens<sdk::WebShopPage>().empty());

    run("answers = {}");
    sdk::SDKDelegate::setKeptPassport("p1");
    const std::string bundle = "{\"area_id\":3,\"productName\":\"Sword & Shield\",\"productID\":\"gem.1\","
                               "\"extInfo\":\"x\",\"roleId\":9}";
    // Two calls before any outcome leave two callbacks waiting under the same name. One shop's
    // purchase then answers both, giving "returned,returned,ok,ok", and empties the list.
    run("call('pay', '" + bundle + "')");
    run("call('pay', '" + bundle + "')");
    const auto shops = screens<sdk::WebShopPage>();
    ASSERT_EQ(shops.size(), 2u);
    // The area_id 3 becomes the end of the server code, and the numeric roleId 9 is kept as the
    // text "9".
    EXPECT_EQ(shops[0]->m_serverCode, "fkdjxen3");
    EXPECT_EQ(shops[0]->m_passport, "p1");
    EXPECT_EQ(shops[0]->m_itemName, "Sword & Shield");
    EXPECT_EQ(shops[0]->m_roleId, "9");
    ASSERT_TRUE(pageSays(*shops[0], "pay"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return answers() == "returned,returned,ok,ok"; })) << answers();
    // Later outcomes reach nobody.
    sdk::NotificationCenter::post(sdk::WebShopPage::kFailedNotification);
    StandInControl::drainMainQueue();
    EXPECT_EQ(answers(), "returned,returned,ok,ok");
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("pay").empty());
}

// Unlike "pay", this call is answered before it returns, hence "ok" ahead of "returned". A bundle
// without "vip" leaves the level unset, a number is kept as text, and an unreadable bundle still
// opens the page with "0".
TEST_F(PayHandlerTest, OpenSupportAnswersAtOnce)
{
    struct Row
    {
        const char* bundle;
        std::optional<std::string> vip;
    };
    const std::vector<Row> rows = {
        {"{}", std::nullopt},
        {"{\"vip\":4}", std::string("4")},
        {"not json", std::string("0")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bundle);
        run("answers = {}");
        run(std::string("call('openSupport', '") + row.bundle + "')");
        EXPECT_EQ(answers(), "ok,returned");
        const auto pages = screens<sdk::SupportPage>();
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.back()->m_vipLevel, row.vip);
        pages.back()->closeTapped();
    }
}

// Each login report sends its own "upd_chserver" step, but the timer and its login id are made by
// the first one alone. From then on every interval adds one "upd_game" step.
TEST_F(StoreTest, ServerLoginStartsOneStepTimer)
{
    StandInControl::setMainQueueFakeClock(true);
    sdk::PublisherSdk().reportServerLogin("r", "s");
    StandInControl::drainMainQueue();
    const std::optional<std::string> loginId = sdk::SdkDefaults::stringForKey("UUID");
    ASSERT_TRUE(loginId);
    EXPECT_EQ(loginId->size(), 36u);
    sdk::PublisherSdk().reportServerLogin("r", "s");
    StandInControl::drainMainQueue();
    EXPECT_EQ(sdk::SdkDefaults::stringForKey("UUID"), loginId) << "one timer per process";
    EXPECT_EQ(alertMessages(), *loginId);
    // Reads the step names afresh from the server's log at each call, so it can be used as a
    // condition while the queue is pumped.
    const auto steps = [this] {
        std::vector<std::string> names;
        for (const auto& body : bodies("/steps"))
            names.push_back(valueOf(body, "entype"));
        return names;
    };
    ASSERT_TRUE(pumpMainQueueUntil([&] { return steps().size() == 2; }));
    EXPECT_EQ(steps(), (std::vector<std::string>{"upd_chserver", "upd_chserver"}));
    // The clock moves by one interval at a time and the step is awaited before the next, so each
    // tick is matched to one request. Two logins and two ticks make the total of four below.
    for (int tick = 1; tick <= 2; ++tick) {
        StandInControl::advanceMainQueueClock(sdk::InGameStepTimer::kIntervalSeconds);
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            const std::vector<std::string> sent = steps();
            return static_cast<int>(std::count(sent.begin(), sent.end(), "upd_game")) == tick;
        }));
    }
    m_server.settle();
    EXPECT_EQ(steps().size(), 4u);
    const auto last = bodies("/steps").back();
    EXPECT_EQ(valueOf(last, "loginID"), *loginId);
    EXPECT_EQ(sdk::InGameStepTimer::shared()->view()->frame().width, 0.0);
    // The rest of this process's tests run without its reports.
    gx::MainDispatchQueue::invalidateTimer(sdk::InGameStepTimer::shared()->m_timer);
    // The clock is handed back after the timer has been stopped; in the other order the timer
    // could go on in real time.
    StandInControl::setMainQueueFakeClock(false);
}

} // namespace
} // namespace gx::test
