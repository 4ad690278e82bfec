// TextureCache: keys, removal of textures only the cache holds, and the statistics texts.
#include "gx/renderer/texture_cache.h"

#include "gx/renderer/image.h"
#include "gx/renderer/texture_2d.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

class TextureCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        const std::vector<unsigned char> pixels(16 * 8 * 4, 255);
        ASSERT_TRUE(m_image.initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 16, 8, 8));
        m_savedDefault = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    }
    void TearDown() override { Texture2D::setDefaultAlphaPixelFormat(m_savedDefault); }

    test::HeadlessGL m_gl{1, 1};
    Image m_image;
    Texture2D::PixelFormat m_savedDefault = Texture2D::PixelFormat::AUTO;
};

TEST_F(TextureCacheTest, AddsOnceAndFindsByKey)
{
    TextureCache cache;
    Texture2D* texture = cache.addImage(&m_image, "/images/a");
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(texture, cache.addImage(&m_image, "/images/a"));
    EXPECT_EQ(1u, texture->getReferenceCount()) << "the cache holds the only reference";
    EXPECT_EQ(texture, cache.getTextureForKey("/images/a"));
    EXPECT_EQ(nullptr, cache.getTextureForKey("/images/missing"));
    EXPECT_EQ(nullptr, cache.addImage(nullptr, "/images/none"));

    EXPECT_EQ("Textures:     1", cache.getDescription());
    EXPECT_FLOAT_EQ(16.0f * 8.0f * 4.0f / 1048576.0f, cache.getCachedTextureMemSize());
    const std::string info = cache.getCachedTextureInfo();
    EXPECT_NE(std::string::npos, info.find("\"/images/a\" rc=1 id=")) << info;
    EXPECT_NE(std::string::npos, info.find("16 x 8 @ 32 bpp => 0 KB")) << info;
    EXPECT_NE(std::string::npos, info.find("TextureCache dumpDebugInfo: 1 textures, for 0 KB (0.00 MB)")) << info;

    cache.removeTextureForKey("/images/a");
    EXPECT_EQ(nullptr, cache.getTextureForKey("/images/a"));
    EXPECT_EQ("Textures:     0", cache.getDescription());
}

TEST_F(TextureCacheTest, RemovesUnusedTexturesUpToTheLimit)
{
    const struct
    {
        int limit;
        int removed;
    } cases[] = {{0, 3}, {2, 2}, {1, 1}, {-1, 1}, {5, 3}};
    for (const auto& c : cases) {
        TextureCache cache;
        std::vector<Texture2D*> textures;
        for (const char* key : {"a", "b", "c", "d"})
            textures.push_back(cache.addImage(&m_image, key));
        // Held elsewhere too, so never unused.
        textures[1]->retain();

        EXPECT_EQ(c.removed, cache.removeUnusedTextures(c.limit)) << "limit " << c.limit;
        EXPECT_EQ(4 - c.removed, static_cast<int>(std::stoi(cache.getDescription().substr(9)))) << "limit " << c.limit;
        EXPECT_EQ(textures[1], cache.getTextureForKey("b")) << "limit " << c.limit;
        cache.removeTextureForKey("b");
        EXPECT_EQ(1u, textures[1]->getReferenceCount());
        textures[1]->release();
    }
}

} // namespace
} // namespace gx
