// TextureCache, synchronously: keys, the ".pvr.gxz" preference, files that do not load, nine-patch insets, purges by
// reference count and idle time, the placeholder, renaming, reloading and the statistics texts.
#include "gx/renderer/texture_cache.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/files/resource_packer.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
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
        // 16 x 8 pixels of 4 bytes, 512 bytes in all; the size checks below build on this.
        const std::vector<unsigned char> pixels(16 * 8 * 4, 255);
        ASSERT_TRUE(m_image.initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 16, 8, 8));
        m_savedDefault = Texture2D::getDefaultAlphaPixelFormat();
        // Pins textures to 4 bytes per pixel whatever default was set before, so the expected
        // sizes hold.
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    }
    // GoogleTest runs TearDown even when SetUp stopped at a failed ASSERT; m_savedDefault then
    // still has its initial AUTO.
    void TearDown() override { Texture2D::setDefaultAlphaPixelFormat(m_savedDefault); }

    // Declared first and so destroyed last. Caches are locals of the test bodies and are gone even
    // before TearDown.
    test::HeadlessGL m_gl{1, 1};
    Image m_image;
    Texture2D::PixelFormat m_savedDefault = Texture2D::PixelFormat::AUTO;
};

TEST_F(TextureCacheTest, AddsOnceAndFindsByKey)
{
    TextureCache cache;
    Texture2D* texture = cache.addImage(&m_image, "/images/a");
    ASSERT_NE(nullptr, texture);
    // A key in use gives back its texture and takes no further reference, which the count of 1
    // below confirms.
    EXPECT_EQ(texture, cache.addImage(&m_image, "/images/a"));
    EXPECT_EQ(1u, texture->getReferenceCount()) << "the cache holds the only reference";
    EXPECT_EQ(texture, cache.getTextureForKey("/images/a"));
    EXPECT_EQ(nullptr, cache.getTextureForKey("/images/missing"));
    EXPECT_EQ(nullptr, cache.addImage(nullptr, "/images/none"));

    EXPECT_EQ("Textures:     1", cache.getDescription());
    // 512 bytes are about 0.0005 MB, which is why the texts below show 0 KB and 0.00 MB.
    EXPECT_FLOAT_EQ(16.0f * 8.0f * 4.0f / 1048576.0f, cache.getCachedTextureMemSize());
    const std::string info = cache.getCachedTextureInfo();
    // The match ends at "id=" because the GL name after it is not fixed.
    EXPECT_NE(std::string::npos, info.find("\"/images/a\" rc=1 id=")) << info;
    EXPECT_NE(std::string::npos, info.find("16 x 8 @ 32 bpp => 0 KB")) << info;
    EXPECT_NE(std::string::npos, info.find("TextureCache dumpDebugInfo: 1 textures, for 0 KB (0.00 MB)")) << info;

    cache.removeTextureForKey("/images/a");
    EXPECT_EQ(nullptr, cache.getTextureForKey("/images/a"));
    EXPECT_EQ("Textures:     0", cache.getDescription());
}

TEST_F(TextureCacheTest, RemovesUnusedTexturesUpToTheLimit)
{
    // Three of the four textures are unused, so three is the most that can go. A limit of 0 means
    // no limit, 5 is never reached, and -1 stops after one removal just as 1 does.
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
        // "Textures:" is nine characters long, so substr(9) leaves the padded number, and stoi
        // skips the spaces. With limit 2 it reads 4 - 2 = 2.
        EXPECT_EQ(4 - c.removed, static_cast<int>(std::stoi(cache.getDescription().substr(9)))) << "limit " << c.limit;
        EXPECT_EQ(textures[1], cache.getTextureForKey("b")) << "limit " << c.limit;
        // Drops the cache's reference and leaves the one taken above, which the test must release
        // itself.
        cache.removeTextureForKey("b");
        EXPECT_EQ(1u, textures[1]->getReferenceCount());
        textures[1]->release();
    }
}

// Image files in a folder that is the only search path.
class TextureCacheFiles : public TextureCacheTest
{
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the file setup sits inside the
        // GL and pixel format setup.
        TextureCacheTest::SetUp();
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
    }
    void TearDown() override
    {
        // Discards the search path and the remembered lookups, so the next test starts with a new
        // FileUtils.
        FileUtils::destroyInstance();
        TextureCacheTest::TearDown();
    }

    // A square opaque PNG; its side tells the files apart.
    static std::string png(int side, test::PngColour colour = test::PngColour::Rgba)
    {
        // The buffer must match the colour type: 4 bytes per pixel for Rgba, otherwise 3.
        const int channels = colour == test::PngColour::Rgba ? 4 : 3;
        const std::vector<unsigned char> pixels(static_cast<size_t>(side * side * channels), 255);
        const test::Bytes bytes = test::encodePng(side, side, colour, pixels);
        return std::string(bytes.begin(), bytes.end());
    }
    void write(const std::string& name, const std::string& bytes) const { m_dir.write(name, bytes); }

    test::TempDir m_dir;
};

