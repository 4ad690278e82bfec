// The SDK's entry class: launch set-up with the endpoint list and the device id, the review-state query, incoming
// URLs, activations and the local time.
#include "sdk/core/endpoint_list.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/entry/publisher_sdk.h"
#include "sdk/platform/notification_center.h"
#include "tests/sdk/sdk_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/url_form.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace gx::test {
namespace {

using sdk::SdkValue;

class SdkEntryTest : public SdkServerTest
{
protected:
    void SetUp() override
    {
        SdkServerTest::SetUp();
        writeList(m_server.url("/"));
        bundleFile("Info.plist", plistDocument(plistEntries({{"CFBundleShortVersionString", "2.3"},
                                                             {"FacebookAppID", "4242"}})));
        m_server.setFile("/urls.plist", plistDocument(plistEntries({{"hn_5", "downloaded"}})));
        sdk::KeychainSlots::deleteDeviceRecord();
    }
    void TearDown() override
    {
        sdk::KeychainSlots::deleteDeviceRecord();
        SdkServerTest::TearDown();
    }

    /** "List.plist" with its addresses under the base; a closed port makes every transfer fail. */
    void writeList(const std::string& base)
    {
        bundleFile("List.plist", configurationList({{"sgpli", kProjectFields},
                                                    {"url", base + "launch"},
                                                    {"you", base + "state?"},
                                                    {"download", m_server.url("/urls.plist")}},
                                                   {{"hn_5", "built-in"}}));
    }

    void answer(const std::string& path, const std::string& body)
    {
        m_server.setHandler(path, [body](const HttpRequest&) {
            HttpResponse response;
            response.body = body;
            return response;
        });
    }

    /** Lets every transfer and the main queue settle, twice over for a download that follows a reply. */
    void settle()
    {
        for (int i = 0; i < 2; ++i) {
            m_server.settle();
            SdkStandInControl::reset();
            SdkStandInControl::setTrustAnchor(trustAnchor());
            StandInControl::drainMainQueue();
        }
    }

