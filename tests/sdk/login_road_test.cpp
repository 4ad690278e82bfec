// Logging in against the loopback server: the login requests of each way, the session step, the modes a chain
// carries, the guest record, the saved-account Login button, the Facebook and Apple branches, and the completion.
#include "gx/services/linux/user_defaults_store_linux.h"
#include "gx/services/user_defaults_store.h"
#include "sdk/platform/sign_in.h"
#include "tests/sdk/login_road_support.h"

#include <fstream>
#include <functional>
#include <iterator>

namespace gx::test {
namespace {

TEST_F(LoginRoadTest, EachWayRunsItsRequestsByReplyAndMode)
{
    struct Row
    {
        const char* kind;
        const char* loginCode;
        const char* sessionCode;
        const char* mode;
        std::vector<std::string> paths;
        bool told;
        const char* message;
    };
    // A bind with no form values stops at its first check; a deletion asks before it sends anything.
    const char* const kNoBindName = sdk::LoginController::kUserNameRuleMessage;
    const char* const kAskDelete = sdk::LoginController::kDeleteAccountQuestion;
    const std::vector<Row> rows = {
        {"0", "1400", "1406", "normal", {"/guest", "/session"}, true, ""},
        {"0", "1401", "", "normal", {"/guest"}, false, "code:1401,msg:refused"},
        {"0", "1400", "1400", "normal", {"/guest", "/session"}, false, "code:1400,msg:refused"},
        {"0", "1400", "", "bind", {"/guest"}, false, kNoBindName},
        {"0", "1400", "", "delete", {"/guest"}, false, kAskDelete},
        {"1", "1000", "1406", "normal", {"/account", "/session"}, true, ""},
        {"1", "1400", "", "normal", {"/account"}, false, "code:1400,msg:refused"},
        {"1", "1000", "1406", "bind", {"/account", "/session"}, true, ""},
        {"1", "1000", "", "delete", {"/account"}, false, kAskDelete},
        {"2", "1400", "1406", "normal", {"/facebook", "/session"}, true, ""},
        {"2", "1401", "", "normal", {"/facebook"}, false, "code:1401,msg:refused"},
        {"2", "1400", "", "bind", {"/facebook"}, false, kNoBindName},
        {"4", "1400", "1406", "normal", {"/apple", "/session"}, true, ""},
        {"4", "1401", "", "normal", {"/apple"}, false, "refused"},
        {"4", "1400", "1500", "normal", {"/apple", "/session"}, false, "code:1500,msg:refused"},
        {"4", "1400", "", "delete", {"/apple"}, false, kAskDelete},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.loginCode + " " + row.sessionCode + " " + row.mode);
        const std::string login = std::string("{\"code\":\"") + row.loginCode +
                                  "\",\"msg\":\"refused\",\"sessionID\":\"sid-1\",\"type\":\"7\",\"id\":\"g-1\","
                                  "\"ps\":\"guest-pw\",\"siteCode\":\"gs\",\"t\":\"gt\"}";
        for (const char* path : {"/guest", "/account", "/facebook", "/apple"})
            answer(path, login);
        answer("/session", row.sessionCode == std::string("1406")
                               ? std::string(kSessionOk)
                               : std::string("{\"code\":\"") + row.sessionCode + "\",\"msg\":\"refused\"}");
        sdk::LoginController& controller = ready();
        const size_t before = m_server.requests().size();
        if (row.mode == std::string("bind"))
            controller.state().m_bindMarker = "ssss";
        if (row.mode == std::string("delete"))
            controller.state().m_deleteMarker = "ShanChu";
        if (row.kind == std::string("0")) {
            controller.logins().guestLogin();
        } else if (row.kind == std::string("1")) {
            controller.state().m_pendingName = "alice";
            controller.state().m_pendingPassword = "secret-pw";
            sdk::Button sender;
            sender.tag = sdk::LoginController::kAutoLoginTag;
            controller.logins().accountLoginTapped(sender);
        } else if (row.kind == std::string("2")) {
            controller.logins().facebookLogin("fb-token", "Face Person");
        } else {
            controller.logins().appleLoginWithServer("apple-user", "apple-token");
        }
        ASSERT_TRUE(finish());

        std::vector<std::string> sent;
        const std::vector<HttpRequest> requests = m_server.requests();
        for (size_t i = before; i < requests.size(); ++i) {
            if (requests[i].path != "/steps" && requests[i].path != "/events")
                sent.push_back(requests[i].path);
        }
        EXPECT_EQ(sent, row.paths);
        EXPECT_EQ(!m_gameInfo.empty(), row.told);
        EXPECT_EQ(lastMessage(), row.message);
        if (row.told) {
            EXPECT_EQ(sdk::SdkDefaults::stringForKey("last_usertype"), std::optional<std::string>(row.kind));
            EXPECT_EQ(sdk::SdkDefaults::objectForKey("YongHuYanZhengXinXi")->find("ck")->textValue(), "ck-secret");
            EXPECT_EQ(controller.view()->superview(), nullptr) << "the login screen left";
            EXPECT_EQ(bodyOf("/session"), (Fields{{"sitecode", "site"}, {"os", "ios"}, {"type", "7"},
                                                  {"SessionID_OV", "sid-1"}, {"language", "en"},
                                                  {"gameCode", "game"}, {"packageName", "com.example.game"},
                                                  {"packageVersion", "2.3"}, {"onid", ""}}));
        } else {
            EXPECT_FALSE(sdk::SdkDefaults::objectForKey("last_usertype").has_value());
        }
        if (row.mode == std::string("bind") && row.kind != std::string("1")) {
            EXPECT_EQ(controller.state().m_bindMarker, "");
        }
        if (row.mode == std::string("bind") && row.kind == std::string("1")) {
            EXPECT_EQ(controller.state().m_bindMarker, "ssss") << "the account login ignores the bind marker";
        }
        const bool loginAccepted = row.loginCode == std::string(row.kind == std::string("1") ? "1000" : "1400");
        EXPECT_EQ(controller.state().m_sessionId, loginAccepted ? "sid-1" : "");

        dismiss();
        SdkStandInControl::reset();
        SdkStandInControl::setTrustAnchor(trustAnchor());
        m_gameInfo.clear();
        forgetLoginKeys();
        installRoad();
        agree();
        forgetDevice();
    }
}

TEST_F(LoginRoadTest, RequestsCarryTheirFieldsInOrder)
{
    answer("/account", "{\"code\":\"1\"}");
    answer("/facebook", "{\"code\":\"1\"}");
    answer("/apple", "{\"code\":\"1\"}");
    sdk::LoginController& controller = ready();
    LogCapture logs;
    controller.state().m_pendingName = "alice";
    controller.state().m_pendingPassword = "a+b%cd";
    sdk::Button sender;
    sender.tag = sdk::LoginController::kAutoLoginTag;
    controller.logins().accountLoginTapped(sender);
    EXPECT_TRUE(controller.state().m_pendingName.empty());
    EXPECT_TRUE(controller.state().m_pendingPassword.empty());
    controller.logins().facebookLogin("tok&en", "Face");
    controller.logins().appleLoginWithServer("apple=user", "id-token");
    for (const char* path : {"/account", "/facebook", "/apple"})
        ASSERT_TRUE(waitForPath(path));
    EXPECT_EQ(bodyOf("/account"),
              (Fields{{"siteCode", "quintabrel"}, {"ismobile", "yes"}, {"t", kAccountTime}, {"ck", kAccountCheck},
                      {"username", "alice"}, {"password", "a+b%cd"}, {"language", "en"}, {"gameCode", "game"},
                      {"packageName", "com.example.game"}, {"os", "ios"}}));
    EXPECT_EQ(bodyOf("/facebook"), (Fields{{"access_token", "tok&en"}, {"language", "en"}, {"gameCode", "game"},
                                           {"packageName", "com.example.game"}, {"os", "ios"}, {"appid", "4242"}}));
    EXPECT_EQ(bodyOf("/apple"), (Fields{{"user", "apple=user"}, {"package", "com.example.game"},
                                        {"token", "id-token"}, {"lang", "en"}, {"game", "game"}}));
    // The fixed check value never reaches the log.
    EXPECT_EQ(logs.text().find(kAccountCheck), std::string::npos);
}

TEST_F(LoginRoadTest, TypedAccountsMustPassTheRules)
{
    sdk::LoginController& controller = ready();
    const struct
    {
        const char* name;
        const char* password;
        const char* message;
    } cases[] = {
        {"ab", "secret-pw", sdk::LoginController::kUserNameRuleMessage},
        {"alice", "short", sdk::LoginController::kPasswordRuleMessage},
    };
    for (const auto& c : cases) {
        controller.state().m_pendingName = c.name;
        controller.state().m_pendingPassword = c.password;
        sdk::Button sender;
        sender.tag = sdk::LoginController::kAutoLoginTag;
        controller.logins().accountLoginTapped(sender);
        ASSERT_TRUE(pumpMainQueueUntil([] { return !SdkStandInControl::alerts().empty(); }));
        const SdkAlertRecord alert = SdkStandInControl::alerts().back();
        EXPECT_EQ(alert.message, c.message);
        EXPECT_EQ(alert.actions, (std::vector<std::pair<std::string, std::string>>{{"Confirm", "cancel"}}));
        SdkStandInControl::pressAlertAction(0);
    }
    EXPECT_TRUE(loginPaths().empty());
}

TEST_F(LoginRoadTest, AChainKeepsTheModeItStartedIn)
{
    // The player opens the delete-account chooser while a normal login is on its way: that login still ends in a
    // session, not in a delete request for its account.
    answer("/account", "{\"code\":1000,\"sessionID\":\"sid\",\"type\":1}");
    answer("/session", kSessionOk);
    sdk::LoginController& controller = ready();
    controller.state().m_pendingName = "alice";
    controller.state().m_pendingPassword = "secret-pw";
    sdk::Button sender;
    sender.tag = sdk::LoginController::kAutoLoginTag;
    controller.logins().accountLoginTapped(sender);
    controller.state().m_deleteMarker = "ShanChu";
    LogCapture logs;
    ASSERT_TRUE(finish());
    EXPECT_EQ(loginPaths(), (std::vector<std::string>{"/account", "/session"}));
    EXPECT_EQ(m_gameInfo.size(), 1u);
    EXPECT_EQ(logs.text().find("delete-account"), std::string::npos);
}

TEST_F(LoginRoadTest, BadRepliesAreFailuresOfTheirStep)
{
    const struct
    {
        const char* reply;
        const char* message;
    } cases[] = {
        {"not json", "code:(null),msg:(null)"},
        {"[1,2]", "code:(null),msg:(null)"},
        {"{\"code\":1000,\"type\":1}", "code:1000,msg:(null)"},
        {"{\"code\":\"1000\",\"sessionID\":\"s\"}", "code:1000,msg:(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        answer("/account", c.reply);
        sdk::LoginController& controller = ready();
        controller.state().m_pendingName = "alice";
        controller.state().m_pendingPassword = "secret-pw";
        sdk::Button sender;
        sender.tag = sdk::LoginController::kAutoLoginTag;
        controller.logins().accountLoginTapped(sender);
        ASSERT_TRUE(finish());
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(loginPaths(), std::vector<std::string>{"/account"}) << "no session step with \"(null)\"";
        dismiss();
        SdkStandInControl::reset();
        SdkStandInControl::setTrustAnchor(trustAnchor());
        m_server.clearLog();
    }
}

TEST_F(LoginRoadTest, AFailedAutomaticLoginRebuildsThePanel)
{
    StandInControl::setMainQueueFakeClock(true);
    lastAccount("alice", "secret-pw", "1");
    answer("/account", "{\"code\":\"1002\",\"msg\":\"wrong password\"}");
    sdk::LoginController& controller = show();
    ASSERT_TRUE(waitForScreen());
    ASSERT_EQ(topScreen(), "overlay");
    StandInControl::advanceMainQueueClock(3.0);
    StandInControl::drainMainQueue();
    EXPECT_EQ(topScreen(), "veil");
    StandInControl::setMainQueueFakeClock(false);
    ASSERT_TRUE(finish());
    EXPECT_EQ(lastMessage(), "code:1002,msg:wrong password");
    EXPECT_EQ(topScreen(), "ways");
    EXPECT_TRUE(controller.state().m_pendingName.empty());
}

TEST_F(LoginRoadTest, GuestRecordDecidesTheGuestRequest)
{
    const auto entry = [](const char* id) {
        SdkValue value = SdkValue::dictionary();
        value.set("isFirst", SdkValue::text("no"));
        value.set("idL", SdkValue::text(id));
        value.set("ps", SdkValue::text(std::string("ps-") + id));
        value.set("siteCode", SdkValue::text("sc"));
        value.set("t", SdkValue::text("tt"));
        return value;
    };
    const auto record = [](SdkValue entries) {
        SdkValue value = SdkValue::dictionary();
        value.set("ShiWanLogin", std::move(entries));
        return value;
    };
    struct Row
    {
        const char* name;
        std::optional<SdkValue> stored;
        bool fallback;
        Fields expected;
    };
    const Fields fresh{{"isFirst", "yes"}, {"id", ""}, {"ps", ""}, {"siteCode", ""}, {"t", ""}};
    const std::vector<Row> rows = {
        {"no record", std::nullopt, false, fresh},
        {"the last entry wins", SdkValue::array({record(SdkValue::array({entry("a"), entry("b")}))}), false,
         Fields{{"isFirst", "no"}, {"id", "b"}, {"ps", "ps-b"}, {"siteCode", "sc"}, {"t", "tt"}}},
        {"two elements count as none",
         SdkValue::array({record(SdkValue::array({entry("a")})), record(SdkValue::array({entry("b")}))}), false,
         fresh},
        {"an empty list reads the user defaults", SdkValue::array({record(SdkValue::array())}), true,
         Fields{{"isFirst", "no"}, {"id", "ud-id"}, {"ps", "ud-ps"}, {"siteCode", "ud-sc"}, {"t", "ud-t"}}},
    };
    answer("/guest", "{\"code\":\"1401\",\"msg\":\"no\"}");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        forgetDevice();
        if (row.stored)
            sdk::KeychainSlots::saveGuestRecord(*row.stored);
        for (const char* key : {"isFirst", "id", "ps", "siteCode", "t"})
            sdk::SdkDefaults::removeObject(key);
        if (row.fallback) {
            for (const auto& pair : row.expected)
                sdk::SdkDefaults::setObject(pair.first, SdkValue::text(pair.second));
        }
        sdk::LoginController& controller = ready();
        controller.logins().guestLogin();
        EXPECT_FALSE(controller.panel().views().m_guestButton->enabled) << "locked while the guest login runs";
        ASSERT_TRUE(finish());
        Fields sent = bodyOf("/guest");
        sent.resize(5);
        EXPECT_EQ(sent, row.expected);
        EXPECT_TRUE(controller.panel().views().m_guestButton->enabled);
        dismiss();
        SdkStandInControl::reset();
        SdkStandInControl::setTrustAnchor(trustAnchor());
    }
}

TEST_F(LoginRoadTest, AGuestReplyReplacesTheRecordEvenInDeleteMode)
{
    sdk::KeychainSlots::saveGuestRecord(SdkValue::array({SdkValue::dictionary()}));
    answer("/guest", "{\"code\":1400,\"sessionID\":\"s\",\"type\":0,\"id\":42,\"ps\":\"new-ps\",\"siteCode\":\"x\","
                     "\"t\":\"y\"}");
    sdk::LoginController& controller = ready();
    controller.state().m_deleteMarker = "ShanChu";
    controller.logins().guestLogin();
    ASSERT_TRUE(finish());
    const std::optional<SdkValue> stored = sdk::KeychainSlots::loadGuestRecord();
    ASSERT_TRUE(stored && stored->isArray());
    ASSERT_EQ(stored->arrayValue().size(), 1u);
    const SdkValue* entries = stored->arrayValue()[0].find("ShiWanLogin");
    ASSERT_TRUE(entries && entries->arrayValue().size() == 1u);
    const SdkValue& entry = entries->arrayValue()[0];
    EXPECT_EQ(entry.find("idL")->textValue(), "42");
    EXPECT_EQ(entry.find("ps")->textValue(), "new-ps");
    EXPECT_EQ(entry.find("isFirst")->textValue(), "no");
    EXPECT_FALSE(controller.panel().views().m_guestButton->enabled) << "delete mode keeps the guest button off";
    // The next guest login sends the account the server made.
    controller.state().m_deleteMarker.clear();
    answer("/guest", "{\"code\":\"1401\"}");
    m_server.clearLog();
    controller.logins().guestLogin();
    ASSERT_TRUE(waitForPath("/guest"));
    EXPECT_EQ(bodyOf("/guest").at(1), (std::pair<std::string, std::string>("id", "42")));
}

TEST_F(LoginRoadTest, TheLoginButtonUsesTheMatchingSavedAccount)
{
    struct Row
    {
        const char* name;
        std::vector<SdkValue> saved;
        std::vector<std::string> paths;
        Fields credentials;
    };
    const std::vector<Row> rows = {
        {"by encrypted user name", {savedEntry("Shown", "pw-1", "1", "p1", "other")}, {"/account"},
         Fields{{"username", "Shown"}, {"password", "pw-1"}}},
        {"by display name", {savedEntry("acct", "pw-2", "1", "p2", "Shown")}, {"/account"},
         Fields{{"username", "acct"}, {"password", "pw-2"}}},
        {"the last match wins",
         {savedEntry("Shown", "pw-1", "1", "p1", "x"), savedEntry("later", "pw-3", "1", "p3", "Shown")},
         {"/account"},
         Fields{{"username", "later"}, {"password", "pw-3"}}},
        {"Game Center does nothing", {savedEntry("Shown", "pw", "3", "p", "Shown")}, {}, Fields{}},
        {"no match sends empty credentials", {savedEntry("else", "pw", "1", "p", "else")}, {"/account"},
         Fields{{"username", ""}, {"password", ""}}},
        {"a Facebook entry", {savedEntry("Shown", "fb-token", "2", "p", "x")}, {"/facebook"}, Fields{}},
        {"an Apple entry", {savedEntry("Shown", "apple-token", "4", "p", "x")}, {"/apple"}, Fields{}},
    };
    answer("/account", "{\"code\":\"1\"}");
    answer("/facebook", "{\"code\":\"1\"}");
    answer("/apple", "{\"code\":\"1\"}");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sdk::SdkDefaults::setObject("OVZhangHaoXinXi", SdkValue::array(row.saved));
        sdk::LoginController& controller = ready();
        m_server.clearLog();
        controller.panel().views().m_lastAccountLabel = std::make_shared<sdk::Label>();
        controller.panel().views().m_lastAccountLabel->text = "Shown";
        sdk::Button sender;
        sender.tag = sdk::LoginController::kLastAccountLoginTag;
        controller.logins().accountLoginTapped(sender);
        if (!row.paths.empty()) {
            ASSERT_TRUE(waitForPath(row.paths[0]));
        }
        StandInControl::drainMainQueue();
        EXPECT_EQ(loginPaths(), row.paths);
        if (!row.credentials.empty()) {
            const Fields body = bodyOf("/account");
            ASSERT_EQ(body.size(), 10u);
            EXPECT_EQ((Fields{body[4], body[5]}), row.credentials);
        }
        if (row.paths.empty()) {
            EXPECT_TRUE(SdkStandInControl::alerts().empty());
        }
        if (row.paths == std::vector<std::string>{"/facebook"}) {
            EXPECT_EQ(bodyOf("/facebook").at(0).second, "fb-token");
        }
        if (row.paths == std::vector<std::string>{"/apple"}) {
            EXPECT_EQ(bodyOf("/apple").at(2).second, "apple-token");
        }
        dismiss();
        SdkStandInControl::reset();
        SdkStandInControl::setTrustAnchor(trustAnchor());
    }
}

