#include "gx/files/internal/header_restoration.h"

#include "gx/files/internal/byte_order.h"
#include "gx/files/internal/resource_format.h"

#include <algorithm>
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

// bytes[i] ^= masks[i], sixteen at a time (XOR works on bytes whatever order a word holds them in).
void xorBytes(unsigned char* bytes, const unsigned char* masks, size_t count)
{
    using Chunk = uint64_t __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + sizeof(Chunk) <= count; i += sizeof(Chunk)) {
        Chunk chunk;
        Chunk mask;
        std::memcpy(&chunk, bytes + i, sizeof(chunk));
        std::memcpy(&mask, masks + i, sizeof(mask));
        chunk ^= mask;
        std::memcpy(bytes + i, &chunk, sizeof(chunk));
    }
    for (; i < count; ++i)
        bytes[i] ^= masks[i];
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

} // namespace

static_assert(fmt::kScrambleBlock == 128 && fmt::kSelectorEntries == 9, "FileRestorer's tables");

bool FileRestorer::movesLastWord(const unsigned char* head, uint64_t length)
{
    if (head == nullptr || length < 4)
        return false;
    const uint32_t word = loadLittleEndian32(head);
    for (const fmt::TaggedWord& plain : fmt::kPlainTags) {
        if (word == plain.tag)
            return false;
    }
    for (const fmt::TailTag& tail : fmt::kTailTags) {
        if (word == tail.tag)
            return true;
    }
    return false;
}

FileRestorer::FileRestorer(const unsigned char* head, const unsigned char* lastWord, uint64_t length)
    : m_length(length)
{
    if (head == nullptr || length < 4)
        return;
    const uint32_t word = loadLittleEndian32(head);
    const uint32_t low = word & fmt::kLow24;
    uint32_t restored = 0;
    for (const fmt::TaggedWord& plain : fmt::kPlainTags) {
        if (word == plain.tag) {
            m_kind = Kind::Plain;
            restored = plain.realWord;
        }
    }
    for (const fmt::TailTag& tail : fmt::kTailTags) {
        if (m_kind == Kind::None && word == tail.tag && lastWord != nullptr) {
            m_kind = Kind::Tail;
            storeLittleEndian32(m_filler, tail.filler);
        }
    }
    if (m_kind == Kind::None && low == fmt::kPrefixTag.tag) {
        m_kind = Kind::Prefix;
        restored = (fmt::kPrefixTag.realWord & fmt::kLow24) | (word & ~fmt::kLow24);
    }
    for (const fmt::TaggedWord& masked : fmt::kMaskedTags) {
        if (m_kind == Kind::None && low == masked.tag) {
            m_kind = Kind::Masked;
            restored = masked.realWord;
            m_bodyMask = static_cast<unsigned char>(word >> 24);
        }
    }
    if (m_kind == Kind::None)
        return;

    // The first block of the body as the descrambler sees it.
    unsigned char first[kBlock] = {};
    m_bodyLength = length - 4;
    const size_t firstLength = static_cast<size_t>(std::min<uint64_t>(m_bodyLength, kBlock));
    if (m_kind == Kind::Tail) {
        std::memcpy(m_word, lastWord, 4);
        for (size_t i = 0; i < firstLength; ++i)
            first[i] = i < 4 ? m_word[i] : head[i];
    } else {
        storeLittleEndian32(m_word, restored);
        for (size_t i = 0; i < firstLength; ++i)
            first[i] = head[4 + i] ^ m_bodyMask;
    }

    const uint32_t seed = seedFor(m_bodyLength);
    m_seed = seed;
    if (m_bodyLength <= kBlock)
        return;

    // Everything below is derived from the first block as stored, before it is descrambled.
    uint32_t stored[kBlockWords];
    for (size_t i = 0; i < kBlockWords; ++i)
        stored[i] = loadLittleEndian32(first + 4 * i);
    unsigned char copy[kBlock];
    std::memcpy(copy, first, sizeof(copy));
    xorKeystream(copy, sizeof(copy), seed ^ stored[fmt::kCopyKeyWord]);

    uint32_t mix[4];
    for (unsigned q = 0; q < 4; ++q)
        mix[q] = ((stored[q * 8 + 3] + fmt::kMixAddends[q]) ^ rotl(seed, 8 * q)) ^ fmt::kMixMasks[q];
    uint32_t selector[kSelectors];
    for (uint32_t s = 0; s < kSelectors; ++s)
        selector[s] = ((stored[(s * 3 + 1) % kBlockWords] ^ seed) + fmt::kSelectorAddend * (s + 1)) ^
                      fmt::kSelectorMask;

    // A block's masks depend only on its index modulo 9, so they are built once, as bytes: XORing a word
    // read little-endian equals XORing its bytes.
    for (size_t s = 0; s < kSelectors; ++s)
        for (size_t w = 0; w < kBlockWords; ++w)
            storeLittleEndian32(m_blockMasks[s] + 4 * w, blockMask(selector[s], w, loadLittleEndian32(copy + 4 * w), mix));

    const uint64_t blocks = m_bodyLength / kBlock;
    const uint32_t tailMix = mix[(selector[blocks % kSelectors] >> 2) & 3];
    for (size_t t = 0; t < kBlock; ++t)
        m_tailMasks[t] = static_cast<unsigned char>(copy[t] ^ (t * 7) ^ (tailMix >> ((t & 3) * 8)));
}

