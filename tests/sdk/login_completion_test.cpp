// The completion of a login: the saved-account merge, the last-login keys, the user-verification record, telling the
// game or showing a blocking notice, and deleting a saved account.
#include "sdk/core/keychain_slots.h"
#include "sdk/platform/notification_center.h"
#include "sdk/web/notice_list_page.h"
#include "tests/sdk/login_test_support.h"
#include "tests/support/base/log_capture.h"

namespace gx::test {
namespace {

using sdk::SdkValue;

// A session reply with the passport and display name.
SdkValue sessionReply(const std::string& passport, const std::string& shown)
{
    SdkValue game = SdkValue::dictionary();
    game.set("version", SdkValue::text("1.0"));
    game.set("ck", SdkValue::text("ck-secret"));
    game.set("passport", SdkValue::text(passport));
    SdkValue cache = SdkValue::dictionary();
    cache.set("username", SdkValue::text(shown));
    cache.set("passport", SdkValue::text(passport));
    cache.set("ck", SdkValue::text("ck-secret"));
    SdkValue reply = SdkValue::dictionary();
    reply.set("code", SdkValue::text("1406"));
    reply.set("toGameInfo", game);
    reply.set("toCacheInfo", cache);
    return reply;
}

class LoginCompletionTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        installEndpoints();
        agree();
        m_posted = sdk::NotificationCenter::addObserver(
            "Login_Sccuess", [this](const sdk::Notification& n) { m_gameInfo.push_back(n.userInfo); });
    }
    void TearDown() override
    {
        m_posted.reset();
        for (const char* key : {"YongHuYanZhengXinXi", "toCacheInfo", "IPComePassport", "NB_Facebook_Name",
                                "NB_Facebook_token"})
            sdk::SdkDefaults::removeObject(key);
        sdk::KeychainSlots::deleteItem(sdk::LoginController::kAppleRecordItem);
        LoginTest::TearDown();
    }

    sdk::LoginController& ready()
    {
        sdk::LoginController& controller = show();
        EXPECT_TRUE(waitForScreen());
        return controller;
    }

    static std::vector<SdkValue> saved()
    {
        const std::optional<SdkValue> list = sdk::SdkDefaults::objectForKey("OVZhangHaoXinXi");
        return list ? list->arrayValue() : std::vector<SdkValue>();
    }

    sdk::NotificationCenter::Token m_posted;
    std::vector<std::optional<SdkValue>> m_gameInfo;
};

