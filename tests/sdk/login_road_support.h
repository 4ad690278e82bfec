#pragma once
// The login road's fixture: the loopback server's login, session and account routes, the account settings, and
// helpers that wait for requests and read their bodies.

#include "sdk/core/keychain_slots.h"
#include "sdk/platform/notification_center.h"
#include "tests/sdk/login_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/url_form.h"

#include <cstdlib>

namespace gx::test {

using sdk::SdkValue;
using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr const char kAccountTime[] = "1700000000123";
constexpr const char kAccountCheck[] = "0123456789abcdef0123456789abcdef";
constexpr const char kSessionOk[] =
    "{\"code\":\"1406\",\"toGameInfo\":{\"version\":\"1.0\",\"ck\":\"ck-secret\",\"passport\":777,\"t\":\"t1\","
    "\"sitecode\":\"s1\"},\"toCacheInfo\":{\"username\":\"Shown Name\",\"passport\":\"777\",\"ck\":\"ck-secret\","
    "\"t\":\"t1\",\"sitecode\":\"s1\"}}";

class LoginRoadTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        ::setenv("GX_SDK_ACCOUNT_TIME", kAccountTime, 1);
        ::setenv("GX_SDK_ACCOUNT_CHECK", kAccountCheck, 1);
        bundleFile("Info.plist", plistDocument(plistEntries(
                                     {{"CFBundleShortVersionString", "2.3"}, {"FacebookAppID", "4242"}})));
        forgetDevice();
        installRoad();
        agree();
        m_posted = sdk::NotificationCenter::addObserver("Login_Sccuess", [this](const sdk::Notification& n) {
            m_gameInfo.push_back(n.userInfo);
        });
    }
    void TearDown() override
    {
        m_posted.reset();
        LoginTest::TearDown();
        forgetDevice();
        for (const char* key : {"YongHuYanZhengXinXi", "toCacheInfo", "IPComePassport", "NB_Facebook_Name",
                                "NB_Facebook_token", "facebooktokentime", "isFirst", "id", "ps", "siteCode", "t"})
            sdk::SdkDefaults::removeObject(key);
        ::unsetenv("GX_SDK_ACCOUNT_TIME");
        ::unsetenv("GX_SDK_ACCOUNT_CHECK");
    }

    static void forgetDevice()
    {
        sdk::KeychainSlots::deleteGuestRecord();
        sdk::KeychainSlots::deleteDeviceRecord();
        sdk::KeychainSlots::deleteItem(sdk::LoginController::kAppleRecordItem);
        sdk::LoginWays::resetGuestValues();
    }

    void installRoad(const std::string& appleTemplate = "user=%@&package=%@&token=%@&lang=%@&game=%@")
    {
        installEndpoints();
        sdk::SdkValue list = *sdk::EndpointList::stored();
        for (const auto& route : std::vector<std::pair<const char*, const char*>>{
                 {"hn_2", "/session"}, {"hn_3", "/guest"}, {"hn_4", "/facebook"}, {"hn_5", "/account"},
                 {"hn_21", "/apple"}, {"hn_1", "/register"}, {"hn_7", "/change"}, {"hn_8", "/bind"},
                 {"hn_12", "/recover"}, {"hn_33", "/delete"}})
            list.set(route.first, SdkValue::text(m_server.url(route.second)));
        list.set("hn_22", SdkValue::text(appleTemplate));
        sdk::EndpointList::install(list);
    }

    /** A controller on its login panel. */
    sdk::LoginController& ready()
    {
        sdk::LoginController& controller = show();
        EXPECT_TRUE(waitForScreen());
        m_server.settle();
        StandInControl::drainMainQueue();
        return controller;
    }

    /** Runs until the chain ended: the game was told or a message shows. */
    bool finish()
    {
        const bool ended = pumpMainQueueUntil([&] {
            return !m_gameInfo.empty() || !SdkStandInControl::alerts().empty();
        });
        m_server.settle();
        StandInControl::drainMainQueue();
        return ended;
    }

    /** Waits until the server saw a request to the path, then lets the main queue take the replies. */
    bool waitForPath(const std::string& path)
    {
        const bool seen = m_server.waitFor([&](const std::vector<HttpRequest>& requests) {
            for (const HttpRequest& request : requests) {
                if (request.path == path)
                    return true;
            }
            return false;
        });
        m_server.settle();
        StandInControl::drainMainQueue();
        return seen;
    }

    /** The login and session requests the server saw, in order. */
    std::vector<std::string> loginPaths() const
    {
        std::vector<std::string> out;
        for (const std::string& path : paths()) {
            if (path != "/notice" && path != "/steps" && path != "/config")
                out.push_back(path);
        }
        return out;
    }

    /** The decoded body of the last request to the path. */
    Fields bodyOf(const std::string& path) const
    {
        const std::vector<HttpRequest> requests = m_server.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->path == path)
                return decodeForm(it->body);
        }
        return Fields();
    }

    std::string lastMessage() const
    {
        const std::vector<SdkAlertRecord> alerts = SdkStandInControl::alerts();
        return alerts.empty() ? std::string() : alerts.back().message;
    }

    sdk::NotificationCenter::Token m_posted;
    std::vector<std::optional<SdkValue>> m_gameInfo;
};


} // namespace gx::test
