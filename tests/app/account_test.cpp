// The sample's account module (app/sample/src/account.lua) through the SDK's script door: the guest login and one
// purchase against the SDK's routes over TLS, played by the sample's own scripted input, and the same road offline.
#include "gx/files/file_utils.h"
#include "gx/platform/linux/input_replay_linux.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/login/login_controller.h"
#include "sdk/login/login_ways.h"
#include "tests/sdk/script_door.h"
#include "tests/sdk/store_test_support.h"
#include "tests/support/http/sdk_service.h"

#include <memory>
#include <string>

namespace gx::test {
namespace {

// The frame the sample opens the shop in, as its scripted input assumes.
constexpr int kShopFrame = 600;

class AccountTest : public StoreTest, protected ScriptDoor
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The SDK finds its routes as in a run: from the bundle's configuration list, not from a stored list.
        sdk::SdkDefaults::removeObject("UrlStr");
        sdk::SdkDefaults::removeObject(sdk::LoginController::kAgreementKey);
        forgetDevice();
        gx::InputReplay::setControl("sdk", {&SdkStandInControl::checkReplayLine, &SdkStandInControl::runReplayLine});
        openDoor();
        run("results = {}\n"
            "account = dofile('" GX_SAMPLE_DIR "/src/account.lua')\n"
            "function note(what) return function(ok, message)\n"
            "  results[#results + 1] = what .. ' ' .. tostring(ok) .. ' ' .. tostring(message) end end");
    }
    void TearDown() override
    {
        m_server.settle();
        StandInControl::drainMainQueue();
        closeDoor({"login", "pay", ""});
        const auto root = sdk::Window::applicationWindow()->rootViewController();
        for (const auto& child : root->childViewControllers()) {
            if (std::dynamic_pointer_cast<sdk::LoginController>(child)) {
                child->view()->removeFromSuperview();
                child->removeFromParentViewController();
            }
        }
        gx::InputReplay::setControl("sdk", {});
        sdk::SDKDelegate::setKeptPassport(std::string());
        sdk::SdkDefaults::removeObject(sdk::LoginController::kAgreementKey);
        forgetDevice();
        StoreTest::TearDown();
    }

    static void forgetDevice()
    {
        sdk::KeychainSlots::deleteGuestRecord();
        sdk::KeychainSlots::deleteDeviceRecord();
        sdk::LoginWays::resetGuestValues();
    }

    /** Opens the login, then plays the sample's scripted input, opening the shop on the item at its frame once the
     *  login ended. Each line waits for what it drives to show, as a player waits for the screen. */
    void playTheSamplesAccountRoad(bool online)
    {
        gx::InputReplay replay;
        ASSERT_TRUE(replay.loadFile(GX_SAMPLE_DIR "/src/account_input.txt"));
        ASSERT_FALSE(replay.getEvents().empty());
        run("account.login(note('login'))");
        // The player is slower than the endpoint list's download.
        if (online) {
            ASSERT_TRUE(pumpMainQueueUntil([] { return sdk::EndpointList::url("hn_3").has_value(); }));
        }
        bool shopOpen = false;
        for (const gx::InputReplay::Event& event : replay.getEvents()) {
            if (!shopOpen && event.frame >= kShopFrame) {
                EXPECT_TRUE(pumpMainQueueUntil([&] { return results().find("login") != std::string::npos; }));
                run("account.buy({id = 'gem.pack', name = 'gem pack'}, note('buy'))");
                shopOpen = true;
            }
            // Offline, the shop ends when its page fails, and the lines after find nothing to drive.
            const bool ready = pumpMainQueueUntil([&] { return SdkStandInControl::replayLineReady(event.words); },
                                         std::chrono::milliseconds(online ? 10000 : 500));
            EXPECT_TRUE(ready || !online) << "line " << event.line;
            replay.deliver(event.frame);
        }
        m_server.settle();
        drainAll();
    }

    std::string results() { return run("return table.concat(results, '|')"); }
};

TEST_F(AccountTest, SignsInAsAGuestAndBuysOneItemOverTls)
{
    SdkService service(m_server);
    bundleFile("List.plist", service.configurationList());

    playTheSamplesAccountRoad(true);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return results().find("buy") != std::string::npos; }));

    EXPECT_EQ(results(), "login true signed in|buy true gem pack delivered");
    EXPECT_EQ(run("return account.passport"), "7001");
    EXPECT_EQ(run("return account.purchases['gem pack']"), "1");
    EXPECT_EQ(service.guestLogins(), 1);
    EXPECT_EQ(service.orders(), 1);
    EXPECT_EQ(service.deliveries(), 1);
}

TEST_F(AccountTest, OfflineLoginAndShopEndWithTheSdksMessages)
{
    // The routes of a server that is gone: every request is refused.
    {
        LoopbackHttpServer gone;
        gone.useTls(m_certificates.certificate("server"), m_certificates.key("server"));
        SdkService service(gone);
        bundleFile("List.plist", service.configurationList());
    }
    playTheSamplesAccountRoad(false);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return results().find("buy") != std::string::npos; }));

    const std::string outcome = results();
    EXPECT_EQ(outcome.rfind("login false error:", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("|buy false error"), std::string::npos) << outcome << ": the shop's page could not load";
    EXPECT_EQ(run("return tostring(account.passport)"), "nil");
    EXPECT_EQ(run("return tostring(account.purchases['gem pack'])"), "nil");
}

TEST_F(AccountTest, CallsThatCannotStartEndAtOnceWithTheirReason)
{
    struct Row
    {
        const char* call;
        const char* result;
    };
    const Row rows[] = {
        {"account.buy('', note('buy'))", "buy false no item to buy"},
        {"local door = LuaObjcBridge; LuaObjcBridge = nil; account.login(note('login')); LuaObjcBridge = door",
         "login false no publisher SDK"},
        {"account.buy({id = 'gem.pack'}, note('buy')); account.buy('gem.pack', note('again'))",
         "again false a purchase is already open"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        run("results = {}");
        EXPECT_EQ(run(row.call), "");
        drainAll();
        EXPECT_EQ(results(), row.result);
    }
}

} // namespace
} // namespace gx::test