TEST_F(LoginRoadTest, ARefusedFacebookTokenIsForgotten)
{
    sdk::SdkDefaults::setObject("NB_Facebook_token", SdkValue::text(encryptedSecret("fb-token")));
    sdk::SdkDefaults::setObject("NB_Facebook_Name", SdkValue::text(encryptedName("Face")));
    lastAccount("Face", "fb-token", "2");
    const SdkValue kept = savedEntry("alice", "pw", "1", "p1", "alice");
    sdk::SdkDefaults::setObject("OVZhangHaoXinXi",
                                SdkValue::array({savedEntry("Face", "fb-token", "2", "p2", "Face"), kept}));
    answer("/facebook", "{\"code\":-99,\"msg\":\"bad token\"}");
    sdk::LoginController& controller = ready();
    controller.logins().facebookLogin("fb-token", "Face");
    ASSERT_TRUE(finish());
    EXPECT_EQ(lastMessage(), "code:-99,msg:bad token");
    for (const char* key : {"NB_Facebook_token", "NB_Facebook_Name", "last_username", "last_password", "last_usertype"})
        EXPECT_FALSE(sdk::SdkDefaults::objectForKey(key).has_value()) << key;
    EXPECT_EQ(sdk::SdkDefaults::objectForKey("OVZhangHaoXinXi")->arrayValue(), std::vector<SdkValue>{kept});
}

