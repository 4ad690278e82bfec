// Image: PVR, PKM, DDS and KTX containers decoded in software, and the refusal of malformed and truncated files.
#include "gx/renderer/image.h"

#include "gx/director/configuration.h"

#include "tests/files/resource_packer.h"
#include "tests/support/image_encoders.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::Bytes;
using PixelFormat = Texture2D::PixelFormat;

// Writes the lowest byte first whatever the host's byte order, so 52 goes out as the bytes 34 00
// 00 00 in hexadecimal. The PVR, DDS and KTX builders below write their numeric header fields
// through it.
void put32(Bytes& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(word >> (8 * i)));
}

// PKM stores its sizes highest byte first, unlike the other containers here: 30 becomes 00 1E.
// Only the low 16 bits of the word are written.
void put16be(Bytes& out, uint32_t word)
{
    out.push_back(static_cast<unsigned char>(word >> 8));
    out.push_back(static_cast<unsigned char>(word & 0xFF));
}

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

Bytes repeat(const Bytes& unit, size_t times)
{
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        append(out, unit);
    return out;
}

// An 8-byte PVRTC block whose colours A and B are both opaque pure red.
const Bytes kRedPvrtcBlock = {0, 0, 0, 0, 0x00, 0xFC, 0x00, 0xFC};
// An ETC1 block in individual mode: left half red, right half blue, every pixel +2.
const Bytes kRedBlueEtcBlock = {0xF0, 0x00, 0x0F, 0x00, 0, 0, 0, 0};
// A DXT1 block of opaque white (colour 0 = colour 1 = white, every index 0).
const Bytes kWhiteDxt1Block = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};

// Builds a version-2 PVR file with a 52-byte header: eleven words, the tag at offset 44, and one
// more word. A negative declaredLen writes the payload's true size. Any other value puts that
// length in the header and leaves the payload alone, which is how the refusal table gets a header
// claiming 45 or 42 bytes over 44 real ones.
Bytes pvr2(int width, int height, uint32_t pixelType, const Bytes& payload, int64_t declaredLen = -1)
{
    Bytes out;
    put32(out, 52);
    put32(out, static_cast<uint32_t>(height));
    put32(out, static_cast<uint32_t>(width));
    // The mipmap count stays 0 in every file built here, yet ReadsPvrLevelsAndFlags expects three
    // levels from 44 bytes of 4 × 2 RGBA. For version 2 the levels are found from the data length.
    put32(out, 0);
    put32(out, pixelType);
    put32(out, static_cast<uint32_t>(declaredLen < 0 ? static_cast<int64_t>(payload.size()) : declaredLen));
    for (int i = 0; i < 5; ++i)
        put32(out, 0);
    out.insert(out.end(), {'P', 'V', 'R', '!'});
    put32(out, 1);
    append(out, payload);
    return out;
}

// Builds a version-3 PVR file, whose 52-byte header is followed by the metadata and then the
// levels. As in pvr2, a metadataLen of zero or more replaces the true length in the header without
// adding bytes, so a header can claim metadata that the file does not hold.
Bytes pvr3(uint32_t flags, uint64_t pixelFormat, int width, int height, uint32_t mipmaps, const Bytes& metadata,
           const Bytes& payload, int64_t metadataLen = -1)
{
    Bytes out = {'P', 'V', 'R', 3};
    put32(out, flags);
    // The 64-bit format is written as two words, low half first. For 0x0808080861626772 the bytes
    // are 72 67 62 61 08 08 08 08; swapping the two calls would give a different format.
    put32(out, static_cast<uint32_t>(pixelFormat));
    put32(out, static_cast<uint32_t>(pixelFormat >> 32));
    put32(out, 0);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(height));
    put32(out, static_cast<uint32_t>(width));
    put32(out, 1);
    put32(out, 1);
    put32(out, 1);
    put32(out, mipmaps);
    put32(out, static_cast<uint32_t>(metadataLen < 0 ? static_cast<int64_t>(metadata.size()) : metadataLen));
    append(out, metadata);
    append(out, payload);
    return out;
}

