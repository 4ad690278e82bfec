#pragma once
// The XXTEA block cipher on 32-bit words, shared by the byte-array framing and the gxz key stream.

#include <cstdint>

namespace gx::detail {

/** Enciphers count words in place (nothing happens for fewer than 2). */
void xxteaEncipherWords(uint32_t* words, uint32_t count, const uint32_t key[4]);
/** Deciphers count words in place (nothing happens for fewer than 2). */
void xxteaDecipherWords(uint32_t* words, uint32_t count, const uint32_t key[4]);

} // namespace gx::detail
