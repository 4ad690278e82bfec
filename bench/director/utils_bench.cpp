// MD5 of a 50 MB buffer through gx::utils::getMD5Hex (OpenSSL) beside a straightforward portable MD5 written
// from the algorithm's description, the baseline that shows why the engine keeps OpenSSL.

#include "gx/base/utils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBufferSize = 50u * 1024u * 1024u;

// ---- Baseline: the plain four-round MD5, one 64-byte block at a time, no tuning.

struct PlainMd5
{
    // Holds the running digest: transform adds each block's result in, and finishHex prints it.
    // Nothing resets it, so one object serves one message.
    uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    // Counts every byte given to update, padding included.
    uint64_t length = 0;
    unsigned char block[64] = {};
    // Stays between 0 and 63 between calls, because update hashes a block as soon as it fills.
    // That is why update can always copy at least one byte.
    size_t used = 0;

    // n must be 1 to 31, since a shift by 32 is undefined; the values in kShifts run from 4 to 23.
    static uint32_t rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

    void transform(const unsigned char* in)
    {
        static const uint32_t kSines[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
        static const int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
        uint32_t words[16];
        // Builds each word low byte first whatever the host's byte order: 01 02 03 04 becomes
        // 0x04030201. The casts come before the shifts so that a high byte never lands in a signed
        // int's sign bit.
        for (int i = 0; i < 16; ++i)
            words[i] = uint32_t(in[i * 4]) | uint32_t(in[i * 4 + 1]) << 8 | uint32_t(in[i * 4 + 2]) << 16 |
                       uint32_t(in[i * 4 + 3]) << 24;
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                // Each round reads all 16 words once, in its own order: here i = 16, 17, 18 gives
                // words 1, 6, 11.
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // The order matters: d is saved before it is overwritten, and b changes only after c
            // has taken its old value.
            const uint32_t next = d;
            d = c;
            c = b;
            b = b + rotate(a + f + kSines[i] + words[g], kShifts[i]);
            a = next;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }

    void update(const unsigned char* data, size_t size)
    {
        length += size;
        while (size > 0) {
            // With 60 bytes held and 100 arriving, the takes are 4, 64 and 32, leaving used at 32.
            const size_t take = std::min(size, sizeof(block) - used);
            std::memcpy(block + used, data, take);
            used += take;
            data += take;
            size -= take;
            if (used == sizeof(block)) {
                transform(block);
                used = 0;
            }
        }
    }

    std::string finishHex()
    {
        // Must be read before the padding, because update adds the padding bytes to length too.
        const uint64_t bits = length * 8;
        const unsigned char one = 0x80;
        const unsigned char zero = 0;
        update(&one, 1);
        // Leaves exactly 8 bytes for the length. A 1000-byte message ends with 40 bytes held, so
        // the marker makes 41 and 15 zeros follow; with 60 held, the zeros first fill and hash
        // that block, then run to 56 in the next.
        while (used != 56)
            update(&zero, 1);
        unsigned char tail[8];
        for (int i = 0; i < 8; ++i)
            tail[i] = static_cast<unsigned char>(bits >> (8 * i));
        update(tail, 8);
        char hex[33];
        // Takes each word low byte first: i = 5 prints bits 8 to 15 of state[1]. Each call's
        // terminator is overwritten by the next pair, and the last one needs the 33rd char.
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", (state[i / 4] >> (8 * (i % 4))) & 0xFF);
        return std::string(hex, 32);
    }
};

std::string plainMd5Hex(const unsigned char* data, size_t size)
{
    PlainMd5 md5;
    md5.update(data, size);
    return md5.finishHex();
}

const std::vector<unsigned char>& buffer()
{
    // Filled once, on the first call, and then shared, so both benchmarks hash the same bytes.
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> out(kBufferSize);
        // The seed must not be zero: the shifts and xors below would then yield only zeros.
        uint32_t x = 2463534242u;
        for (unsigned char& byte : out) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            byte = static_cast<unsigned char>(x);
        }
        return out;
    }();
    return bytes;
}

void BM_Md5_OpenSSL(benchmark::State& state)
{
    // Fetched before the loop, which keeps the fill out of the timing.
    const std::vector<unsigned char>& bytes = buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(gx::utils::getMD5Hex(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Md5_OpenSSL)->Unit(benchmark::kMillisecond);

void BM_Md5_PlainBaseline(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = buffer();
    // 1000 bytes exercise 15 whole blocks, a partial one and the padding, so a wrong baseline is
    // reported instead of timed.
    if (plainMd5Hex(bytes.data(), 1000) != gx::utils::getMD5Hex(bytes.data(), 1000)) {
        state.SkipWithError("the baseline's digest differs from OpenSSL's");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(plainMd5Hex(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Md5_PlainBaseline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
