#include "gx/files/file_utils.h"

#include "gx/files/internal/byte_order.h"
#include "gx/files/internal/resource_format.h"
#include "gx/files/xxtea.h"
#include "gx/base/hex_digit.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"

#include <lz4.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace gx {

namespace {

// Layout (32-bit words little-endian; offsets from the first byte):
//   0  10 71 24 78          signature
//   4  kind                 'z' compressed, 'e' enciphered, '!' enciphered then compressed
//   'z': 5 L | 9 L again | 13 raw LZ4 block of exactly L bytes
//   'e': 5 key-mix[16] | 21 L (checked, else unused) | 25 XXTEA ciphertext of the payload
//   '!': 5 key-mix[16] | 21 E, L = bias - E | 25 V | [29 G | 33 gap[G] when V - L == 2]
//        | 29 or 33 + G: XXTEA ciphertext of (L, raw LZ4 block of exactly L bytes)
// The effective XXTEA key is the slot key XOR key-mix. This hides content; it proves nothing about its origin.

constexpr unsigned char kSignature[4] = {0x10, 0x71, 0x24, 0x78};
constexpr unsigned char kKindCompressed = 'z';
constexpr unsigned char kKindEnciphered = 'e';
constexpr unsigned char kKindBoth = '!';
constexpr int64_t kMinContainerLength = 10;

constexpr size_t kKeySize = 16;
constexpr int64_t kKeyMixOffset = 5;
constexpr int64_t kCompressedHeader = 13;
constexpr int64_t kEncipheredHeader = 25;
constexpr int64_t kBothHeader = 29;
constexpr int64_t kBothExtendedHeader = 33;
constexpr uint32_t kExtendedHeaderMark = 2;

struct KeySlot {
    unsigned char key[kKeySize] = {};
    bool filled = false;
};

// Filled on the main thread during start-up, before any reader runs; read without a lock afterwards.
struct KeyRegistry {
    KeySlot slots[FileUtils::kResourceKeySlots];
    int count = 0;
};

KeyRegistry s_keys;

void emptySlot(KeySlot& slot)
{
    OPENSSL_cleanse(slot.key, sizeof(slot.key));
    slot.filled = false;
}

// Decompresses an LZ4 section (length prefix equal to L, then one raw block) into a new L + 1 byte block.
int64_t unpackLz4Section(const unsigned char* section, int64_t sectionLength, uint32_t unpackedLength,
                         unsigned char** out)
{
    if (sectionLength < 4 || detail::loadLittleEndian32(section) != unpackedLength || sectionLength - 4 > INT_MAX)
        return -1;
    auto* block = static_cast<unsigned char*>(MemoryPool::allocate(size_t(unpackedLength) + 1));
    if (block == nullptr)
        return -1;
    const int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(section + 4),
                                             reinterpret_cast<char*>(block), static_cast<int>(sectionLength - 4),
                                             static_cast<int>(unpackedLength));
    if (produced < 0 || uint32_t(produced) != unpackedLength) {
        MemoryPool::free(block);
        return -1;
    }
    block[unpackedLength] = 0;
    *out = block;
    return unpackedLength;
}

} // namespace

bool FileUtils::setResourceKey(const void* key, int length, int slot)
{
    if (slot < 0 || slot >= kResourceKeySlots) {
        gx::log("FileUtils::setResourceKey: slot %d is outside 0 to %d; key refused", slot, kResourceKeySlots - 1);
        return false;
    }
    KeySlot& target = s_keys.slots[slot];
    emptySlot(target);
    if (key == nullptr || length == 0)
        return true;

    const auto* bytes = static_cast<const unsigned char*>(key);
    if (length == int(kKeySize)) {
        std::memcpy(target.key, bytes, kKeySize);
    } else if (length == int(2 * kKeySize)) {
        // Never log the text itself: it is the key.
        for (size_t i = 0; i < kKeySize; ++i) {
            const int high = hexDigitValue(static_cast<char>(bytes[2 * i]));
            const int low = hexDigitValue(static_cast<char>(bytes[2 * i + 1]));
            if (high < 0 || low < 0) {
                emptySlot(target);
                gx::log("FileUtils::setResourceKey: key text for slot %d is not hexadecimal; slot left empty", slot);
                return false;
            }
            target.key[i] = static_cast<unsigned char>(high << 4 | low);
        }
    } else {
        gx::log("FileUtils::setResourceKey: a key of %d bytes for slot %d is neither 16 bytes nor 32 hexadecimal "
            "digits; slot left empty",
            length, slot);
        return false;
    }
    target.filled = true;
    s_keys.count = std::max(s_keys.count, slot + 1);
    return true;
}

