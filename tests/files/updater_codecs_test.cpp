/*
 * Checks the updater's text helpers: the keyed query and reply codec, the naming helpers and two
 * bounded searches. Expected ciphertext comes from the test packer's cipher and OpenSSL's Base64,
 * so an encoding is compared with a result built separately and not merely decoded back. On the
 * way out a text is enciphered, put into Base64 and URL-encoded; on the way in, decodeTextWithKey
 * takes off an optional gzip layer, then Base64, then the cipher, replacing the contents of the
 * Data it is given. The other tests are tables of input and expected output, with rows on both
 * sides of a boundary.
 */
#include "gx/files/updater_codecs.h"

#include "gx/base/data.h"
#include "gx/base/memory_pool.h"
#include "tests/files/resource_packer.h"
#include "tests/support/http/url_form.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace gx {
namespace {

using test::packer::gzipStream;
using test::packer::noise;
using test::packer::prose;
using test::packer::xxteaEncrypt;
using test::urlDecode;

// Test keys only; the real ones are the updater's settings.
const std::string kKey = "gx-test-key-0001";
const std::string kOtherKey = "gx-test-key-0002";

std::string base64(const std::string& bytes)
{
    // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock also
    // writes a closing NUL. For 10 bytes that is 4 * 4 + 1 = 17.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                       reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    // The returned length leaves out the NUL, so this cuts the spare character off.
    text.resize(size_t(length));
    return text;
}

// A Data that owns a fresh copy of the bytes.
Data dataOf(const std::string& bytes)
{
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), int64_t(bytes.size()));
    return data;
}

// A null Data and an empty one both read as an empty string here, so a test that cares about the
// difference must ask isNull itself.
std::string textOf(const Data& data)
{
    return data.isNull() ? std::string()
                         : std::string(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()));
}

// The reply format: the enciphered text in Base64.
std::string replyFor(const std::string& plain, const std::string& key)
{
    return base64(xxteaEncrypt(plain, key));
}

TEST(UpdaterCodecs, QueriesSurviveUrlDecodingAndDecodeBackUnderTheSameKey)
{
    // The lengths cover less than a word, exactly one word and one byte over. The binary text
    // passes its length of 7 explicitly, because its leading NUL would otherwise end it at once.
    const std::vector<std::string> texts{
        "a",
        "abcd",
        "abcde",
        "arch=x64&platform=ios&version=1.2.3&patch=7&channel=test",
        std::string("\0\xE4 +/=%", 7),
        prose(3000),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 24));
        const std::string query = encodeTextWithKey(text, kKey);
        // The query travels as one URL parameter: nothing in it may need escaping again.
        EXPECT_EQ(query.find_first_of("+/= "), std::string::npos);
        // Taking off only the URL layer must leave exactly the reference reply. This pins the
        // cipher and the Base64 form, which a round trip alone would not.
        EXPECT_EQ(urlDecode(query), replyFor(text, kKey));

        Data data = dataOf(urlDecode(query));
        // The decoder expects the reply form, which has no URL encoding, so the query is
        // URL-decoded first. The Data owns its copy, hence the release flag.
        ASSERT_TRUE(decodeTextWithKey(data, kKey, true));
        EXPECT_EQ(textOf(data), text);
        // Decoded blocks stay usable as C texts.
        EXPECT_EQ(data.getBytes()[data.getSize()], 0);
    }
}

TEST(UpdaterCodecs, DecodesGzipWrappedRepliesWithOrWithoutReleasingTheCallersBytes)
{
    const std::string plain = prose(20000);
    // Gzip is the outermost layer: the decoder has to inflate before there is any Base64 to read.
    const std::string wrapped = gzipStream(replyFor(plain, kKey));
    for (const bool release : {true, false}) {
        SCOPED_TRACE(release);
        // Without the release flag the caller still owns its block and frees it itself.
        auto* own = static_cast<unsigned char*>(MemoryPool::allocate(wrapped.size()));
        // The block stays this test's property in both rounds. With release, data gets its own
        // copy to give up; without it, data merely points at this block, and a decoder that freed
        // it would make the free below a second one.
        std::memcpy(own, wrapped.data(), wrapped.size());
        Data data;
        if (release)
            data.copy(own, int64_t(wrapped.size()));
        else
            data.fastSet(own, int64_t(wrapped.size()));
        ASSERT_TRUE(decodeTextWithKey(data, kKey, release));
        EXPECT_EQ(textOf(data), plain);
        // The source bytes must come through unchanged, so decoding in place over a borrowed block
        // would fail here.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(own), wrapped.size()), wrapped);
        MemoryPool::free(own);
    }
}

