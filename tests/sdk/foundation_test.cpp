// The bundle stand-in: files of the resource root only, "Info.plist" keys and translations.
#include "sdk/platform/foundation.h"

#include "tests/sdk/sdk_test_support.h"

namespace gx::test {
namespace {

using sdk::Bundle;

using BundleTest = SdkTest;

TEST_F(BundleTest, ReadsTheResourceRootOnly)
{
    bundleFile("Info.plist", plistDocument("<dict><key>FacebookAppID</key><string>123</string>"
                                           "<key>Count</key><integer>7</integer></dict>"));
    bundleFile("list.plist", plistDocument("<array><string>x</string></array>"));
    EXPECT_EQ(Bundle::infoValue("FacebookAppID"), sdk::SdkValue::text("123"));
    EXPECT_EQ(Bundle::infoValue("Count"), sdk::SdkValue::integer(7));
    EXPECT_FALSE(Bundle::infoValue("Missing").has_value());
    EXPECT_EQ(Bundle::pathForResource("Info.plist"), m_bundle.at("Info.plist"));
    EXPECT_FALSE(Bundle::dictionaryForResource("list.plist").has_value()) << "an array is no dictionary";
    for (const char* name : {"", "missing.plist", "../Info.plist", "/etc/passwd", "sub/../../x"})
        EXPECT_EQ(Bundle::pathForResource(name), "") << name;

    // Without a strings table every key is its own translation.
    EXPECT_EQ(Bundle::localizedString("Confirm"), "Confirm");
    bundleFile("Localizable.strings", plistDocument(plistEntries({{"Confirm", "确定"}})));
    EXPECT_EQ(Bundle::localizedString("Confirm"), "确定");
    EXPECT_EQ(Bundle::localizedString("Other"), "Other");
    EXPECT_EQ(Bundle::localizedString(""), "");
}

} // namespace
} // namespace gx::test