TEST_F(LoginCompletionTest, TheSavedListMergesByPassportAndName)
{
    const SdkValue alice = savedEntry("alice", "pw1", "1", "p1", "Alice");
    const SdkValue bob = savedEntry("bob", "pw2", "1", "p2", "Bob");
    const SdkValue aliceNoPassport = savedEntry("alice", "pwx", "1", "", "Alice");
    const SdkValue carolNoPassport = savedEntry("carol", "pwc", "1", "", "Carol");
    struct Row
    {
        const char* name;
        std::vector<SdkValue> before;
        const char* user;
        const char* password;
        const char* passport;
        const char* shown;
        std::vector<SdkValue> after;
    };
    const std::vector<Row> rows = {
        {"first login", {}, "alice", "pw1", "p1", "Alice", {alice}},
        {"the same again keeps its place", {alice, bob}, "alice", "pw1", "p1", "Alice", {alice, bob}},
        {"the same passport with a new password", {alice, bob}, "alice", "pw9", "p1", "Alice",
         {bob, savedEntry("alice", "pw9", "1", "p1", "Alice")}},
        {"a passport replaces the same name saved without one", {aliceNoPassport, carolNoPassport}, "alice", "pw1",
         "p1", "Alice", {carolNoPassport, alice}},
        {"no passport replaces every record without one", {aliceNoPassport, carolNoPassport, bob}, "dave", "pwd", "",
         "Dave", {bob, savedEntry("dave", "pwd", "1", "", "Dave")}},
        {"different accounts both stay", {alice}, "bob", "pw2", "p2", "Bob", {alice, bob}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sdk::SdkDefaults::setObject("OVZhangHaoXinXi", SdkValue::array(row.before));
        sdk::LoginController& controller = ready();
        controller.completion().completeLogin(sessionReply(row.passport, row.shown), row.user, row.password, "1");
        EXPECT_EQ(saved(), row.after);
        EXPECT_EQ(sdk::SdkDefaults::stringForKey("last_username"), std::optional<std::string>(encryptedName(row.user)));
        EXPECT_EQ(sdk::SdkDefaults::stringForKey("last_password"),
                  std::optional<std::string>(encryptedSecret(row.password)));
        EXPECT_EQ(sdk::SdkDefaults::stringForKey("last_name"), std::optional<std::string>(row.shown));
        dismiss();
    }
}

TEST_F(LoginCompletionTest, TheGameIsToldOrTheBlockingNoticeShows)
{
    for (const bool blocking : {false, true}) {
        SCOPED_TRACE(blocking ? "blocking notice" : "told");
        m_gameInfo.clear();
        m_server.clearLog();
        for (const char* key : {"YongHuYanZhengXinXi", "toCacheInfo", "IPComePassport"})
            sdk::SdkDefaults::removeObject(key);
        sdk::LoginController& controller = ready();
        if (blocking) {
            SdkValue notice = SdkValue::dictionary();
            notice.set("code", SdkValue::text("1"));
            notice.set("content", SdkValue::text("Rule one/nRule two"));
            controller.state().m_notice = notice;
        }
        controller.completion().completeLogin(sessionReply("p1", "Alice"), "alice", "pw1", "1");
        StandInControl::drainMainQueue();
        // The view event and, when the game is told, its login report travel on transfers of their own: either may
        // reach the server last on a busy machine.
        ASSERT_TRUE(m_server.waitFor([blocking](const std::vector<HttpRequest>& requests) {
            bool viewed = false;
            bool reported = blocking;
            for (const HttpRequest& r : requests) {
                viewed = viewed || (r.path == "/events" && r.body.find("gc_overView") != std::string::npos);
                reported = reported || (r.path == "/steps" && r.body.find("upd_login") != std::string::npos);
            }
            return viewed && reported;
        }));
        m_server.settle();
        EXPECT_EQ(m_gameInfo.size(), blocking ? 0u : 1u);
        size_t loginReports = 0;
        for (const HttpRequest& r : m_server.requestsFor("/steps"))
            loginReports += r.body.find("upd_login") != std::string::npos ? 1 : 0;
        EXPECT_EQ(loginReports, blocking ? 0u : 1u) << "the upd_login report";
        EXPECT_EQ(sdk::SdkDefaults::objectForKey("toCacheInfo").has_value(), !blocking);
        EXPECT_EQ(sdk::SdkDefaults::stringForKey("IPComePassport"),
                  blocking ? std::nullopt : std::optional<std::string>("p1"));
        // Written in both cases.
        EXPECT_EQ(saved().size(), 1u);
        EXPECT_EQ(sdk::SdkDefaults::stringForKey("last_usertype"), std::optional<std::string>("1"));
        EXPECT_TRUE(sdk::SdkDefaults::objectForKey("YongHuYanZhengXinXi").has_value());
        EXPECT_EQ(controller.view()->superview() != nullptr, blocking) << "the login screen stays only for a notice";
        if (blocking) {
            ASSERT_EQ(controller.childViewControllers().size(), 1u);
            auto* page = dynamic_cast<sdk::NoticeListPage*>(controller.childViewControllers()[0].get());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->m_noticeText, std::optional<std::string>("Rule one/nRule two"));
            // "Agree" after an automatic login gives a panel again.
            controller.state().m_autoLoginSwitch = "2";
            page->closeTapped();
            EXPECT_EQ(topScreen(), "last-account");
        }
        dismiss();
    }
}

TEST_F(LoginCompletionTest, OddRepliesAndTheFacebookKeys)
{
    sdk::LoginController& controller = ready();
    // A Facebook login writes its keys; others leave them.
    controller.completion().completeLogin(sessionReply("p1", "Face"), "Face", "fb-token", "2");
    EXPECT_EQ(sdk::SdkDefaults::stringForKey("NB_Facebook_token"),
              std::optional<std::string>(encryptedSecret("fb-token")));
    EXPECT_EQ(sdk::SdkDefaults::stringForKey("NB_Facebook_Name"), std::optional<std::string>(encryptedName("Face")));
    dismiss();
    sdk::LoginController& second = ready();
    second.completion().completeLogin(sessionReply("p2", "Bob"), "bob", "pw", "1");
    EXPECT_EQ(sdk::SdkDefaults::stringForKey("NB_Facebook_Name"), std::optional<std::string>(encryptedName("Face")));
    dismiss();

    // No game or cache information: the records go, the game hears without information, "(null)" is saved.
    m_gameInfo.clear();
    SdkValue bare = SdkValue::dictionary();
    bare.set("toCacheInfo", SdkValue::text("not a dictionary"));
    LogCapture logs;
    sdk::LoginController& third = ready();
    third.completion().completeLogin(bare, "carol", "pw", "1");
    EXPECT_FALSE(sdk::SdkDefaults::objectForKey("YongHuYanZhengXinXi").has_value());
    EXPECT_FALSE(sdk::SdkDefaults::objectForKey("toCacheInfo").has_value());
    ASSERT_EQ(m_gameInfo.size(), 1u);
    EXPECT_FALSE(m_gameInfo[0].has_value());
    EXPECT_EQ(saved().back().find("passprot")->textValue(), "(null)");
    EXPECT_EQ(saved().back().find("name")->textValue(), "(null)");
    EXPECT_NE(logs.text().find("\"toCacheInfo\" is not a dictionary"), std::string::npos);
}

