#include "gx/files/file_utils.h"

#include "gx/base/memory_pool.h"
#include "tests/files/resource_packer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace {

namespace packer = test::packer;
using packer::le32;
using packer::noise;
using packer::prose;

constexpr uint32_t kLimit = 52428800;
const std::string kKeyHex = "00112233445566778899aabbccddeeff";
const std::string kKey = std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
const std::string kOtherKey = noise(16, 77);

struct PoolFree {
    void operator()(unsigned char* block) const { MemoryPool::free(block); }
};

struct Unpacked {
    int64_t result = 0;
    std::string bytes;
    bool hasBlock = false;
};

void clearSlots()
{
    for (int slot = 0; slot < FileUtils::kResourceKeySlots; ++slot)
        FileUtils::setResourceKey(nullptr, 0, slot);
}

// Unpacks from an exactly sized block, so a read past the end shows under the address sanitizer.
Unpacked unpack(const std::string& container, int slot = -1)
{
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[container.size()]);
    std::copy(container.begin(), container.end(), bytes.get());
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    Unpacked u;
    const auto length = int64_t(container.size());
    u.result = slot < 0 ? FileUtils::decryptResourceContainer(bytes.get(), length, &out)
                        : FileUtils::decryptResourceContainerWithKey(bytes.get(), length, &out, slot);
    std::unique_ptr<unsigned char, PoolFree> block(out);
    u.hasBlock = out != nullptr;
    if (out != nullptr && u.result > 0) {
        u.bytes.assign(reinterpret_cast<const char*>(out), size_t(u.result));
        EXPECT_EQ(out[u.result], 0) << "a NUL follows the unpacked bytes";
    }
    EXPECT_EQ(u.hasBlock, u.result > 0) << "a block comes back exactly when the result is positive";
    return u;
}

class ResourceContainer : public ::testing::Test {
protected:
    void SetUp() override { clearSlots(); }
    void TearDown() override { clearSlots(); }
};

TEST_F(ResourceContainer, OpensEveryKindWithTheRightKey)
{
    ASSERT_TRUE(FileUtils::setResourceKey(kKey.data(), 16, 0));
    const std::string payloads[] = {"x", prose(100), prose(5000), noise(70000)};
    for (const std::string& payload : payloads) {
        const std::pair<const char*, std::string> containers[] = {
            {"z", packer::compressedContainer(payload)},
            {"e", packer::encipheredContainer(payload, kKey)},
            {"!", packer::bothContainer(payload, kKey)},
            {"! with a gap", packer::bothContainer(payload, kKey, noise(37))},
            {"! with an empty gap", packer::bothContainer(payload, kKey, std::string())},
        };
        for (const auto& [kind, container] : containers) {
            SCOPED_TRACE(std::string(kind) + ", " + std::to_string(payload.size()) + " bytes");
            EXPECT_TRUE(FileUtils::isResourceContainer(reinterpret_cast<const unsigned char*>(container.data()),
                                                       int64_t(container.size())));
            const Unpacked u = unpack(container);
            EXPECT_EQ(u.result, int64_t(payload.size()));
            EXPECT_EQ(u.bytes, payload);
        }
    }
}

TEST_F(ResourceContainer, RecognisesOnlyTheSignatureWithAKnownKind)
{
    const std::string z = packer::compressedContainer(prose(50));
    struct Case {
        const char* what;
        std::string bytes;
        bool container;
    };
    const Case cases[] = {
        {"9 bytes", z.substr(0, 9), false},
        {"10 bytes", z.substr(0, 10), true},
        {"kind E", packer::kSignature + "E" + z.substr(5), false},
        {"kind 0", packer::kSignature + std::string(1, '\0') + z.substr(5), false},
        {"signature off by one byte", "\x10\x71\x24\x79" + z.substr(4), false},
        {"whole 'z'", z, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileUtils::isResourceContainer(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                                 int64_t(c.bytes.size())),
                  c.container);
    }
}