// The header holds the size twice: first rounded to whole 4 × 4 blocks, then the size of the
// picture. The two are separate arguments so that a 30-pixel image can sit in 32 encoded pixels.
Bytes pkm(int encodedWidth, int encodedHeight, int width, int height, const Bytes& blocks)
{
    Bytes out = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    put16be(out, static_cast<uint32_t>(encodedWidth));
    put16be(out, static_cast<uint32_t>(encodedHeight));
    put16be(out, static_cast<uint32_t>(width));
    put16be(out, static_cast<uint32_t>(height));
    append(out, blocks);
    return out;
}

// Fills in only the header fields these tests depend on and leaves the rest of the 128 bytes zero.
// fourCc must point to at least four characters, since exactly four are copied and no terminator
// is written.
Bytes dds(int width, int height, uint32_t mipmaps, const char* fourCc, const Bytes& payload)
{
    Bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Bytes fields;
    put32(fields, static_cast<uint32_t>(height));
    put32(fields, static_cast<uint32_t>(width));
    // Height at offset 12 and width at offset 16 are neighbours, so one copy of eight bytes places
    // both.
    std::memcpy(out.data() + 12, fields.data(), 8);
    fields.clear();
    put32(fields, mipmaps);
    std::memcpy(out.data() + 28, fields.data(), 4);
    std::memcpy(out.data() + 84, fourCc, 4);
    append(out, payload);
    return out;
}

// levels: the encoded blocks of each level; each gets its 4-byte size in front. keyValueLen zero bytes of
// key-value data are written unless a larger length is only declared.
Bytes ktx(uint32_t internalFormat, int width, int height, uint32_t mipmaps, const std::vector<Bytes>& levels,
          uint32_t keyValueLen = 0, bool declaredOnly = false)
{
    Bytes out = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    // Thirteen words after the 12-byte identifier make a 64-byte header. The first word is KTX's
    // byte-order mark, which put32 writes as 01 02 03 04, the little-endian form.
    const uint32_t fields[] = {0x04030201, 0, 1, 0, internalFormat, 0, static_cast<uint32_t>(width),
                               static_cast<uint32_t>(height), 0, 0, 1, mipmaps, keyValueLen};
    for (uint32_t field : fields)
        put32(out, field);
    // With declaredOnly the header keeps its keyValueLen but no such bytes follow. The refusal
    // table can then claim 0x7FFFFFFF bytes without allocating them.
    if (!declaredOnly)
        append(out, Bytes(keyValueLen, 0));
    for (const Bytes& level : levels) {
        // The size in front of a level is that of the bytes given, not what the picture needs. A
        // 15-byte level for a 4 × 4 image says 15, and the decoder has to notice that one 16-byte
        // block does not fit.
        put32(out, static_cast<uint32_t>(level.size()));
        append(out, level);
    }
    return out;
}

// Reads one pixel through the level's own address, taking rows as tightly packed. The level must
// exist and x and y must lie inside it, because nothing is checked here.
Bytes pixelAt(const Image& image, int level, int x, int y, int bytesPerPixel)
{
    const MipmapInfo& info = image.getMipmaps()[level];
    int width = image.getWidth();
    // Halves the image's width once per level and stops at 1, since a width of 0 would put every
    // row at the same address. For width 4, level 2 is 4, 2, 1.
    for (int i = 0; i < level; ++i)
        width = width > 1 ? width / 2 : 1;
    const unsigned char* p = info.address + (static_cast<size_t>(y) * width + x) * bytesPerPixel;
    return Bytes(p, p + bytesPerPixel);
}

// The copy is destroyed when this returns, so whatever the tests look at afterwards must be held
// by the image itself and not point into its input.
bool decode(Image& image, const Bytes& bytes)
{
    // An exact-size heap copy, so a read past the end is a read past the allocation.
    const Bytes copy(bytes);
    return image.initWithImageData(copy.data(), static_cast<int64_t>(copy.size()));
}

