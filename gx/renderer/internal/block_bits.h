#pragma once
// Little-endian reads and the interpolated-alpha table shared by the block decoders of gx/renderer.

#include <cstdint>

namespace gx::detail {

inline uint32_t readLe16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

inline uint32_t readLe32(const uint8_t* p)
{
    return readLe16(p) | readLe16(p + 2) << 16;
}

inline uint64_t readLe64(const uint8_t* p)
{
    return static_cast<uint64_t>(readLe32(p)) | static_cast<uint64_t>(readLe32(p + 4)) << 32;
}

/** The eight alphas of an interpolated-alpha block: six values in sevenths between the endpoints when a0 > a1
 *  (a0 >= a1 with seventhsWhenEqual), else four in fifths plus 0 and 255; divisions truncate. */
inline void interpolatedAlphaTable(uint8_t a0, uint8_t a1, bool seventhsWhenEqual, uint8_t out[8])
{
    const int e0 = a0;
    const int e1 = a1;
    out[0] = a0;
    out[1] = a1;
    if (e0 > e1 || (seventhsWhenEqual && e0 == e1)) {
        for (int i = 1; i <= 6; ++i)
            out[1 + i] = static_cast<uint8_t>(((7 - i) * e0 + i * e1) / 7);
    } else {
        for (int i = 1; i <= 4; ++i)
            out[1 + i] = static_cast<uint8_t>(((5 - i) * e0 + i * e1) / 5);
        out[6] = 0;
        out[7] = 255;
    }
}

} // namespace gx::detail
