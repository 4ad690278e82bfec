#pragma once
// ZipUtils: inflation of zlib and gzip data in memory and the gxz wrapper, plain ("GXZ!") or enciphered ("GXZp").

#include <cstdint>

namespace gx {

/** Static inflate and gxz operations; results are memory-pool blocks the caller releases with MemoryPool::free. */
class ZipUtils {
public:
    /** The output size above which inflation fails unless the caller gives another limit (50 MiB). */
    static constexpr int64_t kDefaultInflateLimit = 52428800;
    /** The first output block size of inflateMemory (256 KiB). */
    static constexpr int64_t kDefaultInflateHint = 262144;

    /** Inflates a zlib or gzip stream into a new block (possibly larger, no terminator); its length, or 0 and null. */
    static int64_t inflateMemoryWithHint(const unsigned char* in, int64_t inLength, unsigned char** out,
                                         int64_t outLengthHint, int64_t outLengthLimit = kDefaultInflateLimit);
    /** inflateMemoryWithHint with the 256 KiB hint. */
    static int64_t inflateMemory(const unsigned char* in, int64_t inLength, unsigned char** out);
    /** The worker of both: a zlib status (0 on success; Z_BUF_ERROR for truncated or over-limit data). */
    static int inflateMemoryWithHintInternal(const unsigned char* in, int64_t inLength, unsigned char** out,
                                             int64_t* outLength, int64_t outLengthHint,
                                             int64_t outLengthLimit = kDefaultInflateLimit);

    /** True for at least 2 bytes starting 0x1F 0x8B. */
    static bool isGZipBuffer(const unsigned char* buffer, int64_t length);
    /** True for at least 16 bytes starting "GXZ!" or "GXZp". */
    static bool isGXZBuffer(const unsigned char* buffer, int64_t length);
    /** Unpacks gxz data into a new block; the header's length, or -1 and null. Deciphers "GXZp" input in place. */
    static int64_t inflateGXZBuffer(unsigned char* buffer, int64_t length, unsigned char** out);

    /** Sets the four "GXZp" key parts; equal parts keep the current key stream. */
    static void setPvrEncryptionKey(uint32_t keyPart1, uint32_t keyPart2, uint32_t keyPart3, uint32_t keyPart4);
    /** Deciphers wordCount words in place: the first 512, then every 64th. */
    static void decodeEncodedPvr(uint32_t* data, int64_t wordCount);
};

namespace detail {
/** How many times the "GXZp" key stream has been built in this process. */
uint64_t gxzKeyStreamBuildCount();
} // namespace detail

} // namespace gx