TEST_F(TextureCacheFiles, PrefersAPvrGxzSiblingOnTheFirstLookupOfAName)
{
    // Plain files are 2 pixels wide and packed siblings 4, so the width shows which of the two was
    // loaded.
    write("a.png", png(2));
    write("a.pvr.gxz", test::packer::gxzFile(png(4)));
    write("b", png(2));
    write("b.pvr.gxz", test::packer::gxzFile(png(4)));
    write("c.png", png(2));
    write("f.png", png(2));
    write("f.pvr.gxz", test::packer::gxzFile(png(4)));
    // The only '.' is in the folder name. Cutting the whole path at its last '.' would turn
    // "g.v2/h" into "g" and wrongly find g.pvr.gxz, which is written for that reason.
    write("g.v2/h", png(2));
    write("g.pvr.gxz", test::packer::gxzFile(png(4)));
    struct Case
    {
        std::string name;
        int side;
        // The full path of the file really loaded, under which the cache stores the texture.
        std::string key;
    };
    const Case cases[] = {
        {"a.png", 4, m_dir.at("a.pvr.gxz")},
        // Without a '.' in the file name there is no sibling to look for.
        {"b", 2, m_dir.at("b")},
        {"g.v2/h", 2, m_dir.at("g.v2/h")},
        {"c.png", 2, m_dir.at("c.png")},
        // Absolute names: a sibling that is not there does not win, one that is there keeps winning.
        {m_dir.at("c.png"), 2, m_dir.at("c.png")},
        {m_dir.at("f.png"), 4, m_dir.at("f.pvr.gxz")},
    };
    // One cache serves all cases, so the absolute c.png meets the entry already made by the
    // relative one.
    TextureCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D* texture = cache.addImage(c.name);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.side, texture->getPixelsWide());
        EXPECT_EQ(texture, cache.getTextureForKey(c.key));
        EXPECT_EQ(c.key, cache.getTextureFilePath(texture));
        // The choice is kept for the name, for this cache and for the next lookups.
        EXPECT_EQ(texture, cache.addImage(c.name));
        EXPECT_EQ(texture, cache.getTextureForKey(c.name));
    }
    // The choice of a sibling is remembered in FileUtils under the requested name; "b" has no
    // sibling to choose and leaves no entry.
    EXPECT_TRUE(FileUtils::getInstance()->isInLookupDictionary("a.png"));
    EXPECT_FALSE(FileUtils::getInstance()->isInLookupDictionary("b"));
    // Six cases but five textures, because both spellings of c.png lead to one key.
    EXPECT_EQ(5u, cache.getCachedTextureKeys().size());
}

TEST_F(TextureCacheFiles, FilesThatDoNotLoadGiveNullAndLeaveNothingCached)
{
    // Forty bytes hold the PNG signature (8), the IHDR chunk (25) and 7 bytes of the next chunk,
    // so the file starts as a PNG but has no pixel data. text.png fails from its first byte.
    write("broken.png", png(4).substr(0, 40));
    write("text.png", "not an image");
    test::LogCapture log;
    TextureCache cache;
    for (const char* name : {"missing.png", "broken.png", "text.png", ""})
        EXPECT_EQ(nullptr, cache.addImage(name)) << name;
    EXPECT_TRUE(cache.getCachedTextureKeys().empty());
    // The message carries the resolved path, not the name that was asked for.
    EXPECT_NE(std::string::npos, log.text().find("TextureCache: cannot load " + m_dir.at("broken.png")))
        << log.text();
}

