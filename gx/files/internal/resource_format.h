#pragma once
// Format constants of stored files: header tags and their real words, descrambler parameters, the container bias.

// These values only hide the formats (obscurity, not secrecy). They must agree with the tool that prepares stored
// files; changing any of them makes every shipped file unreadable. Keys never belong here.

#include <cstddef>
#include <cstdint>

namespace gx::detail::format {

// ---- Scrambled file headers
//
// A stored file may begin with a 4-byte tag (read as a little-endian word W) in place of its real first bytes:
//   plain   W == tag            first word := real word; body from byte 4 descrambled
//   tail    W == tag            first word := last word, last word := filler; bytes 0..n-5 descrambled; 4 dropped
//   prefix  W & 0xFFFFFF == tag bytes 0..2 := real prefix, byte 3 kept; body from byte 4 descrambled
//   masked  W & 0xFFFFFF == tag first word := real word; bytes 4.. XORed with W >> 24, then descrambled
// Exact tags are matched before the 24-bit ones; all 24-bit patterns differ, so no file matches two kinds.

/** A tag that stands for a whole real header word. */
struct TaggedWord {
    uint32_t tag;
    uint32_t realWord;
};

constexpr TaggedWord kPlainTags[8] = {
    {0x8E1F4A2Du, 0x474E5089u}, // "\x89PNG"
    {0x9D2E5B3Cu, 0x04034B50u}, // "PK\3\4"
    {0xAC3D6C4Bu, 0x5367674Fu}, // "OggS"
    {0xBB4C7D5Au, 0x46464952u}, // "RIFF"
    {0xCA5B8E69u, 0x215A5847u}, // "GXZ!"
    {0xD96A9F78u, 0x6D783F3Cu}, // "<?xm"
    {0xE879A087u, 0x696C7062u}, // "bpli"
    {0xF788B196u, 0x024A4C1Bu}, // "\x1bLJ\x02"
};

/** 24-bit tag and the real 3-byte prefix it stands for (the fourth byte is stored as it is). */
constexpr TaggedWord kPrefixTag = {0xC7D3E1u, 0xFFD8FFu}; // "\xFF\xD8\xFF"

/** The tag of a file whose first word was moved to its end, and the word left behind in its place. */
struct TailTag {
    uint32_t tag;
    uint32_t filler;
};

constexpr TailTag kTailTags[2] = {
    {0x86A5C4E3u, 0x00000000u},
    {0x95B4D3F2u, 0x3C5A7896u},
};

/** 24-bit tags whose file body is also XORed with the tag word's highest byte. */
constexpr TaggedWord kMaskedTags[2] = {
    {0xE2F1B5u, 0x705A5847u}, // "GXZp"
    {0xF3A2C6u, 0x03525650u}, // "PVR\3"
};

constexpr uint32_t kLow24 = 0x00FFFFFFu;

// ---- Body descrambler
//
// Seed: a table-driven checksum of the body length m's four little-endian bytes, crc = ~0, then per byte
//   crc = table[(crc ^ b) & 255] ^ (crc >> 8); crc += kSeedStepAddend;   seed = ~crc + kSeedFinalAddend.
// Keystream: a 256-byte permutation keyed by a word's 4 bytes; each output byte v is shaped as
//   ((v >> kKeystreamShiftRight) ^ (v << kKeystreamShiftLeft)) + kKeystreamAddend   (8 bits).
// Bodies over 128 bytes: the first block is keystream-XORed, later 128-byte blocks are XORed word by word with
// masks built from a keystream copy of the first block, four mixing words and a nine-entry selector.

constexpr uint32_t kSeedPolynomial = 0xD419CC15u;
constexpr uint32_t kSeedStepAddend = 0x6F3D2B19u;
constexpr uint32_t kSeedFinalAddend = 0x1C2E4A6Bu;

constexpr unsigned kKeystreamShiftRight = 3;
constexpr unsigned kKeystreamShiftLeft = 5;
constexpr uint8_t kKeystreamAddend = 0x5Bu;

constexpr size_t kScrambleBlock = 128;
constexpr size_t kCopyKeyWord = 6;
constexpr size_t kSelectorEntries = 9;
constexpr uint32_t kMixAddends[4] = {0x3A6C9E1Fu, 0x71B4D2E8u, 0xC20F5A93u, 0x5E87B16Du};
constexpr uint32_t kMixMasks[4] = {0xA5F0C3E1u, 0x1E2D3C4Bu, 0x96A5B4C3u, 0x4B7C2D1Eu};
constexpr uint32_t kSelectorAddend = 0x2F81D3B7u;
constexpr uint32_t kSelectorMask = 0x6C1E9A45u;
constexpr uint32_t kIndexMultiplier = 0x9E3779B1u;

// ---- Resource containers

/** L = kContainerLengthBias - E (32-bit wrapping) for the enciphered-and-compressed kind. */
constexpr uint32_t kContainerLengthBias = 0x7E3A91C5u;

namespace check {
constexpr bool allPatternsDistinct()
{
    uint32_t patterns[13] = {};
    size_t count = 0;
    for (const TaggedWord& t : kPlainTags)
        patterns[count++] = t.tag & kLow24;
    for (const TailTag& t : kTailTags)
        patterns[count++] = t.tag & kLow24;
    patterns[count++] = kPrefixTag.tag;
    for (const TaggedWord& t : kMaskedTags)
        patterns[count++] = t.tag;
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j)
            if (patterns[i] == patterns[j])
                return false;
    for (const TaggedWord& t : kPlainTags)
        if (t.tag == t.realWord)
            return false;
    return true;
}
} // namespace check

static_assert(check::allPatternsDistinct(), "header tags must be told apart by their low 24 bits");

} // namespace gx::detail::format
