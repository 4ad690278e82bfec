// The scripts' login, logout, account switch, role information, events and review state, through the bridge.
#include "sdk/bridge/script_request_handlers.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/entry/publisher_sdk.h"
#include "sdk/platform/notification_center.h"
#include "tests/sdk/login_test_support.h"
#include "tests/sdk/script_door.h"
#include "tests/support/http/url_form.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace gx::test {
namespace {

using sdk::SdkValue;

constexpr const char kSessionOk[] =
    "{\"code\":\"1406\",\"toGameInfo\":{\"version\":\"1.0\",\"ck\":\"ck-secret\",\"passport\":777,\"t\":\"t1\","
    "\"sitecode\":\"s1\"},\"toCacheInfo\":{\"username\":\"Guest 1\",\"passport\":\"777\",\"ck\":\"ck-secret\"}}";
constexpr const char kLoginAnswer[] = "{\n  \"version\" : \"1.0\",\n  \"ck\" : \"ck-secret\",\n  \"passport\" : 777,\n"
                                      "  \"t\" : \"t1\",\n  \"site_code\" : \"s1\"\n}";

class SdkHandlersTest : public LoginTest, protected ScriptDoor
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        installEndpoints();
        agree();
        openDoor();
        sdk::SdkDefaults::removeObject(sdk::PublisherSdk::kStateKey);
        sdk::SdkDefaults::removeObject("YongHuYanZhengXinXi");
    }
    void TearDown() override
    {
        closeDoor({"login", "logout", "getShenHeState", ""});
        sdk::SdkDefaults::removeObject(sdk::PublisherSdk::kStateKey);
        sdk::SdkDefaults::removeObject("YongHuYanZhengXinXi");
        sdk::SdkDefaults::removeObject("toCacheInfo");
        sdk::SdkDefaults::removeObject("IPComePassport");
        sdk::KeychainSlots::deleteGuestRecord();
        sdk::LoginWays::resetGuestValues();
        sdk::SDKDelegate::setKeptPassport(std::string());
        LoginTest::TearDown();
    }

    static std::vector<sdk::LoginController*> loginScreens()
    {
        std::vector<sdk::LoginController*> out;
        for (const auto& child : sdk::Window::applicationWindow()->rootViewController()->childViewControllers()) {
            if (auto* screen = dynamic_cast<sdk::LoginController*>(child.get()))
                out.push_back(screen);
        }
        return out;
    }

    /** The event names the server received, sorted. */
    std::vector<std::string> uploadedEvents() const
    {
        std::vector<std::string> names;
        for (const HttpRequest& request : m_server.requestsFor("/events")) {
            for (const auto& field : decodeForm(request.body)) {
                if (field.first == "eventName")
                    names.push_back(field.second);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SdkHandlersTest, AScriptLoginEndsWithTheLoginAnswerForEveryWaitingRequest)
{
    sdk::SdkValue list = *sdk::EndpointList::stored();
    list.set("hn_3", SdkValue::text(m_server.url("/guest")));
    list.set("hn_2", SdkValue::text(m_server.url("/session")));
    sdk::EndpointList::install(list);
    answer("/guest", "{\"code\":1400,\"sessionID\":\"s\",\"type\":0,\"id\":\"g\",\"ps\":\"guest-pw\"}");
    answer("/session", kSessionOk);

    EXPECT_EQ(run("return call('login')"), "true nil");
    EXPECT_EQ(run("return call('login')"), "true nil");
    ASSERT_EQ(loginScreens().size(), 1u) << "one login screen for both requests";
    sdk::LoginController* screen = loginScreens()[0];
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !screen->view()->subviews().empty(); }));
    run("answers = {}");
    screen->logins().guestLogin();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return answers() == std::string(kLoginAnswer) + "," + kLoginAnswer; }))
        << answers();
    EXPECT_TRUE(loginScreens().empty()) << "the login screen left";
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("login").empty());
    EXPECT_EQ(sdk::SDKDelegate::keptPassport(), "777");
    // Their observers went with them: a later login success answers nobody.
    SdkValue info = SdkValue::dictionary();
    info.set("version", SdkValue::text("2"));
    sdk::NotificationCenter::post(sdk::ScriptRequestHandlers::kLoginSuccessNotification, info);
    StandInControl::drainMainQueue();
    EXPECT_EQ(answers(), std::string(kLoginAnswer) + "," + kLoginAnswer);
}

