/*
 * Turns encoded or raw image bytes into a pixel buffer that the Image owns and returns to
 * MemoryPool. File loads go through initWithImageData, which removes one gxz or gzip layer, and
 * then decodeRecognised, which picks a decoder from the leading bytes and tries TGA when nothing
 * matches. The PNG and JPEG libraries report errors by longjmp, so their decoding sits in plain
 * functions that fill a Decoded, and the Image methods take its buffer only after success. The
 * size limits in detail are checked before pixels are allocated for those two formats.
 */
#include "gx/renderer/image.h"

#include "gx/files/zip_utils.h"
#include "gx/renderer/internal/image_readers.h"
#include "gx/renderer/tga_reader.h"
#include "gx/director/configuration.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"

#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace gx {

namespace {

using PixelFormat = Texture2D::PixelFormat;

// Read at the moment a PNG is decoded, so a change does not touch images already loaded.
bool s_pngPremultipliedAlphaEnabled = true;

// Stands in while the configuration reports no positive maximum texture size.
constexpr int kFallbackMaxSide = 16384;
// The most bytes deflate gives for one byte of input.
constexpr uint64_t kDeflateMostPerByte = 1032;

// What a decoder hands back; it lives outside the function that calls setjmp, so a longjmp cannot
// leave it indeterminate.
struct Decoded
{
    // Set as soon as it is allocated, so after a failed decode the caller can still free it.
    unsigned char* data = nullptr;
    int64_t dataLen = 0;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::NONE;
    // Pointers to the start of each row inside data, as png_read_image wants them; the caller
    // frees this table on success and on failure.
    png_bytep* rows = nullptr;
    // libjpeg's format_message gets no buffer size and may write up to JMSG_LENGTH_MAX characters,
    // so the array must never be shorter than that.
    char message[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200] = {};
    // libpng reports why a header is invalid as a warning before its error.
    char warning[200] = {};
};

// The texture table's entry for the format; null for NONE, AUTO and the formats it does not list.
const Texture2D::PixelFormatInfo* formatInfo(PixelFormat format)
{
    const auto& table = Texture2D::getPixelFormatInfoMap();
    const auto found = table.find(format);
    return found == table.end() ? nullptr : &found->second;
}

bool startsWith(const unsigned char* data, int64_t len, int64_t offset, const char* text, int64_t textLen)
{
    // The length is tested before memcmp, so nothing past the data is read: "WEBP" at offset 8
    // needs at least 12 bytes. The text length is passed in because some signatures contain zero
    // bytes, where strlen would stop early.
    return len >= offset + textLen && std::memcmp(data + offset, text, static_cast<size_t>(textLen)) == 0;
}

// The first rule that matches wins; a header longer than the data never matches.
Image::Format detectFormat(const unsigned char* data, int64_t len)
{
    static const unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (len >= 9 && std::memcmp(data, kPngSignature, 8) == 0)
        return Image::Format::PNG;
    if (len >= 5 && data[0] == 0xFF && data[1] == 0xD8)
        return Image::Format::JPG;
    if (len >= 5 && (startsWith(data, len, 0, "II\x2A\x00", 4) || startsWith(data, len, 0, "MM\x00\x2A", 4)))
        return Image::Format::TIFF;
    if (len >= 13 && startsWith(data, len, 0, "RIFF", 4) && startsWith(data, len, 8, "WEBP", 4))
        return Image::Format::WEBP;
    // The tag sits at byte 44 in one header layout and at byte 0 in the other; 52 bytes are
    // required for both.
    if (len >= 52 && (startsWith(data, len, 44, "PVR!", 4) || startsWith(data, len, 0, "PVR\x03", 4)))
        return Image::Format::PVR;
    if (detail::isPkmHeader(data, len))
        return Image::Format::ETC;
    if (startsWith(data, len, 0, "DDS", 3))
        return Image::Format::S3TC;
    if (startsWith(data, len, 1, "KTX", 3))
        return Image::Format::ATITC;
    // Not yet a failure: decodeRecognised goes on to try the data as TGA, which has no leading
    // signature to test here.
    return Image::Format::UNKNOWN;
}

// ---- PNG

struct PngSource
{
    // Borrowed from the caller of decodePng; it has to stay alive until decoding ends.
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngReadCallback(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // The offset never passes the size, so the subtraction cannot wrap, whereas adding length to
    // the offset could overflow.
    if (length > source->size - source->offset)
        png_error(png, "pngReaderCallback failed");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void pngError(png_structp png, png_const_charp message)
{
    // libpng requires that an error handler does not return. The message is copied out first
    // because the jump abandons the frames that raised it.
    auto* decoded = static_cast<Decoded*>(png_get_error_ptr(png));
    std::snprintf(decoded->message, sizeof decoded->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message)
{
    auto* decoded = static_cast<Decoded*>(png_get_error_ptr(png));
    // Only the first warning is kept, as later ones may merely follow from it.
    if (decoded->warning[0] == '\0')
        std::snprintf(decoded->warning, sizeof decoded->warning, " (%s)", message);
}

// Plain C inside: a libpng error jumps back here past every frame in between.
bool decodePng(const unsigned char* bytes, size_t size, Decoded* out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, out, pngError, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{bytes, size, 0};
    // Every later png_error lands here. The two library structs are freed, but whatever is already
    // in out stays for the caller to free. The variables png and info are not reassigned between
    // setjmp and a jump, so they still hold valid values.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // A few bytes of header may declare gigabytes of pixels: libpng refuses larger sides itself.
    const auto side = static_cast<png_uint_32>(detail::maxImageSide());
    png_set_user_limits(png, side, side);
    png_set_read_fn(png, &source, pngReadCallback);
    png_read_info(png, info);

    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    // Deflate gives at most 1032 bytes for one: a file too short to fill the rows (each with its filter byte) even
    // so is refused before they are allocated, as a few bytes could otherwise claim a gigabyte.
    const uint64_t storedBytes =
        (static_cast<uint64_t>(png_get_rowbytes(png, info)) + 1) * static_cast<uint64_t>(out->height);
    // For 1000 x 1000 RGBA at 8 bits, a row takes 4001 bytes with its filter byte, 4,001,000 in
    // all; divided by 1032 that is 3876, so a file of 3875 bytes or fewer is refused.
    if (storedBytes / kDeflateMostPerByte > size)
        png_error(png, "the data is too short for the image size");
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    // The conversions from here on reduce each input to 8 bits per channel in one of the four
    // colour types mapped below. A palette image becomes RGB888, or RGBA8888 if it has a tRNS
    // chunk; a 2-bit gray image becomes I8.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    png_set_interlace_handling(png);
    // Has to follow the conversions above: from here the colour type and row size describe the
    // converted pixels, and the buffer is sized from them.
    png_read_update_info(png, info);

    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
        out->format = PixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        out->format = PixelFormat::AI88;
        break;
    case PNG_COLOR_TYPE_RGB:
        out->format = PixelFormat::RGB888;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        out->format = PixelFormat::RGBA8888;
        break;
    default:
        break;
    }

    const size_t rowBytes = png_get_rowbytes(png, info);
    const size_t height = static_cast<size_t>(out->height);
    // The second test caps the buffer at 8 bytes per pixel, which together with the side limit
    // bounds the multiplication below.
    if (!detail::imageSizeAllowed(out->width, out->height) || rowBytes > static_cast<size_t>(out->width) * 8)
        png_error(png, "image size not allowed");
    out->dataLen = static_cast<int64_t>(rowBytes * height);
    // Stored in out rather than in a local, because an error while reading rows jumps out of this
    // function and a local pointer would be lost.
    out->data = static_cast<unsigned char*>(MemoryPool::allocate(rowBytes * height));
    out->rows = static_cast<png_bytep*>(MemoryPool::allocate(sizeof(png_bytep) * height));
    if (!out->data || !out->rows)
        png_error(png, "out of memory");
    for (size_t row = 0; row < height; ++row)
        out->rows[row] = out->data + row * rowBytes;
    png_read_image(png, out->rows);
    // Reads the chunks after the pixels; an error raised there still fails the whole decode.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- JPEG

struct JpegError
{
    // Must stay the first member: libjpeg only knows this part, and jpegErrorExit casts its
    // address back to the whole JpegError.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    Decoded* decoded;
};

void jpegErrorExit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->decoded->message);
    // libjpeg's error_exit must not return to the library, so control goes back to the setjmp in
    // decodeJpg.
    std::longjmp(error->jump, 1);
}

// Corrupt-data warnings are the library's to recover from; they are not printed.
void jpegOutputMessage(j_common_ptr) {}

bool decodeJpg(const unsigned char* bytes, size_t size, Decoded* out)
{
    jpeg_decompress_struct cinfo;
    JpegError error;
    error.decoded = out;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    error.pub.output_message = jpegOutputMessage;
    // Armed before the first library call that can fail, since jpegErrorExit jumps here. Pixels
    // already allocated remain in out->data for the caller.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // The header alone gives the size, so an oversized image is turned away before decompression
    // starts or its pixels are allocated.
    if (!detail::imageSizeAllowed(cinfo.image_width, cinfo.image_height)) {
        std::snprintf(out->message, sizeof out->message, "size %u x %u not allowed", cinfo.image_width,
                      cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Grayscale keeps one byte per pixel; the other colour spaces are requested as three-byte RGB.
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        out->format = PixelFormat::I8;
    } else {
        // CMYK and YCCK cannot become RGB: the library refuses, and the call fails.
        cinfo.out_color_space = JCS_RGB;
        out->format = PixelFormat::RGB888;
    }
    // The output width, height and component count used below are final only after this call.
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(cinfo.output_components);
    out->dataLen = static_cast<int64_t>(rowBytes * cinfo.output_height);
    out->data = static_cast<unsigned char*>(MemoryPool::allocate(rowBytes * cinfo.output_height));
    if (!out->data) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // jpeg_read_scanlines advances output_scanline itself, which ends the loop. With 100 RGB
    // pixels per row, rowBytes is 300 and scanline 2 is written from byte 600.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->data + static_cast<size_t>(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // Not finished on purpose: trailing markers are of no interest.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

// ---- Limits shared by the readers

namespace detail {

int maxImageSide()
{
    const int gathered = Configuration::getInstance()->getMaxTextureSize();
    return gathered > 0 ? gathered : kFallbackMaxSide;
}

// Both sides may equal the limit. The 64-bit parameters let unsigned 32-bit header values arrive
// without turning negative.
bool imageSizeAllowed(int64_t width, int64_t height)
{
    const int64_t side = maxImageSide();
    return width > 0 && height > 0 && width <= side && height <= side;
}

// Returns false in every case, so a caller can log and fail in one return statement. Text beyond
// 255 characters is cut.
bool rejectImage(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    gx::log("Image: %s", line);
    return false;
}

} // namespace detail

// ---- Image

Image::Image() = default;

Image::~Image()
{
    releasePixels();
}

// Frees the pixels under one of two ownership schemes: with m_unpack set each mipmap level has a
// buffer of its own, otherwise m_data is the only one freed. The fields are then cleared, so a
// later call or the destructor does not free the same buffers again. The PNG, JPEG, TGA and raw
// loaders call it just before installing a new buffer, which lets an Image be initialised more
// than once.
void Image::releasePixels()
{
    if (m_unpack) {
        // Level 0's buffer is also m_data.
        for (int i = 0; i < m_numberOfMipmaps; ++i)
            MemoryPool::free(m_mipmaps[i].address);
    } else {
        MemoryPool::free(m_data);
    }
    m_data = nullptr;
    m_dataLen = 0;
    m_unpack = false;
    m_numberOfMipmaps = 0;
    for (MipmapInfo& level : m_mipmaps)
        level = MipmapInfo();
}

bool Image::initWithImageFile(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    // The resolved path is stored before reading, so it is set even when the file turns out to be
    // empty or unreadable.
    m_filePath = files->fullPathForFilename(path);
    allocator::PooledBuffer bytes = files->getBufferFromFile(m_filePath);
    if (bytes.empty())
        return false;
    return initWithImageData(bytes.data(), static_cast<int64_t>(bytes.size()));
}

bool Image::initWithImageFileThreadSafe(const FileUtils::FileEntry& entry)
{
    // The entry already carries its full path, so the name lookup that initWithImageFile makes is
    // not needed.
    m_filePath = entry.fullPath;
    allocator::PooledBuffer bytes = FileUtils::getInstance()->getBufferFromEntry(entry);
    if (bytes.empty())
        return false;
    return initWithImageData(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Removes at most one compression layer: the inflated bytes go straight to decodeRecognised, which
// does not look for another. The caller keeps ownership of data.
bool Image::initWithImageData(const unsigned char* data, int64_t dataLen)
{
    if (!data || dataLen <= 0)
        return false;

    unsigned char* unwrapped = nullptr;
    int64_t unwrappedLen = 0;
    if (ZipUtils::isGXZBuffer(data, dataLen)) {
        // Enciphered gxz is deciphered in place, so it works on a copy: the caller's bytes stay as they are.
        unsigned char* copy = static_cast<unsigned char*>(MemoryPool::allocate(static_cast<size_t>(dataLen)));
        if (!copy)
            return false;
        std::memcpy(copy, data, static_cast<size_t>(dataLen));
        unwrappedLen = ZipUtils::inflateGXZBuffer(copy, dataLen, &unwrapped);
        MemoryPool::free(copy);
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        unwrappedLen = ZipUtils::inflateMemory(data, dataLen, &unwrapped);
    } else {
        return decodeRecognised(data, dataLen);
    }
    // Covers both inflate calls, including one that leaves a buffer but reports no length; that
    // buffer is freed as well.
    if (!unwrapped || unwrappedLen <= 0) {
        MemoryPool::free(unwrapped);
        return detail::rejectImage("compressed image data does not inflate");
    }
    // The inflated bytes are freed right after this call, so a decoder must not keep pointers into
    // them.
    const bool ok = decodeRecognised(unwrapped, unwrappedLen);
    MemoryPool::free(unwrapped);
    return ok;
}

bool Image::decodeRecognised(const unsigned char* data, int64_t dataLen)
{
    m_fileType = detectFormat(data, dataLen);
    switch (m_fileType) {
    case Format::PNG:
        return initWithPngData(data, dataLen);
    case Format::JPG:
        return initWithJpgData(data, dataLen);
    case Format::TIFF:
    case Format::WEBP:
        return detail::rejectImage("TIFF and WebP images are not decoded");
    case Format::PVR:
        return initWithPVRData(data, dataLen);
    case Format::ETC:
        return initWithETCData(data, dataLen);
    case Format::S3TC:
        return initWithS3TCData(data, dataLen);
    case Format::ATITC:
        return initWithATITCData(data, dataLen);
    default:
        break;
    }
    // Reached for data without a known signature. The loader's status decides whether it really
    // was TGA; a null result fails without a log line.
    tImageTGA* tga = tgaLoadBuffer(data, dataLen);
    bool ok = false;
    if (!tga)
        ok = false;
    else if (tga->status == TGA_OK)
        ok = initWithTGAData(tga);
    else
        detail::rejectImage("data is not a readable image (TGA status %d)", tga->status);
    // On success initWithTGAData has taken the pixels and cleared imageData, so this does not free
    // what the Image now holds.
    tgaDestroy(tga);
    return ok;
}

bool Image::initWithPngData(const unsigned char* data, int64_t dataLen)
{
    // The length test comes first because png_sig_cmp reads eight bytes.
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    Decoded decoded;
    const bool ok = decodePng(data, static_cast<size_t>(dataLen), &decoded);
    // The row table only served the decoder; the pixels it points to are a separate buffer.
    MemoryPool::free(decoded.rows);
    m_width = decoded.width;
    m_height = decoded.height;
    m_renderFormat = decoded.format;
    if (!ok) {
        MemoryPool::free(decoded.data);
        return detail::rejectImage("PNG not decoded: %s%s", decoded.message, decoded.warning);
    }
    // Old pixels go only once the new ones are complete.
    releasePixels();
    m_data = decoded.data;
    m_dataLen = decoded.dataLen;
    // The buffer, length and format must be set by now, because premultiplyAlpha works on those
    // members. Gray with alpha (AI88) is left as decoded.
    if (m_renderFormat == PixelFormat::RGBA8888) {
        if (s_pngPremultipliedAlphaEnabled)
            premultiplyAlpha();
        else
            m_hasPremultipliedAlpha = true;
    }
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, int64_t dataLen)
{
    Decoded decoded;
    const bool ok = decodeJpg(data, static_cast<size_t>(dataLen), &decoded);
    m_width = decoded.width;
    m_height = decoded.height;
    m_renderFormat = decoded.format;
    if (!ok) {
        MemoryPool::free(decoded.data);
        return detail::rejectImage("JPEG not decoded: %s", decoded.message);
    }
    // The Image takes over the decoder's buffer here without a copy, so decoded.data must not be
    // freed after this point.
    releasePixels();
    m_data = decoded.data;
    m_dataLen = decoded.dataLen;
    return true;
}

bool Image::initWithTGAData(tImageTGA* tgaData)
{
    PixelFormat format = PixelFormat::NONE;
    // Type 3 is uncompressed grayscale and is accepted only at 8 bits. For other types the depth
    // alone picks the format, and a depth not listed is rejected before the current pixels are
    // released.
    if (tgaData->type == 3) {
        if (tgaData->pixelDepth == 8)
            format = PixelFormat::I8;
    } else if (tgaData->pixelDepth == 32) {
        format = PixelFormat::RGBA8888;
    } else if (tgaData->pixelDepth == 24) {
        format = PixelFormat::RGB888;
    } else if (tgaData->pixelDepth == 16) {
        format = PixelFormat::RGB5A1;
    }
    if (format == PixelFormat::NONE)
        return detail::rejectImage("TGA of type %d and depth %d has no pixel format", tgaData->type,
                                   tgaData->pixelDepth);
    releasePixels();
    m_renderFormat = format;
    m_width = tgaData->width;
    m_height = tgaData->height;
    m_data = tgaData->imageData;
    // Widened to 64 bits before multiplying. A 64 x 32 image at 16 bits gives 64 * 32 * 16 / 8 =
    // 4096 bytes.
    m_dataLen = static_cast<int64_t>(m_width) * m_height * tgaData->pixelDepth / 8;
    // Replaces the UNKNOWN that detectFormat returned, now that the data has proved to be TGA.
    m_fileType = Format::TGA;
    // The pixels now belong to the Image; without this, tgaDestroy would still see them as its
    // own.
    tgaData->imageData = nullptr;
    return true;
}

// Copies RGBA pixels at four bytes each, so a 2 x 3 image needs at least 24 bytes. Longer input is
// accepted and the excess ignored; the bits-per-component argument has no effect.
bool Image::initWithRawData(const unsigned char* data, int64_t dataLen, int width, int height,
                            int /*bitsPerComponent*/, bool preMulti)
{
    if (width <= 0 || height <= 0 || !data)
        return false;
    const size_t byteCount = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // A buffer shorter than the pixels it claims would be read past its end.
    if (dataLen < 0 || static_cast<uint64_t>(dataLen) < byteCount)
        return false;
    auto* pixels = static_cast<unsigned char*>(MemoryPool::allocate(byteCount));
    if (!pixels)
        return false;
    std::memcpy(pixels, data, byteCount);
    // The checks there repeat those already passed here, so the call succeeds and the copy always
    // gets an owner.
    return initWithRawDataNoCopy(pixels, static_cast<int64_t>(byteCount), width, height, 8, preMulti);
}

// Takes ownership of data only when it returns true; on false the caller still has to free it. The
// buffer must come from MemoryPool, because releasePixels gives it back there.
bool Image::initWithRawDataNoCopy(unsigned char* data, int64_t dataLen, int width, int height,
                                  int /*bitsPerComponent*/, bool preMulti)
{
    if (width <= 0 || height <= 0 || !data)
        return false;
    const uint64_t byteCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    if (dataLen < 0 || static_cast<uint64_t>(dataLen) < byteCount)
        return false;
    releasePixels();
    m_data = data;
    // Records the size the pixels need, not the length passed in, so the alpha loops stop at the
    // last pixel.
    m_dataLen = static_cast<int64_t>(byteCount);
    m_width = width;
    m_height = height;
    m_renderFormat = PixelFormat::RGBA8888;
    m_hasPremultipliedAlpha = preMulti;
    return true;
}

bool Image::hasAlpha() const
{
    const Texture2D::PixelFormatInfo* info = formatInfo(m_renderFormat);
    return info && info->alpha;
}

bool Image::isCompressed() const
{
    const Texture2D::PixelFormatInfo* info = formatInfo(m_renderFormat);
    return info && info->compressed;
}

// Zero means the format table has no entry for the current format, so check it before dividing by
// it.
int Image::getBitPerPixel() const
{
    const Texture2D::PixelFormatInfo* info = formatInfo(m_renderFormat);
    return info ? info->bpp : 0;
}

// Scales the colour bytes in place by (alpha + 1) / 256, which avoids a division yet keeps opaque
// pixels exact: 200 at alpha 255 stays 200, at 128 becomes 200 * 129 >> 8 = 100, and at 0 becomes
// 0. There is no check for pixels already multiplied, so a second call darkens them again.
void Image::premultiplyAlpha()
{
    if (m_renderFormat != PixelFormat::RGBA8888 || !m_data)
        return;
    const int64_t pixelCount = m_dataLen / 4;
    for (int64_t i = 0; i < pixelCount; ++i) {
        unsigned char* p = m_data + i * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<unsigned char>((p[c] * (a + 1)) >> 8);
    }
    m_hasPremultipliedAlpha = true;
}

// Divides the colour bytes by alpha in place. Rounding up makes up for the truncation in
// premultiplyAlpha: 100 at alpha 128 gives 199.2, stored as 200. The round trip is not exact for
// every value, since low alpha keeps few distinct levels.
void Image::reversePremultipliedAlpha()
{
    if (m_renderFormat != PixelFormat::RGBA8888 || !m_data)
        return;
    const int64_t pixelCount = m_dataLen / 4;
    for (int64_t i = 0; i < pixelCount; ++i) {
        unsigned char* p = m_data + i * 4;
        const unsigned a = p[3];
        // Avoids dividing by zero; the colour of a fully transparent pixel cannot be recovered and
        // stays as it is.
        if (a == 0)
            continue;
        for (int c = 0; c < 3; ++c) {
            const float value = std::ceil(static_cast<float>(p[c]) * 255.0f / static_cast<float>(a));
            // A colour byte larger than its alpha would exceed the range, such as 200 at alpha 100
            // giving 510, so it is capped at 255 before the cast.
            p[c] = static_cast<unsigned char>(value > 255.0f ? 255.0f : value);
        }
    }
    m_hasPremultipliedAlpha = false;
}

void Image::setPNGPremultipliedAlphaEnabled(bool enabled)
{
    s_pngPremultipliedAlphaEnabled = enabled;
}

} // namespace gx
