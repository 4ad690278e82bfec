// The SDK's secret settings: where each comes from, which forms are taken, and that no value reaches the log; the
// launch set-up starts install attribution only with an app token.
#include "sdk/core/sdk_settings.h"

#include "sdk/platform/attribution.h"
#include "sdk/entry/publisher_sdk.h"
#include "tests/sdk/sdk_test_support.h"
#include "tests/support/base/log_capture.h"


namespace gx::test {
namespace {

using sdk::SdkSettings;
using Setting = SdkSettings::Setting;

TEST(SdkSettings, FormsOfEachSetting)
{
    const struct
    {
        Setting setting;
        std::string text;
        bool valid;
    } cases[] = {
        {Setting::UserNameKeyText, "ab-cd.ef_gh ij+kl", true},
        {Setting::UserNameKeyText, "", false},
        {Setting::UserNameKeyText, "tab\there", false},
        {Setting::UserNameKeyText, "\xC3\xA9t\xC3\xA9", false},
        {Setting::PasswordKeyText, std::string(64, 'k'), true},
        {Setting::PasswordKeyText, std::string(65, 'k'), false},
        {Setting::AccountTime, "1700000000123", true},
        {Setting::AccountTime, "170000000012", false},
        {Setting::AccountTime, "17000000001a3", false},
        {Setting::AccountCheck, "0123456789abcdef0123456789abcdef", true},
        {Setting::AccountCheck, "0123456789ABCDEF0123456789abcdef", false},
        {Setting::AccountCheck, "0123456789abcdef0123456789abcde", false},
        {Setting::AttributionAppToken, "qwertyuiopas", true},
        {Setting::AttributionAppToken, "qwertyuiopa1", false},
        {Setting::AttributionAppToken, "qwertyuiopasd", false},
        {Setting::Omid, "om-1", true},
        {Setting::Omid, "om\n1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SdkSettings::isValid(c.setting, c.text), c.valid);
    }
}

TEST(SdkSettings, EnvironmentThenLaunchFileThenBuildAndNoValueIsLogged)
{
    const char* good = "1700000000123";
    const struct
    {
        const char* environment;
        const char* file;
        const char* build;
        std::optional<std::string> expected;
        const char* line;
    } cases[] = {
        {"1111111111111", "2222222222222", "3333333333333", std::string("1111111111111"), nullptr},
        {nullptr, "2222222222222", "3333333333333", std::string("2222222222222"), nullptr},
        {"", "", "3333333333333", std::string("3333333333333"), nullptr},
        {"not-a-time", "2222222222222", "", std::string("2222222222222"), "GX_SDK_ACCOUNT_TIME is not of its form"},
        {nullptr, "22", good, std::string(good), "\"sdk_account_t\" of launch.plist is not of its form"},
        {nullptr, "", "33", std::nullopt, "the build setting GX_SDK_ACCOUNT_TIME is not of its form"},
        {nullptr, "", "", std::nullopt, "no account request time value; account requests are not sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "taken");
        LogCapture log;
        EXPECT_EQ(SdkSettings::resolve(Setting::AccountTime, c.environment, c.file, c.build), c.expected);
        if (c.line)
            EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
        else
            EXPECT_EQ(log.text(), "");
        for (const char* value : {c.environment, c.file, c.build}) {
            if (value && value[0] != '\0') {
                EXPECT_EQ(log.text().find(value), std::string::npos) << "a value reached the log";
            }
        }
    }
}

// The launch file is found through the file search paths, which a file singleton made before this bundle misses.
class SdkSettingsLaunchTest : public SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        FileUtils::destroyInstance();
    }
    void TearDown() override
    {
        FileUtils::destroyInstance();
        SdkTest::TearDown();
    }

    ScopedEnv m_token{"GX_SDK_ATTRIBUTION_TOKEN", nullptr};
    ScopedEnv m_omid{"GX_SDK_OMID", nullptr};
};

TEST_F(SdkSettingsLaunchTest, ValuesComeFromTheEnvironmentOrTheLaunchFile)
{
    bundleFile("launch.plist", plistDocument(plistEntries({{"sdk_omid", "from-file"},
                                                           {"sdk_username_key", "file-user-key-17c"}})));
    EXPECT_EQ(SdkSettings::value(Setting::Omid), std::optional<std::string>("from-file"));
    ScopedEnv omid("GX_SDK_OMID", "from-environment");
    EXPECT_EQ(SdkSettings::value(Setting::Omid), std::optional<std::string>("from-environment"));
    EXPECT_EQ(SdkSettings::value(Setting::UserNameKeyText), std::optional<std::string>("file-user-key-17c"));
    EXPECT_EQ(SdkSettings::value(Setting::PasswordKeyText), std::nullopt);
}

TEST_F(SdkSettingsLaunchTest, LaunchSetUpStartsAttributionOnlyWithAnAppToken)
{
    LogCapture log;
    sdk::PublisherSdk().launch(nullptr, ValueMap());
    EXPECT_TRUE(SdkStandInControl::attributionStarts().empty());
    EXPECT_NE(log.text().find("no attribution app token; install attribution is not started"), std::string::npos);

    SdkStandInControl::reset();
    log.restart();
    ScopedEnv token("GX_SDK_ATTRIBUTION_TOKEN", "abcdefghijkl");
    sdk::PublisherSdk().launch(nullptr, ValueMap());
    sdk::SdkValue config = sdk::SdkValue::dictionary();
    config.set("appToken", sdk::SdkValue::text("abcdefghijkl"));
    config.set("environment", sdk::SdkValue::text("production"));
    config.set("allowSuppressLogLevel", sdk::SdkValue::boolean(true));
    EXPECT_EQ(SdkStandInControl::attributionStarts(), std::vector<sdk::SdkValue>{config});
    EXPECT_EQ(log.text().find("abcdefghijkl"), std::string::npos) << "the token is never logged";
}

} // namespace
} // namespace gx::test