TEST_F(LoginRoadTest, FacebookValidityTimeKeepsThePeriodsFirstLogin)
{
    const struct
    {
        std::optional<std::string> stored;
        const char* now;
        const char* expected;
    } cases[] = {
        {std::string("1000"), "1600", "1600"},
        {std::string("1000"), "1400", "1000"},
        {std::nullopt, "1234", "1234"},
        {std::string(""), "77", "77"},
    };
    sdk::LoginController& controller = ready();
    for (const auto& c : cases) {
        if (c.stored)
            sdk::SdkDefaults::setObject("facebooktokentime", SdkValue::text(*c.stored));
        else
            sdk::SdkDefaults::removeObject("facebooktokentime");
        controller.state().m_facebookValidSeconds = "500";
        controller.state().m_serverNow = c.now;
        controller.logins().updateFacebookTokenTime();
        EXPECT_EQ(sdk::SdkDefaults::stringForKey("facebooktokentime"), std::optional<std::string>(c.expected));
    }
}

TEST_F(LoginRoadTest, FacebookButtonAsksTheSocialLogin)
{
    struct Row
    {
        const char* name;
        bool failed;
        bool cancelled;
        std::optional<SdkValue> graph;
        std::vector<std::string> paths;
    };
    SdkValue me = SdkValue::dictionary();
    me.set("name", SdkValue::text("Face Person"));
    const std::vector<Row> rows = {
        {"cancelled", false, true, me, {}},
        {"failed", true, false, me, {}},
        {"graph error", false, false, std::nullopt, {}},
        {"logged in", false, false, me, {"/facebook"}},
    };
    answer("/facebook", "{\"code\":\"1\"}");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sdk::LoginController& controller = ready();
        m_server.clearLog();
        SdkStandInControl::setSocialAccessToken(std::string("old-token"));
        SdkStandInControl::setSocialLoginOutcome(row.failed, row.cancelled, "new-token");
        SdkStandInControl::setSocialGraphResult(row.graph, "graph failed");
        controller.logins().facebookTapped();
        for (int i = 0; i < 3; ++i)
            StandInControl::drainMainQueue();
        if (!row.paths.empty()) {
            ASSERT_TRUE(waitForPath(row.paths[0]));
        }
        EXPECT_EQ(loginPaths(), row.paths);
        EXPECT_TRUE(SdkStandInControl::alerts().empty() || !row.paths.empty());
        const std::vector<std::string> calls = SdkStandInControl::calls();
        EXPECT_EQ(calls.at(0), "SocialLogin.clearCurrentAccessToken") << "every tap asks again";
        EXPECT_EQ(calls.at(1), "SocialLogin.logIn:public_profile,email");
        if (!row.paths.empty()) {
            EXPECT_EQ(calls.at(2), "SocialLogin.graphRequest:me?id, name, email");
            EXPECT_EQ(bodyOf("/facebook").at(0).second, "new-token");
        }
        dismiss();
        SdkStandInControl::reset();
        SdkStandInControl::setTrustAnchor(trustAnchor());
    }
}

