// Image: recognition, PNG, JPEG and TGA decoding, gxz and gzip wrappers, raw pixels and alpha premultiplication.
#include "gx/renderer/image.h"

#include "gx/files/zip_utils.h"
#include "gx/renderer/tga_reader.h"
#include "gx/base/memory_pool.h"
#include "tests/files/resource_packer.h"
#include "tests/support/image_encoders.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::Bytes;
using test::encodeJpeg;
using test::encodePng;
using test::PngColour;
using test::PngOptions;
using PixelFormat = Texture2D::PixelFormat;

// Built from a range and not from a C string, so zero bytes inside a file are kept.
std::string asString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes asBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Copies the whole buffer by its reported length, so a comparison also fails when the length is
// wrong. Meant for an image that has been initialised successfully.
Bytes pixelsOf(const Image& image)
{
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

// An 18-byte TGA header followed by the given bytes.
Bytes tga(int type, int width, int height, int depth, int descriptor, const Bytes& body, int idLength = 0,
          int mapEntries = 0, int mapBits = 0)
{
    // Two-byte fields are written low byte first: 30000 is 0x7530 and goes out as 30 75. idLength,
    // mapEntries and mapBits only fill in the header; the caller must put the matching ID and map
    // bytes at the front of body, or leave them out to make a broken file.
    Bytes out = {static_cast<unsigned char>(idLength), static_cast<unsigned char>(mapEntries ? 1 : 0),
                 static_cast<unsigned char>(type), 0, 0,
                 static_cast<unsigned char>(mapEntries & 0xFF), static_cast<unsigned char>(mapEntries >> 8),
                 static_cast<unsigned char>(mapBits), 0, 0, 0, 0,
                 static_cast<unsigned char>(width & 0xFF), static_cast<unsigned char>((width >> 8) & 0xFF),
                 static_cast<unsigned char>(height & 0xFF), static_cast<unsigned char>((height >> 8) & 0xFF),
                 static_cast<unsigned char>(depth), static_cast<unsigned char>(descriptor)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A PNG whose header declares another size (the CRC made to match), so no pixel data backs it.
Bytes pngDeclaring(uint32_t width, uint32_t height)
{
    // Starts from a real 1 × 1 file so that everything except the size stays well formed.
    Bytes png = encodePng(1, 1, PngColour::Rgba, {1, 2, 3, 4});
    for (int i = 0; i < 4; ++i) {
        // The 8-byte signature, 4-byte length and 4-byte chunk name put the width at offset 16 and
        // the height at 20, highest byte first. A width of 40000 becomes 00 00 9C 40.
        png[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    // A PNG chunk's CRC covers its name and data but not its length: 4 + 13 = 17 bytes from offset
    // 12, with the result stored at 29. With the old CRC the header would count as damaged, and
    // the size check would not be what refuses the file.
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    return png;
}

// A JPEG whose frame header declares another size.
Bytes jpegDeclaring(uint16_t width, uint16_t height)
{
    Bytes jpeg = encodeJpeg(8, 8, 3, Bytes(8 * 8 * 3, 90));
    // Starts after the two-byte start marker. The bound i + 8 keeps the last byte written below
    // inside the file.
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        // FF C0 opens a baseline frame header. Two length bytes and one precision byte follow, so
        // the height is at i + 5 and the width at i + 7, height first. Without such a marker the
        // file would be returned unchanged.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(height & 0xFF);
            jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

// Restores the process-wide PNG switch however a test ends.
struct PngPremultiplySwitch
{
    // Sets the switch on instead of restoring a remembered value. Tests such as
    // DecodesPngAndJpegIntoTheirPixelFormats count on it being on without setting it.
    ~PngPremultiplySwitch() { Image::setPNGPremultipliedAlphaEnabled(true); }
};

TEST(Image, RecognisesFormatsByTheirLeadingBytes)
{
    const Bytes pngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes png9 = pngSignature;
    // The signature alone is not enough to be recognised; at least one byte must follow it. The
    // table holds both lengths to fix that limit.
    png9.push_back(0);
    Bytes pvr2(52, 0);
    // The version-2 tag stands at offset 44 of the 52-byte header, while version 3 has its mark at
    // the very start. The short copy keeps the tag but loses the last header byte.
    std::memcpy(pvr2.data() + 44, "PVR!", 4);
    Bytes pvr2Short(pvr2.begin(), pvr2.end() - 1);
    Bytes pvr3(52, 0);
    std::memcpy(pvr3.data(), "PVR\x03", 4);
    const Bytes pkm = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 32, 0, 4, 0, 30, 0, 4};
    Bytes pkmTooWide = pkm;
    // Byte 9 is the low byte of the encoded width. A width of 30 rounds up to 32 in blocks of
    // four, so 34 cannot belong to it and the file must not count as PKM.
    pkmTooWide[9] = 34;
    const struct
    {
        const char* what;
        Bytes bytes;
        Image::Format expected;
    } cases[] = {
        {"nine bytes of PNG", png9, Image::Format::PNG},
        {"the PNG signature alone", pngSignature, Image::Format::UNKNOWN},
        {"five JPEG bytes", {0xFF, 0xD8, 0, 0, 0}, Image::Format::JPG},
        {"four JPEG bytes", {0xFF, 0xD8, 0, 0}, Image::Format::UNKNOWN},
        {"little-endian TIFF", {'I', 'I', 0x2A, 0, 0}, Image::Format::TIFF},
        {"big-endian TIFF", {'M', 'M', 0, 0x2A, 0}, Image::Format::TIFF},
        {"WebP", asBytes(std::string("RIFF\0\0\0\0WEBP\0", 13)), Image::Format::WEBP},
        {"WebP one byte short", asBytes(std::string("RIFF\0\0\0\0WEBP", 12)), Image::Format::UNKNOWN},
        {"PVR version 2", pvr2, Image::Format::PVR},
        {"PVR version 2 one byte short", pvr2Short, Image::Format::UNKNOWN},
        {"PVR version 3", pvr3, Image::Format::PVR},
        {"PKM, encoded width 32 for 30", pkm, Image::Format::ETC},
        {"PKM, encoded width 34 for 30", pkmTooWide, Image::Format::UNKNOWN},
        {"DDS", {'D', 'D', 'S'}, Image::Format::S3TC},
        {"KTX", {0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {"TGA", tga(3, 1, 1, 8, 0, {7}), Image::Format::TGA},
        {"text", asBytes("hello, image"), Image::Format::UNKNOWN},
    };
    for (const auto& c : cases) {
        Image image;
        // The result is ignored because most rows are only the beginning of a file and cannot be
        // decoded. The file type has to be reported even so.
        image.initWithImageData(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(c.expected, image.getFileType()) << c.what;
    }
}

TEST(Image, DecodesPngAndJpegIntoTheirPixelFormats)
{
    PngOptions palette;
    palette.palette = {200, 100, 50, 10, 20, 30};
    // One alpha value for two palette entries: the second entry has none and must come out opaque,
    // with alpha 255.
    palette.paletteAlpha = {128};
    PngOptions sixteenBit;
    // Sixteen-bit samples are cut to their high byte, so 0x1234 is expected as 0x12 and 0xABCD as
    // 0xAB.
    sixteenBit.bitDepth = 16;
    PngOptions twoBit;
    // Two-bit grey is stretched over the full range in steps of 85, so 0, 1, 2 and 3 become 0, 85,
    // 170 and 255.
    twoBit.bitDepth = 2;
    PngOptions interlaced;
    interlaced.interlaced = true;
    const Bytes rgbRows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    const struct
    {
        const char* what;
        Bytes bytes;
        Image::Format fileType;
        PixelFormat format;
        int width;
        int height;
        // Only the RGBA rows expect true. A colour of 200 at alpha 128 is expected as 100, close
        // to 200 × 128 / 255. Grey with alpha is neither changed nor marked.
        bool premultiplied;
        Bytes pixels; // the first pixels, or all of them
        // The largest difference allowed per byte. It is 0 for PNG, which loses nothing, and 2 for
        // JPEG, whose compression is lossy.
        int tolerance;
    } cases[] = {
        {"RGBA PNG, premultiplied on decoding", encodePng(2, 1, PngColour::Rgba, {200, 100, 50, 128, 0, 0, 0, 0}),
         Image::Format::PNG, PixelFormat::RGBA8888, 2, 1, true, {100, 50, 25, 128, 0, 0, 0, 0}, 0},
        {"palette PNG with tRNS", encodePng(2, 1, PngColour::Palette, {0, 1}, palette), Image::Format::PNG,
         PixelFormat::RGBA8888, 2, 1, true, {100, 50, 25, 128, 10, 20, 30, 255}, 0},
        {"RGB PNG", encodePng(2, 2, PngColour::Rgb, rgbRows), Image::Format::PNG, PixelFormat::RGB888, 2, 2, false,
         rgbRows, 0},
        {"interlaced RGB PNG", encodePng(2, 2, PngColour::Rgb, rgbRows, interlaced), Image::Format::PNG,
         PixelFormat::RGB888, 2, 2, false, rgbRows, 0},
        {"grey PNG", encodePng(3, 1, PngColour::Grey, {7, 8, 9}), Image::Format::PNG, PixelFormat::I8, 3, 1, false,
         {7, 8, 9}, 0},
        {"16-bit grey PNG", encodePng(2, 1, PngColour::Grey, {0x12, 0x34, 0xAB, 0xCD}, sixteenBit),
         Image::Format::PNG, PixelFormat::I8, 2, 1, false, {0x12, 0xAB}, 0},
        {"2-bit grey PNG", encodePng(4, 1, PngColour::Grey, {0, 1, 2, 3}, twoBit), Image::Format::PNG,
         PixelFormat::I8, 4, 1, false, {0, 85, 170, 255}, 0},
        {"grey and alpha PNG", encodePng(1, 1, PngColour::GreyAlpha, {7, 99}), Image::Format::PNG,
         PixelFormat::AI88, 1, 1, false, {7, 99}, 0},
        {"RGB JPEG", encodeJpeg(8, 8, 3, Bytes(8 * 8 * 3, 128)), Image::Format::JPG, PixelFormat::RGB888, 8, 8, false,
         {128, 128, 128}, 2},
        {"grey JPEG", encodeJpeg(8, 8, 1, Bytes(8 * 8, 200)), Image::Format::JPG, PixelFormat::I8, 8, 8, false,
         {200, 200}, 2},
    };
    for (const auto& c : cases) {
        Image image;
        ASSERT_TRUE(image.initWithImageData(c.bytes.data(), static_cast<int64_t>(c.bytes.size()))) << c.what;
        EXPECT_EQ(c.fileType, image.getFileType()) << c.what;
        EXPECT_EQ(c.format, image.getRenderFormat()) << c.what;
        EXPECT_EQ(c.width, image.getWidth()) << c.what;
        EXPECT_EQ(c.height, image.getHeight()) << c.what;
        EXPECT_EQ(c.premultiplied, image.hasPremultipliedAlpha()) << c.what;
        // Plain pictures report no levels at all, unlike the container formats, where even a
        // single-level file reports one.
        EXPECT_EQ(0, image.getNumberOfMipmaps()) << c.what;
        // Rows carry no padding: 2 × 2 pixels at 24 bits must take exactly 12 bytes.
        EXPECT_EQ(static_cast<int64_t>(c.width) * c.height * image.getBitPerPixel() / 8, image.getDataLen()) << c.what;
        // Compares only as many bytes as the row lists, so a JPEG row can name a few values in
        // place of 192.
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_NEAR(c.pixels[i], image.getData()[i], c.tolerance) << c.what << " byte " << i;
    }
}

TEST(Image, PngSwitchOffMarksRgbaAsPremultipliedWithoutTouchingIt)
{
    // Declared before the switch is turned off, so its destructor also runs when an ASSERT leaves
    // the test early.
    PngPremultiplySwitch restore;
    PngOptions palette;
    palette.palette = {200, 100, 50};
    palette.paletteAlpha = {128};
    const Bytes png = encodePng(1, 1, PngColour::Palette, {0}, palette);

    Image::setPNGPremultipliedAlphaEnabled(false);
    Image image;
    ASSERT_TRUE(image.initWithImageData(png.data(), static_cast<int64_t>(png.size())));
    // With the switch off the mark no longer says that the decoder multiplied anything. The
    // colours stay at 200, 100, 50 where decoding with the switch on would give 100, 50, 25, and
    // the image counts as premultiplied all the same.
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(Bytes({200, 100, 50, 128}), pixelsOf(image));

    const Bytes rgb = encodePng(1, 1, PngColour::Rgb, {200, 100, 50});
    Image opaque;
    ASSERT_TRUE(opaque.initWithImageData(rgb.data(), static_cast<int64_t>(rgb.size())));
    EXPECT_FALSE(opaque.hasPremultipliedAlpha()) << "only RGBA results are marked";
}

TEST(Image, UnwrapsGxzAndGzipAndLeavesTheCallersBytesAlone)
{
    const uint32_t key[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    // Must come before the decoding loop, since the enciphered row is packed with this key. The
    // plain gxz row is read with the same key set and must not be affected by it.
    ZipUtils::setPvrEncryptionKey(key[0], key[1], key[2], key[3]);
    const Bytes png = encodePng(2, 1, PngColour::Rgb, {1, 2, 3, 4, 5, 6});
    const std::string plain = asString(png);
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"plain gxz", asBytes(test::packer::gxzFile(plain))},
        {"enciphered gxz", asBytes(test::packer::gxzFile(plain, key))},
        {"gzip", asBytes(test::packer::gzipStream(plain))},
    };
    for (const auto& c : cases) {
        // Kept for comparison afterwards: deciphering or unpacking inside the caller's buffer
        // would change it.
        const Bytes before = c.bytes;
        Image image;
        ASSERT_TRUE(image.initWithImageData(c.bytes.data(), static_cast<int64_t>(c.bytes.size()))) << c.what;
        EXPECT_EQ(Image::Format::PNG, image.getFileType()) << c.what;
        // Checks the pixels as well as the type, so the wrapper has to give back the complete file
        // and not just a recognisable beginning.
        EXPECT_EQ(Bytes({1, 2, 3, 4, 5, 6}), pixelsOf(image)) << c.what;
        EXPECT_EQ(before, c.bytes) << c.what << ": the caller's bytes changed";
    }

    test::LogCapture log;
    Bytes broken = asBytes(test::packer::gxzFile(plain));
    // Cuts the end of the compressed stream and leaves the wrapper's header whole. The failure
    // therefore appears while inflating, not when the wrapper is recognised.
    broken.resize(broken.size() - 4);
    Image image;
    EXPECT_FALSE(image.initWithImageData(broken.data(), static_cast<int64_t>(broken.size())));
    EXPECT_NE(std::string::npos, log.text().find("does not inflate"));
}

TEST(Image, DecodesTgaFiles)
{
    // Two rows of two BGR pixels, stored bottom row first and marked with descriptor bit 5.
    const Bytes bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Both steps are visible here. The stored second row (7, 8, 9), (10, 11, 12) comes first, and
    // each pixel is turned from BGR to RGB, giving 9, 8, 7 and 12, 11, 10.
    const Bytes swappedAndFlipped = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
    // Three bytes of image ID and two map entries of 24 bits make nine bytes ahead of the pixels.
    // They must be skipped, not read as colours.
    Bytes idAndMap = {'i', 'd', '!', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    idAndMap.insert(idAndMap.end(), bgr.begin(), bgr.end());
    // The high bit of 0x82 marks a run and the low seven bits hold the count less one, so 2 means
    // three copies. In a 2 × 2 image the fourth pixel gets no data and is expected as zeros. A
    // lead byte of 0xFF asks for 128 copies and must stop at the end of the image.
    const Bytes run = {0x82, 1, 2, 3, 4}; // three copies of one BGRA pixel, then the data ends
    const struct
    {
        const char* what;
        Bytes bytes;
        PixelFormat format;
        int width;
        int height;
        Bytes pixels;
    } cases[] = {
        {"type 2, depth 24, descriptor bit 5", tga(2, 2, 2, 24, 0x20, bgr), PixelFormat::RGB888, 2, 2,
         swappedAndFlipped},
        {"with an image ID and a colour map before the pixels", tga(2, 2, 2, 24, 0x20, idAndMap, 3, 2, 24),
         PixelFormat::RGB888, 2, 2, swappedAndFlipped},
        {"run-length data that ends early", tga(10, 2, 2, 32, 0, run), PixelFormat::RGBA8888, 2, 2,
         {3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 0, 0, 0, 0}},
        {"run longer than the image", tga(10, 2, 1, 32, 0, {0xFF, 1, 2, 3, 4}), PixelFormat::RGBA8888, 2, 1,
         {3, 2, 1, 4, 3, 2, 1, 4}},
        {"grey", tga(3, 2, 1, 8, 0, {5, 6}), PixelFormat::I8, 2, 1, {5, 6}},
        {"16 bits", tga(2, 1, 1, 16, 0, {0x1F, 0x80}), PixelFormat::RGB5A1, 1, 1, {0x1F, 0x80}},
    };
    for (const auto& c : cases) {
        Image image;
        ASSERT_TRUE(image.initWithImageData(c.bytes.data(), static_cast<int64_t>(c.bytes.size()))) << c.what;
        EXPECT_EQ(Image::Format::TGA, image.getFileType()) << c.what;
        EXPECT_EQ(c.format, image.getRenderFormat()) << c.what;
        EXPECT_EQ(c.width, image.getWidth()) << c.what;
        EXPECT_EQ(c.height, image.getHeight()) << c.what;
        // The 16-bit row expects its two bytes unchanged, while 24- and 32-bit pixels have red and
        // blue exchanged.
        EXPECT_EQ(c.pixels, pixelsOf(image)) << c.what;
    }
}

TEST(Image, TgaReaderReportsWhyItRefuses)
{
    // The rows reach the reader's different refusals: a header shorter than 18 bytes, types it
    // does not take, and sizes or lengths that do not fit. A width of 0xFFFF is refused as
    // negative, and 11 bytes are one short of 2 × 2 pixels at 24 bits.
    const struct
    {
        const char* what;
        Bytes bytes;
        int status;
    } cases[] = {
        {"header of 10 bytes", Bytes(10, 0), TGA_ERROR_MEMORY},
        {"colour-mapped", tga(1, 1, 1, 8, 0, {0}), TGA_ERROR_INDEXED_COLOR},
        {"compressed grey", tga(11, 1, 1, 8, 0, {0}), TGA_ERROR_COMPRESSED_FILE},
        {"negative width", tga(2, 0xFFFF, 1, 24, 0, Bytes(3, 0)), TGA_ERROR_READING_FILE},
        {"zero height", tga(2, 1, 0, 24, 0, {}), TGA_ERROR_READING_FILE},
        {"depth of 12 bits", tga(2, 1, 1, 12, 0, Bytes(2, 0)), TGA_ERROR_READING_FILE},
        {"pixels cut short", tga(2, 2, 2, 24, 0, Bytes(11, 0)), TGA_ERROR_READING_FILE},
        {"image ID longer than the file", tga(2, 1, 1, 8, 0, {1}, 200), TGA_ERROR_READING_FILE},
    };
    for (const auto& c : cases) {
        tImageTGA* info = tgaLoadBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        // A refused file still yields a structure, which carries the reason in status and has no
        // pixels. The caller must pass it to tgaDestroy in this case too.
        ASSERT_NE(nullptr, info) << c.what;
        EXPECT_EQ(c.status, info->status) << c.what;
        EXPECT_EQ(nullptr, info->imageData) << c.what;
        tgaDestroy(info);

        Image image;
        // The same bytes go through Image as well, which must turn every one of these statuses
        // into a plain failure.
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), static_cast<int64_t>(c.bytes.size()))) << c.what;
    }
    // Without a buffer there is no structure to hold a status, so null comes back. Destroying null
    // must be harmless.
    EXPECT_EQ(nullptr, tgaLoadBuffer(nullptr, 10));
    tgaDestroy(nullptr);
}

TEST(Image, RefusesWhatItCannotRead)
{
    // Half of a real PNG: the signature is intact, so the file is recognised, and the failure
    // comes from decoding it.
    const Bytes truncatedPng = [] {
        Bytes png = encodePng(4, 4, PngColour::Rgb, Bytes(48, 1));
        png.resize(png.size() / 2);
        return png;
    }();
    const struct
    {
        const char* what;
        Bytes bytes;
        // A recognised type survives the refusal for PNG, JPEG and WebP. The oversized TGA is
        // expected as UNKNOWN instead.
        Image::Format fileType;
        const char* logged;
    } cases[] = {
        {"JPEG header only", {0xFF, 0xD8, 0x00, 0x00, 0x00}, Image::Format::JPG, "JPEG not decoded"},
        {"truncated PNG", truncatedPng, Image::Format::PNG, "PNG not decoded"},
        {"CMYK JPEG", encodeJpeg(8, 8, 4, Bytes(8 * 8 * 4, 60)), Image::Format::JPG, "JPEG not decoded"},
        {"WebP, recognised but not decoded", asBytes(std::string("RIFF\0\0\0\0WEBP\0", 13)), Image::Format::WEBP,
         "not decoded"},
        {"PNG declaring 40000 x 40000 pixels", pngDeclaring(40000, 40000), Image::Format::PNG, "limit"},
        {"JPEG declaring 60000 x 60000 pixels", jpegDeclaring(60000, 60000), Image::Format::JPG, "not allowed"},
        {"TGA declaring 30000 x 30000 pixels", tga(10, 30000, 30000, 32, 0, {0x81, 1, 2, 3, 4}),
         Image::Format::UNKNOWN, "not allowed"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        Image image;
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), static_cast<int64_t>(c.bytes.size()))) << c.what;
        EXPECT_EQ(c.fileType, image.getFileType()) << c.what;
        EXPECT_EQ(nullptr, image.getData()) << c.what;
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << c.what << " logged: " << log.text();
    }
    Image image;
    // A null pointer with a length, and a valid pointer with a length of zero, are refused
    // separately. Neither case may read the byte it is given.
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    const unsigned char one = 0;
    EXPECT_FALSE(image.initWithImageData(&one, 0));
}

/** The growth of the process's peak resident memory, in bytes, while a forked child decodes bytes (-1 when the
 *  child could not be run or read its memory). Measured in a child so that a regression costs only that child. */
long long peakGrowthOfDecoding(const Bytes& bytes)
{
    // Reads the peak resident size in KiB from Linux's process status. Returns -1 if the file
    // cannot be opened or has no such line, so other systems give a failed measurement and not a
    // growth of 0.
    auto peak = [] {
        std::FILE* status = std::fopen("/proc/self/status", "r");
        long long kib = -1;
        char line[256];
        while (status && std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1)
                break;
        if (status)
            std::fclose(status);
        return kib;
    };
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // Read inside the child after the fork, so both readings describe the same process and
        // their difference comes from what it does in between.
        const long long before = peak();
        {
            test::LogCapture quiet;
            Image image;
            image.initWithImageData(bytes.data(), static_cast<int64_t>(bytes.size()));
        }
        // The image is already gone by now, but the peak does not fall when memory is freed, so a
        // large buffer that lived only briefly still counts.
        const long long after = peak();
        const long long growth = before < 0 || after < 0 ? -1 : (after - before) * 1024;
        const ssize_t written = write(pipeEnds[1], &growth, sizeof growth);
        // Leaves without the cleanup of a normal exit. The child holds a copy of the test program
        // and must neither run the remaining tests nor flush output inherited from the parent.
        _exit(written == sizeof growth ? 0 : 1);
    }
    // The parent has to give up its own writing end before it reads. Otherwise a child that died
    // without writing would leave the read waiting for ever.
    close(pipeEnds[1]);
    long long growth = -1;
    // After a failed fork the read is skipped. A short or failed read also gives -1, so part of a
    // number is never used.
    if (child < 0 || read(pipeEnds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    close(pipeEnds[0]);
    int status = 0;
    // Collects the child so that no zombie is left. If the fork failed, status stays 0, which
    // counts as a normal exit, and the -1 already in growth is what gets returned.
    if (child > 0)
        waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}

// A few bytes declaring a gigabyte of pixels (16384 x 16384 x 4) are refused before the pixel buffer is allocated:
// decoding them leaves the peak memory of a child process where it was.
TEST(Image, HostileHeadersAreRefusedBeforeTheirPixelsAreAllocated)
{
    // A run packet of five bytes fills at most 128 pixels, so four packets reach 512 of the
    // 268,435,456 declared. The PNG keeps the compressed data of its single pixel under a header
    // declaring 16384 × 16384.
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* logged;
    } cases[] = {
        {"a 23-byte run-length TGA", tga(10, 16384, 16384, 32, 0, {0xFF, 1, 2, 3, 4}), "cannot fill"},
        {"a run-length TGA of 4 packets", tga(10, 16384, 16384, 32, 0, Bytes(20, 0xFF)), "cannot fill"},
        {"a raw TGA of one pixel", tga(2, 16384, 16384, 32, 0, {1, 2, 3, 4}), "run past the data"},
        {"a PNG of one pixel", pngDeclaring(16384, 16384), "too short for the image size"},
    };
    constexpr long long kDeclared = 16384LL * 16384 * 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards the point of the test: the input itself must be tiny, so that any large growth
        // can only come from the declared size.
        ASSERT_LT(c.bytes.size(), 100u);
        test::LogCapture log;
        Image image;
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), static_cast<int64_t>(c.bytes.size())));
        EXPECT_EQ(nullptr, image.getData());
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        // Decodes a second time, now in a child, because the call above checks the outcome and the
        // message but cannot tell how much memory was used on the way.
        const long long growth = peakGrowthOfDecoding(c.bytes);
        // A failed measurement is -1 and would pass the limit below, so it has to be caught first.
        ASSERT_GE(growth, 0) << "the child did not report";
        // The limit is 1 GiB / 16 = 64 MiB. It leaves room for ordinary decoder memory and is
        // still far below the pixel buffer.
        EXPECT_LT(growth, kDeclared / 16);
    }
}