const FileRestorer& FileRestorer::forFile(const unsigned char* head, const unsigned char* lastWord,
                                          uint64_t length)
{
    struct Kept {
        bool valid = false;
        uint64_t length = 0;
        unsigned char head[kHeadBytes] = {};
        unsigned char lastWord[4] = {};
        FileRestorer restorer;
    };
    thread_local Kept t_kept;
    const size_t headLength = static_cast<size_t>(std::min<uint64_t>(length, kHeadBytes));
    const bool withLastWord = lastWord != nullptr && length >= 4;
    unsigned char last[4] = {};
    if (withLastWord)
        std::memcpy(last, lastWord, 4);
    if (!t_kept.valid || t_kept.length != length || std::memcmp(t_kept.head, head, headLength) != 0 ||
        std::memcmp(t_kept.lastWord, last, 4) != 0) {
        t_kept.restorer = FileRestorer(head, withLastWord ? last : nullptr, length);
        t_kept.length = length;
        std::memcpy(t_kept.head, head, headLength);
        std::memcpy(t_kept.lastWord, last, 4);
        t_kept.valid = true;
    }
    return t_kept.restorer;
}

void FileRestorer::descramble(unsigned char* body, uint64_t at, size_t count) const
{
    const uint64_t end = at + count;
    const uint64_t firstEnd = std::min<uint64_t>(m_bodyLength, kBlock);
    if (at < firstEnd) {
        // The first block's keystream costs as much as the rest of the set-up: made only when needed.
        unsigned char keystream[kBlock] = {};
        xorKeystream(keystream, static_cast<size_t>(firstEnd), m_seed);
        for (; at < end && at < firstEnd; ++at)
            *body++ ^= keystream[at];
    }
    const uint64_t blocksEnd = m_bodyLength / kBlock * kBlock;
    while (at < end && at < blocksEnd) {
        // One block, or the part of it in range, at a time.
        const unsigned char* masks = m_blockMasks[(at / kBlock) % kSelectors] + at % kBlock;
        const auto run = static_cast<size_t>(std::min(end, (at / kBlock + 1) * kBlock) - at);
        xorBytes(body, masks, run);
        body += run;
        at += run;
    }
    for (; at < end; ++at)
        *body++ ^= m_tailMasks[at - blocksEnd];
}

void FileRestorer::restore(unsigned char* bytes, uint64_t offset, size_t count) const
{
    if (m_kind == Kind::None || bytes == nullptr)
        return;
    uint64_t at = offset;
    const uint64_t end = offset + count;
    if (m_kind == Kind::Tail) {
        // The last word moved to the front; the first bytes of the body come from it.
        const uint64_t bodyEnd = m_bodyLength;
        for (; at < end && at < 4 && at < bodyEnd; ++at)
            bytes[at - offset] = m_word[at];
        // Body bytes from offset on (the moved word included) descramble in one run.
        const uint64_t runEnd = std::min(end, bodyEnd);
        if (offset < runEnd)
            descramble(bytes, offset, static_cast<size_t>(runEnd - offset));
        for (at = std::max(offset, bodyEnd); at < end; ++at)
            bytes[at - offset] = m_filler[at - bodyEnd];
        return;
    }
    for (; at < end && at < 4; ++at)
        bytes[at - offset] = m_word[at];
    if (at >= end)
        return;
    unsigned char* body = bytes + (at - offset);
    const size_t bodyCount = static_cast<size_t>(end - at);
    if (m_kind == Kind::Masked) {
        for (size_t i = 0; i < bodyCount; ++i)
            body[i] ^= m_bodyMask;
    }
    descramble(body, at - 4, bodyCount);
}

int restoreFileHeader(unsigned char* bytes, int64_t length)
{
    if (bytes == nullptr || length < 4)
        return 0;
    const auto n = static_cast<uint64_t>(length);
    const FileRestorer restorer(bytes, bytes + n - 4, n);
    restorer.restore(bytes, 0, static_cast<size_t>(n));
    return restorer.droppedBytes();
}

} // namespace gx::detail