// The level chain of a square PVRTC 4 bpp image: 2 × 2 blocks at least.
Bytes pvrtcChain(int side)
{
    Bytes payload;
    for (int w = side;; w /= 2) {
        // Small levels still take 2 × 2 blocks. For side 64 the levels have 256, 64, 16, 4, 4, 4
        // and 4 blocks, together 352 blocks or 2816 bytes.
        const int blocks = w / 4 < 2 ? 2 : w / 4;
        append(payload, repeat(kRedPvrtcBlock, static_cast<size_t>(blocks) * blocks));
        // The test comes after the append so that the 1 × 1 level is included. It also ends the
        // loop: side must be at least 1, as a width of 0 would halve to 0 for ever.
        if (w == 1)
            break;
    }
    return payload;
}

TEST(ImageContainers, DecodesPvrtcChainsIntoSeparateRgbaLevels)
{
    Image image;
    // A side of 64 halves down to 1 in seven levels: 64, 32, 16, 8, 4, 2 and 1.
    ASSERT_TRUE(decode(image, pvr2(64, 64, 0x19, pvrtcChain(64))));
    EXPECT_EQ(Image::Format::PVR, image.getFileType());
    EXPECT_EQ(PixelFormat::RGBA8888, image.getRenderFormat());
    ASSERT_EQ(7, image.getNumberOfMipmaps());
    for (int level = 0, side = 64; level < 7; ++level, side /= 2) {
        EXPECT_EQ(side * side * 4, image.getMipmaps()[level].len) << "level " << level;
        // The last pixel of each level is read, so a wrong row length or a level left partly
        // unwritten shows up. The levels smaller than a block are covered too.
        EXPECT_EQ(Bytes({255, 0, 0, 255}), pixelAt(image, level, side - 1, side - 1, 4)) << "level " << level;
    }
    // Each level is a buffer of its own; the image's data is level 0's.
    EXPECT_EQ(image.getMipmaps()[0].address, image.getData());
    // The length covers level 0 alone here, 16384 bytes. This differs from DDS and KTX, where one
    // buffer and its length span the whole chain.
    EXPECT_EQ(64 * 64 * 4, image.getDataLen());
}

TEST(ImageContainers, ReadsPvrLevelsAndFlags)
{
    // 4 × 2 RGBA8888 with its chain: 4 × 2, 2 × 1 and 1 × 1 pixels, stored tightly.
    Bytes chain(32 + 8 + 4);
    // Each byte holds its own offset, so the first byte of a level tells where the level was taken
    // from. Level 2 starts at 32 + 8 = 40 and must begin with the value 40.
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i] = static_cast<unsigned char>(i);
    Image plain;
    ASSERT_TRUE(decode(plain, pvr2(4, 2, 0x12, chain)));
    EXPECT_EQ(PixelFormat::RGBA8888, plain.getRenderFormat());
    ASSERT_EQ(3, plain.getNumberOfMipmaps());
    EXPECT_EQ(32, plain.getMipmaps()[0].len);
    EXPECT_EQ(8, plain.getMipmaps()[1].len);
    EXPECT_EQ(4, plain.getMipmaps()[2].len);
    EXPECT_EQ(plain.getData() + 40, plain.getMipmaps()[2].address) << "levels point into the payload";
    EXPECT_EQ(40, plain.getMipmaps()[2].address[0]);
    EXPECT_FALSE(plain.hasPremultipliedAlpha());

    // The switch is process-wide. It is turned off again before the result is judged, and the
    // decode is checked with EXPECT: a failing ASSERT would leave the test at once with the switch
    // still on for later tests.
    Image::setPVRImagesHavePremultipliedAlpha(true);
    Image marked;
    EXPECT_TRUE(decode(marked, pvr2(4, 2, 0x12, chain)));
    Image::setPVRImagesHavePremultipliedAlpha(false);
    EXPECT_TRUE(marked.hasPremultipliedAlpha());

    const uint64_t rgba8888 = 0x0808080861626772ULL;
    Image v3;
    // Twelve bytes of metadata stand before the levels. If they were not skipped, level 2 would
    // begin with chain[28] and read 28 instead of 40.
    ASSERT_TRUE(decode(v3, pvr3(2, rgba8888, 4, 2, 3, Bytes(12, 7), chain)));
    EXPECT_TRUE(v3.hasPremultipliedAlpha()) << "flag bit 1, though the version-2 switch is off";
    ASSERT_EQ(3, v3.getNumberOfMipmaps());
    EXPECT_EQ(40, v3.getMipmaps()[2].address[0]) << "the metadata is skipped";

    // ETC1 in version 3, without ETC support: decoded into RGB888.
    Image etc;
    ASSERT_TRUE(decode(etc, pvr3(0, 6, 4, 4, 1, {}, kRedBlueEtcBlock)));
    EXPECT_EQ(PixelFormat::RGB888, etc.getRenderFormat());
    EXPECT_EQ(48, etc.getDataLen());
    // Red is 255 + 2 held at 255, and green and blue are 0 + 2. The second pixel checked, in
    // column 3, lies in the blue half of the same block.
    EXPECT_EQ(Bytes({255, 2, 2}), pixelAt(etc, 0, 0, 0, 3));
    EXPECT_EQ(Bytes({2, 2, 255}), pixelAt(etc, 0, 3, 3, 3));
}

