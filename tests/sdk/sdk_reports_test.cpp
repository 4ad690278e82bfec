// The SDK's login-step reports and event uploads against the loopback server: the body of each step and event
// form, retries on transport failures, and the attribution events that reply codes fire.
#include "sdk/core/endpoint_list.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_form.h"
#include "sdk/platform/attribution.h"
#include "sdk/platform/secure_item_store.h"
#include "sdk/platform/ui_kit.h"
#include "tests/sdk/sdk_test_support.h"
#include "tests/support/base/log_capture.h"

#include <atomic>
#include <memory>
#include <string>

namespace gx::test {
namespace {

using sdk::SdkValue;

class SdkReportsTest : public SdkServerTest
{
protected:
    void SetUp() override
    {
        SdkServerTest::SetUp();
        bundleFile("List.plist", configurationList({{"sgpli", kProjectFields}, {"adEventName", "tok1"}}, {}));
        bundleFile("Info.plist", plistDocument(plistEntries({{"CFBundleShortVersionString", "2.3"}})));
        sdk::SdkDefaults::setSecretStore(std::make_shared<sdk::SecureItemStore>(m_secrets.at("items")));
        m_server.setFile("/steps", "{}");
        SdkValue list = SdkValue::dictionary();
        list.set("hn_26", SdkValue::text(m_server.url("/steps")));
        list.set("ht_32", SdkValue::text(m_server.url("/events")));
        sdk::EndpointList::install(list);
        sdk::KeychainSlots::saveDeviceRecord(SdkValue::array({SdkValue::text("DEV-1")}));
    }
    void TearDown() override
    {
        sdk::SdkDefaults::removeObject("YongHuYanZhengXinXi");
        sdk::SdkDefaults::removeObject("UUID");
        sdk::SdkDefaults::useDeviceSecretStore();
        sdk::KeychainSlots::deleteDeviceRecord();
        SdkServerTest::TearDown();
    }

    /** The body of the report the step sends. */
    std::string reportBody(const std::string& step)
    {
        const size_t before = m_server.requestsFor("/steps").size();
        sdk::SdkReports().reportLoginStep(step);
        if (!pumpMainQueueUntil([&] { return m_server.requestsFor("/steps").size() > before; }))
            return "no request";
        return m_server.requestsFor("/steps").back().body;
    }

    /** Stores the user-verification record. */
    static void verification(const char* passport, const char* serverCode, const char* roleId, const char* level)
    {
        SdkValue record = SdkValue::dictionary();
        record.set("passport", SdkValue::text(passport));
        record.set("serverCode", SdkValue::text(serverCode));
        record.set("roleid", SdkValue::text(roleId));
        record.set("glevel", SdkValue::text(level));
        sdk::SdkDefaults::setObject("YongHuYanZhengXinXi", record);
    }

    /** Uploads once and waits for the result; the request bodies that reached "/events". */
    std::vector<std::string> upload(const std::string& name, const std::optional<SdkValue>& parameters)
    {
        const size_t before = m_server.requestsFor("/events").size();
        // The result comes on the URL session's queue.
        std::atomic<bool> answered{false};
        sdk::SdkReports().uploadEventOnce(name, parameters,
                                          [&answered](bool) { answered = true; });
        EXPECT_TRUE(pumpMainQueueUntil([&] { return answered.load(); }));
        StandInControl::drainMainQueue();
        std::vector<std::string> bodies;
        const auto requests = m_server.requestsFor("/events");
        for (size_t i = before; i < requests.size(); ++i)
            bodies.push_back(requests[i].body);
        return bodies;
    }

