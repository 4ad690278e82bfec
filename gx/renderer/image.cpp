#include "gx/renderer/image.h"

#include "gx/runtime/base/memory_pool.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace gx {

namespace {

using PixelFormat = Texture2D::PixelFormat;

bool s_pngPremultipliedAlphaEnabled = true;
bool s_pvrHaveAlphaPremultiplied = false;

// What a decoder hands back; it lives outside the function that calls setjmp, so a longjmp cannot
// leave it indeterminate.
struct Decoded
{
    unsigned char* data = nullptr;
    int64_t dataLen = 0;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::NONE;
    png_bytep* rows = nullptr;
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
    if (len >= 52 && (startsWith(data, len, 44, "PVR!", 4) || startsWith(data, len, 0, "PVR\x03", 4)))
        return Image::Format::PVR;
    if (startsWith(data, len, 0, "DDS", 3))
        return Image::Format::S3TC;
    if (startsWith(data, len, 1, "KTX", 3))
        return Image::Format::ATITC;
    return Image::Format::UNKNOWN;
}

// ---- PNG

struct PngSource
{
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngReadCallback(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->offset + length > source->size)
        png_error(png, "pngReaderCallback failed");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Plain C inside: a libpng error jumps back here past every frame in between.
bool decodePng(const unsigned char* bytes, size_t size, Decoded* out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{bytes, size, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, pngReadCallback);
    png_read_info(png, info);

    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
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
    out->dataLen = static_cast<int64_t>(rowBytes * height);
    out->data = static_cast<unsigned char*>(MemoryPool::allocate(rowBytes * height));
    out->rows = static_cast<png_bytep*>(MemoryPool::allocate(sizeof(png_bytep) * (height ? height : 1)));
    if (!out->data || !out->rows) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (size_t row = 0; row < height; ++row)
        out->rows[row] = out->data + row * rowBytes;
    png_read_image(png, out->rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- JPEG

struct JpegError
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo)
{
    // The message is formatted, as the library expects, but decoding failures are not logged.
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

bool decodeJpg(const unsigned char* bytes, size_t size, Decoded* out)
{
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        out->format = PixelFormat::I8;
    } else {
        cinfo.out_color_space = JCS_RGB;
        out->format = PixelFormat::RGB888;
    }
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
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->data + static_cast<size_t>(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // Not finished on purpose: trailing markers are of no interest.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

Image::Image() = default;

Image::~Image()
{
    MemoryPool::free(m_data);
}

bool Image::initWithImageData(const unsigned char* data, int64_t dataLen)
{
    if (!data || dataLen <= 0)
        return false;
    // gxz and gzip wrappers, TGA and the compressed containers join with their readers.
    m_fileType = detectFormat(data, dataLen);
    switch (m_fileType) {
    case Format::PNG:
        return initWithPngData(data, dataLen);
    case Format::JPG:
        return initWithJpgData(data, dataLen);
    default:
        return false;
    }
}

bool Image::initWithPngData(const unsigned char* data, int64_t dataLen)
{
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    Decoded decoded;
    const bool ok = decodePng(data, static_cast<size_t>(dataLen), &decoded);
    MemoryPool::free(decoded.rows);
    m_width = decoded.width;
    m_height = decoded.height;
    m_renderFormat = decoded.format;
    if (!ok) {
        MemoryPool::free(decoded.data);
        return false;
    }
    MemoryPool::free(m_data);
    m_data = decoded.data;
    m_dataLen = decoded.dataLen;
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
        return false;
    }
    MemoryPool::free(m_data);
    m_data = decoded.data;
    m_dataLen = decoded.dataLen;
    return true;
}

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
    MemoryPool::free(m_data);
    m_data = pixels;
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

int Image::getBitPerPixel() const
{
    const Texture2D::PixelFormatInfo* info = formatInfo(m_renderFormat);
    return info ? info->bpp : 0;
}

void Image::premultiplyAlpha()
{
    const int64_t pixelCount = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < pixelCount; ++i) {
        unsigned char* p = m_data + i * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<unsigned char>((p[c] * (a + 1)) >> 8);
    }
    m_hasPremultipliedAlpha = true;
}

void Image::setPNGPremultipliedAlphaEnabled(bool enabled)
{
    s_pngPremultipliedAlphaEnabled = enabled;
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    s_pvrHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

} // namespace gx
