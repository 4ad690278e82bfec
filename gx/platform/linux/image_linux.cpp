/*
 * Encodes an image's raw 8-bit RGBA or RGB pixels as PNG or JPEG in memory, then replaces the
 * target file with the finished bytes. saveToFile checks the pixels, picks the format from the
 * file name, and makes a converted copy when alpha has to be dropped or divided out. It then hands
 * tightly packed rows to encodePng or encodeJpeg. Both libraries report errors by a jump, so each
 * encoder sets its own landing point and turns the jump into a false result.
 */
#include "gx/renderer/image.h"

#include "gx/files/linux/user_directories_linux.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The device encodes through its image framework; here libpng and libjpeg do, and the file is replaced the way
// the device's atomic write does it: a temporary file beside it, renamed over it once complete.

namespace gx {

namespace {

using PixelFormat = Texture2D::PixelFormat;

void pngWriteCallback(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but libpng must be given a function: with null it falls back to its
// default, which treats the io pointer as a FILE.
void pngFlushCallback(png_structp /*png*/) {}

// Plain C inside: a libpng error jumps back here past every frame in between.
bool encodePng(const unsigned char* pixels, int width, int height, int channels, std::vector<unsigned char>& out)
{
    // Rows are packed without padding: at 5 pixels of 3 channels a row is 15 bytes, so row 2
    // starts at byte 30.
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] = const_cast<png_bytep>(pixels + row * rowBytes);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // The output has to be set before png_write_info, which already emits bytes.
    png_set_write_fn(png, &out, pngWriteCallback, pngFlushCallback);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct JpegError
{
    // Must stay the first member: libjpeg knows only this part, and jpegErrorExit casts its
    // address back to the whole JpegError.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg's own handler ends the process, and this one must not return either, so it jumps back
// into encodeJpeg.
void jpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void jpegSilence(j_common_ptr /*cinfo*/) {}

// RGB rows at the best quality, into memory.
bool encodeJpeg(const unsigned char* pixels, int width, int height, std::vector<unsigned char>& out)
{
    jpeg_compress_struct cinfo;
    JpegError error;
    // jpeg_std_error fills the whole table, so the two overrides come after it, and all of it
    // comes before jpeg_create_compress, which may already report an error.
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    error.pub.output_message = jpegSilence;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also set quality and
    // sampling factors, so those are changed only afterwards.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    // Full-resolution colour, as best quality implies: no chroma subsampling.
    for (int component = 0; component < cinfo.num_components; ++component) {
        cinfo.comp_info[component].h_samp_factor = 1;
        cinfo.comp_info[component].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(cinfo.next_scanline) * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer and size are final only after jpeg_finish_compress.
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return true;
}

std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool Image::saveToFile(const std::string& filename, bool toRGB)
{
    if (filename.empty() || isCompressed() || !m_data || m_width <= 0 || m_height <= 0)
        return false;
    if (m_renderFormat != PixelFormat::RGBA8888 && m_renderFormat != PixelFormat::RGB888)
        return false;
    const int sourceChannels = m_renderFormat == PixelFormat::RGBA8888 ? 4 : 3;
    const uint64_t pixelCount = static_cast<uint64_t>(m_width) * static_cast<uint64_t>(m_height);
    // A shorter buffer would be read past its end: 100 by 50 RGBA pixels need 20000 bytes. Extra
    // bytes are accepted and ignored.
    if (m_dataLen < 0 || static_cast<uint64_t>(m_dataLen) < pixelCount * sourceChannels)
        return false;

    // The case is ignored, so "Shot.PNG" is a PNG; a name without ".png" is written as JPEG,
    // whatever its extension.
    const bool isPng = lowerCased(filename).find(".png") != std::string::npos;
    const bool withAlpha = hasAlpha() && isPng && !toRGB;
    const int channels = withAlpha ? 4 : 3;

    const unsigned char* pixels = m_data;
    std::vector<unsigned char> converted;
    // Only the fourth byte is dropped; premultiplied colours stay as they are, which looks like
    // the image drawn over black.
    if (sourceChannels == 4 && !withAlpha) {
        converted.resize(pixelCount * 3);
        for (uint64_t i = 0; i < pixelCount; ++i)
            std::copy_n(m_data + i * 4, 3, converted.data() + i * 3);
        pixels = converted.data();
    } else if (withAlpha && m_hasPremultipliedAlpha) {
        // PNG stores straight alpha: the encoder divides premultiplied colours back out.
        converted.assign(m_data, m_data + pixelCount * 4);
        for (uint64_t i = 0; i < pixelCount; ++i) {
            unsigned char* pixel = converted.data() + i * 4;
            const unsigned alpha = pixel[3];
            for (int c = 0; c < 3; ++c) {
                // Adding half of alpha rounds to nearest: colour 64 at alpha 128 gives (16320 +
                // 64) / 128 = 128. A colour above its alpha would pass 255 and is capped, and
                // alpha 0 is kept away from the division.
                pixel[c] = alpha == 0 ? 0
                                      : static_cast<unsigned char>(std::min(255u, (pixel[c] * 255u + alpha / 2) / alpha));
            }
        }
        pixels = converted.data();
    }

    std::vector<unsigned char> encoded;
    const bool encodedOk = isPng ? encodePng(pixels, m_width, m_height, channels, encoded)
                                 : encodeJpeg(pixels, m_width, m_height, encoded);
    // The file is touched only when encoding succeeded, so a failed encode leaves an existing file
    // as it was.
    return encodedOk && detail::replaceFileAtomically(filename, encoded.data(), encoded.size(), 0644);
}

} // namespace gx