    TempDir m_secrets;
    ScopedEnv m_model{"GX_SDK_DEVICE_MODEL", "model1"};
};

TEST_F(SdkReportsTest, EachStepSendsItsBody)
{
    SdkValue record = SdkValue::dictionary();
    record.set("passport", SdkValue::text("pp 1"));
    record.set("serverCode", SdkValue::integer(7));
    record.set("roleid", SdkValue::text("r9"));
    sdk::SdkDefaults::setObject("YongHuYanZhengXinXi", record);
    sdk::SdkDefaults::setObject("UUID", SdkValue::text("L-5"));

    const std::string head = "gameCode=game&onid=DEV-1&deviceInfo=model1&packageName=com.example.game&os=ios&"
                             "packageVersion=2.3&"
                           + sdk::SdkForm().add("version", sdk::Device::systemVersion()).encoded() + "&entype=";
    const struct
    {
        const char* step;
        const char* tail;
    } cases[] = {
        {"upd_show_sdk", "upd_show_sdk"},
        {"upd_login", "upd_login&passport=pp+1"},
        {"upd_chserver", "upd_chserver&passport=pp+1&serverCode=7&roleid=r9"},
        {"upd_game", "upd_game&passport=pp+1&serverCode=7&roleid=r9&loginID=L-5"},
        {"something_else", "something_else&passport=pp+1&serverCode=7&roleid=r9&loginID=L-5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(reportBody(c.step), head + c.tail);
    }
    sdk::SdkDefaults::removeObject("YongHuYanZhengXinXi");
    sdk::SdkDefaults::removeObject("UUID");
}

TEST_F(SdkReportsTest, MissingRecordAndDeviceIdSendTheirNullForms)
{
    sdk::KeychainSlots::deleteDeviceRecord();
    const std::string body = reportBody("upd_game");
    EXPECT_NE(body.find("&onid=&"), std::string::npos) << body;
    EXPECT_NE(body.find("&passport=%28null%29&serverCode=%28null%29&roleid=%28null%29&loginID=%28null%29"),
              std::string::npos)
        << body;
}

SdkValue purchase(const char* money, const char* orderId, const char* currency)
{
    SdkValue parameters = SdkValue::dictionary();
    parameters.set("money", SdkValue::text(money));
    parameters.set("orderID", SdkValue::text(orderId));
    parameters.set("Currency", SdkValue::text(currency));
    return parameters;
}

TEST_F(SdkReportsTest, EventUploadsChooseTheirForm)
{
    SdkValue attribution = SdkValue::dictionary();
    attribution.set("adid", SdkValue::text("A1"));
    attribution.set("adgroup", SdkValue::text(" "));
    attribution.set("campaign", SdkValue::text("c&d"));
    attribution.set("creative", SdkValue::text("cr"));
    SdkStandInControl::setAttribution(attribution);
    EXPECT_EQ(sdk::SdkReports().attributionQuery(),
              "attradid=A1&attrnetwork=&attradgroup=&attrcampaign=c&d&attrcreative=cr");
    m_server.setFile("/events", "{}");

    const std::string head = "UUID=DEV-1&gameCode=game&packageName=com.example.game&version=2.3&language=en&os=ios&"
                             "eventName=ev";
    const std::string tail = "&attradid=A1&attrnetwork=&attradgroup=&attrcampaign=c%26d&attrcreative=cr";
    // No record: "(null)" everywhere and the base form.
    EXPECT_EQ(upload("ev", std::nullopt), std::vector<std::string>{head + "&passport=%28null%29" + tail});

    const struct
    {
        const char* roleId;
        std::optional<SdkValue> parameters;
        std::string middle;
    } cases[] = {
        {"r9", std::nullopt, "&roleid=r9&serverCode=s7&passport=pp"},
        {" ", std::nullopt, "&passport=pp"},
        {" ", SdkValue::dictionary(), "&roleid=+&serverCode=s7&amount=%28null%29&orderid=%28null%29&currency=%28null%29"
                                      "&passport=pp"},
        {"r9", purchase("4.99", "o1", "EUR"),
         "&roleid=r9&serverCode=s7&amount=4.99&orderid=o1&currency=EUR&passport=pp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.middle);
        verification("pp", "s7", c.roleId, "3");
        EXPECT_EQ(upload("ev", c.parameters), std::vector<std::string>{head + c.middle + tail});
    }
}

TEST_F(SdkReportsTest, TransportFailuresAreRetriedThreeTimesThenLoggedOnce)
{
    m_server.setFile("/events", "{}");
    m_server.setFault("/events", HttpFault::cutting(HttpFault::Cut::Reset, 0));
    LogCapture log;
    sdk::SdkReports().uploadEvent("gc_startView");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return log.text().find("EventNameIs:gc_startView") != std::string::npos; }));
    StandInControl::drainMainQueue();
    EXPECT_EQ(m_server.requestsFor("/events").size(), 3u);
    const std::string text = log.text();
    EXPECT_EQ(text.find("EventNameIs:"), text.rfind("EventNameIs:")) << text;

