// The SDK's login-step reports against the loopback server: the body of each step.
#include "sdk/core/endpoint_list.h"
#include "sdk/core/new_d_industrious.h"
#include "sdk/core/new_s_system.h"
#include "sdk/core/sdk_form.h"
#include "sdk/platform/secure_item_store.h"
#include "sdk/platform/ui_kit.h"
#include "tests/sdk/sdk_test_support.h"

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
        writeConfiguration();
        bundleFile("Info.plist", plistDocument(plistEntries({{"CFBundleShortVersionString", "2.3"}})));
        sdk::SdkDefaults::setSecretStore(std::make_shared<sdk::SecureItemStore>(m_secrets.at("items")));
        m_server.setFile("/steps", "{}");
        SdkValue list = SdkValue::dictionary();
        list.set("hn_26", SdkValue::text(m_server.url("/steps")));
        sdk::EndpointList::install(list);
        NEW_SSystem::ND_SSystemSaveID(SdkValue::array({SdkValue::text("DEV-1")}));
    }
    void TearDown() override
    {
        sdk::SdkDefaults::setSecretStore(nullptr);
        NEW_SSystem::ND_SystemDeleID();
        SdkServerTest::TearDown();
    }

    /** The body of the report the step sends. */
    std::string reportBody(const std::string& step)
    {
        const size_t before = m_server.requestsFor("/steps").size();
        NEW_DIndustrious().NF_Sendlogin(step);
        if (!pumpUntil([&] { return m_server.requestsFor("/steps").size() > before; }))
            return "no request";
        return m_server.requestsFor("/steps").back().body;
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
    NEW_SSystem::ND_SystemDeleID();
    const std::string body = reportBody("upd_game");
    EXPECT_NE(body.find("&onid=&"), std::string::npos) << body;
    EXPECT_NE(body.find("&passport=%28null%29&serverCode=%28null%29&roleid=%28null%29&loginID=%28null%29"),
              std::string::npos)
        << body;
}

} // namespace
} // namespace gx::test