TEST_F(LoginRoadTest, AppleSignInBranches)
{
    struct Row
    {
        const char* name;
        const char* system;
        sdk::AppleIdAuthorization authorization;
        std::vector<std::string> paths;
        const char* message;
    };
    sdk::AppleIdAuthorization granted;
    granted.user = "apple-user";
    granted.identityToken = "apple-token";
    sdk::AppleIdAuthorization cancelled;
    cancelled.errorCode = 1001;
    sdk::AppleIdAuthorization unknownError;
    unknownError.errorCode = 1234;
    sdk::AppleIdAuthorization notUtf8;
    notUtf8.user = "apple-user";
    notUtf8.identityToken = std::string("\xff\xfe", 2);
    sdk::AppleIdAuthorization otherCredential;
    const std::vector<Row> rows = {
        {"granted", "16.0", granted, {"/apple"}, "refused"},
        {"too old a system", "12.4", granted, {}, "Apple login not available for this version"},
        {"cancelled", "16.0", cancelled, {}, "User cancels authorization request"},
        {"an unknown error shows nothing", "16.0", unknownError, {}, ""},
        {"a token that is not UTF-8", "16.0", notUtf8, {}, "Authorization request response is invalid"},
        {"another credential", "16.0", otherCredential, {}, ""},
    };
    answer("/apple", "{\"code\":\"1401\",\"msg\":\"refused\"}");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        forgetDevice();
        sdk::LoginController& controller = ready();
        m_server.clearLog();
        SdkStandInControl::setSystemVersion(row.system);
        SdkStandInControl::setAppleIdAuthorization(row.authorization);
        controller.logins().appleLogin();
        LogCapture logs;
        // A row with a message waits for it; a row without one gives it a moment to be wrong.
        const bool message = row.message[0] != '\0';
        EXPECT_EQ(pumpMainQueueUntil([] { return !SdkStandInControl::alerts().empty(); },
                            message ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(300)),
                  message);
        m_server.settle();
        StandInControl::drainMainQueue();
        EXPECT_EQ(loginPaths(), row.paths);
        EXPECT_EQ(lastMessage(), row.message);
        const std::optional<SdkValue> record = sdk::KeychainSlots::loadItem(sdk::LoginController::kAppleRecordItem);
        EXPECT_EQ(record.has_value(), !row.paths.empty());
        dismiss();
        SdkStandInControl::reset();
        SdkStandInControl::setTrustAnchor(trustAnchor());
    }
}