    // Any reply ends the sequence at once, also an error page.
    m_server.setFault("/events", HttpFault::answering(500, "<html>down</html>"));
    log.restart();
    sdk::SdkReports().uploadEvent("purchase", purchase("1", "o", "USD"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return log.text().find("EventNameIs:purchase") != std::string::npos; }));
    EXPECT_EQ(m_server.requestsFor("/events").size(), 4u);
    EXPECT_TRUE(SdkStandInControl::attributionEvents().empty());
}

TEST_F(SdkReportsTest, ReplyCodesFireAttributionEvents)
{
    using Params = std::vector<std::pair<std::string, std::string>>;
    const Params plain = {{"l1i", "3"}, {"p1", "pp"}, {"s1c", "s7"}};
    const struct
    {
        const char* code;
        const char* eventName;
        std::optional<SdkValue> parameters;
        std::optional<sdk::AttributionEvent> event;
    } cases[] = {
        {"1000", "gc_overView", std::nullopt, sdk::AttributionEvent{"tok1", std::nullopt, "", plain}},
        {"1000", "purchase", purchase("4.99", "", "EUR"),
         sdk::AttributionEvent{"tok1", 4.99, "USD", Params{{"p1", "pp"}, {"s1c", "s7"}, {"r1i", " "}, {"l1i", "3"}}}},
        {"1000", "purchase", purchase("2", "o-7", "USD"),
         sdk::AttributionEvent{"tok1", 2.0, "USD",
                               Params{{"p1", "pp"}, {"s1c", "s7"}, {"r1i", " "}, {"l1i", "3"}, {"oi1", "o-7"}}}},
        {"1000", "purchase", purchase("lots", "o", "USD"),
         sdk::AttributionEvent{"tok1", 0.0, "USD",
                               Params{{"p1", "pp"}, {"s1c", "s7"}, {"r1i", " "}, {"l1i", "3"}, {"oi1", "o"}}}},
        {"1000", "purchase", std::nullopt, std::nullopt},
        {"1001", "purchase", purchase("4.99", "o", "USD"),
         sdk::AttributionEvent{"tok1", std::nullopt, "", plain}},
        {"1002", "role_login", std::nullopt, sdk::AttributionEvent{"tok1", std::nullopt, "", plain}},
        {"1003", "role_login", std::nullopt, std::nullopt},
        {"", "role_login", std::nullopt, std::nullopt},
    };
    verification("pp", "s7", " ", "3");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.eventName);
        const size_t before = SdkStandInControl::attributionEvents().size();
        const std::string reply = std::string(R"({"code":")") + c.code + "\"}";
        m_server.setHandler("/events", [reply](const HttpRequest&) {
            HttpResponse response;
            response.body = reply;
            return response;
        });
        upload(c.eventName, c.parameters);
        // The event is handed over just after the result handler ran.
        pumpMainQueueUntil([&] { return SdkStandInControl::attributionEvents().size() > before; },
                  std::chrono::milliseconds(c.event ? 5000 : 200));
        const auto events = SdkStandInControl::attributionEvents();
        if (!c.event) {
            EXPECT_EQ(events.size(), before);
            continue;
        }
        ASSERT_EQ(events.size(), before + 1);
        EXPECT_EQ(events.back(), *c.event);
    }
}

} // namespace
} // namespace gx::test
