#pragma once
// Test-only packing tool: writes stored files as the preparing tool does (scrambled headers, repository sections,
// resource containers, gxz files, zip archives), sharing only the format constants with the engine.

#include "gx/files/internal/resource_format.h"
#include "tests/files/file_test_support.h"

#include <lz4.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gx::test::packer {

namespace fmt = gx::detail::format;

// ---- Byte helpers

using gx::test::le32;

inline std::string be32(uint32_t word)
{
    return std::string{static_cast<char>((word >> 24) & 0xFF), static_cast<char>((word >> 16) & 0xFF),
                       static_cast<char>((word >> 8) & 0xFF), static_cast<char>(word & 0xFF)};
}

inline std::string be16(uint16_t word)
{
    return std::string{static_cast<char>((word >> 8) & 0xFF), static_cast<char>(word & 0xFF)};
}

inline uint32_t readLe32(const std::string& bytes, size_t at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

/** Deterministic bytes that neither compress to nothing nor look like any header. */
inline std::string noise(size_t length, uint32_t seed = 1)
{
    std::string bytes(length, '\0');
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

/** Text-like bytes that compress well. */
inline std::string prose(size_t length)
{
    static const std::string kWords = "the quick brown fox jumps over the lazy dog while seven owls watch ";
    std::string text;
    text.reserve(length);
    for (size_t i = 0; text.size() < length; ++i)
        text += kWords.substr(i % 11, 20 + i % 17);
    text.resize(length);
    return text;
}

// ---- Repository files

using gx::test::section;

// ---- Scrambled headers

enum class TagKind { Plain, Prefix, Tail, Masked };

namespace internal {

inline uint32_t seedFor(uint64_t length)
{
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (fmt::kSeedPolynomial ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    const auto m = static_cast<uint32_t>(length);
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) {
        crc = table[(crc ^ (m >> (8 * i))) & 0xFF] ^ (crc >> 8);
        crc += fmt::kSeedStepAddend;
    }
    return ~crc + fmt::kSeedFinalAddend;
}

inline void xorKeystream(unsigned char* bytes, size_t count, uint32_t key)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (unsigned i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + ((key >> (8 * (i % 4))) & 0xFF)) % 256;
        std::swap(s[i], s[j]);
    }
    for (size_t t = 0, i = 0, j = 0; t < count; ++t) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        const unsigned v = s[(s[i] + s[j]) % 256];
        bytes[t] ^= static_cast<unsigned char>(
            (((v >> fmt::kKeystreamShiftRight) ^ (v << fmt::kKeystreamShiftLeft)) + fmt::kKeystreamAddend) & 0xFF);
    }
}

inline uint32_t rotl(uint32_t x, unsigned n)
{
    n %= 32;
    return n == 0 ? x : (x << n) | (x >> (32 - n));
}

// Scrambles m body bytes: the first block by keystream, everything else by masks taken from the stored first block.
inline void scrambleBody(unsigned char* body, uint64_t m)
{
    const uint32_t seed = seedFor(m);
    if (m <= 128) {
        xorKeystream(body, static_cast<size_t>(m), seed);
        return;
    }
    xorKeystream(body, 128, seed);
    const std::string stored(reinterpret_cast<const char*>(body), 128);
    std::string copy = stored;
    xorKeystream(reinterpret_cast<unsigned char*>(&copy[0]), 128, seed ^ readLe32(stored, 4 * fmt::kCopyKeyWord));
    uint32_t mix[4];
    for (unsigned q = 0; q < 4; ++q)
        mix[q] = ((readLe32(stored, 4 * (q * 8 + 3)) + fmt::kMixAddends[q]) ^ rotl(seed, 8 * q)) ^ fmt::kMixMasks[q];
    uint32_t selector[9];
    for (uint32_t s = 0; s < 9; ++s)
        selector[s] =
            ((readLe32(stored, 4 * ((s * 3 + 1) % 32)) ^ seed) + fmt::kSelectorAddend * (s + 1)) ^ fmt::kSelectorMask;

    const uint64_t blocks = m / 128;
    for (uint64_t b = 1; b < blocks; ++b) {
        const uint32_t e = selector[b % 9];
        const uint32_t a = mix[(e >> 2) & 3];
        const uint32_t c = mix[(e >> 4) & 3];
        for (uint32_t w = 0; w < 32; ++w) {
            const uint32_t cw = readLe32(copy, 4 * w);
            uint32_t mask = 0;
            switch (e & 3) {
            case 0: mask = cw ^ a ^ (w * fmt::kIndexMultiplier); break;
            case 1: mask = (cw + c) ^ rotl(a, w); break;
            case 2: mask = ((cw ^ (w * fmt::kIndexMultiplier)) + a) ^ c; break;
            default: mask = ~cw ^ (a + w) ^ rotl(c, 13); break;
            }
            unsigned char* word = body + b * 128 + 4 * w;
            for (int k = 0; k < 4; ++k)
                word[k] ^= static_cast<unsigned char>(mask >> (8 * k));
        }
    }
    const uint32_t tailMix = mix[(selector[blocks % 9] >> 2) & 3];
    unsigned char* rest = body + blocks * 128;
    for (size_t t = 0; t < m % 128; ++t)
        rest[t] ^= static_cast<unsigned char>(copy[t] ^ (t * 7) ^ (tailMix >> ((t % 4) * 8)));
}

} // namespace internal

