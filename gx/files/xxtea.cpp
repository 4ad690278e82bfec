#include "gx/files/xxtea.h"

#include "gx/files/internal/byte_order.h"
#include "gx/files/internal/xxtea_words.h"
#include "gx/base/memory_pool.h"

#include <cstddef>

namespace gx {

namespace detail {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t key[4])
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

} // namespace

void xxteaEncipherWords(uint32_t* words, uint32_t count, const uint32_t key[4])
{
    if (words == nullptr || count < 2)
        return;
    uint32_t rounds = 6 + 52 / count;
    uint32_t sum = 0;
    uint32_t z = words[count - 1];
    do {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = 0;
        for (; p < count - 1; ++p) {
            const uint32_t y = words[p + 1];
            z = words[p] += mx(sum, y, z, p, e, key);
        }
        const uint32_t y = words[0];
        z = words[count - 1] += mx(sum, y, z, p, e, key);
    } while (--rounds != 0);
}

void xxteaDecipherWords(uint32_t* words, uint32_t count, const uint32_t key[4])
{
    if (words == nullptr || count < 2)
        return;
    uint32_t rounds = 6 + 52 / count;
    uint32_t sum = rounds * kDelta;
    uint32_t y = words[0];
    do {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = count - 1;
        for (; p > 0; --p) {
            const uint32_t z = words[p - 1];
            y = words[p] -= mx(sum, y, z, p, e, key);
        }
        const uint32_t z = words[count - 1];
        y = words[0] -= mx(sum, y, z, p, e, key);
        sum -= kDelta;
    } while (--rounds != 0);
}

} // namespace detail

namespace {

// Lengths whose framing would not fit a 32-bit byte count.
constexpr uint32_t kMaxPlainLength = 0xFFFFFFFFu - 8;

void loadKey(const unsigned char* key, uint32_t keyLength, uint32_t outKey[4])
{
    unsigned char bytes[16] = {};
    const uint32_t used = key == nullptr ? 0 : (keyLength < 16 ? keyLength : 16);
    for (uint32_t i = 0; i < used; ++i)
        bytes[i] = key[i];
    for (int i = 0; i < 4; ++i)
        outKey[i] = detail::loadLittleEndian32(bytes + 4 * i);
}

// Packs bytes into little-endian words, zero-filling the last partial word.
void packWords(const unsigned char* data, uint32_t length, uint32_t* words, uint32_t wordCount)
{
    for (uint32_t i = 0; i < wordCount; ++i) {
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b) {
            const uint64_t at = uint64_t(i) * 4 + b;
            if (at < length)
                word |= uint32_t(data[at]) << (8 * b);
        }
        words[i] = word;
    }
}

// Rewrites the words as little-endian bytes in the same block.
void unpackWords(uint32_t* words, uint32_t wordCount)
{
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    for (uint32_t i = 0; i < wordCount; ++i) {
        const uint32_t word = words[i];
        detail::storeLittleEndian32(bytes + 4 * i, word);
    }
}

} // namespace

unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t length, const unsigned char* key,
                             uint32_t keyLength, uint32_t* outLength)
{
    if (outLength != nullptr)
        *outLength = 0;
    if ((data == nullptr && length != 0) || length > kMaxPlainLength)
        return nullptr;
    const uint32_t plainWords = static_cast<uint32_t>((uint64_t(length) + 3) / 4);
    const uint32_t count = plainWords + 1;
    // One spare word leaves room for the NUL after the last byte.
    auto* words = static_cast<uint32_t*>(MemoryPool::allocate((size_t(count) + 1) * 4));
    if (words == nullptr)
        return nullptr;
    packWords(data, length, words, plainWords);
    words[plainWords] = length;
    uint32_t k[4];
    loadKey(key, keyLength, k);
    detail::xxteaEncipherWords(words, count, k);
    unpackWords(words, count);
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    bytes[size_t(count) * 4] = 0;
    if (outLength != nullptr)
        *outLength = count * 4;
    return bytes;
}

unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t length, const unsigned char* key,
                             uint32_t keyLength, uint32_t* outLength)
{
    if (outLength != nullptr)
        *outLength = 0;
    if (data == nullptr || length > kMaxPlainLength)
        return nullptr;
    const auto count = static_cast<uint32_t>((uint64_t(length) + 3) / 4);
    // A single word holds only the length: nothing to decipher.
    if (count < 2)
        return nullptr;
    auto* words = static_cast<uint32_t*>(MemoryPool::allocate(size_t(count) * 4));
    if (words == nullptr)
        return nullptr;
    packWords(data, length, words, count);
    uint32_t k[4];
    loadKey(key, keyLength, k);
    detail::xxteaDecipherWords(words, count, k);
    const uint32_t plainLength = words[count - 1];
    const uint32_t lowest = 4 * count - 7;
    const uint32_t highest = 4 * count - 4;
    if (plainLength < lowest || plainLength > highest) {
        MemoryPool::free(words);
        return nullptr;
    }
    unpackWords(words, count);
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    // The length word's place is free, so the NUL fits inside the block.
    bytes[plainLength] = 0;
    if (outLength != nullptr)
        *outLength = plainLength;
    return bytes;
}

} // namespace gx
