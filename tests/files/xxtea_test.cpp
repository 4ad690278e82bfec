/*
 * Compares the engine's XXTEA functions with the test packer's own cipher and probes which inputs
 * they refuse. Nearly every check goes through run, which calls the engine on an exactly sized
 * copy, takes ownership of the returned block and reports the length. The plain text is
 * zero-filled to whole words and followed by one word holding its byte length; decryption relies
 * on that word, so several tests forge it or leave no room for it.
 */
#include "gx/files/xxtea.h"

#include "gx/base/memory_pool.h"
#include "tests/files/resource_packer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::packer::le32;
using test::packer::noise;

// The engine's result blocks come from MemoryPool and must go back there, not to delete.
struct PoolFree {
    void operator()(unsigned char* block) const { MemoryPool::free(block); }
};
using PoolBlock = std::unique_ptr<unsigned char, PoolFree>;

// Exactly 16 bytes, so it is neither padded nor cut.
const std::string kKey = "0123456789abcdef";

// Runs the engine's operation on an exactly sized copy; the result as a text and whether a block came back.
std::string run(bool encrypt, const std::string& input, const std::string& key, bool* outHasBlock = nullptr,
                uint32_t* outLength = nullptr)
{
    std::vector<unsigned char> bytes(input.begin(), input.end());
    // A value that no test expects, so a call that fails to set the length shows up.
    uint32_t length = 12345;
    // An empty vector may return a null pointer. This keeps the zero-length case apart from a null
    // argument.
    const auto* data = bytes.empty() ? reinterpret_cast<const unsigned char*>("") : bytes.data();
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    PoolBlock block(encrypt ? xxtea_encrypt(data, uint32_t(bytes.size()), keyBytes, uint32_t(key.size()), &length)
                            : xxtea_decrypt(data, uint32_t(bytes.size()), keyBytes, uint32_t(key.size()), &length));
    if (outHasBlock != nullptr)
        *outHasBlock = block != nullptr;
    if (outLength != nullptr)
        *outLength = length;
    if (!block)
        return std::string();
    EXPECT_EQ(block.get()[length], 0) << "a NUL follows the result";
    return std::string(reinterpret_cast<const char*>(block.get()), length);
}

TEST(Xxtea, RoundTripsEveryLengthLikeTheReferenceCipher)
{
    for (size_t length = 1; length <= 40; ++length) {
        SCOPED_TRACE(length);
        const std::string plain = noise(length, uint32_t(length));
        uint32_t cipherLength = 0;
        const std::string cipher = run(true, plain, kKey, nullptr, &cipherLength);
        // Whole words plus the length word: 4 bytes give 4 * (1 + 1) = 8, and 5 bytes give 4 * (2
        // + 1) = 12.
        EXPECT_EQ(cipherLength, 4 * ((length + 3) / 4 + 1));
        EXPECT_EQ(cipher, test::packer::xxteaEncrypt(plain, kKey));
        EXPECT_EQ(run(false, cipher, kKey), plain);
    }
    // The published answer for two zero words under the zero key.
    EXPECT_EQ(test::packer::xxteaEncryptWords({0, 0}, std::string(16, '\0')), le32(0x053704ABu) + le32(0x575D8C80u));
}

TEST(Xxtea, AcceptsOnlyPlainLengthsThatFitTheWordCount)
{
    for (uint32_t words : {2u, 3u, 8u}) {
        // The values sit on both sides of the accepted range. For 3 words, two hold text, so a
        // length of 5 to 8 fits; 4 would need only one text word and 9 would need three.
        for (uint32_t m : {4 * words - 8, 4 * words - 7, 4 * words - 6, 4 * words - 4, 4 * words - 3, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::to_string(words) + " words claiming " + std::to_string(m) + " bytes");
            std::vector<uint32_t> plain(words, 0x61626364u);
            // The last word is where decryption reads the length, so this forges the claim before
            // enciphering.
            plain.back() = m;
            // Both outputs start out wrong for a refusal, so the call has to set them.
            bool hasBlock = true;
            uint32_t length = 99;
            run(false, test::packer::xxteaEncryptWords(plain, kKey), kKey, &hasBlock, &length);
            const bool fits = m >= 4 * words - 7 && m <= 4 * words - 4;
            EXPECT_EQ(hasBlock, fits);
            EXPECT_EQ(length, fits ? m : 0u);
        }
    }
}

TEST(Xxtea, RefusesInputsWithoutAPlainWord)
{
    // Two words are the minimum, one of text and one for the length. Three bytes are filled up to
    // a single word, which is still too few.
    const std::string inputs[] = {"", "abcd", "abc"};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.size());
        bool hasBlock = true;
        uint32_t length = 99;
        run(false, input, kKey, &hasBlock, &length);
        EXPECT_FALSE(hasBlock);
        EXPECT_EQ(length, 0u);
    }
}

TEST(Xxtea, ZeroFillsAnInputThatIsNotWholeWords)
{
    // Find a ciphertext ending in a zero byte: without that byte it must read the same.
    for (uint32_t seed = 0; seed < 5000; ++seed) {
        // Nine bytes take three words and the length a fourth, so the ciphertext has 16 bytes and
        // the shortened one 15.
        const std::string plain = noise(9, seed);
        const std::string cipher = test::packer::xxteaEncrypt(plain, kKey);
        if (cipher.back() != '\0')
            continue;
        EXPECT_EQ(run(false, cipher.substr(0, cipher.size() - 1), kKey), plain);
        return;
    }
    FAIL() << "no ciphertext ending in a zero byte";
}

TEST(Xxtea, PadsShortKeysAndCutsLongOnes)
{
    const std::string plain = "key handling";
    struct Case {
        const char* what;
        std::string key;
        // The full 16-byte key that must act the same as the one under test.
        std::string same;
    };
    const Case cases[] = {
        {"short key padded with zeros", "abc", std::string("abc") + std::string(13, '\0')},
        {"long key cut at 16", kKey + "tail", kKey},
        {"empty key is the zero key", "", std::string(16, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(true, plain, c.key), run(true, plain, c.same));
        // Enciphers with one form of the key and deciphers with the other, so both directions must
        // normalise keys alike.
        EXPECT_EQ(run(false, run(true, plain, c.key), c.same), plain);
    }
    // Short keys differing in one byte must still give different ciphertexts.
    EXPECT_NE(run(true, plain, "abc"), run(true, plain, "abd"));
}

} // namespace
} // namespace gx