TEST_F(LoginRoadTest, AStoredAppleRecordIsSentAgainAndALegacyCopyMovesToTheKeychain)
{
    // Left in the clear by earlier storage.
    SdkValue legacy = SdkValue::dictionary();
    legacy.set("userID", SdkValue::text("old-user"));
    legacy.set("identityToken", SdkValue::text("old-token"));
    const std::string bytes = legacy.toStoredForm();
    UserDefaultsStore::getStandard()->setData("AppleLoginXinXi", reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int64_t>(bytes.size()));
    answer("/apple", "{\"code\":\"1401\",\"msg\":\"expired\"}");
    sdk::LoginController& controller = ready();
    controller.logins().appleLogin();
    ASSERT_TRUE(finish());
    EXPECT_EQ(SdkStandInControl::calls(), std::vector<std::string>{}) << "no authorization sheet";
    EXPECT_EQ(bodyOf("/apple").at(0).second, "old-user");
    EXPECT_EQ(bodyOf("/apple").at(2).second, "old-token");
    EXPECT_EQ(lastMessage(), "expired");
    EXPECT_FALSE(UserDefaultsStore::getStandard()->hasKey("AppleLoginXinXi"));
    EXPECT_EQ(sdk::KeychainSlots::loadItem(sdk::LoginController::kAppleRecordItem), std::optional<SdkValue>(legacy));
}

