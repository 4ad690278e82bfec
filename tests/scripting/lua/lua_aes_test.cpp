// aes: published vectors, the order of the argument checks, round trips and the CBC error spread; the cipher layer's
// result codes.
#include "gx/scripting/lua/lua_aes.h"

#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua/aes_cipher.h"
#include "tests/scripting/lua/lua_test_classes.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace gx {
namespace {

// Takes digits of either case in pairs, so '6b' becomes the byte 107. A single digit left at the
// end is ignored, and std::stoi throws on a pair that does not start with a hex digit. Writing the
// bound as i + 1 keeps an empty text from wrapping the unsigned size.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string toHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The loop variable must be unsigned: as a signed char, a byte from 128 up would be negative
    // and index in front of the digit table. 0xc5 gives digit 12, 'c', then '5'. The output is
    // lower case, which the expected ciphers below have to match.
    for (unsigned char c : bytes) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    return hex;
}

// Runs the module through its script functions. The chaining vector is set from C++ and is shared
// by the module's calls, so tests that set none work with the module's own.
class LuaAesTest : public test::LuaClassTest
{
protected:
    LuaAesTest() : test::LuaClassTest(registerLuaModules) {}

    void SetUp() override
    {
        test::LuaClassTest::SetUp();
        // Stores the module in a global, which both the snippets and the call helper read.
        ASSERT_EQ(run("aes = require 'aes' return aes._VERSION"), "LuaAES 1.0");
    }
    void TearDown() override
    {
        // The vector is set without naming a Lua state, so it would outlast this test's state and
        // change the results of later tests if it were not reset.
        detail::setAesModuleIv(nullptr);
        test::LuaClassTest::TearDown();
    }

    // aes.<function>(data, key): the result bytes, or "error: " and the message.
    std::string call(const char* function, const std::string& data, const std::string& key)
    {
        // Calls the function in protected mode with two arguments and one result. The arguments go
        // in, and the result comes out, with explicit lengths, because cipher bytes may contain
        // zeros that would cut a C string short.
        lua_getglobal(L, "aes");
        lua_getfield(L, -1, function);
        lua_pushlstring(L, data.data(), data.size());
        lua_pushlstring(L, key.data(), key.size());
        std::string result;
        if (lua_pcall(L, 2, 1, 0) == 0) {
            size_t length = 0;
            const char* bytes = lua_tolstring(L, -1, &length);
            result.assign(bytes, length);
        } else {
            result = std::string("error: ") + lua_tostring(L, -1);
        }
        // Removes the module table along with the result or error message; the bytes have been
        // copied into the string by then.
        lua_settop(L, 0);
        return result;
    }
};