bool FileUtils::isResourceContainer(const unsigned char* data, int64_t length)
{
    if (data == nullptr || length < kMinContainerLength || std::memcmp(data, kSignature, 4) != 0)
        return false;
    return data[4] == kKindCompressed || data[4] == kKindEnciphered || data[4] == kKindBoth;
}

int64_t FileUtils::decryptResourceContainerWithKey(const unsigned char* data, int64_t length, unsigned char** out,
                                                   int slot)
{
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (!isResourceContainer(data, length))
        return -1;

    const unsigned char kind = data[4];
    if (kind == kKindCompressed) {
        if (length < kCompressedHeader)
            return -1;
        const uint32_t unpacked = detail::loadLittleEndian32(data + 5);
        if (unpacked > kMaxContainerLength)
            return -1;
        return unpackLz4Section(data + 9, length - 9, unpacked, out);
    }

    if (s_keys.count == 0 || slot < 0 || slot >= kResourceKeySlots || !s_keys.slots[slot].filled)
        return -1;
    uint32_t unpacked = 0;
    int64_t cipherStart = 0;
    if (kind == kKindEnciphered) {
        // The header and at least one ciphertext word.
        if (length < kEncipheredHeader + 4)
            return -1;
        unpacked = detail::loadLittleEndian32(data + 21);
        cipherStart = kEncipheredHeader;
    } else {
        if (length < kBothHeader)
            return -1;
        unpacked = detail::format::kContainerLengthBias - detail::loadLittleEndian32(data + 21);
        cipherStart = kBothHeader;
        if (detail::loadLittleEndian32(data + 25) - unpacked == kExtendedHeaderMark) {
            if (length < kBothExtendedHeader)
                return -1;
            cipherStart = kBothExtendedHeader + int64_t(detail::loadLittleEndian32(data + 29));
        }
    }
    // Checked before deciphering: a refused length needs no work.
    if (unpacked > kMaxContainerLength || cipherStart >= length || length - cipherStart > int64_t(UINT32_MAX))
        return -1;

    unsigned char key[kKeySize];
    for (size_t i = 0; i < kKeySize; ++i)
        key[i] = s_keys.slots[slot].key[i] ^ data[kKeyMixOffset + i];
    uint32_t plainLength = 0;
    unsigned char* plain = xxtea_decrypt(data + cipherStart, static_cast<uint32_t>(length - cipherStart), key,
                                         kKeySize, &plainLength);
    OPENSSL_cleanse(key, sizeof(key));
    if (plain == nullptr)
        return 0;
    if (kind == kKindEnciphered) {
        *out = plain;
        return plainLength;
    }
    const int64_t result = unpackLz4Section(plain, plainLength, unpacked, out);
    MemoryPool::free(plain);
    return result;
}

int64_t FileUtils::decryptResourceContainer(const unsigned char* data, int64_t length, unsigned char** out)
{
    if (out == nullptr)
        return -1;
    *out = nullptr;
    // A compressed-only container needs no key, so a registry of empty slots must not keep it closed.
    if (s_keys.count == 0 || (isResourceContainer(data, length) && data[4] == kKindCompressed))
        return decryptResourceContainerWithKey(data, length, out, 0);
    for (int slot = 0; slot < s_keys.count; ++slot) {
        if (!s_keys.slots[slot].filled)
            continue;
        const int64_t result = decryptResourceContainerWithKey(data, length, out, slot);
        if (result > 0)
            return result;
    }
    return -1;
}

} // namespace gx