TEST_F(LoginCompletionTest, WithoutKeySettingsNothingIsSavedButTheGameIsTold)
{
    ::unsetenv("GX_SDK_USERNAME_KEY");
    sdk::LoginController& controller = ready();
    LogCapture logs;
    controller.completion().completeLogin(sessionReply("p1", "Alice"), "alice", "pw1", "1");
    EXPECT_TRUE(saved().empty());
    EXPECT_FALSE(sdk::SdkDefaults::objectForKey("last_username").has_value());
    EXPECT_EQ(m_gameInfo.size(), 1u);
    EXPECT_NE(logs.text().find("the account is not saved"), std::string::npos);
}

TEST_F(LoginCompletionTest, DeletingASavedAccount)
{
    const SdkValue alice = savedEntry("alice", "pw1", "1", "p1", "Alice");
    const SdkValue apple = savedEntry("apple-user", "apple-token", "4", "p4", "Apple");
    struct Row
    {
        const char* name;
        size_t button; // 0 "Confirm", 1 "Cancel"
        const char* row;
        std::vector<SdkValue> after;
        bool lastKept;
        bool appleKept;
    };
    const std::vector<Row> rows = {
        {"the last login", 0, "0", {apple}, false, true},
        {"an Apple account", 0, "1", {alice}, true, false},
        {"cancel", 1, "0", {alice, apple}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sdk::SdkDefaults::setObject("OVZhangHaoXinXi", SdkValue::array({alice, apple}));
        lastAccount("alice", "pw1", "1");
        sdk::SdkDefaults::setObject("last_name", SdkValue::text("Alice"));
        SdkValue record = SdkValue::dictionary();
        record.set("userID", SdkValue::text("apple-user"));
        sdk::KeychainSlots::saveItem(sdk::LoginController::kAppleRecordItem, record);
        sdk::LoginController& controller = ready();
        ASSERT_EQ(topScreen(), "overlay");
        controller.completion().savedAccountList().rows() = {alice, apple};
        controller.panel().views().m_lastAccountLabel = std::make_shared<sdk::Label>();
        controller.panel().views().m_lastAccountLabel->text = "alice";
        SdkStandInControl::reset();
        controller.showMessage(std::string("Tips"), std::string("Confirm to delete?"),
                               std::string(row.row), std::string("删除"));
        ASSERT_TRUE(pumpMainQueueUntil([] { return !SdkStandInControl::alerts().empty(); }));
        EXPECT_EQ(SdkStandInControl::alerts()[0].actions,
                  (std::vector<std::pair<std::string, std::string>>{{"Confirm", "default"}, {"Cancel", "cancel"}}));
        ASSERT_TRUE(SdkStandInControl::pressAlertAction(row.button));
        EXPECT_EQ(saved(), row.after);
        EXPECT_EQ(sdk::SdkDefaults::objectForKey("last_username").has_value(), row.lastKept);
        EXPECT_EQ(sdk::SdkDefaults::objectForKey("last_usertype").has_value(), row.lastKept);
        EXPECT_TRUE(sdk::SdkDefaults::objectForKey("last_name").has_value()) << "the name stays";
        EXPECT_EQ(controller.panel().views().m_lastAccountLabel->text, row.lastKept ? "alice" : "");
        EXPECT_EQ(sdk::KeychainSlots::loadItem(sdk::LoginController::kAppleRecordItem).has_value(), row.appleKept);
        dismiss();
        SdkStandInControl::setTrustAnchor(trustAnchor());
    }
}

} // namespace
} // namespace gx::test
