// Texture2D: uploading images in pixel formats and reading the texels back.
#include "gx/renderer/texture_2d.h"

#include "gx/renderer/image.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

namespace gx {
namespace {

using PixelFormat = Texture2D::PixelFormat;

// Reads the texture's texels as RGBA bytes through a frame buffer.
std::vector<unsigned char> readTexels(const Texture2D& texture)
{
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.getName(), 0);
    std::vector<unsigned char> texels(static_cast<size_t>(texture.getPixelsWide() * texture.getPixelsHigh() * 4));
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
        m_savedDefault = Texture2D::getDefaultAlphaPixelFormat();
        ASSERT_TRUE(m_image.initWithRawData(kPixels, sizeof kPixels, 2, 2, 8));
    }
    void TearDown() override { Texture2D::setDefaultAlphaPixelFormat(m_savedDefault); }

    // Red, green / blue, half-transparent white; rows bottom first as GL reads them back.
    static constexpr unsigned char kPixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};

    test::HeadlessGL m_gl{1, 1};
    Image m_image;
    PixelFormat m_savedDefault = PixelFormat::AUTO;
};

TEST_F(Texture2DTest, UploadsAnImageAndReadsBackTheSamePixels)
{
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
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(GL_NEAREST, magFilter);
}

TEST_F(Texture2DTest, ConvertsToTheRequestedOrDefaultFormat)
{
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
    Texture2D texture;
    ASSERT_TRUE(texture.initWithImage(&m_image));
    EXPECT_EQ(PixelFormat::RGBA4444, texture.getPixelFormat());
    const std::vector<unsigned char> texels = readTexels(texture);
    if (!texels.empty()) {
        // 4 bits a channel: 128 of alpha reads back as 0x88.
        EXPECT_EQ(255, texels[0]);
        EXPECT_EQ(0x88, texels[15]);
    }
}

} // namespace
} // namespace gx