/** The real first bytes a tagged file of this kind must start with (3 bytes for the prefix kind, none for tails). */
inline std::string realHeader(TagKind kind, int index = 0)
{
    switch (kind) {
    case TagKind::Plain: return le32(fmt::kPlainTags[index].realWord);
    case TagKind::Prefix: return le32(fmt::kPrefixTag.realWord).substr(0, 3);
    case TagKind::Masked: return le32(fmt::kMaskedTags[index].realWord);
    case TagKind::Tail: return std::string();
    }
    return std::string();
}

/** The stored form of a file: its header replaced by the tag, its body scrambled. The original must start with
 *  realHeader(kind, index) and, for a tail tag, hold at least 4 bytes. */
inline std::string scrambleHeader(const std::string& original, TagKind kind, int index = 0, uint8_t mask = 0xA5)
{
    std::string body = original.size() >= 4 ? original.substr(4) : std::string();
    auto* bytes = reinterpret_cast<unsigned char*>(body.empty() ? nullptr : &body[0]);
    switch (kind) {
    case TagKind::Plain:
        internal::scrambleBody(bytes, body.size());
        return le32(fmt::kPlainTags[index].tag) + body;
    case TagKind::Prefix:
        internal::scrambleBody(bytes, body.size());
        return le32(fmt::kPrefixTag.tag | uint32_t(static_cast<unsigned char>(original[3])) << 24) + body;
    case TagKind::Masked:
        internal::scrambleBody(bytes, body.size());
        for (char& c : body)
            c = static_cast<char>(c ^ mask);
        return le32(fmt::kMaskedTags[index].tag | uint32_t(mask) << 24) + body;
    case TagKind::Tail: {
        std::string whole = original;
        internal::scrambleBody(reinterpret_cast<unsigned char*>(&whole[0]), whole.size());
        return le32(fmt::kTailTags[index].tag) + whole.substr(4) + whole.substr(0, 4);
    }
    }
    return original;
}

// ---- XXTEA (written apart from the engine's, so the two check each other)

inline void xxteaWords(std::vector<uint32_t>& v, const uint32_t k[4], bool encipher)
{
    const uint32_t n = static_cast<uint32_t>(v.size());
    if (n < 2)
        return;
    const uint32_t delta = 0x9E3779B9u;
    uint32_t rounds = 6 + 52 / n;
    const auto mx = [&](uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e) {
        return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
    };
    if (encipher) {
        uint32_t sum = 0;
        uint32_t z = v[n - 1];
        while (rounds-- > 0) {
            sum += delta;
            const uint32_t e = (sum >> 2) & 3;
            for (uint32_t p = 0; p < n; ++p) {
                const uint32_t y = v[(p + 1) % n];
                z = v[p] += mx(sum, y, z, p, e);
            }
        }
    } else {
        uint32_t sum = rounds * delta;
        uint32_t y = v[0];
        while (rounds-- > 0) {
            const uint32_t e = (sum >> 2) & 3;
            for (uint32_t p = n; p-- > 0;) {
                const uint32_t z = v[(p + n - 1) % n];
                y = v[p] -= mx(sum, y, z, p, e);
            }
            sum -= delta;
        }
    }
}

inline void keyWords(const std::string& key, uint32_t out[4])
{
    std::string padded = key.substr(0, 16);
    padded.resize(16, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = readLe32(padded, 4 * i);
}

inline std::vector<uint32_t> toWords(const std::string& bytes)
{
    std::string padded = bytes;
    padded.resize((bytes.size() + 3) / 4 * 4, '\0');
    std::vector<uint32_t> words(padded.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = readLe32(padded, 4 * i);
    return words;
}

inline std::string fromWords(const std::vector<uint32_t>& words)
{
    std::string bytes;
    for (uint32_t w : words)
        bytes += le32(w);
    return bytes;
}

/** Enciphers bytes in the byte-array framing (length word appended). */
inline std::string xxteaEncrypt(const std::string& plain, const std::string& key)
{
    std::vector<uint32_t> words = toWords(plain);
    words.push_back(static_cast<uint32_t>(plain.size()));
    uint32_t k[4];
    keyWords(key, k);
    xxteaWords(words, k, true);
    return fromWords(words);
}

/** Enciphers raw words with no framing, e.g. to place a chosen length word. */
inline std::string xxteaEncryptWords(std::vector<uint32_t> words, const std::string& key)
{
    uint32_t k[4];
    keyWords(key, k);
    xxteaWords(words, k, true);
    return fromWords(words);
}

// ---- Resource containers

inline const std::string kSignature("\x10\x71\x24\x78", 4);

inline std::string lz4Block(const std::string& payload)
{
    std::string block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(payload.size()))), '\0');
    const int written = LZ4_compress_default(payload.data(), &block[0], static_cast<int>(payload.size()),
                                             static_cast<int>(block.size()));
    block.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return block;
}

