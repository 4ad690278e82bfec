// Texture2D: uploads in pixel formats (conversions, alignment, refusals), drawing, text, updates, use stamps and
// cap insets, read back as texels and pixels.
#include "gx/renderer/texture_2d.h"

#include "gx/renderer/image.h"
#include "gx/renderer/internal/image_readers.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace gx {
namespace {

using PixelFormat = Texture2D::PixelFormat;
using Bytes = std::vector<unsigned char>;
using test::gl;
using test::GLCallRecorder;

// Decodes a PNG of the given layout, so the image keeps that layout (grey, grey and alpha, RGB); RGBA pixels are
// taken raw, as PNG decoding would premultiply them.
bool makeImage(Image& image, int width, int height, test::PngColour colour, const Bytes& pixels)
{
    if (colour == test::PngColour::Rgba)
        return image.initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), width, height, 8);
    const Bytes png = test::encodePng(width, height, colour, pixels);
    return image.initWithImageData(png.data(), static_cast<int64_t>(png.size()));
}

// Reads the texture's texels as RGBA bytes through a frame buffer.
std::vector<unsigned char> readTexels(const Texture2D& texture)
{
    // The texture becomes the colour attachment of a temporary frame buffer. Row 0 of the result
    // is the first row uploaded, so it compares directly with the source bytes. Frame buffer 0 is
    // bound on return, whatever was bound before.
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.getName(), 0);
    std::vector<unsigned char> texels(static_cast<size_t>(texture.getPixelsWide() * texture.getPixelsHigh() * 4));
    // OpenGL ES 2 lets a driver refuse to render into some texture formats. The result is then
    // empty, so callers check its size before indexing it.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, texture.getPixelsWide(), texture.getPixelsHigh(), GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    else
        texels.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frameBuffer);
    return texels;
}

class Texture2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        // The default format is static and shared by all textures, and tests below change it, so
        // the old value is kept here for TearDown to put back.
        m_savedDefault = Texture2D::getDefaultAlphaPixelFormat();
        ASSERT_TRUE(m_image.initWithRawData(kPixels, sizeof kPixels, 2, 2, 8));
    }
    void TearDown() override { Texture2D::setDefaultAlphaPixelFormat(m_savedDefault); }

    // Red, green / blue, half-transparent white; rows bottom first as GL reads them back.
    static constexpr unsigned char kPixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};

    // One pixel of screen is enough, as the tests of this fixture look at texels through
    // readTexels or at recorded GL calls, not at the screen.
    test::HeadlessGL m_gl{1, 1};
    Image m_image;
    PixelFormat m_savedDefault = PixelFormat::AUTO;
};

TEST_F(Texture2DTest, UploadsAnImageAndReadsBackTheSamePixels)
{
    // With the default equal to the image's own layout nothing is converted, so the bytes read
    // back must match exactly, the half-transparent pixel included. The 2 × 2 texels of 4 bytes
    // give the 16 bytes expected below.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
    Texture2D texture;
    EXPECT_EQ(0u, texture.getName());
    ASSERT_TRUE(texture.initWithImage(&m_image));

    EXPECT_NE(0u, texture.getName());
    EXPECT_EQ(2, texture.getPixelsWide());
    EXPECT_EQ(2, texture.getPixelsHigh());
    EXPECT_EQ(PixelFormat::RGBA8888, texture.getPixelFormat());
    EXPECT_EQ(32u, texture.getBitsPerPixelForFormat());
    EXPECT_EQ(16u, texture.getPixelsByteSize());
    EXPECT_FLOAT_EQ(1.0f, texture.getMaxS());
    EXPECT_EQ(std::vector<unsigned char>(kPixels, kPixels + 16), readTexels(texture));

    texture.setAliasTexParameters();
    GLint magFilter = 0;
    // The query answers for whichever texture is bound, so it relies on this one still being bound
    // after setAliasTexParameters.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(GL_NEAREST, magFilter);
}