TEST_F(TextureCacheFiles, NinePatchFilesGetTheInsetsOfTheirMarks)
{
    // Marks are opaque pixels in the top row and the left column of an otherwise transparent
    // image; only alpha bytes, at offset 3 of each pixel, are set. For i = 3 these are byte 15
    // (row 0, column 3) and byte 123 (row 3, column 0).
    std::vector<unsigned char> pixels(10 * 10 * 4, 0);
    for (int i = 3; i <= 6; ++i) {
        pixels[static_cast<size_t>(i * 4 + 3)] = 255;
        pixels[static_cast<size_t>(i * 10 * 4 + 3)] = 255;
    }
    const test::Bytes marked = test::encodePng(10, 10, test::PngColour::Rgba, pixels);
    write("button.9.png", std::string(marked.begin(), marked.end()));
    // The same marked pixels without ".9" in the name: the name decides whether marks are looked
    // for.
    write("button.png", std::string(marked.begin(), marked.end()));
    // Has the nine-patch name but no alpha channel to carry marks, so it still loads, with a zero
    // inset and a log line.
    write("opaque.9.png", png(10, test::PngColour::Rgb));

    test::LogCapture log;
    TextureCache cache;
    Texture2D* button = cache.addImage("button.9.png");
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(button->isContain9PatchInfo());
    // Marks from 3 to 6 inclusive give an origin of 3 and a length of 6 - 3 + 1 = 4 on both axes.
    EXPECT_TRUE(button->getSpriteFrameCapInset(nullptr).equals(Rect(3, 3, 4, 4)));

    Texture2D* plain = cache.addImage("button.png");
    ASSERT_NE(nullptr, plain);
    EXPECT_FALSE(plain->isContain9PatchInfo());

    Texture2D* opaque = cache.addImage("opaque.9.png");
    ASSERT_NE(nullptr, opaque);
    EXPECT_TRUE(opaque->getSpriteFrameCapInset(nullptr).equals(Rect::ZERO));
    EXPECT_NE(std::string::npos, log.text().find("opaque.9.png is not RGBA8888")) << log.text();
}

TEST_F(TextureCacheFiles, AnEtcImageTakesItsSeparateAlphaFile)
{
    // A 4 x 4 PKM of one ETC1 block.
    const std::string pkm = std::string("PKM 10\0\0\0\4\0\4\0\4\0\4", 16) + std::string("\xF0\0\x0F\0\0\0\0\0", 8);
    write("tile.pkm", pkm);
    // The alpha file is found by adding "@alpha" to the complete file name, extension included.
    write("tile.pkm@alpha", pkm);
    write("solo.pkm", pkm);
    TextureCache cache;
    Texture2D* tile = cache.addImage("tile.pkm");
    ASSERT_NE(nullptr, tile);
    ASSERT_NE(nullptr, tile->getAlphaTexture());
    EXPECT_NE(0u, tile->getAlphaTextureName());
    EXPECT_EQ(1u, tile->getAlphaTexture()->getReferenceCount()) << "held by the colour texture alone";
    EXPECT_TRUE(tile->hasPremultipliedAlpha());
    // The alpha texture gets no key of its own; it lives and dies with the colour texture.
    EXPECT_EQ(std::vector<std::string>{m_dir.at("tile.pkm")}, cache.getCachedTextureKeys());

    Texture2D* solo = cache.addImage("solo.pkm");
    ASSERT_NE(nullptr, solo);
    EXPECT_EQ(nullptr, solo->getAlphaTexture());
}

TEST_F(TextureCacheFiles, ThePlaceholderSurvivesPurges)
{
    TextureCache cache;
    // The file does not exist yet, so the result is null, and that failure must not be remembered.
    EXPECT_EQ(nullptr, cache.get404Texture());
    // The next call tries again.
    write("res/img/placeholder.png", png(2));
    Texture2D* placeholder = cache.get404Texture();
    ASSERT_NE(nullptr, placeholder);
    EXPECT_EQ(0, cache.removeUnusedTextures());
    // Any idle time, even zero, is more than -1 s, so idle time alone would let the placeholder
    // go; it has to be kept for another reason.
    EXPECT_EQ(0, cache.removeLongTimeUnusedTextures(0, -1.0f));
    EXPECT_EQ(placeholder, cache.get404Texture());
    EXPECT_EQ(placeholder, cache.getTextureForKey("res/img/placeholder.png"));
}

TEST_F(TextureCacheFiles, RenamesAndReloads)
{
    // Widths 2, 4 and 8 tell which file's pixels a texture holds.
    write("c.png", png(2));
    write("d.png", png(4));
    write("e.png", png(8));
    TextureCache cache;

    // Renamed: the texture holds the new file's pixels under the new file's key.
    Texture2D* texture = cache.addImage("c.png");
    ASSERT_NE(nullptr, texture);
    // The texture object stays the same and is refilled, so pointers held elsewhere remain valid
    // and show the new image.
    cache.renameTextureWithKey("c.png", "d.png");
    EXPECT_EQ(texture, cache.getTextureForKey(m_dir.at("d.png")));
    EXPECT_EQ(4, texture->getPixelsWide());
    EXPECT_EQ(nullptr, cache.getTextureForKey(m_dir.at("c.png")));

    // Onto its own key: it stays.
    cache.renameTextureWithKey("d.png", "d.png");
    EXPECT_EQ(texture, cache.getTextureForKey("d.png"));

    // Onto a key in use: that entry stays and the renamed texture loses the cache's reference.
    Texture2D* other = cache.addImage("e.png");
    ASSERT_NE(nullptr, other);
    // Without this extra reference the texture would be destroyed when the cache lets go, and its
    // count could not be read. The count goes from 2 to 1.
    texture->retain();
    cache.renameTextureWithKey("d.png", "e.png");
    EXPECT_EQ(other, cache.getTextureForKey("e.png"));
    EXPECT_EQ(1u, texture->getReferenceCount());
    texture->release();
    EXPECT_EQ(std::vector<std::string>{m_dir.at("e.png")}, cache.getCachedTextureKeys());

    // Reloading a cached file keeps its texture; an uncached one is loaded; a missing one fails.
    write("e.png", png(2));
    EXPECT_TRUE(cache.reloadTexture("e.png"));
    EXPECT_EQ(other, cache.getTextureForKey("e.png"));
    EXPECT_EQ(2, other->getPixelsWide());
    // The rename above removed the entry of c.png, so this is the uncached case.
    EXPECT_TRUE(cache.reloadTexture("c.png"));
    EXPECT_NE(nullptr, cache.getTextureForKey("c.png"));
    EXPECT_FALSE(cache.reloadTexture("missing.png"));
}