TEST_F(LoginRoadTest, AnAppleTemplateWithoutFiveMarkersIsRefused)
{
    for (const char* pattern : {"user=%@&token=%@", "a=%@&b=%@&c=%@&d=%@&e=%@&f=%@"}) {
        installRoad(pattern);
        sdk::LoginController& controller = ready();
        m_server.clearLog();
        LogCapture logs;
        controller.logins().appleLoginWithServer("user", "token");
        ASSERT_TRUE(finish());
        EXPECT_TRUE(loginPaths().empty()) << pattern;
        EXPECT_EQ(lastMessage(), "error:the Apple login request cannot be made");
        EXPECT_NE(logs.text().find("hn_22"), std::string::npos);
        dismiss();
        SdkStandInControl::reset();
        SdkStandInControl::setTrustAnchor(trustAnchor());
    }
}

TEST_F(LoginRoadTest, TheSessionSendsTheDeviceIdAndAFailedTransferShowsItsError)
{
    sdk::KeychainSlots::saveDeviceRecord(SdkValue::array({SdkValue::text("device-1")}));
    answer("/account", "{\"code\":1000,\"sessionID\":\"sid\",\"type\":1}");
    HttpFault fault;
    fault.cut = HttpFault::Cut::Reset;
    m_server.setFault("/session", fault);
    answer("/session", kSessionOk);
    sdk::LoginController& controller = ready();
    controller.state().m_pendingName = "alice";
    controller.state().m_pendingPassword = "secret-pw";
    sdk::Button sender;
    sender.tag = sdk::LoginController::kAutoLoginTag;
    controller.logins().accountLoginTapped(sender);
    ASSERT_TRUE(finish());
    EXPECT_EQ(bodyOf("/session").back(), (std::pair<std::string, std::string>("onid", "device-1")));
    EXPECT_EQ(lastMessage().rfind("error:", 0), 0u) << lastMessage();
    EXPECT_EQ(SdkStandInControl::alerts().back().actions.size(), 1u);
    EXPECT_TRUE(m_gameInfo.empty());
    EXPECT_EQ(controller.state().m_sessionId, "sid") << "kept from the login reply";
}