TEST_F(Texture2DTest, ConvertsToTheRequestedOrDefaultFormat)
{
    // An explicit AUTO is not the same as leaving the format out: the first row keeps the image's
    // RGBA8888 although the default is RGBA4444. From the third row on the default differs from
    // the request, so a match cannot have come from the default.
    const struct
    {
        PixelFormat defaultFormat;
        PixelFormat requested;
        PixelFormat expected;
        unsigned int bitsPerPixel;
    } cases[] = {
        {PixelFormat::RGBA4444, PixelFormat::AUTO, PixelFormat::RGBA8888, 32},
        {PixelFormat::RGBA4444, PixelFormat::RGBA4444, PixelFormat::RGBA4444, 16},
        {PixelFormat::RGBA8888, PixelFormat::RGB5A1, PixelFormat::RGB5A1, 16},
        {PixelFormat::RGBA8888, PixelFormat::RGB565, PixelFormat::RGB565, 16},
        {PixelFormat::RGBA8888, PixelFormat::RGB888, PixelFormat::RGB888, 24},
        {PixelFormat::RGBA8888, PixelFormat::A8, PixelFormat::A8, 8},
        {PixelFormat::RGBA8888, PixelFormat::AI88, PixelFormat::AI88, 16},
    };
    for (const auto& c : cases) {
        Texture2D::setDefaultAlphaPixelFormat(c.defaultFormat);
        Texture2D texture;
        ASSERT_TRUE(texture.initWithImage(&m_image, c.requested));
        EXPECT_EQ(c.expected, texture.getPixelFormat()) << static_cast<int>(c.requested);
        EXPECT_EQ(c.bitsPerPixel, texture.getBitsPerPixelForFormat()) << static_cast<int>(c.requested);
        EXPECT_NE(0u, texture.getName());
    }

    // The default format applies when none is asked for.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    // No format is passed here, which is the one way in this test to reach the static default.
    Texture2D texture;
    ASSERT_TRUE(texture.initWithImage(&m_image));
    EXPECT_EQ(PixelFormat::RGBA4444, texture.getPixelFormat());
    const std::vector<unsigned char> texels = readTexels(texture);
    // An empty result means the driver cannot render into RGBA4444, and then only the reported
    // format is checked. Otherwise alpha 128 was cut to 128 >> 4 = 8, and 8 of 15 widens back to 8
    // × 17 = 136, which is 0x88.
    if (!texels.empty()) {
        // 4 bits a channel: 128 of alpha reads back as 0x88.
        EXPECT_EQ(255, texels[0]);
        EXPECT_EQ(0x88, texels[15]);
    }
}

} // namespace
} // namespace gx

