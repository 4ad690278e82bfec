#pragma once
// The arithmetic of scrambled skeleton binaries, shared by the run-time reader and our own converter tool. These
// are format constants of our choosing (obfuscation, not protection): files scrambled under others cannot be read.

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace sinew::scramble {

/** The byte after the header that marks a scrambled file. */
constexpr unsigned char kMarker = 36;

/** A header float as an unsigned whole number (negative and NaN give 0, huge values saturate). */
inline uint32_t wholeOf(float value)
{
    if (!(value > 0))
        return 0;
    if (value >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

inline uint32_t deriveKey(const char* hash, const char* version, uint32_t width, uint32_t height)
{
    uint32_t key = (width << 16) ^ (height * 0x9E3779B1u) ^ 0x2C1B3C6Du;
    unsigned i = 0;
    for (const char* c = hash != nullptr ? hash : ""; *c != '\0'; ++c, ++i)
        key += static_cast<uint32_t>(static_cast<unsigned char>(*c)) << (i % 24u);
    i = 0;
    for (const char* c = version != nullptr ? version : ""; *c != '\0'; ++c, ++i)
        key ^= static_cast<uint32_t>(static_cast<unsigned char>(*c)) << ((i * 3u) % 24u);
    if (key == 0)
        key = (((width | 1u) * 0x85EBCA6Bu) ^ (height + 0x27D4EB2Fu)) | 1u;
    return key;
}

/** What the counter-th 4-byte value after the header is combined with (exclusive-or both ways). */
inline uint32_t valueMask(uint32_t key, const char* hash, size_t hashLength, uint32_t counter)
{
    if (hashLength == 0)
        return key;
    const auto c = static_cast<uint32_t>(static_cast<unsigned char>(hash[counter % hashLength]));
    return key ^ (c << ((counter * 7u) % 25u));
}

/** The leading byte of a scrambled text of length bytes (0 for none); the reader skips it. */
inline unsigned char leadByte(size_t length, uint32_t key)
{
    return static_cast<unsigned char>((length * 31u + key) & 0xFFu);
}

} // namespace sinew::scramble
