#include "gx/files/internal/header_restoration.h"

#include "gx/files/internal/byte_order.h"
#include "gx/files/internal/resource_format.h"

#include <array>
#include <cstring>

namespace gx::detail {

namespace {

namespace fmt = format;

constexpr size_t kBlockWords = fmt::kScrambleBlock / 4;

uint32_t rotl(uint32_t word, unsigned count)
{
    count &= 31;
    return count == 0 ? word : (word << count) | (word >> (32 - count));
}

struct SeedTable {
    uint32_t entries[256];
    constexpr SeedTable() : entries()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? (fmt::kSeedPolynomial ^ (c >> 1)) : (c >> 1);
            entries[i] = c;
        }
    }
};

constexpr SeedTable kSeedTable;

uint32_t seedFor(uint64_t bodyLength)
{
    const auto m = static_cast<uint32_t>(bodyLength);
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = (m >> (8 * i)) & 0xFFu;
        crc = kSeedTable.entries[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
        crc += fmt::kSeedStepAddend;
    }
    return ~crc + fmt::kSeedFinalAddend;
}

// XORs count (at most one block) bytes with the keystream keyed by key.
void xorKeystream(unsigned char* bytes, size_t count, uint32_t key)
{
    unsigned char state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<unsigned char>(i);
    const unsigned char keyBytes[4] = {static_cast<unsigned char>(key), static_cast<unsigned char>(key >> 8),
                                       static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 24)};
    unsigned j = 0;
    for (unsigned i = 0; i < 256; ++i) {
        j = (j + state[i] + keyBytes[i & 3]) & 0xFFu;
        std::swap(state[i], state[j]);
    }
    unsigned a = 0;
    unsigned b = 0;
    for (size_t t = 0; t < count; ++t) {
        a = (a + 1) & 0xFFu;
        b = (b + state[a]) & 0xFFu;
        std::swap(state[a], state[b]);
        const unsigned v = state[(state[a] + state[b]) & 0xFFu];
        const unsigned shaped = ((v >> fmt::kKeystreamShiftRight) ^ (v << fmt::kKeystreamShiftLeft)) & 0xFFu;
        bytes[t] ^= static_cast<unsigned char>(shaped + fmt::kKeystreamAddend);
    }
}

uint32_t blockMask(uint32_t selector, size_t w, uint32_t copyWord, const uint32_t mix[4])
{
    const uint32_t a = mix[(selector >> 2) & 3];
    const uint32_t c = mix[(selector >> 4) & 3];
    const auto index = static_cast<uint32_t>(w);
    switch (selector & 3) {
    case 0:
        return copyWord ^ a ^ (index * fmt::kIndexMultiplier);
    case 1:
        return (copyWord + c) ^ rotl(a, index);
    case 2:
        return ((copyWord ^ (index * fmt::kIndexMultiplier)) + a) ^ c;
    default:
        return ~copyWord ^ (a + index) ^ rotl(c, 13);
    }
}

void descrambleBody(unsigned char* body, uint64_t m)
{
    const uint32_t seed = seedFor(m);
    if (m <= fmt::kScrambleBlock) {
        xorKeystream(body, static_cast<size_t>(m), seed);
        return;
    }

    // Everything below is derived from the first block as stored, before it is descrambled in place.
    uint32_t stored[kBlockWords];
    for (size_t i = 0; i < kBlockWords; ++i)
        stored[i] = loadLittleEndian32(body + 4 * i);
    unsigned char copy[fmt::kScrambleBlock];
    std::memcpy(copy, body, sizeof(copy));
    xorKeystream(copy, sizeof(copy), seed ^ stored[fmt::kCopyKeyWord]);

    uint32_t mix[4];
    for (unsigned q = 0; q < 4; ++q)
        mix[q] = ((stored[q * 8 + 3] + fmt::kMixAddends[q]) ^ rotl(seed, 8 * q)) ^ fmt::kMixMasks[q];
    uint32_t selector[fmt::kSelectorEntries];
    for (uint32_t s = 0; s < fmt::kSelectorEntries; ++s)
        selector[s] = ((stored[(s * 3 + 1) % kBlockWords] ^ seed) + fmt::kSelectorAddend * (s + 1)) ^
                      fmt::kSelectorMask;

    xorKeystream(body, fmt::kScrambleBlock, seed);

    // A block's masks depend only on its index modulo 9, so they are built once.
    uint32_t masks[fmt::kSelectorEntries][kBlockWords];
    for (size_t s = 0; s < fmt::kSelectorEntries; ++s)
        for (size_t w = 0; w < kBlockWords; ++w)
            masks[s][w] = blockMask(selector[s], w, loadLittleEndian32(copy + 4 * w), mix);

    const uint64_t blocks = m / fmt::kScrambleBlock;
    for (uint64_t b = 1; b < blocks; ++b) {
        unsigned char* block = body + b * fmt::kScrambleBlock;
        const uint32_t* mask = masks[b % fmt::kSelectorEntries];
        for (size_t w = 0; w < kBlockWords; ++w)
            storeLittleEndian32(block + 4 * w, loadLittleEndian32(block + 4 * w) ^ mask[w]);
    }

    const size_t tail = static_cast<size_t>(m % fmt::kScrambleBlock);
    unsigned char* rest = body + blocks * fmt::kScrambleBlock;
    const uint32_t tailMix = mix[(selector[blocks % fmt::kSelectorEntries] >> 2) & 3];
    for (size_t t = 0; t < tail; ++t)
        rest[t] ^= static_cast<unsigned char>(copy[t] ^ (t * 7) ^ (tailMix >> ((t & 3) * 8)));
}

} // namespace

int restoreFileHeader(unsigned char* bytes, int64_t length)
{
    if (bytes == nullptr || length < 4)
        return 0;
    const uint64_t n = static_cast<uint64_t>(length);
    const uint32_t word = loadLittleEndian32(bytes);

    for (const fmt::TaggedWord& plain : fmt::kPlainTags) {
        if (word == plain.tag) {
            storeLittleEndian32(bytes, plain.realWord);
            descrambleBody(bytes + 4, n - 4);
            return 0;
        }
    }
    for (const fmt::TailTag& tail : fmt::kTailTags) {
        if (word == tail.tag) {
            // Under 8 bytes the first and last words overlap.
            std::memmove(bytes, bytes + n - 4, 4);
            storeLittleEndian32(bytes + n - 4, tail.filler);
            descrambleBody(bytes, n - 4);
            return 4;
        }
    }
    const uint32_t low = word & fmt::kLow24;
    if (low == fmt::kPrefixTag.tag) {
        storeLittleEndian32(bytes, (fmt::kPrefixTag.realWord & fmt::kLow24) | (word & ~fmt::kLow24));
        descrambleBody(bytes + 4, n - 4);
        return 0;
    }
    for (const fmt::TaggedWord& masked : fmt::kMaskedTags) {
        if (low == masked.tag) {
            const auto mask = static_cast<unsigned char>(word >> 24);
            storeLittleEndian32(bytes, masked.realWord);
            for (uint64_t i = 4; i < n; ++i)
                bytes[i] ^= mask;
            descrambleBody(bytes + 4, n - 4);
            return 0;
        }
    }
    return 0;
}

} // namespace gx::detail