namespace gx {
namespace {

TEST_F(Texture2DTest, ConvertsPixelsBetweenFormats)
{
    using test::PngColour;
    // The source layout decides which converter runs, and uploaded holds the exact bytes handed to
    // glTexImage2D. A single pixel keeps row padding and row order out of the comparison.
    struct Case
    {
        PngColour source;
        Bytes pixel;
        PixelFormat wanted;
        Bytes uploaded;
    };
    // Channels are cut by shifting, without rounding: for RGB5A1, 255 >> 3 = 31, 128 >> 3 = 16 and
    // 200 >> 7 = 1 pack into 0xFC01, stored low byte first. Greys are rounded sums with weights
    // 0.299, 0.587 and 0.114: (255, 128, 0) gives 151.4, so 151, and (10, 200, 30) gives 123.8, so
    // 124. A8 takes the source's alpha where there is one, but the grey value for an RGB source,
    // hence 124 and not 255.
    const Case cases[] = {
        // 16-bit formats are native (little-endian) words: 0xFC01, 0xF80C, 0xFC00.
        {PngColour::Rgba, {255, 128, 0, 200}, PixelFormat::RGB5A1, {0x01, 0xFC}},
        {PngColour::Rgba, {255, 128, 0, 200}, PixelFormat::RGBA4444, {0x0C, 0xF8}},
        {PngColour::Rgba, {255, 128, 0, 200}, PixelFormat::RGB565, {0x00, 0xFC}},
        {PngColour::Rgba, {255, 128, 0, 200}, PixelFormat::AI88, {151, 200}},
        {PngColour::Rgba, {255, 128, 0, 200}, PixelFormat::I8, {151}},
        {PngColour::Rgba, {255, 128, 0, 200}, PixelFormat::A8, {200}},
        {PngColour::Rgba, {255, 128, 0, 200}, PixelFormat::RGB888, {255, 128, 0}},
        {PngColour::Grey, {100}, PixelFormat::RGBA8888, {100, 100, 100, 255}},
        {PngColour::Grey, {100}, PixelFormat::AI88, {100, 255}},
        {PngColour::Grey, {100}, PixelFormat::RGBA4444, {0x6F, 0x66}},
        {PngColour::Grey, {100}, PixelFormat::RGB5A1, {0x19, 0x63}},
        {PngColour::GreyAlpha, {100, 50}, PixelFormat::RGBA8888, {100, 100, 100, 50}},
        {PngColour::GreyAlpha, {100, 50}, PixelFormat::A8, {50}},
        {PngColour::GreyAlpha, {100, 50}, PixelFormat::RGB888, {100, 100, 100}},
        {PngColour::Rgb, {10, 200, 30}, PixelFormat::RGBA8888, {10, 200, 30, 255}},
        {PngColour::Rgb, {10, 200, 30}, PixelFormat::AI88, {124, 255}},
        {PngColour::Rgb, {10, 200, 30}, PixelFormat::A8, {124}},
        // AUTO keeps the image's own layout.
        {PngColour::GreyAlpha, {100, 50}, PixelFormat::AUTO, {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << static_cast<int>(c.source) << " to "
                                        << static_cast<int>(c.wanted));
        Image image;
        ASSERT_TRUE(makeImage(image, 1, 1, c.source, c.pixel));
        // The recorder has to exist before the upload to catch its bytes. Expecting a single
        // recorded image also shows that no further mipmap level was sent.
        GLCallRecorder recorder;
        Texture2D texture;
        ASSERT_TRUE(texture.initWithImage(&image, c.wanted));
        ASSERT_EQ(1u, recorder.texImages().size());
        EXPECT_EQ(c.uploaded, recorder.texImages()[0]);
    }
}

TEST_F(Texture2DTest, PicksTheWidestUnpackAlignmentThatDividesARow)
{
    // GL accepts 1, 2, 4 or 8 and rounds the start of each row up to a multiple of it. Too large a
    // value makes GL skip real bytes: with 4, a row of 9 bytes would be taken to start its
    // successor at byte 12. A row of 12 bytes gets 4, because 8 does not divide it.
    struct Case
    {
        PixelFormat format;
        int width;
        int levels;
        int alignment;
    };
    const Case cases[] = {
        {PixelFormat::RGB888, 3, 1, 1},   // 9 bytes a row
        {PixelFormat::RGB888, 4, 1, 4},   // 12
        {PixelFormat::RGBA8888, 2, 1, 8}, // 8
        {PixelFormat::AI88, 1, 1, 2},     // 2
        {PixelFormat::A8, 6, 1, 2},       // 6
        {PixelFormat::RGBA8888, 2, 2, 1}, // several levels: always 1
    };
    // One buffer serves all the rows and both levels, since the test looks at the calls and not at
    // the texels. The largest level here, 4 × 2 in RGB888, reads 24 bytes, well within the 64
    // declared.
    const Bytes pixels(64 * 4, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.format) << " width " << c.width);
        const MipmapInfo levels[2] = {{const_cast<unsigned char*>(pixels.data()), 64},
                                      {const_cast<unsigned char*>(pixels.data()), 16}};
        GLCallRecorder recorder;
        Texture2D texture;
        ASSERT_TRUE(texture.initWithMipmaps(levels, c.levels, c.format, c.width, 2));
        // Comparing the whole list demands exactly one glPixelStorei per texture, so with two
        // levels the alignment is set once for both.
        EXPECT_EQ(std::vector<std::string>{gl("glPixelStorei", GL_UNPACK_ALIGNMENT, c.alignment)},
                  recorder.callsTo({"glPixelStorei"}));
        EXPECT_EQ(static_cast<size_t>(c.levels), recorder.count("glTexImage2D"));
        EXPECT_EQ(c.levels > 1, texture.hasMipmaps());
    }
}

TEST_F(Texture2DTest, RefusesWhatCannotBecomeATexture)
{
    // One pixel beyond the limit in width and a single row in height reaches the size check with
    // little memory. The image itself accepts this size, so the refusal comes from the texture.
    const int tooWide = detail::maxImageSide() + 1;
    const Bytes row(static_cast<size_t>(tooWide) * 4, 255);
    Image wide;
    ASSERT_TRUE(wide.initWithRawData(row.data(), static_cast<int64_t>(row.size()), tooWide, 1, 8));
    const unsigned char pixel[4] = {1, 2, 3, 4};

    test::LogCapture log;
    // Recording starts after the wide image is built, so the zero count below speaks for the five
    // refused initialisations alone: too wide, null image, two compressed formats and zero width.
    GLCallRecorder recorder;
    Texture2D texture;
    EXPECT_FALSE(texture.initWithImage(&wide));
    EXPECT_NE(std::string::npos, log.text().find("above the maximum texture size")) << log.text();
    EXPECT_FALSE(texture.initWithImage(nullptr));
    // No table entry, and no compressed upload on a GPU that reports none.
    EXPECT_FALSE(texture.initWithData(pixel, 4, PixelFormat::ETC, 1, 1, Size::ZERO));
    EXPECT_FALSE(texture.initWithData(pixel, 4, PixelFormat::PVRTC4, 1, 1, Size::ZERO));
    EXPECT_FALSE(texture.initWithData(pixel, 4, PixelFormat::RGBA8888, 0, 1, Size::ZERO));
    EXPECT_EQ(0u, recorder.count("glTexImage2D"));
    // A refusal leaves the object without a GL name, so the same texture can be used again for the
    // next attempt.
    EXPECT_EQ(0u, texture.getName());

    // A refused upload is a failed initialisation, and the cache keeps nothing for it.
    recorder.injectErrors({GL_NO_ERROR, GL_OUT_OF_MEMORY});
    EXPECT_FALSE(texture.initWithImage(&m_image));
    // The first attempt used up its queued answers, so they are queued again: no error for the
    // first glGetError, out of memory (0x0505) for the second. The leading GL_NO_ERROR lets the
    // check before the upload pass, so that the failure is seen as the upload's own.
    recorder.injectErrors({GL_NO_ERROR, GL_OUT_OF_MEMORY});
    TextureCache cache;
    EXPECT_EQ(nullptr, cache.addImage(&m_image, "refused"));
    // The cache must not keep an entry for the failed texture, or a later lookup of the same key
    // would return a texture without pixels.
    EXPECT_EQ("Textures:     0", cache.getDescription());
    EXPECT_NE(std::string::npos, log.text().find("OpenGL error 0x0505")) << log.text();
}

TEST_F(Texture2DTest, DescribesANewTexture)
{
    // A texture that was not initialised still has to describe itself: sizes are zero and
    // getStringForFormat gives null, so callers cannot print that result unchecked.
    Texture2D texture;
    EXPECT_EQ("<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00) | PixelBits = 0 | Mem = 0 KB>",
              texture.getDescription());
    EXPECT_EQ(nullptr, texture.getStringForFormat());
    ASSERT_TRUE(texture.initWithImage(&m_image, PixelFormat::RGBA4444));
    EXPECT_STREQ("RGBA4444", texture.getStringForFormat());
}

TEST(Texture2DDraw, DrawsAtAPointAndInARect)
{
    test::HeadlessGL screen(8, 8);
    ASSERT_TRUE(screen.isValid());
    screen.loadPixelProjection();
    // With blending off, the pixels read back are the texels themselves and not a mix with the
    // cleared background.
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    Image opaque;
    // Four different opaque colours, so a flipped or mirrored quad would fail at least one of the
    // readings below.
    const Bytes pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    ASSERT_TRUE(makeImage(opaque, 2, 2, test::PngColour::Rgba, pixels));
    Texture2D texture;
    ASSERT_TRUE(texture.initWithImage(&opaque, PixelFormat::RGBA8888));
    // Nearest filtering keeps texels flat. With linear filtering the stretched drawing would blend
    // neighbours and the exact colours would not hold.
    texture.setAliasTexParameters();

    // Images list their rows from the top and the quad shows them upright: the first row is the upper one.
    texture.drawAtPoint(Vec2(1, 1));
    // The quad covers x and y from 1 to 2, with y growing upwards, so the image's first row is
    // found at y = 2. Pixel (3, 3) lies just outside and keeps the clear colour.
    EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), test::readPixel(1, 2));
    EXPECT_EQ((std::array<int, 4>{0, 255, 0, 255}), test::readPixel(2, 2));
    EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), test::readPixel(1, 1));
    EXPECT_EQ((std::array<int, 4>{255, 255, 0, 255}), test::readPixel(2, 1));
    EXPECT_EQ((std::array<int, 4>{0, 0, 0, 255}), test::readPixel(3, 3));

    // Stretched over 4 x 4 pixels: each texel covers 2 x 2.
    texture.drawInRect(Rect(4, 4, 4, 4));
    // In the rectangle from 4 to 8, pixel (5, 5) falls in the lower left texel, the image's third,
    // and (7, 7) in the upper right one, its second.
    EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), test::readPixel(5, 5));
    EXPECT_EQ((std::array<int, 4>{0, 255, 0, 255}), test::readPixel(7, 7));
}