TEST_F(LoginRoadTest, NoSecretReachesTheLogsTheUserDefaultsOrTheAlerts)
{
    LogCapture logs;
    answer("/account", "{\"code\":1000,\"sessionID\":\"sid\",\"type\":1}");
    answer("/facebook", "{\"code\":1400,\"sessionID\":\"sid\",\"type\":2}");
    answer("/apple", "{\"code\":1400,\"sessionID\":\"sid\",\"type\":4}");
    answer("/session", kSessionOk);
    const auto complete = [&](const std::function<void(sdk::LoginController&)>& start) {
        m_gameInfo.clear();
        sdk::LoginController& controller = ready();
        start(controller);
        EXPECT_TRUE(finish());
        EXPECT_EQ(m_gameInfo.size(), 1u);
        dismiss();
    };
    complete([](sdk::LoginController& c) {
        c.state().m_pendingName = "alice";
        c.state().m_pendingPassword = "leak-password-1";
        sdk::Button sender;
        sender.tag = sdk::LoginController::kAutoLoginTag;
        c.logins().accountLoginTapped(sender);
    });
    complete([](sdk::LoginController& c) { c.logins().facebookLogin("leak-fb-token", "Face"); });
    sdk::AppleIdAuthorization granted;
    granted.user = "apple-user";
    granted.identityToken = "leak-identity-token";
    SdkStandInControl::setSystemVersion("16.0");
    SdkStandInControl::setAppleIdAuthorization(granted);
    complete([](sdk::LoginController& c) { c.logins().appleLogin(); });

    // The automatic login replays the last one, and the server refuses it.
    answer("/apple", "{\"code\":\"1401\",\"msg\":\"token expired\"}");
    m_gameInfo.clear();
    StandInControl::setMainQueueFakeClock(true);
    show();
    ASSERT_TRUE(waitForScreen());
    ASSERT_EQ(topScreen(), "overlay");
    StandInControl::advanceMainQueueClock(3.0);
    StandInControl::drainMainQueue();
    StandInControl::setMainQueueFakeClock(false);
    ASSERT_TRUE(finish());
    EXPECT_EQ(lastMessage(), "token expired");
    EXPECT_EQ(bodyOf("/apple").at(2).second, "leak-identity-token") << "the stored token went again";
    EXPECT_EQ(topScreen(), "ways");

    ASSERT_TRUE(sdk::SdkDefaults::synchronize());
    const std::string defaultsFile =
        static_cast<UserDefaultsStoreLinux*>(UserDefaultsStore::getStandard())->getFilePath();
    std::ifstream file(defaultsFile, std::ios::binary);
    const std::string defaults((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(defaults.empty());
    std::string alerts;
    for (const SdkAlertRecord& alert : SdkStandInControl::alerts()) {
        alerts += alert.title + "\n" + alert.message + "\n";
        for (const auto& action : alert.actions)
            alerts += action.first + "\n";
    }
    for (const char* secret : {"leak-password-1", "leak-fb-token", "leak-identity-token", "ck-secret"}) {
        EXPECT_EQ(logs.text().find(secret), std::string::npos) << secret;
        EXPECT_EQ(defaults.find(secret), std::string::npos) << secret;
        EXPECT_EQ(alerts.find(secret), std::string::npos) << secret;
    }
}

} // namespace
} // namespace gx::test
