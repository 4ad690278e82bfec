// The SDK's text cipher, its hexadecimal helpers and the device-model query.
#include "sdk/core/text_cipher.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdlib>
#include <string>

namespace {

TEST(TextCipher, EncryptsToPinnedVectors)
{
    const struct
    {
        const char* plain;
        const char* key;
        const char* hex;
    } cases[] = {
        // A short key text is zero-padded.
        {"hello", "gxkey", "DA8594D0808792C37332900CA6BFFAF3"},
        // One padding block for the empty text.
        {"", "gxkey", "AA3234F74CC5E3C3FB5C801D122D88EC"},
        // A 17-character key text keys with its first 16 bytes.
        {"player@example", "abcdefghijklmnopq", "56291FCE8D293DD54A8E0CDE93DF2BFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(sdk::TextCipher::encryptToHex(c.plain, c.key), std::optional<std::string>(c.hex));
        EXPECT_EQ(sdk::TextCipher::decryptFromHex(c.hex, c.key), std::optional<std::string>(c.plain));
    }
}

TEST(TextCipher, RoundTripsAndRefusesBadCiphertexts)
{
    const std::string text = "pass word \xE4\xBD\xA0\xE5\xA5\xBD, longer than one block";
    const auto hex = sdk::TextCipher::encryptToHex(text, "an eighteen byte k");
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->size() % 32, 0u);
    EXPECT_EQ(hex->find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(sdk::TextCipher::decryptFromHex(*hex, "an eighteen byte k"), text);

    // Another key gives nothing or another text, never an error.
    const auto wrong = sdk::TextCipher::decryptFromHex(*hex, "another key");
    EXPECT_NE(wrong, std::optional<std::string>(text));

    const auto notUtf8 = sdk::TextCipher::hexStringFromData(std::string("\xFF\xFE", 2));
    const std::string bad[] = {
        "ABC",                                    // not whole blocks
        hex->substr(0, 30),                       // truncated
        std::string(32, '0'),                     // bad padding under this key, most likely
        *sdk::TextCipher::encryptToHex(std::string("\xFF\xFE", 2), "k"),
    };
    EXPECT_FALSE(sdk::TextCipher::decryptFromHex(bad[0], "k"));
    EXPECT_FALSE(sdk::TextCipher::decryptFromHex(bad[1], "an eighteen byte k"));
    EXPECT_NE(sdk::TextCipher::decryptFromHex(bad[2], "k"), std::optional<std::string>(text));
    EXPECT_FALSE(sdk::TextCipher::decryptFromHex(bad[3], "k")) << "a result that is not UTF-8";
    EXPECT_EQ(notUtf8, "FFFE");
}

TEST(TextCipher, HexHelpersFollowTheirTables)
{
    EXPECT_EQ(sdk::TextCipher::hexStringFromData(std::string("\x0A\xFF", 2)), "0AFF");
    EXPECT_EQ(sdk::TextCipher::hexStringFromData(""), "");

    const struct
    {
        const char* hex;
        std::string bytes;
    } rows[] = {
        {"0aff", std::string("\x0A\xFF", 2)}, {"0AFF", std::string("\x0A\xFF", 2)},
        {"0a ff", std::string("\x0A\xFF", 2)}, {"abc", std::string("\xAB\xC0", 2)},
        {"zz", std::string("\x00", 1)},        {"", ""},
        {"a g1", std::string("\xA0\x01", 2)},  // a blank after a high digit counts as 0
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hex);
        EXPECT_EQ(sdk::TextCipher::dataForHexString(std::string(row.hex)), row.bytes);
    }
    EXPECT_FALSE(sdk::TextCipher::dataForHexString(std::nullopt));

    const struct
    {
        const char* hex;
        const char* text;
    } texts[] = {
        {"6869", "hi"}, {"68697", "hi"}, {"", ""}, {"6800ff", "h"}, {"68zz69", "h"}, {"ff", ""},
    };
    for (const auto& row : texts) {
        SCOPED_TRACE(row.hex);
        EXPECT_EQ(sdk::TextCipher::stringFromHexString(row.hex), row.text);
    }
}

TEST(DeviceModel, AnswersTheMachineFieldUnlessOverridden)
{
    struct utsname name = {};
    ASSERT_EQ(uname(&name), 0);
    unsetenv("GX_SDK_DEVICE_MODEL");
    EXPECT_EQ(sdk::DeviceModel().modelName(), name.machine);
    setenv("GX_SDK_DEVICE_MODEL", "iPhone12,1", 1);
    EXPECT_EQ(sdk::DeviceModel().modelName(), "iPhone12,1");
    unsetenv("GX_SDK_DEVICE_MODEL");
}

} // namespace
