#pragma once
// Software decoding of ETC1 texture data into RGB888 or RGB565.

#include <cstdint>

namespace gx {

/** Decodes the ETC1 blocks covering width × height pixels ((width + 3) / 4 across, (height + 3) / 4 down, 8 bytes
 *  each) into output rows of stride bytes: R, G, B with pixelSize 3, RGB565 low byte first with pixelSize 2. Only
 *  pixels inside width × height are written. 0 on success, -1 for another pixel size. */
int etc1DecodeImage(const uint8_t* encoded, uint8_t* output, uint32_t width, uint32_t height, uint32_t pixelSize,
                    uint32_t stride);

} // namespace gx