TEST(ImageContainers, DecodesPkmIntoRgb)
{
    // 30 pixels across in 8 blocks (encoded width 32), 4 down.
    Image image;
    ASSERT_TRUE(decode(image, pkm(32, 4, 30, 4, repeat(kRedBlueEtcBlock, 8))));
    EXPECT_EQ(Image::Format::ETC, image.getFileType());
    EXPECT_EQ(PixelFormat::RGB888, image.getRenderFormat());
    EXPECT_EQ(30, image.getWidth());
    EXPECT_EQ(30 * 4 * 3, image.getDataLen());
    // 27 is 6 × 4 + 3, the last column of the seventh block, so it must be blue.
    const unsigned char* column27 = image.getData() + 27 * 3;
    EXPECT_EQ(Bytes({2, 2, 255}), Bytes(column27, column27 + 3)) << "column 27 is in a right half";
    // Tells the picture's width from the encoded one. Were rows 32 pixels long, index 30 would
    // still be column 30 of the first row, in the right half of a block, and read blue instead of
    // red.
    const unsigned char* firstOfSecondRow = image.getData() + 30 * 3;
    EXPECT_EQ(Bytes({255, 2, 2}), Bytes(firstOfSecondRow, firstOfSecondRow + 3)) << "rows are 30 pixels long";
}

TEST(ImageContainers, DecodesDdsAndKtxLevelsIntoOneRgbaBuffer)
{
    // DXT1 4 × 4 with three levels: the 2 × 2 and 1 × 1 levels are covered by no whole block.
    Image dxt;
    ASSERT_TRUE(decode(dxt, dds(4, 4, 3, "DXT1", repeat(kWhiteDxt1Block, 3))));
    EXPECT_EQ(Image::Format::S3TC, dxt.getFileType());
    EXPECT_EQ(PixelFormat::RGBA8888, dxt.getRenderFormat());
    ASSERT_EQ(3, dxt.getNumberOfMipmaps());
    // All levels share one buffer of 84 bytes, and the length counts them all. Level 1 therefore
    // starts 64 bytes after the image's data.
    EXPECT_EQ(64 + 16 + 4, dxt.getDataLen());
    EXPECT_EQ(dxt.getData() + 64, dxt.getMipmaps()[1].address);
    // White does not come back as 255 throughout: a 5-bit 31 is expected as 31 × 8 = 248. The
    // exact values fix how the software decoder widens colours.
    EXPECT_EQ(Bytes({248, 255, 248, 255}), pixelAt(dxt, 0, 3, 3, 4));
    EXPECT_EQ(Bytes({0, 0, 0, 0}), pixelAt(dxt, 1, 1, 1, 4)) << "transparent black";

    Image one;
    ASSERT_TRUE(decode(one, dds(4, 4, 0, "DXT1", kWhiteDxt1Block)));
    EXPECT_EQ(1, one.getNumberOfMipmaps()) << "a count of 0 is one level";

    // ATC RGB, colour 0 = colour 1 = 0x7FFF / 0xFFFF, index 0: (248, 255, 248).
    const Bytes atcBlock = {0xFF, 0x7F, 0xFF, 0xFF, 0, 0, 0, 0};
    Image atc;
    // Eight bytes of key-value data have to be skipped to reach the first level. The pixel at (7,
    // 3) lies in the second block of level 0, and level 1 is 4 × 2 pixels, or 32 bytes once
    // decoded.
    ASSERT_TRUE(decode(atc, ktx(0x8C92, 8, 4, 2, {repeat(atcBlock, 2), atcBlock}, 8)));
    EXPECT_EQ(Image::Format::ATITC, atc.getFileType());
    EXPECT_EQ(PixelFormat::RGBA8888, atc.getRenderFormat());
    ASSERT_EQ(2, atc.getNumberOfMipmaps());
    EXPECT_EQ(Bytes({248, 255, 248, 255}), pixelAt(atc, 0, 7, 3, 4));
    EXPECT_EQ(4 * 2 * 4, atc.getMipmaps()[1].len);
}