TEST(Image, ReadsFilesThroughTheFileUtilities)
{
    test::TempDir dir;
    const Bytes png = encodePng(1, 1, PngColour::Rgb, {9, 8, 7});
    dir.write("picture.png", asString(png));
    dir.write("map.tga", asString(tga(3, 2, 1, 8, 0, {4, 5})));

    Image byName;
    ASSERT_TRUE(byName.initWithImageFile(dir.at("picture.png")));
    EXPECT_EQ(dir.at("picture.png"), byName.getFilePath());
    EXPECT_EQ(Bytes({9, 8, 7}), pixelsOf(byName));

    Image byEntry;
    // The path is resolved to a file entry beforehand and only the entry is handed over. The image
    // must still report the same path as when it is loaded by name.
    ASSERT_TRUE(byEntry.initWithImageFileThreadSafe(FileUtils::getInstance()->resolveFileEntry(dir.at("picture.png"))));
    EXPECT_EQ(dir.at("picture.png"), byEntry.getFilePath());
    EXPECT_EQ(Bytes({9, 8, 7}), pixelsOf(byEntry));

    Image missing;
    EXPECT_FALSE(missing.initWithImageFile(dir.at("missing.png")));

    tImageTGA* map = tgaLoad(dir.at("map.tga").c_str());
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(TGA_OK, map->status);
    EXPECT_EQ(2, map->width);
    EXPECT_EQ(5, map->imageData[1]);
    tgaDestroy(map);
    // A missing file gives null, whereas a file that was read but refused gives a structure with
    // an error status. Callers have to check for both.
    EXPECT_EQ(nullptr, tgaLoad(dir.at("missing.tga").c_str()));
}

