#pragma once
// XXTEA byte-array operations: little-endian words, a 16-byte key (zero-padded or cut), the plain length in a
// trailing word. Results are memory-pool blocks with one NUL after them; release them with MemoryPool::free.

#include <cstdint>

namespace gx {

/** Enciphers length bytes with a trailing length word; the block holds 4 x (words + 1) bytes, or null. */
unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t length, const unsigned char* key,
                             uint32_t keyLength, uint32_t* outLength);

/** Deciphers and checks the trailing length word (4k-7 <= m <= 4k-4 for k words); null and 0 when it fails. */
unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t length, const unsigned char* key,
                             uint32_t keyLength, uint32_t* outLength);

} // namespace gx