TEST(ImageContainers, RefusesMalformedHeaders)
{
    // The rows assume what a configuration without GL reports (no NPOT, no PVRTC): an earlier test's context
    // must not decide which check refuses a file.
    Configuration::destroyInstance();
    const uint64_t rgba8888 = 0x0808080861626772ULL;
    const Bytes chain = repeat({1, 2, 3, 4}, 11); // 4 × 2, 2 × 1, 1 × 1
    const Bytes ddsHeader = dds(4, 4, 1, "DXT1", {});
    // Most rows miss validity by one thing. The chain's levels end at bytes 32, 40 and 44, so a
    // declared 42 cuts level 2 although its bytes are there, and a file of 40 holds just two of
    // three levels. A 12 × 8 PVRTC image is 3 × 2 blocks, and 3 is no power of two. An 8 × 8 DXT5
    // image needs 64 + 16 bytes and gets 64 + 15.
    const struct
    {
        const char* what;
        Bytes bytes;
        // A piece of the message expected in the log. It shows that the intended check refused the
        // file and not some other one, so rewording a message in the decoder means changing its
        // row here.
        const char* logged;
    } cases[] = {
        {"PVR v2 of type RGB555", pvr2(4, 2, 0x14, chain), "pixel type 0x14"},
        {"PVR v2 BGRA8888 without device support", pvr2(4, 2, 0x1A, chain), "BGRA8888"},
        {"PVR v2 data length beyond the file", pvr2(4, 2, 0x12, chain, 45), "runs past the file"},
        {"PVR v2 level running past its data length", pvr2(4, 2, 0x12, chain, 42), "level 2 runs past"},
        {"PVR v2 of 17 levels", pvr2(1, 1, 0x12, Bytes(17 * 4, 0)), "more than 16"},
        {"PVR v2 of zero width", pvr2(0, 2, 0x12, chain), "not allowed"},
        {"PVR v2 of 40000 x 40000 pixels", pvr2(40000, 40000, 0x19, chain), "not allowed"},
        {"PVRTC not a power of two in blocks", pvr2(12, 8, 0x19, Bytes(6 * 8, 0)), "power of two"},
        {"PVR v3 metadata beyond the file", pvr3(0, rgba8888, 4, 2, 3, {}, chain, 1000), "metadata"},
        {"PVR v3 of 17 levels", pvr3(0, rgba8888, 1, 1, 17, {}, Bytes(17 * 4, 0)), "mipmap count 17"},
        {"PVR v3 of no level", pvr3(0, rgba8888, 4, 2, 0, {}, chain), "mipmap count 0"},
        {"PVR v3 holding fewer levels than it says", pvr3(0, rgba8888, 4, 2, 3, {}, Bytes(40, 0)), "holds 2 of its 3"},
        {"PVR v3 DXT5 without S3TC support", pvr3(0, 11, 4, 4, 1, {}, Bytes(16, 0)), "not supported"},
        {"PKM blocks cut short", pkm(32, 4, 30, 4, repeat(kRedBlueEtcBlock, 7)), "PKM blocks"},
        {"PKM of zero height", pkm(4, 0, 4, 0, {}), "not allowed"},
        {"DDS header cut short", Bytes(ddsHeader.begin(), ddsHeader.begin() + 100), "DDS header"},
        {"DDS of an unknown code", dds(4, 4, 1, "DXT2", kWhiteDxt1Block), "DXT1, DXT3 or DXT5"},
        {"DDS of 17 levels", dds(65536, 1, 17, "DXT1", Bytes(17 * 8, 0)), "above 16"},
        {"DDS level running past the data", dds(8, 8, 2, "DXT5", Bytes(64 + 15, 0)), "level 1 runs past"},
        {"KTX header cut short", Bytes({0xAB, 'K', 'T', 'X', 0, 0}), "KTX header"},
        {"KTX of an unknown internal format", ktx(0x1908, 4, 4, 1, {Bytes(16, 0)}), "0x1908"},
        {"KTX key-value data beyond the file", ktx(0x8C92, 4, 4, 1, {Bytes(8, 0)}, 0x7FFFFFFF, true), "key-value"},
        {"KTX level running past the data", ktx(0x87EE, 4, 4, 1, {Bytes(15, 0)}), "level 0 runs past"},
        {"KTX of 17 levels", ktx(0x8C92, 4, 4, 17, {Bytes(8, 0)}), "above 16"},
    };
    for (const auto& c : cases) {
        // A new capture for each row keeps an earlier row's message from satisfying this one.
        test::LogCapture log;
        Image image;
        EXPECT_FALSE(decode(image, c.bytes)) << c.what;
        // A refusal must leave neither pixels nor a level count behind, even where earlier levels
        // were sound.
        EXPECT_EQ(nullptr, image.getData()) << c.what;
        EXPECT_EQ(0, image.getNumberOfMipmaps()) << c.what;
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << c.what << " logged: " << log.text();
    }
}

