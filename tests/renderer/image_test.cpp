// Image: recognising and decoding PNG and JPEG bytes, and taking raw pixels.
#include "gx/renderer/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace gx {
namespace {

using Bytes = std::vector<unsigned char>;
using PixelFormat = Texture2D::PixelFormat;

void appendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Encodes rows of pixels with libpng; colourType is a PNG_COLOR_TYPE_* value.
Bytes encodePng(int width, int height, int colourType, const Bytes& pixels)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendPng, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = pixels.size() / static_cast<size_t>(height);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + static_cast<size_t>(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encodeJpeg(int width, int height, const Bytes& rgb)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb.data()) + cinfo.next_scanline * static_cast<size_t>(width) * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

TEST(Image, DecodesPngAndJpegIntoTheirPixelFormats)
{
    const struct
    {
        const char* what;
        Bytes bytes;
        Image::Format fileType;
        PixelFormat format;
        int width;
        int height;
        bool premultiplied;
        Bytes firstPixel;
    } cases[] = {
        {"RGBA PNG, premultiplied on decoding", encodePng(2, 1, PNG_COLOR_TYPE_RGBA, {200, 100, 50, 128, 0, 0, 0, 0}),
         Image::Format::PNG, PixelFormat::RGBA8888, 2, 1, true, {100, 50, 25, 128}},
        {"RGB PNG", encodePng(1, 2, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6}), Image::Format::PNG, PixelFormat::RGB888, 1,
         2, false, {1, 2, 3}},
        {"grey PNG", encodePng(3, 1, PNG_COLOR_TYPE_GRAY, {7, 8, 9}), Image::Format::PNG, PixelFormat::I8, 3, 1, false,
         {7}},
        {"grey and alpha PNG", encodePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, {7, 99}), Image::Format::PNG,
         PixelFormat::AI88, 1, 1, false, {7, 99}},
        {"RGB JPEG", encodeJpeg(8, 8, Bytes(8 * 8 * 3, 128)), Image::Format::JPG, PixelFormat::RGB888, 8, 8, false,
         {}},
    };
    for (const auto& c : cases) {
        Image image;
        ASSERT_TRUE(image.initWithImageData(c.bytes.data(), static_cast<int64_t>(c.bytes.size()))) << c.what;
        EXPECT_EQ(c.fileType, image.getFileType()) << c.what;
        EXPECT_EQ(c.format, image.getRenderFormat()) << c.what;
        EXPECT_EQ(c.width, image.getWidth()) << c.what;
        EXPECT_EQ(c.height, image.getHeight()) << c.what;
        EXPECT_EQ(c.premultiplied, image.hasPremultipliedAlpha()) << c.what;
        EXPECT_EQ(static_cast<int64_t>(c.width) * c.height * image.getBitPerPixel() / 8, image.getDataLen()) << c.what;
        for (size_t i = 0; i < c.firstPixel.size(); ++i)
            EXPECT_EQ(c.firstPixel[i], image.getData()[i]) << c.what << " byte " << i;
    }
}

TEST(Image, RefusesWhatItCannotRead)
{
    const Bytes pngSignatureOnly = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes jpegHeaderOnly = {0xFF, 0xD8, 0x00, 0x00, 0x00};
    const Bytes truncatedPng = [] {
        Bytes png = encodePng(4, 4, PNG_COLOR_TYPE_RGB, Bytes(48, 1));
        png.resize(png.size() / 2);
        return png;
    }();
    const Bytes webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0};
    const struct
    {
        const char* what;
        Bytes bytes;
        Image::Format fileType;
    } cases[] = {
        {"eight bytes of PNG signature", pngSignatureOnly, Image::Format::UNKNOWN},
        {"JPEG header only", jpegHeaderOnly, Image::Format::JPG},
        {"truncated PNG", truncatedPng, Image::Format::PNG},
        {"WebP, recognised but not decoded", webp, Image::Format::WEBP},
    };
    for (const auto& c : cases) {
        Image image;
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), static_cast<int64_t>(c.bytes.size()))) << c.what;
        EXPECT_EQ(c.fileType, image.getFileType()) << c.what;
    }
    Image image;
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
}

TEST(Image, CopiesRawPixelsAsRgba8888)
{
    const unsigned char pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Image image;
    EXPECT_FALSE(image.initWithRawData(pixels, sizeof pixels, 0, 2, 8));
    EXPECT_FALSE(image.initWithRawData(pixels, sizeof pixels, 2, 2, 8)) << "fewer bytes than 2 x 2 pixels";
    EXPECT_EQ(nullptr, image.getData());

    ASSERT_TRUE(image.initWithRawData(pixels, sizeof pixels, 2, 1, 8, true));
    EXPECT_EQ(PixelFormat::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(8, image.getDataLen());
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isCompressed());
    EXPECT_NE(pixels, image.getData()) << "the pixels are copied";
    EXPECT_EQ(Bytes(pixels, pixels + 8), Bytes(image.getData(), image.getData() + 8));
}

} // namespace
} // namespace gx