TEST_F(LuaAesTest, MatchesPublishedVectors)
{
    // The two literals join into 128 digits, which is 64 bytes or four blocks, so the chaining
    // from block to block is covered too.
    const std::string sp80038aPlain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
    // Vector and key are hex text handed over as it stands, while plain and cipher are turned into
    // bytes first. A key of 32 digits selects AES-128 and one of 64 selects AES-256. With a zero
    // vector, the first CBC block equals the bare block cipher, so single-block vectors can be
    // used here. The last row has its vector and key in upper case.
    const struct
    {
        const char* name;
        const char* iv;
        const char* key;
        std::string plain;
        const char* cipher;
    } cases[] = {
        {"FIPS-197 C.1 (one block, zero vector)", "00000000000000000000000000000000",
         "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"FIPS-197 C.3", "00000000000000000000000000000000",
         "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089"},
        {"SP 800-38A F.2.1 CBC-AES128", "000102030405060708090a0b0c0d0e0f", "2b7e151628aed2a6abf7158809cf4f3c",
         sp80038aPlain,
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"SP 800-38A F.2.5 CBC-AES256", "000102030405060708090A0B0C0D0E0F",
         "603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4", sp80038aPlain,
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    for (const auto& c : cases) {
        detail::setAesModuleIv(c.iv);
        EXPECT_EQ(toHex(call("encryptCBC", fromHex(c.plain), c.key)), c.cipher) << c.name;
        // The vector is not set again before decrypting: encryption leaves the module's vector
        // unchanged, and each call starts from it.
        EXPECT_EQ(toHex(call("decryptCBC", fromHex(c.cipher), c.key)), c.plain) << c.name;
    }
}

TEST_F(LuaAesTest, ChecksRunInTheirOrder)
{
    const std::string key = "000102030405060708090a0b0c0d0e0f";
    const std::string block(16, 'p');
    // Several rows are wrong in two ways, so the message shows which check came first. Lengths 15
    // and 17 sit on either side of a block. A key of 48 digits is refused by the module, although
    // the cipher layer below takes 192 bits. The zero byte in the last key is a bad digit, not the
    // end of the text.
    const struct
    {
        const char* code;
        const char* message;
    } cases[] = {
        // Argument types first, for either argument, before any length.
        {"return aes.encryptCBC({}, 'k')", "bad argument #1 to 'encryptCBC' (string expected, got table)"},
        {"return aes.decryptCBC('short', nil)", "bad argument #2 to 'decryptCBC' (string expected, got nil)"},
        {"return aes.key128Hex()", "bad argument #1 to 'key128Hex' (string expected, got no value)"},
        // Then the length, also when the key is wrong too.
        {"return aes.encryptCBC(string.rep('p', 15), 'bad')", "AES need plaintextLength is multiple of 16!"},
        {"return aes.decryptCBC(string.rep('p', 17), 'bad')", "AES need ciphertextLength is multiple of 16!"},
        {"return aes.encryptCBC(string.rep('p', 16), string.rep('0', 48))", "AES need hex key, use key128Hex() convert!"},
        {"return aes.encryptCBC(string.rep('p', 16), string.rep('0', 31) .. 'g')", "AES makeKey error -2!"},
        {"return aes.decryptCBC(string.rep('p', 16), string.rep('0', 31) .. '\\0')", "AES makeKey error -2!"},
    };
    // Each code has to begin with 'return ', since the 7 characters skipped are exactly that word
    // and its blank. 'return aes.key128Hex()' is thus run as 'local r = aes.key128Hex() return r'.
    for (const auto& c : cases) {
        // Not a tail call, so that the error names the function.
        const std::string message = run((std::string("local r = ") + (c.code + 7) + " return r").c_str());
        // Texts of the module are the error value itself, with no position in front.
        if (message.rfind("AES", 0) == 0)
            EXPECT_EQ(message, c.message) << c.code;
        else
            EXPECT_NE(message.find(c.message), std::string::npos) << c.code << ": " << message;
    }
}

TEST_F(LuaAesTest, KeysFromTextAndRoundTrips)
{
    // The text's bytes are written as hex and filled with zeros to 16 bytes: 'abc' gives 6 digits
    // and 26 zeros. Longer text is cut, so of 20 letters A to P remain. A zero byte in the text
    // looks the same as the filling, and a number is taken as its decimal text.
    EXPECT_EQ(run("return aes.key128Hex('abc')"), "616263" + std::string(26, '0'));
    EXPECT_EQ(run("return aes.key128Hex('ABCDEFGHIJKLMNOPQRST')"), "414e75efdbc1d2322afbc160787e8650");
    EXPECT_EQ(run("return aes.key128Hex('\\255\\0')"), "ff" + std::string(30, '0'));
    EXPECT_EQ(run("return aes.key128Hex(12)"), "3132" + std::string(28, '0'));

    const std::string key128 = "00112233445566778899aabbccddeeff";
    const std::string key256 = key128 + "ffeeddccbbaa99887766554433221100";
    // Four blocks of mixed bytes with a zero at each third place, so text handling that stops at a
    // zero would fail. Larger products wrap to a byte: for i = 62, 434 becomes 178.
    std::string plain;
    for (int i = 0; i < 64; ++i)
        plain.push_back(static_cast<char>(i % 3 == 0 ? 0 : i * 7));
    for (const std::string& key : {key128, key256}) {
        const std::string cipher = call("encryptCBC", plain, key);
        ASSERT_EQ(cipher.size(), plain.size());
        EXPECT_NE(cipher, plain);
        EXPECT_EQ(call("encryptCBC", plain, key), cipher) << "the fixed vector makes it deterministic";
        EXPECT_EQ(call("decryptCBC", cipher, key), plain);
    }
    // Upper- and lower-case digits name the same key; the two key lengths give different ciphers.
    EXPECT_EQ(call("encryptCBC", plain, "00112233445566778899AABBCCDDEEFF"), call("encryptCBC", plain, key128));
    // The first half of the long key is the short key, so equal ciphers would mean that the second
    // half was ignored.
    EXPECT_NE(call("encryptCBC", plain, key256), call("encryptCBC", plain, key128));
    // Zero is a multiple of 16, so empty input passes the length check and no padding block is
    // added.
    EXPECT_EQ(call("encryptCBC", "", key128), "");
}

TEST_F(LuaAesTest, ACorruptedBlockSpoilsOnlyItselfAndTheNext)
{
    const std::string key = "2b7e151628aed2a6abf7158809cf4f3c";
    const std::string plain(64, 'z');
    std::string cipher = call("encryptCBC", plain, key);
    ASSERT_EQ(cipher.size(), 64u);
    // Byte 20 lies in the second block, at offset 4, and one bit of it is flipped.
    cipher[20] = static_cast<char>(cipher[20] ^ 0x01);
    const std::string decrypted = call("decryptCBC", cipher, key);
    ASSERT_EQ(decrypted.size(), 64u);
    EXPECT_EQ(decrypted.substr(0, 16), plain.substr(0, 16));
    EXPECT_NE(decrypted.substr(16, 16), plain.substr(16, 16));
    // CBC flips exactly the matching bit of the next block.
    std::string expectedThird = plain.substr(32, 16);
    // Decryption combines each block with the cipher block before it, so the flipped bit returns
    // at offset 4 of the third block, where 'z' becomes '{'. The fourth block depends on the third
    // and fourth cipher blocks, which are intact.
    expectedThird[4] = static_cast<char>(expectedThird[4] ^ 0x01);
    EXPECT_EQ(decrypted.substr(32, 16), expectedThird);
    EXPECT_EQ(decrypted.substr(48, 16), plain.substr(48, 16));
}

// Calls the cipher layer directly, without Lua. The calls run while the tables are being filled,
// in the order of their rows, and the loops afterwards compare the stored codes.
TEST(AesCipher, ResultCodes)
{
    const std::string hexKey = "000102030405060708090a0b0c0d0e0f";
    aes::KeyInstance encryptKey;
    aes::KeyInstance decryptKey;
    ASSERT_EQ(aes::makeKey(&encryptKey, aes::kDirectionEncrypt, 128, hexKey.c_str()), aes::kSuccess);
    ASSERT_EQ(aes::makeKey(&decryptKey, aes::kDirectionDecrypt, 128, hexKey.c_str()), aes::kSuccess);
    EXPECT_EQ(encryptKey.rounds, 10);
    aes::KeyInstance key;
    // The rows share one key instance, and the successful 192-bit row must stay last, because the
    // rounds checked after the loop come from it. The 'short text' row asks for 256 bits, which
    // takes 64 digits, and supplies 32.
    const struct
    {
        const char* name;
        int code;
        int expected;
    } keyCases[] = {
        {"no instance", aes::makeKey(nullptr, 0, 128, hexKey.c_str()), aes::kBadKeyInstance},
        {"direction 2", aes::makeKey(&key, 2, 128, hexKey.c_str()), aes::kBadKeyDirection},
        {"length 100", aes::makeKey(&key, 0, 100, hexKey.c_str()), aes::kBadKeyMaterial},
        {"short text", aes::makeKey(&key, 0, 256, hexKey.c_str()), aes::kBadKeyMaterial},
        {"no text", aes::makeKey(&key, 0, 128, nullptr), aes::kBadKeyMaterial},
        {"192 bits", aes::makeKey(&key, 0, 192, (hexKey + "1011121314151617").c_str()), aes::kSuccess},
    };
    for (const auto& c : keyCases)
        EXPECT_EQ(c.code, c.expected) << c.name;
    EXPECT_EQ(key.rounds, 12);

    aes::CipherInstance cbc;
    aes::CipherInstance ecb;
    ASSERT_EQ(aes::cipherInit(&cbc, aes::kModeCbc, nullptr), aes::kSuccess);
    ASSERT_EQ(aes::cipherInit(&ecb, aes::kModeEcb, nullptr), aes::kSuccess);
    // The failing initialisations get an instance of their own, so cbc and ecb stay usable for the
    // rows after them.
    aes::CipherInstance other;
    // 48 bytes are three blocks, or 384 bits, the largest length used below.
    uint8_t input[48] = {};
    uint8_t output[48] = {};
    // Lengths and successful results are counted in bits. Of 300 bits, two whole blocks of 128 are
    // processed, the result is 256, and the other 44 are left alone. Missing input or a length of
    // zero gives 0 and not an error code, whereas a key made for the other direction, or no key,
    // is refused.
    const struct
    {
        const char* name;
        int code;
        int expected;
    } cipherCases[] = {
        {"mode 4", aes::cipherInit(&other, 4, nullptr), aes::kBadCipherMode},
        {"vector digit", aes::cipherInit(&other, aes::kModeCbc, "0011223344556677889900112233445x"), aes::kBadCipherInstance},
        {"short vector", aes::cipherInit(&other, aes::kModeCbc, "00"), aes::kBadCipherInstance},
        {"encrypt with a decryption key", aes::blockEncrypt(&cbc, &decryptKey, input, 128, output), aes::kBadCipherState},
        {"decrypt with an encryption key", aes::blockDecrypt(&cbc, &encryptKey, input, 128, output), aes::kBadCipherState},
        {"no key", aes::blockEncrypt(&cbc, nullptr, input, 128, output), aes::kBadCipherState},
        {"ECB is not processed", aes::blockEncrypt(&ecb, &encryptKey, input, 128, output), aes::kBadCipherState},
        {"no input", aes::blockEncrypt(&cbc, &encryptKey, nullptr, 128, output), 0},
        {"no bits", aes::blockEncrypt(&cbc, &encryptKey, input, 0, output), 0},
        {"a part block is ignored", aes::blockEncrypt(&cbc, &encryptKey, input, 300, output), 256},
        {"whole blocks", aes::blockDecrypt(&cbc, &decryptKey, input, 384, output), 384},
    };
    for (const auto& c : cipherCases)
        EXPECT_EQ(c.code, c.expected) << c.name;
}

} // namespace
} // namespace gx
