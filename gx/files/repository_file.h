#pragma once
// Stored repository files: sections of payload + 20-byte trailer, their extraction and verification.

#include <cstdint>
#include <optional>
#include <string>

namespace gx {

/** Where a section's payload lies in a stored file's bytes. */
struct RepositorySection {
    int64_t start = 0;
    int64_t length = 0;
};

/** The payload selected by offset (-1 whole, 0 first section, k > 0 the section at k), or nothing when the
 *  trailers do not agree with the length. Digests are not checked. */
std::optional<RepositorySection> extractRepositorySection(const unsigned char* bytes, int64_t length, int32_t offset);

/** Checks stored bytes against the expected size and MD5 hex, then the selected section against its trailer;
 *  on success gives the payload length and its MD5 hex. */
bool verifyRepositoryBytes(const unsigned char* bytes, int64_t length, int64_t expectedSize,
                           const std::string& expectedMd5, int32_t offset, int64_t& outPayloadLength,
                           std::string& outPayloadMd5);

/** verifyRepositoryBytes on the whole file as getDataFromFileRaw reads it (header restored, nothing cut). */
bool verifyRepositoryFile(const std::string& path, int64_t expectedSize, const std::string& expectedMd5,
                          int32_t offset, int64_t& outPayloadLength, std::string& outPayloadMd5);

} // namespace gx