TEST(UpdaterCodecs, BadRepliesGiveFalseAndLeaveTheBytesAsTheLastGoodStepMadeThem)
{
    const std::string good = replyFor("patch list", kKey);
    // 2 MiB of one letter, twice the 1 MiB limit that its row passes in.
    const std::string bomb = gzipStream(std::string(2 << 20, 'A'));
    // One byte above the default limit. Its row passes INT64_MAX, which shows that a caller can
    // lower the cap but not raise it.
    const std::string bigBomb = gzipStream(std::string(size_t(ZipUtils::kDefaultInflateLimit) + 1, 'A'));
    struct Case {
        const char* name;
        std::string bytes;
        std::string key;
        int64_t limit;
        // What the Data must hold after the failure. A reply that fails at its first layer keeps
        // its original bytes; one that inflates and then fails keeps the inflated text, not the
        // gzip stream.
        std::string left;
    };
    // Each row breaks one layer. In "QUJDR===" the lone R carries 6 bits, too few for a byte. Four
    // deciphered-size bytes make one word, while the cipher needs two. Eight characters of the
    // good reply give only 6 bytes of its ciphertext.
    const std::vector<Case> cases{
        {"not base64", "!!!! ???? ####", kKey, ZipUtils::kDefaultInflateLimit, "!!!! ???? ####"},
        {"a lone character before padding", "QUJDR===", kKey, ZipUtils::kDefaultInflateLimit, "QUJDR==="},
        {"wrong key", good, kOtherKey, ZipUtils::kDefaultInflateLimit, good},
        {"one word only", base64(std::string(4, '\x07')), kKey, ZipUtils::kDefaultInflateLimit,
         base64(std::string(4, '\x07'))},
        {"cut ciphertext", good.substr(0, 8), kKey, ZipUtils::kDefaultInflateLimit, good.substr(0, 8)},
        {"random bytes", noise(64, 3), kKey, ZipUtils::kDefaultInflateLimit, noise(64, 3)},
        {"corrupt gzip", bomb.substr(0, 12), kKey, ZipUtils::kDefaultInflateLimit, bomb.substr(0, 12)},
        {"gzip past the caller's limit", bomb, kKey, 1 << 20, bomb},
        {"gzip past the cap despite a looser limit", bigBomb, kKey, INT64_MAX, bigBomb},
        {"gzip of a wrong-key reply", gzipStream(good), kOtherKey, ZipUtils::kDefaultInflateLimit, good},
        {"gzip of text that is not base64", gzipStream("not a reply!"), kKey, ZipUtils::kDefaultInflateLimit,
         "not a reply!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data data = dataOf(c.bytes);
        EXPECT_FALSE(decodeTextWithKey(data, c.key, true, c.limit));
        EXPECT_EQ(textOf(data), c.left);
    }

    // A Data without bytes is refused too, and must stay null rather than become an empty block.
    Data empty;
    EXPECT_FALSE(decodeTextWithKey(empty, kKey, true));
    EXPECT_TRUE(empty.isNull());
}

TEST(UpdaterCodecs, NameHelpersGiveTheKnownTexts)
{
    struct Case {
        const char* name;
        std::string got;
        std::string expected;
    };
    // The width of formatHex is a minimum: 300 is 12c and is not cut to two digits. In
    // patchNumberName a positive number gives 32 hex digits, "0" and "-3" come back as they are,
    // and "00", "abc" and the empty text give nothing. The NUL row needs its explicit length of 3.
    const std::vector<Case> cases{
        {"url: space and ampersand", urlEncode("a b&c"), "a+b%26c"},
        {"url: high byte", urlEncode("\xE4"), "%E4"},
        {"url: unreserved kept", urlEncode("Az09-._~"), "Az09-._~"},
        {"url: base64 punctuation", urlEncode("+/="), "%2B%2F%3D"},
        {"url: NUL byte", urlEncode(std::string_view("a\0b", 3)), "a%00b"},
        {"hex: padded", formatHex(10, 2), "0a"},
        {"hex: wider than the width", formatHex(300, 2), "12c"},
        {"hex: six digits", formatHex(1, 6), "000001"},
        {"hex: zero without width", formatHex(0, 0), "0"},
        {"hex: negative as 32 bits", formatHex(-1, 2), "ffffffff"},
        {"number: zero", patchNumberName("0"), "0"},
        {"number: two zeros", patchNumberName("00"), ""},
        {"number: one", patchNumberName("1"), "96a3be3cf272e017046d1b2674a52bd3"},
        {"number: trailing letters", patchNumberName("12abc"), "0fa2fc5954ab40ecfe658625c4adbea5"},
        {"number: leading space", patchNumberName(" 7"), "d72d187df41e10ea7d9fcdc7f5909205"},
        {"number: past 32 bits", patchNumberName("99999999999"), "17f8964911866550682f24607c1fa6e6"},
        {"number: negative", patchNumberName("-3"), "-3"},
        {"number: no digits", patchNumberName("abc"), ""},
        {"number: empty", patchNumberName(""), ""},
        {"folder: first", patchFolderName(0, 0), "dd4b21"},
        {"folder: one", patchFolderName(1, 0), "8b2707"},
        {"folder: retry", patchFolderName(255, 1), "61635f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;

    // The argument is the highest index, inclusive, so 0 still yields one name.
    const auto first = patchFolderNames(0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.at(0), "dd4b21");
}

TEST(UpdaterCodecs, PatchFolderNamesAreDistinctAndDrawAgainOnACollision)
{
    // Patch 9187's first name is 8603's, the first collision from 0 upwards.
    const auto names = patchFolderNames(9187);
    // Indexes 0 to 9187 make 9188 entries.
    ASSERT_EQ(names.size(), 9188u);
    // The second argument numbers the draw. Draw 0 for 9187 is already taken by 8603, which keeps
    // it as the lower index, so 9187 must end up with a different name.
    EXPECT_EQ(patchFolderName(9187, 0), "89234a");
    EXPECT_EQ(names.at(8603), "89234a");
    EXPECT_EQ(names.at(9187), "9f0ffd");
    std::unordered_set<std::string> distinct;
    // The count is checked before at(), so a gap in the indexes stops the test with the patch
    // number instead of an exception.
    for (int32_t patch = 0; patch <= 9187; ++patch) {
        ASSERT_EQ(names.count(patch), 1u) << patch;
        EXPECT_EQ(names.at(patch).size(), 6u);
        distinct.insert(names.at(patch));
    }
    // A set drops duplicates, so equal sizes mean that no two patches share a folder.
    EXPECT_EQ(distinct.size(), names.size());
}

TEST(UpdaterCodecs, PatchFolderNamesRefuseIndexesOutsideTheCap)
{
    // The cap itself is accepted and gives cap + 1 names. One past it gives an empty map, not a
    // shortened one, and INT32_MAX must be refused before anything adds one to it.
    const struct {
        int32_t highest;
        size_t size;
    } cases[] = {
        {-1, 0},
        {INT32_MIN, 0},
        {kMaxPatchFolderIndex, size_t(kMaxPatchFolderIndex) + 1},
        {kMaxPatchFolderIndex + 1, 0},
        {INT32_MAX, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(patchFolderNames(c.highest).size(), c.size) << c.highest;
}

TEST(UpdaterCodecs, FourCharPatternSearchStopsAtNulAndLimit)
{
    const struct {
        const char* name;
        std::string_view text;
        int64_t start;
        // Exactly four bytes are compared: ".pngX" matches as ".png", while "png" is too short and
        // never matches although the text contains it.
        std::string_view pattern;
        // A match counts only if its last byte lies below the limit. In "x.png" the match covers 1
        // to 4, so limit 5 finds it and limit 4 does not. The value -1 sets no limit, but 0 is a
        // real one.
        int64_t limit;
        int64_t expected;
    } cases[] = {
        {"found", "x.png", 0, ".png", -1, 1},
        {"start past the match", "x.png", 2, ".png", -1, -1},
        {"second occurrence", "a.png.png", 2, ".png", -1, 5},
        {"last byte below the limit", "x.png", 0, ".png", 5, 1},
        {"last byte at the limit", "x.png", 0, ".png", 4, -1},
        {"zero limit", "x.png", 0, ".png", 0, -1},
        {"behind a NUL", std::string_view("ab\0.png", 7), 0, ".png", -1, -1},
        {"only the first four pattern bytes", "x.png", 0, ".pngX", -1, 1},
        {"short pattern", "x.png", 0, "png", -1, -1},
        {"negative start", "x.png", -1, ".png", -1, -1},
        {"start past the end", "x.png", 99, ".png", -1, -1},
        {"empty text", "", 0, ".png", -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findFourCharPattern(c.text, c.start, c.pattern, c.limit), c.expected) << c.name;
}

TEST(UpdaterCodecs, CharBackwardSearchStartsAtThePosition)
{
    const struct {
        const char* name;
        std::string_view text;
        // The search includes this position and moves towards 0. A position past the end starts at
        // the last byte, so 99 in "abc" still finds the a at 0, while a negative one finds
        // nothing.
        int64_t position;
        char character;
        int64_t expected;
    } cases[] = {
        {"quote before the position", "\"a\"", 1, '"', 0},
        {"quote at the position", "\"a\"", 2, '"', 2},
        {"first byte", "abc", 0, 'a', 0},
        {"absent", "abc", 2, 'x', -1},
        {"negative position", "\"a\"", -1, '"', -1},
        {"position past the end", "abc", 99, 'a', 0},
        {"empty text", "", 0, 'a', -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findCharBackward(c.text, c.position, c.character), c.expected) << c.name;
}

} // namespace
} // namespace gx