// The director's frame clock, stepped by hand.
class TextureCacheIdle : public TextureCacheTest
{
protected:
    void SetUp() override
    {
        TextureCacheTest::SetUp();
        // The clock reads m_now through this, so TearDown takes it away before the fixture is
        // destroyed.
        m_director->setClock([this] { return m_now; });
        frameAt(std::chrono::seconds(0));
    }
    void TearDown() override
    {
        m_director->setClock(nullptr);
        TextureCacheTest::TearDown();
    }

    // Restarts the frame clock at start + offset, which becomes the director's last frame time.
    void frameAt(std::chrono::nanoseconds offset)
    {
        // Offsets count from m_start, not from the previous frame, so an offset of 0 moves the
        // clock back.
        m_now = m_start + offset;
        m_director->startAnimation();
    }

    Director* m_director = Director::getInstance();
    // Must stay above m_now, whose initializer reads it; members are initialized in the order of
    // their declaration.
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_now = m_start;
};

TEST_F(TextureCacheIdle, RemovesTexturesIdleForMoreThanTheWholeSeconds)
{
    TextureCache cache;
    Texture2D* old = cache.addImage(&m_image, "old");
    Texture2D* held = cache.addImage(&m_image, "held");
    Texture2D* recent = cache.addImage(&m_image, "recent");
    // With a second reference this texture is not unused, however long it has been idle.
    held->retain();
    frameAt(std::chrono::milliseconds(500));
    // A use through the texture pointer stamps the frame time.
    recent->retain();
    recent->release();

    frameAt(std::chrono::seconds(601));
    std::vector<float> asked;
    // Returning false keeps the texture, so the list shows which textures qualify while the cache
    // stays unchanged for the check after it.
    EXPECT_EQ(0, cache.removeLongTimeUnusedTexturesWithCallback([&](float idle, Texture2D*) {
        asked.push_back(idle);
        return false;
    }));
    EXPECT_EQ(std::vector<float>{601.0f}, asked) << "only the old texture qualifies";

    // 601 s is removed; 600.5 s truncates to 600, which is not more than 600; a held texture stays.
    EXPECT_EQ(1, cache.removeLongTimeUnusedTextures(0, 600.0f));
    EXPECT_EQ(nullptr, cache.getTextureForKey("old"));
    EXPECT_EQ(recent, cache.getTextureForKey("recent"));
    EXPECT_EQ(held, cache.getTextureForKey("held"));
    (void)old;
    cache.removeTextureForKey("held");
    held->release();
}

TEST_F(TextureCacheIdle, StopsAfterCountRemovals)
{
    // All three textures qualify. A count of 0 sets no limit, 4 is never reached, and -1 stops
    // after one removal just as 1 does.
    const struct
    {
        int count;
        int removed;
    } cases[] = {{0, 3}, {1, 1}, {2, 2}, {-1, 1}, {4, 3}};
    for (const auto& c : cases) {
        TextureCache cache;
        for (const char* key : {"a", "b", "c"})
            cache.addImage(&m_image, key);
        frameAt(std::chrono::seconds(700));
        EXPECT_EQ(c.removed, cache.removeLongTimeUnusedTextures(c.count)) << "count " << c.count;
        EXPECT_EQ(static_cast<size_t>(3 - c.removed), cache.getCachedTextureKeys().size()) << "count " << c.count;
        // Puts the clock back for the next case. Textures added at 700 s would have been idle for
        // 0 s at the next frame, and none would be removed.
        frameAt(std::chrono::seconds(0));
    }
}

} // namespace
} // namespace gx
