#include "gx/base/base64.h"

#include "gx/base/memory_pool.h"
#include "gx/base/problem_log.h"

#include <array>
#include <cstdio>

namespace gx {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kOutside = 0xFF;

constexpr std::array<unsigned char, 256> makeReverseTable()
{
    std::array<unsigned char, 256> table{};
    for (auto& entry : table)
        entry = kOutside;
    for (unsigned char value = 0; value < 64; ++value)
        table[static_cast<unsigned char>(kAlphabet[value])] = value;
    return table;
}

// Built at compile time: decoders on several threads share it without any set-up.
constexpr std::array<unsigned char, 256> kReverse = makeReverseTable();

} // namespace

int base64Decode(const unsigned char* in, uint32_t inLength, unsigned char* out, uint32_t* outLength)
{
    uint32_t written = 0;
    if (!in || !out || inLength == 0) {
        if (outLength)
            *outLength = 0;
        return 0;
    }

    uint32_t accumulator = 0;
    int group = 0;
    bool padded = false;
    for (uint32_t i = 0; i < inLength; ++i) {
        const unsigned char c = in[i];
        if (c == '=') {
            padded = true;
            break;
        }
        const unsigned char value = kReverse[c];
        if (value == kOutside)
            continue;
        accumulator += value;
        if (++group == 4) {
            out[written++] = static_cast<unsigned char>(accumulator >> 16);
            out[written++] = static_cast<unsigned char>(accumulator >> 8);
            out[written++] = static_cast<unsigned char>(accumulator);
            group = 0;
            accumulator = 0;
        } else {
            accumulator <<= 6;
        }
    }

    int errors = 0;
    if (padded) {
        switch (group) {
        case 1:
            std::fputs("base64Decode: encoding incomplete: at least 2 bits missing", stderr);
            errors = 1;
            break;
        case 2:
            out[written++] = static_cast<unsigned char>(accumulator >> 10);
            break;
        case 3:
            out[written++] = static_cast<unsigned char>(accumulator >> 16);
            out[written++] = static_cast<unsigned char>(accumulator >> 8);
            break;
        default:
            break;
        }
    }
    if (outLength)
        *outLength = written;
    return errors;
}

int32_t base64DecodeAlloc(const unsigned char* in, uint32_t inLength, unsigned char** out)
{
    if (!out)
        return 0;
    auto* block = static_cast<unsigned char*>(MemoryPool::allocate(static_cast<size_t>(inLength) / 4 * 3 + 1));
    *out = block;
    if (!block)
        return 0;
    uint32_t length = 0;
    if (base64Decode(in, inLength, block, &length) != 0) {
        detail::writeDiagnosticText("Base64Utils: error decoding");
        MemoryPool::free(block);
        *out = nullptr;
        return 0;
    }
    return static_cast<int32_t>(length);
}

uint32_t base64Encode(const unsigned char* in, uint32_t inLength, char** out)
{
    if (!out)
        return 0;
    // The text's length must fit the 32-bit result; a larger input is refused rather than overrunning the block.
    const uint64_t length = (static_cast<uint64_t>(inLength) + 2) / 3 * 4;
    if (length >= UINT32_MAX) {
        *out = nullptr;
        return 0;
    }
    auto* block = static_cast<char*>(MemoryPool::allocate(static_cast<size_t>(length) + 1));
    *out = block;
    if (block)
        base64EncodeInternal(in, inLength, block);
    return static_cast<uint32_t>(length);
}

void base64EncodeInternal(const unsigned char* in, uint32_t inLength, char* out)
{
    if (!out)
        return;
    if (!in)
        inLength = 0;
    uint32_t i = 0;
    for (; i + 3 <= inLength; i += 3) {
        const uint32_t bits = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        *out++ = kAlphabet[(bits >> 18) & 0x3F];
        *out++ = kAlphabet[(bits >> 12) & 0x3F];
        *out++ = kAlphabet[(bits >> 6) & 0x3F];
        *out++ = kAlphabet[bits & 0x3F];
    }
    const uint32_t rest = inLength - i;
    if (rest > 0) {
        const uint32_t bits = (uint32_t{in[i]} << 16) | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0u);
        *out++ = kAlphabet[(bits >> 18) & 0x3F];
        *out++ = kAlphabet[(bits >> 12) & 0x3F];
        *out++ = rest == 2 ? kAlphabet[(bits >> 6) & 0x3F] : '=';
        *out++ = '=';
    }
    *out = '\0';
}

} // namespace gx
