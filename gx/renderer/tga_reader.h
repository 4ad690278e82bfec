#pragma once
// The TGA reader: uncompressed and run-length true-colour and grey TGA files into a record of pixels.

#include <cstdint>

namespace gx {

/** Outcome of reading a TGA file. */
enum
{
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    TGA_ERROR_READING_FILE = 2,
    TGA_ERROR_INDEXED_COLOR = 3,
    TGA_ERROR_MEMORY = 4,
    TGA_ERROR_COMPRESSED_FILE = 5,
};

/** A read TGA file: rows as delivered (see tgaLoadBuffer), pixels with R and B in place for 24 and 32 bits. */
struct tImageTGA
{
    int32_t status = TGA_OK;
    uint8_t type = 0;       ///< 2 true colour, 3 grey, 10 run-length true colour
    uint8_t pixelDepth = 0; ///< bits per pixel
    int16_t width = 0;
    int16_t height = 0;
    uint8_t* imageData = nullptr; ///< width × height × pixelDepth / 8 bytes from the memory pool; owned
    int32_t flipped = 0;
};

/** Reads TGA bytes into a new record (free it with tgaDestroy); null for a null buffer. The status says whether
 *  imageData holds the pixels. Rows of files whose descriptor has bit 5 set are reversed. */
tImageTGA* tgaLoadBuffer(const uint8_t* buffer, int64_t size);

/** Reads a file through the file utilities and tgaLoadBuffer; null when it cannot be read. */
tImageTGA* tgaLoad(const char* filename);

/** Frees the record and its pixels; null is ignored. */
void tgaDestroy(tImageTGA* info);

} // namespace gx