TEST(Image, TakesRawPixels)
{
    const unsigned char pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Image image;
    // The arguments after the length are width, height and bits per component. A width of zero is
    // refused, and so is 2 × 2, which needs 16 bytes where 8 are given.
    EXPECT_FALSE(image.initWithRawData(pixels, sizeof pixels, 0, 2, 8));
    EXPECT_FALSE(image.initWithRawData(pixels, sizeof pixels, 2, 2, 8)) << "fewer bytes than 2 x 2 pixels";
    EXPECT_EQ(nullptr, image.getData());

    // The same image object is used again after two refusals, so a failed call must leave it ready
    // for another.
    ASSERT_TRUE(image.initWithRawData(pixels, sizeof pixels, 2, 1, 8, true));
    EXPECT_EQ(PixelFormat::RGBA8888, image.getRenderFormat());
    EXPECT_EQ(8, image.getDataLen());
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isCompressed());
    // A different address shows that the image owns its pixels and that the caller's array may go
    // away.
    EXPECT_NE(pixels, image.getData()) << "the pixels are copied";
    EXPECT_EQ(Bytes(pixels, pixels + 8), pixelsOf(image));

    // Taken from MemoryPool because the image frees the block once it has accepted it. The test
    // itself does not release it.
    auto* block = static_cast<unsigned char*>(MemoryPool::allocate(4));
    std::memcpy(block, pixels, 4);
    Image adopted;
    // 2 × 1 pixels need 8 bytes and the block has 4. Had the refusal freed the block, the next
    // call would hand over memory that no longer belongs to the test.
    EXPECT_FALSE(adopted.initWithRawDataNoCopy(block, 4, 2, 1, 8)) << "a refused block stays the caller's";
    ASSERT_TRUE(adopted.initWithRawDataNoCopy(block, 4, 1, 1, 8));
    EXPECT_EQ(block, adopted.getData()) << "the block is taken over, and freed with the image";
}

