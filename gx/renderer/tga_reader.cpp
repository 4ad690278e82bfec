#include "gx/renderer/tga_reader.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/internal/image_readers.h"
#include "gx/base/data.h"
#include "gx/base/memory_pool.h"

#include <cstring>
#include <new>

namespace gx {

namespace {

/*
 * Header (18 bytes, little-endian): 0 image-ID length, 1 colour-map type, 2 image type, 3..4 first colour-map
 * entry, 5..6 colour-map length, 7 colour-map entry bits, 8..11 origin, 12..13 width, 14..15 height, 16 bits per
 * pixel, 17 descriptor. The image ID and any colour map come before the pixels.
 */
constexpr int64_t kHeaderSize = 18;
// The most pixels one run-length packet gives.
constexpr int64_t kMaxRunPixels = 128;

int16_t readLe16(const uint8_t* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

// Run-length packets: a count byte whose top bit marks one pixel repeated (low 7 bits + 1) times, else that
// many literal pixels. Stops at the end of the input or once the image is full.
void decodeRunLength(const uint8_t* in, int64_t inSize, uint8_t* out, int64_t outSize, int pixelBytes)
{
    int64_t inAt = 0;
    int64_t outAt = 0;
    while (inAt < inSize && outAt < outSize) {
        const uint8_t header = in[inAt++];
        const int64_t count = (header & 0x7F) + 1;
        if (header & 0x80) {
            if (inSize - inAt < pixelBytes)
                return;
            for (int64_t i = 0; i < count && outAt < outSize; ++i, outAt += pixelBytes)
                std::memcpy(out + outAt, in + inAt, static_cast<size_t>(pixelBytes));
            inAt += pixelBytes;
        } else {
            int64_t bytes = count * pixelBytes;
            if (bytes > inSize - inAt)
                bytes = (inSize - inAt) / pixelBytes * pixelBytes;
            if (bytes > outSize - outAt)
                bytes = outSize - outAt;
            std::memcpy(out + outAt, in + inAt, static_cast<size_t>(bytes));
            inAt += count * pixelBytes;
            outAt += bytes;
        }
    }
}

int32_t readImage(const uint8_t* buffer, int64_t size, tImageTGA* info)
{
    if (size < 3)
        return TGA_ERROR_MEMORY;
    info->type = buffer[2];
    if (size < kHeaderSize)
        return TGA_ERROR_MEMORY;
    info->width = readLe16(buffer + 12);
    info->height = readLe16(buffer + 14);
    info->pixelDepth = buffer[16];
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;

    if (info->type == 1)
        return TGA_ERROR_INDEXED_COLOR;
    if (info->type != 2 && info->type != 3 && info->type != 10)
        return TGA_ERROR_COMPRESSED_FILE;
    if (!detail::imageSizeAllowed(info->width, info->height)) {
        detail::rejectImage("TGA size %d x %d is not allowed", info->width, info->height);
        return TGA_ERROR_READING_FILE;
    }
    const int depth = info->pixelDepth;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        detail::rejectImage("TGA depth %d is not readable", depth);
        return TGA_ERROR_READING_FILE;
    }

    int64_t start = kHeaderSize + buffer[0];
    if (buffer[1] != 0) {
        const int64_t entries = static_cast<uint16_t>(readLe16(buffer + 5));
        start += entries * ((buffer[7] + 7) / 8);
    }
    const int pixelBytes = depth / 8;
    const int64_t total = static_cast<int64_t>(info->width) * info->height * pixelBytes;
    if (start > size || (info->type != 10 && size - start < total)) {
        detail::rejectImage("TGA pixels run past the data");
        return TGA_ERROR_READING_FILE;
    }
    // A run-length packet of 1 + pixelBytes bytes gives at most 128 pixels: data too short to fill the declared
    // size even so is refused before its buffer is allocated (a few bytes could otherwise claim a gigabyte).
    if (info->type == 10) {
        const int64_t packets = (size - start + pixelBytes) / (1 + pixelBytes);
        if (packets * kMaxRunPixels < static_cast<int64_t>(info->width) * info->height) {
            detail::rejectImage("TGA run-length data of %lld bytes cannot fill %d x %d pixels",
                                static_cast<long long>(size - start), info->width, info->height);
            return TGA_ERROR_READING_FILE;
        }
    }

    // Zeroed, so run-length data that ends early leaves the rest transparent black.
    info->imageData = static_cast<uint8_t*>(MemoryPool::callocate(static_cast<size_t>(total), 1));
    if (!info->imageData)
        return TGA_ERROR_MEMORY;
    if (info->type == 10)
        decodeRunLength(buffer + start, size - start, info->imageData, total, pixelBytes);
    else
        std::memcpy(info->imageData, buffer + start, static_cast<size_t>(total));

    if (pixelBytes >= 3) {
        for (int64_t at = 0; at < total; at += pixelBytes) {
            const uint8_t blue = info->imageData[at];
            info->imageData[at] = info->imageData[at + 2];
            info->imageData[at + 2] = blue;
        }
    }

    if (info->flipped) {
        const size_t rowBytes = static_cast<size_t>(info->width) * pixelBytes;
        auto* row = static_cast<uint8_t*>(MemoryPool::allocate(rowBytes));
        if (!row)
            return TGA_ERROR_MEMORY;
        for (int y = 0; y < info->height / 2; ++y) {
            uint8_t* top = info->imageData + static_cast<size_t>(y) * rowBytes;
            uint8_t* bottom = info->imageData + static_cast<size_t>(info->height - 1 - y) * rowBytes;
            std::memcpy(row, top, rowBytes);
            std::memcpy(top, bottom, rowBytes);
            std::memcpy(bottom, row, rowBytes);
        }
        MemoryPool::free(row);
        info->flipped = 0;
    }
    return TGA_OK;
}

} // namespace

tImageTGA* tgaLoadBuffer(const uint8_t* buffer, int64_t size)
{
    if (!buffer)
        return nullptr;
    void* block = MemoryPool::allocate(sizeof(tImageTGA));
    if (!block)
        return nullptr;
    auto* info = new (block) tImageTGA();
    info->status = readImage(buffer, size, info);
    if (info->status != TGA_OK) {
        MemoryPool::free(info->imageData);
        info->imageData = nullptr;
    }
    return info;
}

tImageTGA* tgaLoad(const char* filename)
{
    if (!filename)
        return nullptr;
    const Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull())
        return nullptr;
    return tgaLoadBuffer(data.getBytes(), data.getSize());
}

void tgaDestroy(tImageTGA* info)
{
    if (!info)
        return;
    MemoryPool::free(info->imageData);
    MemoryPool::free(info);
}

} // namespace gx
