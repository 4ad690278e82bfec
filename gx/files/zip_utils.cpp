#include "gx/files/zip_utils.h"

#include "gx/files/internal/xxtea_words.h"
#include "gx/base/memory_pool.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

namespace gx {

namespace {

constexpr int kAutoHeaderWindowBits = 15 + 32;
constexpr int kZlibWindowBits = 15;

constexpr int64_t kGxzHeaderSize = 16;
constexpr int64_t kGxzCipherStart = 12;
constexpr int64_t kGxzMaxLength = ZipUtils::kDefaultInflateLimit;

constexpr uint32_t kKeyStreamWords = 1024;
constexpr int64_t kFullyDecodedWords = 512;
constexpr int64_t kDecodeStride = 64;

// The GXZp key parts and the key stream built from them. The mutex keeps two threads that meet their first
// "GXZp" file at once from building (or reading) the stream while the other writes it.
struct GxzKey {
    std::mutex mutex;
    uint32_t parts[4] = {};
    uint32_t stream[kKeyStreamWords] = {};
    bool streamValid = false;
    uint64_t builds = 0;
};

GxzKey& gxzKey()
{
    static GxzKey s_key;
    return s_key;
}

uint16_t readBigEndian16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t readBigEndian32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Deciphers words held as native little-endian bytes, which need not be word-aligned.
void decodeWords(unsigned char* bytes, int64_t wordCount)
{
    if (bytes == nullptr || wordCount <= 0)
        return;
    GxzKey& key = gxzKey();
    std::lock_guard<std::mutex> lock(key.mutex);
    if (!key.streamValid) {
        std::fill(std::begin(key.stream), std::end(key.stream), 0u);
        detail::xxteaEncipherWords(key.stream, kKeyStreamWords, key.parts);
        key.streamValid = true;
        ++key.builds;
    }
    uint32_t index = 0;
    const auto apply = [&](int64_t word) {
        uint32_t value;
        std::memcpy(&value, bytes + word * 4, 4);
        value ^= key.stream[index];
        std::memcpy(bytes + word * 4, &value, 4);
        index = (index + 1) % kKeyStreamWords;
    };
    const int64_t full = std::min(wordCount, kFullyDecodedWords);
    for (int64_t word = 0; word < full; ++word)
        apply(word);
    for (int64_t word = kFullyDecodedWords; word < wordCount; word += kDecodeStride)
        apply(word);
}

// The next output size: doubled, but never past one byte over the limit (which proves the limit exceeded).
size_t grownSize(size_t current, size_t ceiling)
{
    return current > ceiling / 2 ? ceiling : current * 2;
}

} // namespace

int ZipUtils::inflateMemoryWithHintInternal(const unsigned char* in, int64_t inLength, unsigned char** out,
                                            int64_t* outLength, int64_t outLengthHint, int64_t outLengthLimit)
{
    if (out != nullptr)
        *out = nullptr;
    if (outLength != nullptr)
        *outLength = 0;
    if (in == nullptr || out == nullptr || outLength == nullptr || inLength <= 0 || inLength > UINT_MAX ||
        outLengthLimit <= 0)
        return Z_STREAM_ERROR;

    // One byte past the limit lets a stream of exactly the limit finish its trailer.
    const auto ceiling = static_cast<size_t>(std::min<int64_t>(outLengthLimit, int64_t(UINT_MAX) - 1) + 1);
    size_t size = outLengthHint > 0 ? std::min(static_cast<size_t>(outLengthHint), ceiling) : ceiling;
    auto* block = static_cast<unsigned char*>(MemoryPool::allocate(size));
    if (block == nullptr)
        return Z_MEM_ERROR;

    z_stream stream{};
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = block;
    stream.avail_out = static_cast<uInt>(size);
    int status = inflateInit2(&stream, kAutoHeaderWindowBits);
    if (status != Z_OK) {
        MemoryPool::free(block);
        return status;
    }

    for (;;) {
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            status = stream.total_out <= static_cast<uLong>(outLengthLimit) ? Z_OK : Z_BUF_ERROR;
            break;
        }
        if (status == Z_NEED_DICT)
            status = Z_DATA_ERROR;
        if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR)
            break;
        if (stream.avail_out == 0) {
            if (size >= ceiling) {
                status = Z_BUF_ERROR;
                break;
            }
            const size_t grown = grownSize(size, ceiling);
            void* bigger = MemoryPool::reallocate(block, grown);
            if (bigger == nullptr) {
                status = Z_MEM_ERROR;
                break;
            }
            block = static_cast<unsigned char*>(bigger);
            stream.next_out = block + size;
            stream.avail_out = static_cast<uInt>(grown - size);
            size = grown;
            continue;
        }
        // Room left and no stream end: the input ran out, so the stream is truncated.
        if (stream.avail_in == 0 || status == Z_BUF_ERROR) {
            status = Z_BUF_ERROR;
            break;
        }
    }

    const auto produced = static_cast<int64_t>(stream.total_out);
    inflateEnd(&stream);
    if (status != Z_OK) {
        MemoryPool::free(block);
        return status;
    }
    *out = block;
    *outLength = produced;
    return Z_OK;
}