TEST_F(Texture2DTest, UpdatesARectangleInside)
{
    Texture2D texture;
    ASSERT_TRUE(texture.initWithImage(&m_image, PixelFormat::RGBA8888));
    const unsigned char white[4] = {255, 255, 255, 255};
    EXPECT_TRUE(texture.updateWithData(white, 1, 0, 1, 1));
    const std::vector<unsigned char> texels = readTexels(texture);
    ASSERT_EQ(16u, texels.size());
    // The update went to x = 1, y = 0, which is the second texel of the first row: bytes 4 to 7.
    EXPECT_EQ(Bytes(white, white + 4), Bytes(texels.begin() + 4, texels.begin() + 8));

    // The recorder starts after the good update, so any glTexSubImage2D it counts would belong to
    // a refused one. The three rectangles leave the 2 × 2 texture at x + width = 3, at y + height
    // = 3 and at x = -1.
    GLCallRecorder recorder;
    EXPECT_FALSE(texture.updateWithData(white, 2, 0, 1, 1));
    EXPECT_FALSE(texture.updateWithData(white, 1, 1, 1, 2));
    EXPECT_FALSE(texture.updateWithData(white, -1, 0, 1, 1));
    EXPECT_EQ(0u, recorder.count("glTexSubImage2D"));
    // Once the GL texture is released the name is 0, and even a rectangle that would fit is
    // refused because there is nothing to write to.
    texture.releaseGLTexture();
    EXPECT_EQ(0u, texture.getName());
    EXPECT_FALSE(texture.updateWithData(white, 0, 0, 1, 1));
}

