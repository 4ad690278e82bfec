#pragma once
// Little-endian 32-bit words inside byte arrays, the order every stored format of the file layer uses.

#include <cstdint>

namespace gx::detail {

/** The little-endian word at bytes; no alignment needed. */
inline uint32_t loadLittleEndian32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

/** Stores word at bytes, little-endian; no alignment needed. */
inline void storeLittleEndian32(unsigned char* bytes, uint32_t word)
{
    bytes[0] = static_cast<unsigned char>(word);
    bytes[1] = static_cast<unsigned char>(word >> 8);
    bytes[2] = static_cast<unsigned char>(word >> 16);
    bytes[3] = static_cast<unsigned char>(word >> 24);
}

} // namespace gx::detail