int64_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, int64_t inLength, unsigned char** out,
                                        int64_t outLengthHint, int64_t outLengthLimit)
{
    int64_t length = 0;
    unsigned char* block = nullptr;
    const int status = inflateMemoryWithHintInternal(in, inLength, &block, &length, outLengthHint, outLengthLimit);
    if (status != Z_OK || block == nullptr) {
        MemoryPool::free(block);
        length = 0;
        block = nullptr;
    }
    if (out != nullptr)
        *out = block;
    else
        MemoryPool::free(block);
    return length;
}

int64_t ZipUtils::inflateMemory(const unsigned char* in, int64_t inLength, unsigned char** out)
{
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, int64_t length)
{
    return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isGXZBuffer(const unsigned char* buffer, int64_t length)
{
    return buffer != nullptr && length >= kGxzHeaderSize && std::memcmp(buffer, "GXZ", 3) == 0 &&
           (buffer[3] == '!' || buffer[3] == 'p');
}

int64_t ZipUtils::inflateGXZBuffer(unsigned char* buffer, int64_t length, unsigned char** out)
{
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (!isGXZBuffer(buffer, length) || length - kGxzHeaderSize > int64_t(UINT_MAX))
        return -1;

    const uint16_t type = readBigEndian16(buffer + 4);
    const uint16_t version = readBigEndian16(buffer + 6);
    if (buffer[3] == '!') {
        if (version > 2 || type != 0)
            return -1;
    } else {
        if (version != 0 || type != 0)
            return -1;
        decodeWords(buffer + kGxzCipherStart, (length - kGxzCipherStart) / 4);
    }

    const uint32_t declared = readBigEndian32(buffer + 12);
    if (int64_t(declared) > kGxzMaxLength)
        return -1;
    auto* block = static_cast<unsigned char*>(MemoryPool::allocate(declared == 0 ? 1 : declared));
    if (block == nullptr)
        return -1;

    z_stream stream{};
    stream.next_in = buffer + kGxzHeaderSize;
    stream.avail_in = static_cast<uInt>(length - kGxzHeaderSize);
    stream.next_out = block;
    stream.avail_out = declared;
    bool complete = false;
    if (inflateInit2(&stream, kZlibWindowBits) == Z_OK) {
        // Only a stream that ends exactly at the declared length counts; a short one would hand out garbage.
        complete = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == declared;
        inflateEnd(&stream);
    }
    if (!complete) {
        MemoryPool::free(block);
        return -1;
    }
    *out = block;
    return declared;
}

void ZipUtils::setPvrEncryptionKey(uint32_t keyPart1, uint32_t keyPart2, uint32_t keyPart3, uint32_t keyPart4)
{
    GxzKey& key = gxzKey();
    std::lock_guard<std::mutex> lock(key.mutex);
    const uint32_t parts[4] = {keyPart1, keyPart2, keyPart3, keyPart4};
    for (int i = 0; i < 4; ++i) {
        if (key.parts[i] != parts[i]) {
            key.parts[i] = parts[i];
            key.streamValid = false;
        }
    }
}

void ZipUtils::decodeEncodedPvr(uint32_t* data, int64_t wordCount)
{
    decodeWords(reinterpret_cast<unsigned char*>(data), wordCount);
}

namespace detail {

uint64_t gxzKeyStreamBuildCount()
{
    GxzKey& key = gxzKey();
    std::lock_guard<std::mutex> lock(key.mutex);
    return key.builds;
}

} // namespace detail

} // namespace gx