TEST_F(SdkHandlersTest, TheLoginAnswerStopsAtTheFirstMissingMember)
{
    const auto info = [](const std::vector<std::pair<const char*, SdkValue>>& members) {
        SdkValue value = SdkValue::dictionary();
        for (const auto& member : members)
            value.set(member.first, member.second);
        return std::optional<SdkValue>(value);
    };
    const struct
    {
        std::optional<SdkValue> info;
        const char* answer;
    } cases[] = {
        {std::nullopt, "{}"},
        {info({{"ck", SdkValue::text("c")}}), "{}"},
        {info({{"version", SdkValue::integer(3)}, {"ck", SdkValue::text("c")}, {"t", SdkValue::text("t")}}),
         "{\n  \"version\" : 3,\n  \"ck\" : \"c\"\n}"},
        {info({{"version", SdkValue::text("1")}, {"ck", SdkValue::text("c\"q")}, {"passport", SdkValue()},
               {"t", SdkValue::text("t")}, {"sitecode", SdkValue::text("s")}}),
         "{\n  \"version\" : \"1\",\n  \"ck\" : \"c\\\"q\",\n  \"passport\" : null,\n  \"t\" : \"t\",\n"
         "  \"site_code\" : \"s\"\n}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sdk::ScriptRequestHandlers::loginAnswer(c.info), std::optional<std::string>(c.answer));
    // A value JSON cannot hold makes the answer "error".
    run("call('login')");
    run("answers = {}");
    SdkValue bad = SdkValue::dictionary();
    bad.set("version", SdkValue::number(std::nan("")));
    bad.set("passport", SdkValue::integer(12));
    sdk::NotificationCenter::post(sdk::ScriptRequestHandlers::kLoginSuccessNotification, bad);
    EXPECT_EQ(answers(), "error");
    EXPECT_EQ(sdk::SDKDelegate::keptPassport(), "12") << "a passport that is no text keeps its text form";
}

TEST_F(SdkHandlersTest, SwitchAccountAnswersTheGameLogoutThenItself)
{
    for (const char* bundle : {"x", "game", "y"})
        run(std::string("call('logout', '") + bundle + "')");
    run("answers = {}");
    run("call('switchAccount')");
    EXPECT_EQ(answers(), "ok,ok,returned");
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("logout").empty());
    run("answers = {}");
    run("call('switchAccount')");
    EXPECT_EQ(answers(), "ok,returned") << "nothing pending: only its own answer";
}

TEST_F(SdkHandlersTest, RoleInformationByUploadType)
{
    struct Row
    {
        const char* bundle;
        const char* answer;
        std::vector<std::string> events;
        bool recordRewritten;
    };
    const std::vector<Row> rows = {
        {"{\"upload_type\":\"EnterServer\",\"area_id\":12,\"user_id\":\"r1\",\"level\":3}", "ok",
         {"Xuanfukuang", "gc_levelAchieved", "role_login"}, true},
        {"{\"upload_type\":\"CreateRole\",\"area_id\":12,\"user_id\":\"r1\",\"level\":1}", "ok",
         {"Xuanfukuang", "gc_levelAchieved", "register", "role_login"}, true},
        {"{\"upload_type\":\"LevelUp\",\"area_id\":12,\"user_id\":\"r1\",\"level\":9}", "ok",
         {"Xuanfukuang", "gc_levelAchieved"}, true},
        {"{\"upload_type\":\"NewbieGuideEnd\"}", "ok", {"tutorial_complete"}, false},
        {"{\"upload_type\":\"ChangeName\",\"area_id\":1}", "ok", {}, false},
        {"{\"upload_type\":\"ExitGame\"}", "ok", {}, false},
        {"{\"upload_type\":\"enterserver\"}", "ok", {}, false},
        {"{}", "ok", {}, false},
        {"not json", "error", {}, false},
        {"[1,2]", "error", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bundle);
        SdkValue record = SdkValue::dictionary();
        record.set("passport", SdkValue::integer(5));
        record.set("ck", SdkValue::text("ck"));
        record.set("sitecode", SdkValue::text("sc"));
        sdk::SdkDefaults::setObject("YongHuYanZhengXinXi", record);
        m_server.clearLog();
        run("answers = {}");
        run(std::string("call('commitRoleInfo', [=[") + row.bundle + "]=])");
        EXPECT_EQ(answers(), std::string(row.answer) + ",returned");
        m_server.waitForRequests(row.events.size());
        m_server.settle();
        EXPECT_EQ(uploadedEvents(), row.events);
        const std::optional<SdkValue> after = sdk::SdkDefaults::objectForKey("YongHuYanZhengXinXi");
        ASSERT_TRUE(after.has_value());
        if (row.recordRewritten) {
            EXPECT_EQ(after->find("serverCode")->textValue(), "fkdjxen12");
            EXPECT_EQ(after->find("roleid")->textValue(), "r1");
            EXPECT_EQ(after->find("t")->textValue(), "(null)") << "a missing time becomes its text form";
            EXPECT_EQ(*after->find("passport"), SdkValue::integer(5)) << "the passport as it was";
        } else {
            EXPECT_EQ(*after, record);
        }
    }
}

TEST_F(SdkHandlersTest, TrackEventUploadsTheBundlesEvent)
{
    for (const char* bundle : {"{\"event\":\"level_5\"}", "not json"}) {
        m_server.clearLog();
        run("answers = {}");
        run(std::string("call('trackEvent', [=[") + bundle + "]=])");
        EXPECT_EQ(answers(), "ok,returned");
        m_server.waitForRequests(1);
        m_server.settle();
        EXPECT_EQ(uploadedEvents(), std::vector<std::string>{bundle[0] == '{' ? "level_5" : "(null)"});
    }
}

TEST_F(SdkHandlersTest, TheReviewStateIsAnsweredOnceStored)
{
    // Waiting requests get the state as soon as it is stored, from whichever thread stores it.
    run("call('getShenHeState')\ncall('getShenHeState')\nanswers = {}");
    EXPECT_EQ(sdk::ScriptRequestHandlers::waitingForState(), 2u);
    std::thread([] { sdk::SdkDefaults::setObject("unrelated", SdkValue::text("x")); }).join();
    EXPECT_EQ(sdk::ScriptRequestHandlers::waitingForState(), 2u);
    std::thread([] { sdk::SdkDefaults::setObject(sdk::PublisherSdk::kStateKey, SdkValue::text("2")); }).join();
    EXPECT_EQ(sdk::ScriptRequestHandlers::waitingForState(), 0u);
    StandInControl::drainMainQueue();
    EXPECT_EQ(answers(), "2,2");
    EXPECT_TRUE(sdk::SDKDelegate::getProxyCallbackByName("getShenHeState").empty());
    // Stored already: at once.
    run("answers = {}\ncall('getShenHeState')");
    EXPECT_EQ(answers(), "2,returned");
    sdk::SdkDefaults::removeObject("unrelated");
}

} // namespace
} // namespace gx::test