    static std::string storedEndpoint()
    {
        const std::optional<SdkValue> list = sdk::EndpointList::stored();
        return SdkValue::textForm(list ? list->find("hn_5") : nullptr);
    }
};

TEST_F(SdkEntryTest, TheLaunchReplyDecidesTheEndpointList)
{
    const struct
    {
        const char* reply;
        bool dropped;
        const char* endpoint;
    } cases[] = {
        {"{\"status\":1}", false, "downloaded"},
        {"{\"status\":\"1\"}", false, "downloaded"},
        {"{\"status\":0}", false, "built-in"},
        {"{}", false, "built-in"},
        {"not json", false, "built-in"},
        {"", true, "previous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        SdkValue previous = SdkValue::dictionary();
        previous.set("hn_5", SdkValue::text("previous"));
        sdk::EndpointList::install(previous);
        answer("/launch", c.reply);
        writeList(c.dropped ? "https://127.0.0.1:1/" : m_server.url("/"));
        m_server.clearLog();
        sdk::PublisherSdk().launch(nullptr, ValueMap());
        if (!c.dropped) {
            ASSERT_TRUE(m_server.waitForRequests(1));
        }
        settle();
        EXPECT_EQ(storedEndpoint(), c.endpoint);
        if (!c.dropped) {
            EXPECT_EQ(decodeForm(m_server.requestsFor("/launch").at(0).body),
                      (std::vector<std::pair<std::string, std::string>>{{"packageName", "com.example.game"},
                                                                        {"gameCode", "game"},
                                                                        {"siteCode", "site"},
                                                                        {"os", "ios"},
                                                                        {"language", "en"},
                                                                        {"version", "2.3"}}));
        }
    }
}

TEST_F(SdkEntryTest, TheLaunchDownloadFallsBackToTheBuiltInListOnlyWhileNoneIsStored)
{
    const struct
    {
        const char* name;
        HttpFault fault;
        const char* previous;
        const char* endpoint;
    } cases[] = {
        {"transfer fails, none stored", HttpFault::cutting(HttpFault::Cut::Reset, 0), nullptr, "built-in"},
        {"transfer fails, a list stored", HttpFault::cutting(HttpFault::Cut::Reset, 0), "previous", "previous"},
        {"no dictionary, none stored", HttpFault::answering(404, "<html>not found</html>"), nullptr, "(null)"},
        {"no dictionary, a list stored", HttpFault::answering(404, "<html>not found</html>"), "previous", "previous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdk::SdkDefaults::removeObject(sdk::EndpointList::kDefaultsKey);
        if (c.previous) {
            SdkValue previous = SdkValue::dictionary();
            previous.set("hn_5", SdkValue::text(c.previous));
            sdk::EndpointList::install(previous);
        }
        answer("/launch", "{\"status\":\"1\"}");
        m_server.setFault("/urls.plist", c.fault);
        m_server.clearLog();
        sdk::PublisherSdk().launch(nullptr, ValueMap());
        ASSERT_TRUE(pumpMainQueueUntil([&] { return !m_server.requestsFor("/urls.plist").empty(); }));
        settle();
        EXPECT_EQ(storedEndpoint(), c.endpoint);
    }
}

TEST_F(SdkEntryTest, TheDeviceIdIsMadeOnceAndKept)
{
    answer("/launch", "{}");
    sdk::PublisherSdk().launch(nullptr, ValueMap());
    const std::string first = sdk::KeychainSlots::deviceId();
    EXPECT_EQ(first.size(), 36u);
    sdk::PublisherSdk().launch(nullptr, ValueMap());
    EXPECT_EQ(sdk::KeychainSlots::deviceId(), first);
    // An id already in the keychain stays, whatever the vendor id.
    sdk::KeychainSlots::saveDeviceRecord(SdkValue::array({SdkValue::text("kept-id")}));
    sdk::PublisherSdk().launch(nullptr, ValueMap());
    EXPECT_EQ(sdk::KeychainSlots::deviceId(), "kept-id");
    settle();
}

TEST_F(SdkEntryTest, TheReviewStateQueryAnswersThroughOneHandler)
{
    const struct
    {
        const char* reply;
        bool dropped;
        const char* outcome;
    } cases[] = {
        {"{\"code\":1000,\"tag\":2}", false, "success:2"},
        {"{\"code\":\"1000\",\"tag\":\"x\"}", false, "success:x"},
        {"{\"code\":1000}", false, "success:(null)"},
        {"{\"code\":1001}", false, "failure:"},
        {"[1000]", false, "failure:"},
        {"", true, "failure:error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        answer("/state", c.reply);
        writeList(c.dropped ? "https://127.0.0.1:1/" : m_server.url("/"));
        std::mutex mutex;
        std::vector<std::string> outcomes;
        std::atomic<bool> onSessionQueue{true};
        sdk::PublisherSdk().requestReviewState(
            [&](const std::string& tag, const std::string&) {
                onSessionQueue = onSessionQueue && SdkStandInControl::isOnUrlSessionQueue();
                std::lock_guard<std::mutex> lock(mutex);
                outcomes.push_back("success:" + tag);
            },
            [&](const std::string& error) {
                onSessionQueue = onSessionQueue && SdkStandInControl::isOnUrlSessionQueue();
                std::lock_guard<std::mutex> lock(mutex);
                outcomes.push_back(std::string("failure:") + (error.empty() ? "" : "error"));
            });
        settle();
        EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
        EXPECT_TRUE(onSessionQueue);
    }
    const HttpRequest query = m_server.requestsFor("/state").at(0);
    EXPECT_EQ(query.method, "POST");
    EXPECT_EQ(query.query, "gameCode=game&calltype=client&os=ios&packageName=com.example.game");
    EXPECT_TRUE(query.body.empty());
}

TEST_F(SdkEntryTest, IncomingUrlsPostOnlyAWholeSocialLogin)
{
    const struct
    {
        const char* url;
        const char* token;
        const char* name;
    } cases[] = {
        {"fb4242://access_token=tok-1&fbname=Face%20Person", "tok-1", "Face Person"},
        {"fb4242://access_token?access_token=tok-2&fbname=Bob", "tok-2", "Bob"},
        {"fb4242://access_token=tok-3", nullptr, nullptr},
        {"fb4242://access_token", nullptr, nullptr},
        {"fb4242://access_tokenfbname=x", nullptr, nullptr},
        {"fb9999://access_token=tok&fbname=n", nullptr, nullptr},
        {"game://open", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    std::vector<std::optional<SdkValue>> posted;
    sdk::NotificationCenter::Token token = sdk::NotificationCenter::addObserver(
        sdk::PublisherSdk::kFacebookCallbackNotification, [&](const sdk::Notification& n) { posted.push_back(n.userInfo); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        posted.clear();
        LogCapture logs;
        EXPECT_TRUE(sdk::PublisherSdk().openURL(nullptr, c.url, ValueMap()));
        if (c.token) {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0]->find("access_token")->textValue(), c.token);
            EXPECT_EQ(posted[0]->find("name")->textValue(), c.name);
            EXPECT_EQ(logs.text().find(c.token), std::string::npos) << "never logged";
        } else {
            EXPECT_TRUE(posted.empty());
        }
        EXPECT_EQ(SdkStandInControl::calls().back(), "SocialLogin.openURL");
    }
}

TEST_F(SdkEntryTest, ActivationAsksForTrackingOnSystemsThatHaveIt)
{
    const struct
    {
        const char* system;
        int status;
        std::optional<bool> tracking;
    } cases[] = {
        {"14.5", 3, true},
        {"15.0", 2, false},
        {"14.4", 3, std::nullopt},
        {"13", 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        SdkStandInControl::reset();
        SdkStandInControl::setSystemVersion(c.system);
        SdkStandInControl::setTrackingStatus(c.status);
        sdk::PublisherSdk().applicationDidBecomeActive(nullptr);
        SdkStandInControl::waitForTracking();
        EXPECT_EQ(SdkStandInControl::socialAdvertiserTracking(), c.tracking);
    }
}

TEST_F(SdkEntryTest, LocalTimeUsesTheCalendarYear)
{
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Monday 30 December 2024: its week belongs to 2025.
    EXPECT_EQ(sdk::PublisherSdk::localTimeText(1735560000), "2024-12-30 12:00:00");
    EXPECT_EQ(sdk::PublisherSdk().localTime().size(), 19u);
    if (zone)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
} // namespace gx::test