TEST(Image, PremultipliesAndReversesRgbaOnly)
{
    const unsigned char pixel[] = {10, 20, 30, 40, 10, 20, 30, 0};
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixel, sizeof pixel, 2, 1, 8, true));
    image.reversePremultipliedAlpha();
    // Each colour is multiplied by 255 / alpha and rounded up: 30 × 255 / 40 = 191.25 is expected
    // as 192. Multiplying by 40 / 255 again and cutting the fraction gives 30 back. An alpha of 0
    // cannot be divided by, so that pixel keeps its colours.
    EXPECT_EQ(Bytes({64, 128, 192, 40, 10, 20, 30, 0}), pixelsOf(image)) << "alpha 0 is left as it is";
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    image.premultiplyAlpha();
    // The first pixel returns to its starting values. The second does not: its colours are
    // multiplied by an alpha of 0 and become 0.
    EXPECT_EQ(Bytes({10, 20, 30, 40, 0, 0, 0, 0}), pixelsOf(image));
    EXPECT_TRUE(image.hasPremultipliedAlpha());

    // Three bytes a pixel: walking it as four would run past the end.
    const Bytes rgb = encodePng(3, 1, PngColour::Rgb, {9, 9, 9, 9, 9, 9, 9, 9, 9});
    Image opaque;
    ASSERT_TRUE(opaque.initWithImageData(rgb.data(), static_cast<int64_t>(rgb.size())));
    // Both calls must do nothing to an RGB888 image, neither to its nine bytes nor to its
    // premultiplied mark.
    opaque.premultiplyAlpha();
    opaque.reversePremultipliedAlpha();
    // With parentheses this is nine bytes of value 9; braces would make a list of two.
    EXPECT_EQ(Bytes(9, 9), pixelsOf(opaque));
    EXPECT_FALSE(opaque.hasPremultipliedAlpha());
}

} // namespace
} // namespace gx