TEST_F(ResourceContainer, RefusesMalformedContainersWithoutReadingPastThem)
{
    ASSERT_TRUE(FileUtils::setResourceKey(kKey.data(), 16, 0));
    const std::string payload = prose(600);
    const auto n = uint32_t(payload.size());
    const std::string e = packer::encipheredContainer(payload, kKey);
    const std::string both = packer::bothContainer(payload, kKey);
    const std::string keyMix = noise(16, 9);
    const std::string effective = packer::effectiveKey(kKey, keyMix);
    const std::string bothHeader = packer::kSignature + "!" + keyMix + le32(detail::format::kContainerLengthBias - n);
    const std::string lz4Section = le32(n) + packer::lz4Block(payload);

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"'z' length prefix differs", packer::compressedContainer(payload, n, n + 1)},
        {"'z' block yields one byte less", packer::compressedContainer(payload, n + 1)},
        {"'z' block yields one byte more", packer::compressedContainer(payload, n - 1)},
        {"'z' header cut at 10 bytes", packer::compressedContainer(payload).substr(0, 10)},
        {"'z' header cut at 12 bytes", packer::compressedContainer(payload).substr(0, 12)},
        {"'z' block cut short", packer::compressedContainer(payload).substr(0, 40)},
        {"'z' block of garbage", packer::compressedContainer(payload).substr(0, 13) + noise(50)},
        {"'e' header cut at 24 bytes", e.substr(0, 24)},
        {"'e' with one ciphertext byte", e.substr(0, 26)},
        {"'e' declaring over 50 MiB", e.substr(0, 21) + le32(kLimit + 1) + e.substr(25)},
        {"'e' ciphertext cut", e.substr(0, e.size() - 5)},
        {"'!' header cut at 28 bytes", both.substr(0, 28)},
        {"'!' plain header and nothing else", both.substr(0, 29)},
        {"'!' extended header cut at 32 bytes", bothHeader + le32(n + 2) + "abc"},
        {"'!' gap past the end", bothHeader + le32(n + 2) + le32(1000) + noise(40)},
        {"'!' gap ending at the end", bothHeader + le32(n + 2) + le32(8) + noise(8)},
        {"'!' gap of 4 GiB - 1", bothHeader + le32(n + 2) + le32(0xFFFFFFFFu) + noise(64)},
        {"'!' unpacked length over 50 MiB",
         packer::kSignature + "!" + keyMix + le32(detail::format::kContainerLengthBias - (kLimit + 1)) + le32(7) +
             packer::xxteaEncrypt(lz4Section, effective)},
        {"'!' length prefix differs",
         bothHeader + le32(7) + packer::xxteaEncrypt(le32(n + 1) + packer::lz4Block(payload), effective)},
        {"'!' plaintext shorter than the prefix", bothHeader + le32(7) + packer::xxteaEncrypt("ab", effective)},
        {"'!' block yields one byte less",
         bothHeader + le32(7) + packer::xxteaEncrypt(le32(n) + packer::lz4Block(payload.substr(1)), effective)},
        {"'!' block yields one byte more",
         bothHeader + le32(7) + packer::xxteaEncrypt(le32(n) + packer::lz4Block(payload + "!"), effective)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Unpacked u = unpack(c.bytes);
        EXPECT_LT(u.result, 1);
        EXPECT_FALSE(u.hasBlock);
    }
}

TEST_F(ResourceContainer, OpensUnpackedLengthsUpTo50MiB)
{
    const std::string atLimit(kLimit, '\0');
    const Unpacked opened = unpack(packer::compressedContainer(atLimit));
    EXPECT_EQ(opened.result, int64_t(kLimit));
    EXPECT_TRUE(opened.bytes == atLimit);

    const Unpacked refused = unpack(packer::compressedContainer(atLimit + '\0'));
    EXPECT_EQ(refused.result, -1);
}

