/*
 * Tests inflating zlib and gzip streams, recognising packed buffers, and unpacking GXZ files,
 * whose enciphered kind uses a key stream derived from four key words. Streams are built by the
 * test packer and the output is compared with the source data. The key and the count of key stream
 * builds are shared by the whole process, so a test that needs a key sets its own first and
 * compares build counts only as differences. The two helpers wrap the raw calls and check that
 * length and pointer agree.
 */
#include "gx/files/zip_utils.h"

#include "gx/base/memory_pool.h"
#include "tests/files/resource_packer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

namespace packer = test::packer;
using packer::noise;
using packer::prose;

// Inflated blocks belong to the caller and are returned to MemoryPool, which allocated them.
struct PoolFree {
    void operator()(unsigned char* block) const { MemoryPool::free(block); }
};
using PoolBlock = std::unique_ptr<unsigned char, PoolFree>;

// Unlike a std::string, the vector has no NUL behind its last byte, so a memory checker can notice
// a read past the end.
std::vector<unsigned char> bytesOf(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Inflates from an exactly sized block; the inflated bytes, or nothing with the result 0.
std::string inflate(const std::string& stream, int64_t hint, int64_t limit = ZipUtils::kDefaultInflateLimit,
                    bool* outOk = nullptr)
{
    std::vector<unsigned char> in = bytesOf(stream);
    // A non-null marker: on failure the call itself must write null, since leaving the pointer
    // alone would not pass.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int64_t length = ZipUtils::inflateMemoryWithHint(in.data(), int64_t(in.size()), &out, hint, limit);
    PoolBlock block(out);
    if (outOk != nullptr)
        *outOk = length > 0 && out != nullptr;
    EXPECT_EQ(length > 0, out != nullptr);
    return out == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(out), size_t(length));
}

// Here failure is -1 and not 0 as in inflate, so the result is handed out separately from the
// bytes.
std::string inflateGxz(const std::string& file, int64_t* outResult)
{
    std::vector<unsigned char> in = bytesOf(file);
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    *outResult = ZipUtils::inflateGXZBuffer(in.data(), int64_t(in.size()), &out);
    PoolBlock block(out);
    EXPECT_EQ(*outResult >= 0, out != nullptr);
    return out == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(out), size_t(*outResult));
}

TEST(ZipUtils, InflatesZlibAndGzipStreamsAlike)
{
    // From a single byte, through noise that hardly compresses, to 600 KiB of text.
    const std::string inputs[] = {"a", prose(1000), noise(5000), prose(600 * 1024)};
    for (const std::string& data : inputs) {
        SCOPED_TRACE(data.size());
        for (const std::string& stream : {packer::zlibStream(data), packer::gzipStream(data)}) {
            std::vector<unsigned char> in = bytesOf(stream);
            unsigned char* out = nullptr;
            const int64_t length = ZipUtils::inflateMemory(in.data(), int64_t(in.size()), &out);
            PoolBlock block(out);
            ASSERT_EQ(length, int64_t(data.size()));
            // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of kilobytes.
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(out), size_t(length)) == data);
        }
    }
}

