/*
 * Locates and checks payloads in stored files whose sections end in a 20-byte trailer: a
 * little-endian 32-bit length, then 16 digest bytes. Verification tests the whole file's size and
 * MD5 first, then has extraction locate the section by its lengths, and last compares the
 * payload's MD5 with the trailer's digest. The output parameters are written only on success.
 */
#include "gx/files/repository_file.h"

#include "gx/files/file_utils.h"
#include "gx/files/internal/byte_order.h"
#include "gx/base/data.h"
#include "gx/base/utils.h"

#include <memory>

namespace gx {

namespace {

constexpr int64_t kTrailerSize = 20;
constexpr size_t kDigestSize = 16;

int32_t readLength(const unsigned char* bytes)
{
    return static_cast<int32_t>(detail::loadLittleEndian32(bytes));
}

// Lower-case hex of a trailer's digest bytes.
std::string digestHex(const unsigned char* bytes)
{
    const std::unique_ptr<char[]> hex(utils::bytesToHex(bytes, kDigestSize));
    return hex ? std::string(hex.get()) : std::string();
}

} // namespace

std::optional<RepositorySection> extractRepositorySection(const unsigned char* bytes, int64_t length, int32_t offset)
{
    // Tested first, so a whole-file request succeeds even for empty input with null bytes.
    if (offset == -1)
        return RepositorySection{0, length};
    if (bytes == nullptr || offset < -1 || length <= kTrailerSize)
        return std::nullopt;

    const int64_t n = length;
    int64_t trailerLength = readLength(bytes + n - kTrailerSize);
    int64_t payload = 0;
    if (offset > 0) {
        // A positive offset selects the section that runs to the end of the file: with 190 bytes
        // and offset 120, the payload is 190 - 120 - 20 = 50.
        payload = n - offset - kTrailerSize;
    } else if (n == trailerLength + kTrailerSize) {
        // One section: 120 bytes whose last trailer says 100.
        payload = trailerLength;
    } else {
        // Two sections: payload A, trailer A, payload B, trailer B; A's length is in trailer A.
        payload = n - trailerLength - 2 * kTrailerSize;
        // With payloads of 100 and 50 the file has 190 bytes and the last trailer says 50, so A is
        // 190 - 50 - 40 = 100 bytes, and its own trailer at byte 100 must say so too. The bounds
        // test precedes the read because the computed length comes from file data.
        if (payload >= 1 && n >= payload + kTrailerSize)
            trailerLength = readLength(bytes + payload);
    }
    if (payload < 0 || n < offset || n < payload + kTrailerSize || trailerLength != payload)
        return std::nullopt;
    return RepositorySection{offset, payload};
}

bool verifyRepositoryBytes(const unsigned char* bytes, int64_t length, int64_t expectedSize,
                           const std::string& expectedMd5, int32_t offset, int64_t& outPayloadLength,
                           std::string& outPayloadMd5)
{
    if (length < 0 || length != expectedSize || (bytes == nullptr && length != 0))
        return false;
    if (utils::getMD5Hex(bytes, static_cast<size_t>(length)) != expectedMd5)
        return false;
    if (offset == -1) {
        outPayloadLength = length;
        outPayloadMd5 = expectedMd5;
        return true;
    }

    // The same bounds as extraction: the length read from the file must keep payload and trailer inside it.
    const std::optional<RepositorySection> section = extractRepositorySection(bytes, length, offset);
    if (!section)
        return false;
    const unsigned char* trailer = bytes + section->start + section->length;
    if (readLength(trailer) != section->length)
        return false;
    const std::string payloadMd5 = utils::getMD5Hex(bytes + section->start, static_cast<size_t>(section->length));
    // digestHex returns an empty string when the conversion gives null, so an empty MD5 is refused
    // before it could match one.
    if (payloadMd5.empty() || payloadMd5 != digestHex(trailer + 4))
        return false;
    outPayloadLength = section->length;
    outPayloadMd5 = payloadMd5;
    return true;
}

bool verifyRepositoryFile(const std::string& path, int64_t expectedSize, const std::string& expectedMd5,
                          int32_t offset, int64_t& outPayloadLength, std::string& outPayloadMd5)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileUtils == nullptr)
        return false;
    const Data data = fileUtils->getDataFromFileRaw(path);
    // data stays alive through the call, which reads its bytes by pointer.
    return verifyRepositoryBytes(data.getBytes(), data.getSize(), expectedSize, expectedMd5, offset,
                                 outPayloadLength, outPayloadMd5);
}

} // namespace gx