/** A compressed container ('z'); the unpacked length and the prefix may be overridden to build bad ones. */
inline std::string compressedContainer(const std::string& payload, std::optional<uint32_t> declared = std::nullopt,
                                       std::optional<uint32_t> prefix = std::nullopt)
{
    const uint32_t length = declared.value_or(static_cast<uint32_t>(payload.size()));
    return kSignature + "z" + le32(length) + le32(prefix.value_or(length)) + lz4Block(payload);
}

inline std::string effectiveKey(const std::string& slotKey, const std::string& keyMix)
{
    std::string key(16, '\0');
    for (size_t i = 0; i < 16; ++i)
        key[i] = static_cast<char>(slotKey[i] ^ keyMix[i]);
    return key;
}

/** An enciphered container ('e') for a 16-byte slot key. */
inline std::string encipheredContainer(const std::string& payload, const std::string& slotKey,
                                       const std::string& keyMix = noise(16, 7))
{
    return kSignature + "e" + keyMix + le32(static_cast<uint32_t>(payload.size())) +
           xxteaEncrypt(payload, effectiveKey(slotKey, keyMix));
}

/** An enciphered-and-compressed container ('!'), with the extended header when a gap is given. */
inline std::string bothContainer(const std::string& payload, const std::string& slotKey,
                                 std::optional<std::string> gap = std::nullopt,
                                 const std::string& keyMix = noise(16, 9))
{
    const auto length = static_cast<uint32_t>(payload.size());
    std::string header = kSignature + "!" + keyMix + le32(fmt::kContainerLengthBias - length);
    if (gap)
        header += le32(length + 2) + le32(static_cast<uint32_t>(gap->size())) + *gap;
    else
        header += le32(length + 7);
    return header + xxteaEncrypt(le32(length) + lz4Block(payload), effectiveKey(slotKey, keyMix));
}

// ---- gxz and zlib

inline std::string zlibStream(const std::string& data, int windowBits = 15, int level = Z_BEST_COMPRESSION)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string gzipStream(const std::string& data)
{
    return zlibStream(data, 15 + 16);
}

/** The GXZp key stream: 1,024 zero words enciphered with the key parts. */
inline std::vector<uint32_t> gxzKeyStream(const uint32_t parts[4])
{
    std::vector<uint32_t> stream(1024, 0);
    xxteaWords(stream, parts, true);
    return stream;
}

/** XORs the words of bytes (from the start) in the GXZp pattern: 512 words, then every 64th. */
inline void gxzCipherWords(std::string& bytes, size_t start, const uint32_t parts[4])
{
    const std::vector<uint32_t> stream = gxzKeyStream(parts);
    const size_t words = (bytes.size() - start) / 4;
    size_t index = 0;
    const auto apply = [&](size_t w) {
        const uint32_t value = readLe32(bytes, start + 4 * w) ^ stream[index++ % 1024];
        bytes.replace(start + 4 * w, 4, le32(value));
    };
    for (size_t w = 0; w < words && w < 512; ++w)
        apply(w);
    for (size_t w = 512; w < words; w += 64)
        apply(w);
}

/** A gxz file: "GXZ!" plain, or "GXZp" enciphered with the key parts; header fields may be overridden. */
inline std::string gxzFile(const std::string& data, const uint32_t* keyParts = nullptr, uint16_t version = 0,
                           uint16_t type = 0, std::optional<uint32_t> declared = std::nullopt)
{
    std::string file = std::string(keyParts ? "GXZp" : "GXZ!") + be16(type) + be16(version) + be32(0) +
                       be32(declared.value_or(static_cast<uint32_t>(data.size()))) + zlibStream(data);
    if (keyParts != nullptr)
        gxzCipherWords(file, 12, keyParts);
    return file;
}

// ---- Zip archives

/** One member; declaredSize stores the member raw with that uncompressed size, to build lying archives. */
struct ZipMember {
    std::string name;
    std::string bytes;
    std::optional<uint64_t> declaredSize;
};

inline bool writeZip(const std::string& path, const std::vector<ZipMember>& members)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return false;
    bool ok = true;
    for (const ZipMember& member : members) {
        zip_fileinfo info{};
        const bool raw = member.declaredSize.has_value();
        ok = ok && zipOpenNewFileInZip2_64(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           raw ? 0 : Z_DEFLATED, raw ? 0 : Z_BEST_SPEED, raw ? 1 : 0,
                                           1) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, member.bytes.data(), static_cast<unsigned>(member.bytes.size())) == ZIP_OK;
        if (raw) {
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(member.bytes.data()),
                                    static_cast<uInt>(member.bytes.size()));
            ok = ok && zipCloseFileInZipRaw64(zip, *member.declaredSize, crc) == ZIP_OK;
        } else {
            ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
        }
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace gx::test::packer