TEST(ZipUtils, GrowsFromAnyHintUpToTheLimitAndNoFurther)
{
    const std::string data = prose(600 * 1024);
    const std::string stream = packer::zlibStream(data);
    struct Case {
        const char* what;
        // Only a starting size for the output. It may be far too small, zero or absurdly large
        // without changing the result.
        int64_t hint;
        int64_t limit;
        bool inflates;
    };
    // The hint of 1 << 40 is a tebibyte, which must be cut to the limit rather than allocated. The
    // limit is inclusive: output of exactly that size passes, and one byte less refuses it even
    // when the hint matches the data.
    const Case cases[] = {
        {"exact hint", int64_t(data.size()), ZipUtils::kDefaultInflateLimit, true},
        {"one-byte hint", 1, ZipUtils::kDefaultInflateLimit, true},
        {"no hint", 0, ZipUtils::kDefaultInflateLimit, true},
        {"hint past the limit", int64_t(1) << 40, ZipUtils::kDefaultInflateLimit, true},
        {"limit equal to the output", 1000, int64_t(data.size()), true},
        {"limit one byte short", 1000, int64_t(data.size()) - 1, false},
        {"limit one byte short with an exact hint", int64_t(data.size()), int64_t(data.size()) - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        const std::string result = inflate(stream, c.hint, c.limit, &ok);
        EXPECT_EQ(ok, c.inflates);
        // For a refused stream inflate has already checked that no block came back.
        if (c.inflates) {
            EXPECT_TRUE(result == data);
        }
    }
}

TEST(ZipUtils, RefusesTruncatedCorruptAndOversizedStreams)
{
    const std::string data = prose(300 * 1024);
    const std::string zlib = packer::zlibStream(data);
    const std::string gzip = packer::gzipStream(data);
    // 60 MiB of zeros packs into about 60 KiB: a bomb under the default limit.
    const std::string bomb = packer::zlibStream(std::string(60 << 20, '\0'), 15, 1);
    std::string flipped = zlib;
    // XOR with a non-zero value is certain to change the byte.
    flipped[zlib.size() / 2] = char(flipped[zlib.size() / 2] ^ 0x55);
    // The two streams without their endings still hold all the compressed data: only the 4-byte
    // zlib checksum or the 8-byte gzip trailer is gone. Producing the full output is therefore not
    // enough; the stream must also end properly.
    const std::pair<const char*, std::string> cases[] = {
        {"zlib cut in half", zlib.substr(0, zlib.size() / 2)},
        {"zlib without its checksum", zlib.substr(0, zlib.size() - 4)},
        {"gzip without its trailer", gzip.substr(0, gzip.size() - 8)},
        {"gzip header alone", gzip.substr(0, 10)},
        {"corrupt body", flipped},
        {"not compressed at all", noise(4000)},
        {"bomb", bomb},
    };
    for (const auto& [what, stream] : cases) {
        SCOPED_TRACE(what);
        // Starts as true so that the refusal has to clear it.
        bool ok = true;
        EXPECT_EQ(inflate(stream, ZipUtils::kDefaultInflateHint, ZipUtils::kDefaultInflateLimit, &ok), "");
        EXPECT_FALSE(ok);
    }
    // A null input must give 0 and overwrite the marker with null as well.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(ZipUtils, TellsGzipAndGxzBuffersByTheirFirstBytes)
{
    struct Case {
        std::string bytes;
        bool gzip;
        bool gxz;
    };
    // Gzip is told by two bytes. A GXZ buffer needs its four-letter mark and the full 16-byte
    // header: 4 + 11 bytes is too short, 4 + 12 is enough.
    const Case cases[] = {
        {"\x1f", false, false},
        {"\x1f\x8b", true, false},
        {"GXZ!" + std::string(11, '\0'), false, false},
        {"GXZ!" + std::string(12, '\0'), false, true},
        {"GXZp" + std::string(12, '\0'), false, true},
        {"GXZx" + std::string(12, '\0'), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 4));
        const auto* b = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(ZipUtils::isGZipBuffer(b, int64_t(c.bytes.size())), c.gzip);
        EXPECT_EQ(ZipUtils::isGXZBuffer(b, int64_t(c.bytes.size())), c.gxz);
    }
}

TEST(ZipUtils, UnpacksGxzFilesWhoseHeaderTellsTheTruth)
{
    const uint32_t key[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    // Differs from the installed key in a single bit of the last word.
    const uint32_t wrongKey[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444445u};
    // Must come before any GXZp file is opened, since the file itself does not supply the key.
    ZipUtils::setPvrEncryptionKey(key[0], key[1], key[2], key[3]);
    const std::string data = prose(40000);
    const auto n = uint32_t(data.size());
    const std::string plain = packer::gxzFile(data);
    struct Case {
        const char* what;
        std::string file;
        bool opens;
    };
    // GXZ! opens with versions 0 to 2, GXZp with version 0 alone, and both with compression type 0
    // only. The declared size must match the output exactly, so n + 1 and n - 1 both fail.
    // 52428801 is 50 * 1048576 + 1, one byte over the limit.
    const Case cases[] = {
        {"GXZ! version 0", plain, true},
        {"GXZ! version 1", packer::gxzFile(data, nullptr, 1), true},
        {"GXZ! version 2", packer::gxzFile(data, nullptr, 2), true},
        {"GXZp version 0", packer::gxzFile(data, key), true},
        {"GXZ! version 3", packer::gxzFile(data, nullptr, 3), false},
        {"GXZ! compression type 1", packer::gxzFile(data, nullptr, 0, 1), false},
        {"GXZp version 1", packer::gxzFile(data, key, 1), false},
        {"GXZp compression type 1", packer::gxzFile(data, key, 0, 1), false},
        {"GXZp under another key", packer::gxzFile(data, wrongKey), false},
        {"declared one byte more", packer::gxzFile(data, nullptr, 0, 0, n + 1), false},
        {"declared one byte less", packer::gxzFile(data, nullptr, 0, 0, n - 1), false},
        {"declared over 50 MiB", packer::gxzFile(data, nullptr, 0, 0, 52428801u), false},
        {"stream cut", plain.substr(0, plain.size() / 2), false},
        {"header alone", plain.substr(0, 16), false},
        {"15 bytes", plain.substr(0, 15), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t result = 0;
        const std::string unpacked = inflateGxz(c.file, &result);
        EXPECT_EQ(result, c.opens ? int64_t(n) : -1);
        if (c.opens) {
            EXPECT_TRUE(unpacked == data);
        }
    }
}

TEST(ZipUtils, DeciphersTheFirst512WordsThenEvery64th)
{
    const uint32_t key[4] = {0xA1B2C3D4u, 0x01020304u, 0xDEADBEEFu, 0x0BADF00Du};
    ZipUtils::setPvrEncryptionKey(key[0], key[1], key[2], key[3]);
    const std::vector<uint32_t> stream = packer::gxzKeyStream(key);
    // 100 words stay inside the fully enciphered part. 2000 add 24 spaced words, 536 in all. 70000
    // use 512 + 1086 = 1598 key words, more than the 1024 there are, so the stream must start
    // again.
    for (size_t count : {size_t(100), size_t(2000), size_t(70000)}) {
        SCOPED_TRACE(count);
        // Starting from zeros, a deciphered word shows its key word directly and a skipped one
        // stays 0.
        std::vector<uint32_t> words(count, 0);
        ZipUtils::decodeEncodedPvr(words.data(), int64_t(count));
        size_t next = 0;
        for (size_t i = 0; i < count; ++i) {
            const bool deciphered = i < 512 || (i - 512) % 64 == 0;
            // The key position moves on only for deciphered words: word 512 takes key word 512,
            // and word 576 takes 513, not 576.
            ASSERT_EQ(words[i], deciphered ? stream[next++ % 1024] : 0u) << "word " << i;
        }
    }
}

TEST(ZipUtils, BuildsTheKeyStreamOncePerKey)
{
    const auto decodeSome = [] {
        std::vector<uint32_t> words(8, 0);
        ZipUtils::decodeEncodedPvr(words.data(), 8);
        return words;
    };
    ZipUtils::setPvrEncryptionKey(5, 6, 7, 8);
    const std::vector<uint32_t> first = decodeSome();
    // Read after the first decode, when the stream for this key already exists.
    const uint64_t builds = detail::gxzKeyStreamBuildCount();

    // Setting the same key again must not discard the finished stream.
    ZipUtils::setPvrEncryptionKey(5, 6, 7, 8);
    EXPECT_EQ(decodeSome(), first);
    EXPECT_EQ(detail::gxzKeyStreamBuildCount(), builds);

    ZipUtils::setPvrEncryptionKey(5, 6, 7, 9);
    EXPECT_EQ(detail::gxzKeyStreamBuildCount(), builds) << "rebuilt only on the next use";
    // This decode triggers the one rebuild counted below.
    EXPECT_NE(decodeSome(), first);
    EXPECT_EQ(detail::gxzKeyStreamBuildCount(), builds + 1);
}

TEST(ZipUtils, ThreadsMeetingTheFirstGxzpFileShareOneKeyStream)
{
    const uint32_t key[4] = {0x0F1E2D3Cu, 0x4B5A6978u, 0x8796A5B4u, 0xC3D2E1F0u};
    ZipUtils::setPvrEncryptionKey(key[0], key[1], key[2], key[3]);
    // Setting the key builds nothing yet, so the count is taken before the threads race for the
    // first build.
    const uint64_t builds = detail::gxzKeyStreamBuildCount();
    const std::string data = prose(20000);
    const std::string file = packer::gxzFile(data, key);
    // Sized before the threads start, so the references they hold stay valid and each thread
    // writes to its own string.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::string& result : results)
        threads.emplace_back([&file, &result] {
            int64_t length = 0;
            result = inflateGxz(file, &length);
        });
    // The results may be read only after all threads have finished.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& result : results)
        EXPECT_TRUE(result == data);
    // One build for four readers: a thread that arrives during the build must wait for it or share
    // it, not start another.
    EXPECT_EQ(detail::gxzKeyStreamBuildCount(), builds + 1);
}

} // namespace
} // namespace gx