TEST_F(Texture2DTest, RendersTextInTheDefaultFormatScaledToPixels)
{
    Director* director = Director::getInstance();
    struct Case
    {
        float scale;
        PixelFormat defaultFormat;
        PixelFormat expected;
    };
    // Text has no layout of its own to keep, so a default of AUTO ends up as RGBA8888. A row with
    // scale 1 has to come first, as it supplies the height that the row with scale 2 is measured
    // against.
    const Case cases[] = {
        {1.0f, PixelFormat::RGBA8888, PixelFormat::RGBA8888},
        {2.0f, PixelFormat::AUTO, PixelFormat::RGBA8888},
        {1.0f, PixelFormat::RGBA4444, PixelFormat::RGBA4444},
    };
    int heightAtScale1 = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        // The font size is in points: 20 at scale 2 is drawn 40 pixels high.
        director->setContentScaleFactor(c.scale);
        Texture2D::setDefaultAlphaPixelFormat(c.defaultFormat);
        Texture2D texture;
        ASSERT_TRUE(texture.initWithString("Hello", "DejaVu Sans", 20.0f));
        EXPECT_NE(0u, texture.getName());
        EXPECT_EQ(c.expected, texture.getPixelFormat());
        EXPECT_TRUE(texture.hasPremultipliedAlpha());
        if (c.scale == 1.0f && heightAtScale1 == 0)
            heightAtScale1 = texture.getPixelsHigh();
        if (c.scale == 2.0f) {
            // Pixels double with the scale while the content size, which is in points, stays about
            // the same. The margins leave room for glyph heights being rounded to whole pixels.
            EXPECT_NEAR(2.0f * heightAtScale1, texture.getPixelsHigh(), 3.0f);
            EXPECT_NEAR(heightAtScale1, texture.getContentSize().height, 2.0f);
        }
    }
    // The scale belongs to the shared director, so it is put back for whatever runs next.
    director->setContentScaleFactor(1.0f);

    Texture2D texture;
    // Empty text, null text and a vertical alignment outside the handled values each fail, instead
    // of giving an empty texture.
    EXPECT_FALSE(texture.initWithString("", "DejaVu Sans", 20.0f));
    EXPECT_FALSE(texture.initWithString(nullptr, "DejaVu Sans", 20.0f));
    EXPECT_FALSE(texture.initWithString("Hello", "DejaVu Sans", 20.0f, Size::ZERO, TextHAlignment::LEFT,
                                        static_cast<TextVAlignment>(7)));
}

