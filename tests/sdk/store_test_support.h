#pragma once
// Fixtures of the purchase tests: the store's and shop's endpoints on the loopback server, a scripted store with one
// product, the receipt file, the order context, and a record of the purchase notifications in the order posted.

#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/entry/publisher_sdk.h"
#include "sdk/platform/notification_center.h"
#include "sdk/platform/store_kit.h"
#include "sdk/store/web_shop_page.h"
#include "sdk/store/store_purchases.h"
#include "sdk/web/support_page.h"
#include "tests/sdk/login_test_support.h"
#include "tests/support/http/url_form.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {

/** The receipt's bytes: their Base64 holds "+", "/" and "=". */
constexpr const char kReceiptBytes[] = "\xfb\xff\xbe receipt";
constexpr const char kReceiptText[] = "+/++IHJlY2VpcHQ=";
constexpr const char kOmid[] = "omid-for-tests";
constexpr const char kOrderTemplate[] = "/order?p=%@&i=%@&s=%@&g=%@&v=%@&k=%@&l=%@&r=%@&d=%@&o=%@&t=%@";

class StoreTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        ::setenv("GX_SDK_OMID", kOmid, 1);
        forgetStoreKeys();
        installEndpoints();
        sdk::SdkValue list = *sdk::EndpointList::stored();
        for (const auto& endpoint : std::vector<std::pair<const char*, std::string>>{
                 {"hn_11", "/receipt"}, {"hn_25", "/queue"}, {"hn_9", kOrderTemplate}, {"hn_24", "/shop?"},
                 {"hn_23", "/session-a"}, {"hn_27", "/user-b"}, {"hn_28", "/help?"}})
            list.set(endpoint.first, sdk::SdkValue::text(m_server.url(endpoint.second)));
        sdk::EndpointList::install(list);
        sdk::KeychainSlots::saveDeviceRecord(sdk::SdkValue::array({sdk::SdkValue::text("device-1")}));
        SdkStandInControl::setStoreProducts({{"gem.1", 4.99, "USD"}});
        bundleFile("StoreKit/receipt", kReceiptBytes);
        answer("/receipt", "{\"code\":1001,\"money\":\"4.99\"}");
        answer("/queue", "{}");
        answer("/order", "{\"code\":9,\"orvastaOrderId\":\"order-1\",\"successFulCountry\":[\"USD\",\"EUR\"]}");
        for (const char* name : {sdk::StorePurchases::kSuccessNotification, sdk::StorePurchases::kFailedNotification,
                                 sdk::WebShopPage::kSuccessNotification,
                                 sdk::WebShopPage::kFailedNotification}) {
            m_tokens.push_back(sdk::NotificationCenter::addObserver(name, [this](const sdk::Notification& n) {
                const sdk::SdkValue* key = n.userInfo ? n.userInfo->find("key") : nullptr;
                m_notes.push_back(key ? n.name + ":" + key->textForm() : n.name);
            }));
        }
    }
    void TearDown() override
    {
        m_server.settle();
        StandInControl::drainMainQueue();
        m_tokens.clear();
        // Screens a test left up would count in the next one's.
        const auto root = sdk::Window::applicationWindow()->rootViewController();
        const auto children = root->childViewControllers();
        for (const auto& child : children) {
            if (std::dynamic_pointer_cast<sdk::WebShopPage>(child) ||
                std::dynamic_pointer_cast<sdk::SupportPage>(child)) {
                child->view()->removeFromSuperview();
                child->removeFromParentViewController();
            }
        }
        forgetStoreKeys();
        ::unsetenv("GX_SDK_OMID");
        LoginTest::TearDown();
    }

    static void forgetStoreKeys()
    {
        for (const char* key : {"IPComeArr", "IPComeCity", "IPCurrencySymbol", "CiShu", "IPComeChuZhi", "xieyi",
                                "YongHuYanZhengXinXi", "IPComePassport", "UUID"})
            sdk::SdkDefaults::removeObject(key);
        sdk::KeychainSlots::deletePurchaseRecord();
    }

    /** The order context as the shop writes it, for the order. */
    static void orderContext(const std::string& orderId)
    {
        sdk::SdkValue::Array context;
        for (const char* value : {"game", "com.example.game", "site", "en", "srv1", "p1", "gem.1"})
            context.push_back(sdk::SdkValue::text(value));
        context.push_back(sdk::SdkValue::text(orderId));
        context.push_back(sdk::SdkValue::text("param & more"));
        context.push_back(sdk::SdkValue::text("role9"));
        sdk::SdkDefaults::setObject("IPComeArr", sdk::SdkValue::array(context));
    }

    /** The purchase log's length. */
    static size_t purchaseLog()
    {
        const std::optional<sdk::SdkValue> log = sdk::SdkDefaults::objectForKey("IPComeChuZhi");
        return log ? log->arrayValue().size() : 0;
    }

    static std::string counter()
    {
        return sdk::SdkDefaults::stringForKey("CiShu").value_or("none");
    }

    /** The decoded bodies of the requests to the path, in order. */
    std::vector<std::vector<std::pair<std::string, std::string>>> bodies(const std::string& path) const
    {
        std::vector<std::vector<std::pair<std::string, std::string>>> out;
        for (const HttpRequest& request : m_server.requestsFor(path))
            out.push_back(decodeForm(request.body));
        return out;
    }

    /** The event names uploaded, in order. */
    std::vector<std::string> events() const
    {
        std::vector<std::string> names;
        for (const auto& body : bodies("/events")) {
            for (const auto& field : body) {
                if (field.first == "eventName")
                    names.push_back(field.second);
            }
        }
        return names;
    }

    /** The alert messages shown, joined by "|". */
    static std::string alertMessages()
    {
        std::string out;
        for (const SdkAlertRecord& alert : SdkStandInControl::alerts())
            out += (out.empty() ? "" : "|") + alert.message;
        return out;
    }

    /** The notifications so far, joined by ",". */
    std::string notes() const
    {
        std::string out;
        for (const std::string& note : m_notes)
            out += (out.empty() ? "" : ",") + note;
        return out;
    }

    /** Runs the main queue until it has nothing left to run now, tasks that tasks posted included. */
    static void drainAll()
    {
        for (int round = 0; round < 100 && StandInControl::drainMainQueue() > 0; ++round) {
        }
    }

    /** Pumps the main queue until a note with the prefix was posted. */
    bool waitForNote(const std::string& prefix)
    {
        return pumpMainQueueUntil([&] {
            for (const std::string& note : m_notes) {
                if (note.compare(0, prefix.size(), prefix) == 0)
                    return true;
            }
            return false;
        });
    }

    /** Opens the shop as the pay handler does. */
    static std::shared_ptr<sdk::WebShopPage> openShop(const std::string& itemName = "Sword & Shield")
    {
        auto shop = sdk::PublisherSdk().makeShopPage("p1", "gem.1", "srv1", "param & more", "role9", itemName);
        const auto root = sdk::Window::applicationWindow()->rootViewController();
        root->addChildViewController(shop);
        root->view()->addSubview(shop->view());
        return shop;
    }

    /** The page posts the message from its own main frame. */
    static bool pageSays(sdk::WebShopPage& shop, const std::string& name, const std::string& body = "")
    {
        sdk::ScriptMessage message;
        message.name = name;
        message.body = body;
        message.frameURL = shop.m_webView->currentURL();
        return SdkStandInControl::deliverScriptMessage(*shop.m_webView, message);
    }

    std::vector<std::string> m_notes;
    std::vector<sdk::NotificationCenter::Token> m_tokens;
};

} // namespace gx::test