// Every file cut at every length fails (or, for formats that tolerate it, decodes) without reading past the cut;
// under the sanitizer build an over-read stops the run.
TEST(ImageContainers, TruncatedFilesNeverReadPastTheirEnd)
{
    const uint64_t rgba8888 = 0x0808080861626772ULL;
    const Bytes png = test::encodePng(4, 4, test::PngColour::Rgba, Bytes(64, 0x55));
    const std::string pngText(png.begin(), png.end());
    const struct
    {
        const char* what;
        Bytes bytes;
        // True where a shortened file may still yield a picture, as with JPEG. For such a row the
        // result is ignored and only the reading itself is put to the test.
        bool cutMayStillDecode;
    } cases[] = {
        {"PNG", png, false},
        {"gxz PNG", [&] { const std::string s = test::packer::gxzFile(pngText); return Bytes(s.begin(), s.end()); }(),
         false},
        {"JPEG", test::encodeJpeg(16, 16, 3, Bytes(16 * 16 * 3, 99)), true},
        {"PVR v2 PVRTC", pvr2(8, 8, 0x19, pvrtcChain(8)), false},
        {"PVR v3", pvr3(0, rgba8888, 4, 2, 3, Bytes(5, 1), Bytes(44, 3)), false},
        {"PKM", pkm(8, 8, 8, 8, repeat(kRedBlueEtcBlock, 4)), false},
        {"DDS", dds(8, 8, 4, "DXT5", Bytes(64 + 16 + 16 + 16, 0x3C)), false},
        {"KTX", ktx(0x87EE, 8, 8, 2, {Bytes(64, 0x3C), Bytes(16, 0x3C)}, 4), false},
    };
    for (const auto& c : cases) {
        Image whole;
        // The whole file has to decode first. Otherwise a row with a mistake in its builder would
        // fail at every cut and seem to pass.
        ASSERT_TRUE(decode(whole, c.bytes)) << c.what;
        // Runs from one byte up to one byte less than the whole, so cuts fall inside signatures,
        // headers, metadata, size words and pixel data alike.
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
            const Bytes part(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            Image image;
            const bool decoded = decode(image, part);
            if (!c.cutMayStillDecode) {
                EXPECT_FALSE(decoded) << c.what << " cut to " << cut << " bytes";
            }
        }
    }
}

} // namespace
} // namespace gx