TEST_F(ResourceContainer, TriesFilledSlotsInOrder)
{
    const std::string payload = prose(300);
    const std::string containers[] = {packer::encipheredContainer(payload, kKey), packer::bothContainer(payload, kKey),
                                      packer::bothContainer(payload, kKey, noise(3))};
    for (const std::string& container : containers) {
        SCOPED_TRACE(container.substr(4, 1));
        clearSlots();
        // No key at all: enciphered kinds are refused.
        EXPECT_EQ(unpack(container).result, -1);

        ASSERT_TRUE(FileUtils::setResourceKey(kOtherKey.data(), 16, 0));
        EXPECT_LT(unpack(container).result, 1);
        EXPECT_LT(unpack(container, 0).result, 1);

        ASSERT_TRUE(FileUtils::setResourceKey(kKey.data(), 16, 5));
        EXPECT_EQ(unpack(container).bytes, payload);
        EXPECT_EQ(unpack(container, 5).bytes, payload);
        // An empty slot is refused, not read.
        EXPECT_EQ(unpack(container, 3).result, -1);
        EXPECT_EQ(unpack(container, 32).result, -1);

        // Slot 5 alone still opens it.
        FileUtils::setResourceKey(nullptr, 0, 0);
        EXPECT_EQ(unpack(container).bytes, payload);
    }
}

TEST_F(ResourceContainer, OpensCompressedContainersWhateverTheSlots)
{
    const std::string payload = prose(300);
    const std::string z = packer::compressedContainer(payload);
    EXPECT_EQ(unpack(z).bytes, payload);
    ASSERT_TRUE(FileUtils::setResourceKey(kOtherKey.data(), 16, 7));
    EXPECT_EQ(unpack(z).bytes, payload);
    // Slots once filled and emptied again must not lock a keyless container.
    clearSlots();
    EXPECT_EQ(unpack(z).bytes, payload);
}

TEST_F(ResourceContainer, KeyTextAndRawBytesOpenTheSameContainers)
{
    std::string upper = kKeyHex;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string payload = prose(999);
    const std::string containers[] = {packer::encipheredContainer(payload, kKey), packer::bothContainer(payload, kKey)};
    const std::pair<const char*, std::string> keys[] = {{"raw", kKey}, {"lower-case text", kKeyHex},
                                                        {"upper-case text", upper}};
    for (const auto& [what, key] : keys) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(FileUtils::setResourceKey(key.data(), int(key.size()), 0));
        for (const std::string& container : containers)
            EXPECT_EQ(unpack(container).bytes, payload);
    }
}

TEST_F(ResourceContainer, RefusesMalformedKeysLoudlyWithoutShowingThem)
{
    const std::string payload = prose(200);
    const std::string container = packer::encipheredContainer(payload, kKey);
    const std::string secretLooking = "0011223344556677889gaabbccddeeff";
    struct Case {
        const char* what;
        std::string key;
        int slot;
    };
    const Case cases[] = {
        {"a letter past f", secretLooking, 0},
        {"a space", " 0112233445566778899aabbccddeeff", 0},
        {"31 digits", kKeyHex.substr(0, 31), 0},
        {"33 digits", kKeyHex + "0", 0},
        {"15 raw bytes", kKey.substr(0, 15), 0},
        {"slot -1", kKey, -1},
        {"slot 32", kKey, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good key first: a refused one must not leave it in place.
        ASSERT_TRUE(FileUtils::setResourceKey(kKey.data(), 16, 0));
        testing::internal::CaptureStdout();
        const bool accepted = FileUtils::setResourceKey(c.key.data(), int(c.key.size()), c.slot);
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(accepted);
        EXPECT_NE(logged.find("setResourceKey"), std::string::npos);
        EXPECT_EQ(logged.find(c.key), std::string::npos);
        if (c.slot == 0) {
            EXPECT_EQ(unpack(container).result, -1);
        }
    }
    EXPECT_TRUE(FileUtils::setResourceKey(nullptr, 0, 0));
}

} // namespace
} // namespace gx
