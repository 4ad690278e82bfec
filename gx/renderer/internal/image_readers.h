#pragma once
// Limits, failure lines and header checks shared by the image readers of gx/renderer.

#include <cstdint>

namespace gx::detail {

/** The largest side a decoded image may have: the GPU's texture limit once known, else 16384. */
int maxImageSide();

/** True for sides in 1..maxImageSide(); checked before any pixel buffer is allocated. */
bool imageSizeAllowed(int64_t width, int64_t height);

/** Logs "Image: <reason>" for bad input and returns false. */
bool rejectImage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/** True when the first 16 bytes are a PKM header of ETC1 data whose encoded sizes round the sizes up to at most
 *  3 pixels more. */
bool isPkmHeader(const unsigned char* data, int64_t len);

} // namespace gx::detail
