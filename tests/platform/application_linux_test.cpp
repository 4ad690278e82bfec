#include "gx/platform/application.h"

#include "gx/platform/gx_director_caller.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/utils.h"
#include "gx/director/configuration.h"
#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

using test::ScopedEnv;

// The smallest application: a launch handler with a scripted answer.
class TestApplication : public Application
{
public:
    explicit TestApplication(bool launches) : m_launches(launches) {}
    bool applicationDidFinishLaunching() override
    {
        // Counted before the scripted answer is returned, so a refused launch counts as well.
        ++launchCount;
        return m_launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    int launchCount = 0;

private:
    bool m_launches;
};

TEST(Application, OneProcessWideInstance)
{
    // Holds only while no application is alive in the process, so tests must keep theirs in a
    // local scope.
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApplication application(true);
        EXPECT_EQ(Application::getInstance(), &application);
        EXPECT_EQ(application.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST(Application, RunStartsTheDisplayLinkOnlyAfterASuccessfulLaunch)
{
    for (bool launches : {false, true}) {
        // A caller left from the previous round could still have its loop running, so each round
        // starts with a new one.
        GXDirectorCaller::destroy();
        TestApplication application(launches);
        // The result is 0 for a refused launch too; only the state of the main loop tells the two
        // rounds apart.
        EXPECT_EQ(application.run(), 0);
        EXPECT_EQ(application.launchCount, 1);
        EXPECT_EQ(GXDirectorCaller::getInstance()->isMainLoopRunning(), launches) << launches;
    }
    GXDirectorCaller::destroy();
}

TEST(Application, AnimationIntervalReachesTheDisplayLink)
{
    TestApplication application(true);
    const struct
    {
        float seconds;
        // Seconds become whole refreshes of a 60 Hz display: 0.25 × 60 = 15 and 1/30 × 60 = 2. The
        // smallest result is 1, so 1/120, which is half a refresh, still gives 1.
        int refreshes;
    } cases[] = {
        {1.0f / 60.0f, 1},
        {1.0f / 30.0f, 2},
        {0.25f, 15},
        // Shorter than a refresh, or not a number: every refresh.
        {1.0f / 120.0f, 1},
        {0.0f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (const auto& c : cases) {
        application.setAnimationInterval(c.seconds);
        EXPECT_EQ(GXDirectorCaller::getInstance()->interval(), c.refreshes) << c.seconds;
    }
    GXDirectorCaller::destroy();
}

TEST(Application, LanguageComesFromTheLocale)
{
    TestApplication application(true);
    const struct
    {
        const char* lang;
        // The code is the first two letters in lower case: "DE_de" gives "de" and "fil_PH" gives
        // "fi". A code without a language of its own, such as "fi" from that row or "no", keeps
        // its letters but maps to English, while "C", "POSIX", empty and unset give "en" itself.
        const char* code;
        Language language;
    } cases[] = {
        {"zh_CN.UTF-8", "zh", Language::CHINESE},
        {"pt_BR", "pt", Language::PORTUGUESE},
        {"DE_de", "de", Language::GERMAN},
        {"nb_NO.UTF-8", "nb", Language::NORWEGIAN},
        {"no_NO", "no", Language::ENGLISH},
        {"ja", "ja", Language::JAPANESE},
        {"fil_PH", "fi", Language::ENGLISH},
        {"en_US.UTF-8", "en", Language::ENGLISH},
        {"C", "en", Language::ENGLISH},
        {"C.UTF-8", "en", Language::ENGLISH},
        {"POSIX", "en", Language::ENGLISH},
        {"", "en", Language::ENGLISH},
        {nullptr, "en", Language::ENGLISH},
    };
    for (const auto& c : cases) {
        ScopedEnv lang("LANG", c.lang);
        // A std::string cannot be built from a null pointer, so the unset row gets a label of its
        // own.
        const std::string where = c.lang ? c.lang : "(unset)";
        EXPECT_STREQ(application.getCurrentLanguageCode(), c.code) << where;
        EXPECT_EQ(application.getCurrentLanguage(), c.language) << where;
    }
    // The lookup is also called directly, with input the locale path does not produce here: null
    // and a single letter fall back to English, and "be-BY" is decided by its first two letters.
    EXPECT_EQ(utils::getLanguageTypeByISO2(nullptr), Language::ENGLISH);
    EXPECT_EQ(utils::getLanguageTypeByISO2("b"), Language::ENGLISH);
    EXPECT_EQ(utils::getLanguageTypeByISO2("be-BY"), Language::BELARUSIAN);
}

TEST(Application, VersionIsAConfigurationValue)
{
    TestApplication application(true);
    // Drops any value an earlier test may have stored, so that the first check sees a missing key,
    // which reads as an empty string.
    Configuration::destroyInstance();
    EXPECT_EQ(application.getVersion(), "");
    Configuration::getInstance()->setValue("CFBundleShortVersionString", Value("2.4.1"));
    EXPECT_EQ(application.getVersion(), "2.4.1");
    Configuration::destroyInstance();
}

TEST(Application, UrlsReachTheSystemRecordOnlyForPagesAndTheStoreAndAreNotLogged)
{
    StandInControl::resetDevice();
    TestApplication application(true);
    struct Case
    {
        const char* url;
        bool handedOver;
    };
    const Case cases[] = {
        {"https://example.com/?access_token=very-secret", true},
        {"HTTP://example.com", true},
        {"itms-apps://itunes.apple.com/app/id1", true},
        {"", false},
        {"example.com", false},
        {"https:", false},
        {"https://exa mple.com", false},
        {"https://example.com/\nx", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"tel:123", false},
    };
    // With the answer false, an accepted URL is still handed over and recorded, but openURL
    // returns false. The result therefore needs both the check and the system's consent.
    for (const bool answer : {false, true}) {
        StandInControl::resetDevice();
        StandInControl::setOpenURLAnswer(answer);
        std::vector<std::string> handed;
        for (const Case& c : cases) {
            const std::string url = c.url;
            // Capturing starts before the call and ends right after it, so the output searched for
            // the query's token is that of this one call.
            testing::internal::CaptureStdout();
            const bool opened = application.openURL(url);
            const std::string output = testing::internal::GetCapturedStdout();
            EXPECT_EQ(opened, answer && c.handedOver) << c.url;
            EXPECT_EQ(output.find("very-secret"), std::string::npos);
            if (c.handedOver)
                handed.push_back(url);
        }
        EXPECT_EQ(StandInControl::getOpenedURLs(), handed);
    }
    StandInControl::resetDevice();
    EXPECT_TRUE(StandInControl::getOpenedURLs().empty());
}

TEST(Application, TargetPlatformFollowsTheInterfaceIdiom)
{
    TestApplication application(true);
    // Only idiom 1 is a pad; the unspecified -1 and the unlisted 5 fall back to the phone.
    const std::pair<int, ApplicationProtocol::Platform> cases[] = {
        {1, ApplicationProtocol::Platform::OS_IPAD},
        {0, ApplicationProtocol::Platform::OS_IPHONE},
        {-1, ApplicationProtocol::Platform::OS_IPHONE},
        {5, ApplicationProtocol::Platform::OS_IPHONE},
    };
    for (const auto& [idiom, platform] : cases) {
        StandInControl::setInterfaceIdiom(idiom);
        EXPECT_EQ(application.getTargetPlatform(), platform) << idiom;
    }
    StandInControl::resetDevice();
}

} // namespace
} // namespace gx