TEST_F(Texture2DTest, RetainsThroughTheTexturePointerStampTheLastFrameTime)
{
    Director* director = Director::getInstance();
    auto now = std::chrono::steady_clock::now();
    // The clock reads the local variable by reference, so moving now forward moves the director's
    // time without waiting.
    director->setClock([&now] { return now; });
    director->startAnimation();
    const auto first = director->getLastUpdateTime();

    auto* texture = new Texture2D();
    // The constructor stamps the texture too, so a new texture does not look long unused before
    // its first retain.
    EXPECT_EQ(first, texture->getLastUseTime());
    now += std::chrono::seconds(1);
    // Changing now has no effect on the stamps by itself. startAnimation takes the new reading as
    // the last update time, and retain copies that time.
    director->startAnimation();
    texture->retain();
    EXPECT_EQ(first + std::chrono::seconds(1), texture->getLastUseTime());
    now += std::chrono::seconds(1);
    director->startAnimation();
    // Through the base class nothing is stamped.
    static_cast<Ref*>(texture)->retain();
    // The frame time has moved on by another second but the stamp has not, since retain is chosen
    // by the static type of the pointer. Code holding a texture as a Ref does not refresh its last
    // use.
    EXPECT_EQ(first + std::chrono::seconds(1), texture->getLastUseTime());
    // Three references are open: one from new and one from each of the two retains, the one
    // through the base class included.
    texture->release();
    texture->release();
    texture->release();
    // The installed clock refers to a local variable, so it must be removed before the test
    // returns.
    director->setClock(nullptr);
}

TEST_F(Texture2DTest, KeepsCapInsetsForTheTextureAndItsFrames)
{
    // The addresses of two ints stand in for sprite frames. They serve purely as keys and must not
    // be followed, so this holds as long as the texture neither reads nor retains the frames.
    int frameA = 0;
    int frameB = 0;
    auto* a = reinterpret_cast<SpriteFrame*>(&frameA);
    auto* b = reinterpret_cast<SpriteFrame*>(&frameB);
    Texture2D texture;
    EXPECT_FALSE(texture.isContain9PatchInfo());
    EXPECT_TRUE(texture.getSpriteFrameCapInset(a).equals(Rect::ZERO));

    // The entry under null belongs to the texture as a whole and is the fallback for frames
    // without their own. That is why b, which was not added, gets (1, 2, 3, 4), and why a gets it
    // too once its own entry is removed.
    texture.addSpriteFrameCapInset(nullptr, Rect(1, 2, 3, 4));
    texture.addSpriteFrameCapInset(a, Rect(5, 6, 7, 8));
    EXPECT_TRUE(texture.isContain9PatchInfo());
    EXPECT_TRUE(texture.getSpriteFrameCapInset(a).equals(Rect(5, 6, 7, 8)));
    EXPECT_TRUE(texture.getSpriteFrameCapInset(b).equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(texture.getSpriteFrameCapInset(nullptr).equals(Rect(1, 2, 3, 4)));
    texture.removeSpriteFrameCapInset(a);
    EXPECT_TRUE(texture.getSpriteFrameCapInset(a).equals(Rect(1, 2, 3, 4)));
}

} // namespace
} // namespace gx
