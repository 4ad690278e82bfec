// SpriteFrameCache: sheets of the four formats, aliases, meshes and anchors, pixel formats, the sheet index through
// removals and reloads, and sheets that are broken.
#include "gx/scene/sprite_frame_cache.h"

#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/expect_rect.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Pastes extra unescaped inside the metadata dictionary, right after the format, so it has to
// consist of whole key and value pairs, such as the result of key(...). An empty extra leaves the
// format alone in there, with no texture name.
std::string metadata(int format, const std::string& extra = std::string())
{
    return "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) + "</integer>" + extra +
           "</dict>";
}

// Takes the key name, the element type and the value, with the value always given as text:
// key("x", "real", "2").
constexpr auto& key = test::plistKey;

// A format-3 frame over a 10 × 10 source with a one-triangle mesh; the mesh keys are given whole.
std::string format3Frame(const std::string& meshKeys)
{
    // The size inside textureRect, 99 × 99, differs from spriteSize on purpose: the frame's
    // rectangle takes its origin from textureRect and its size from spriteSize, giving
    // {10,20,30,40}. Both aliases are part of every frame built here, so two such frames in one
    // sheet would claim the same alias names.
    return "<dict>" + key("spriteSize", "string", "{30,40}") + key("spriteOffset", "string", "{1,2}") +
           key("spriteSourceSize", "string", "{10,10}") + key("textureRect", "string", "{{10,20},{99,99}}") +
           "<key>textureRotated</key><false/>" +
           "<key>aliases</key><array><string>first alias</string><string>second alias</string></array>" +
           meshKeys + "</dict>";
}

// Corners are listed as flat x y pairs, here (0,0), (10,0) and (10,10), and triangles holds
// indices into them. The y values count down from the top of the source image, which is why the
// loaded mesh has them turned over.
const std::string kTriangleMesh = key("vertices", "string", "0 0 10 0 10 10") +
                                  key("verticesUV", "string", "0 0 10 0 10 10") +
                                  key("triangles", "string", "0 1 2");

// Gives each test the cache singleton and an image to cut frames from. Tests write a sheet and its
// texture as files, load the sheet by name and then ask the cache what it holds.
class SpriteFrameCacheTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        test::SpriteFixture::SetUp();
        // The base set-up can stop early, and returning from it does not end this function, so the
        // check keeps the cache and file work from running without a usable screen.
        if (gx::test::setUpStopped())
            return;
        m_cache = SpriteFrameCache::getInstance();
        // At 128 × 128 the image has room for the format-3 frame, which reaches x = 40 and y = 60.
        // Only the file is made here; a test that wants the texture loads it itself.
        write("sheet.png", test::rgbaPng(128, 128, [](int, int) { return Color4B::WHITE; }));
    }

    // The sheet file "name" with the frames and metadata bodies.
    void sheet(const std::string& name, const std::string& frames, const std::string& meta)
    {
        // The metadata is a sibling of the frames dictionary, so meta must be the whole element
        // that metadata() returns. Both parts go in as raw markup, which lets a test file any
        // frame body it likes.
        write(name, test::plist("<key>frames</key><dict>" + frames + "</dict>" + meta));
    }

    // Gives null for a name the cache does not know; the pointer is borrowed, so a test that needs
    // the frame after its removal has to retain it.
    SpriteFrame* frame(const std::string& name) const { return m_cache->getSpriteFrameByName(name); }

    // Not owned. A test that calls destroyInstance() has to fetch the pointer again before using
    // it.
    SpriteFrameCache* m_cache = nullptr;
};

TEST_F(SpriteFrameCacheTest, ReadsEachSheetFormat)
{
    // The bodies for formats 1 and 2 are identical, rotated key included, so the format number
    // alone decides whether the flag counts. In format 0 an original width of -64 is expected as
    // 64. In the malformed case {{1,2},{3}} gives an all-zero rectangle, not one that keeps the
    // readable origin.
    const struct
    {
        const char* what;
        std::string frameBody;
        int format;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    } cases[] = {
        {"format 0 takes absolute original sizes",
         "<dict>" + key("x", "real", "2") + key("y", "real", "4") + key("width", "real", "10") +
             key("height", "real", "12") + key("offsetX", "real", "1") + key("offsetY", "real", "-1") +
             key("originalWidth", "integer", "-64") + key("originalHeight", "integer", "32") + "</dict>",
         0, {2, 4, 10, 12}, false, {1, -1}, {64, 32}},
        {"format 1 ignores rotation",
         "<dict>" + key("frame", "string", "{{1,2},{3,4}}") + key("offset", "string", "{1,1}") +
             key("sourceSize", "string", "{5,6}") + "<key>rotated</key><true/></dict>",
         1, {1, 2, 3, 4}, false, {1, 1}, {5, 6}},
        {"format 2 reads rotation",
         "<dict>" + key("frame", "string", "{{1,2},{3,4}}") + key("offset", "string", "{1,1}") +
             key("sourceSize", "string", "{5,6}") + "<key>rotated</key><true/></dict>",
         2, {1, 2, 3, 4}, true, {1, 1}, {5, 6}},
        {"format 3 takes the sprite size", format3Frame(""), 3, {10, 20, 30, 40}, false, {1, 2}, {10, 10}},
        {"malformed texts give zero",
         "<dict>" + key("frame", "string", "{{1,2},{3}}") + key("offset", "string", "{1,2,3}") +
             key("sourceSize", "string", "5,6") + "</dict>",
         1, {0, 0, 0, 0}, false, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        // Every case files a frame "f" from the same sheet name. Loading a sheet again leaves
        // frames that are already present in place, so without a new cache the later cases would
        // be checked against the first case's frame.
        SpriteFrameCache::destroyInstance();
        m_cache = SpriteFrameCache::getInstance();
        // The metadata here names no texture, so the loader has to derive formats.png from
        // formats.plist. The image is only 4 × 4 although some rectangles go beyond it; the checks
        // compare the numbers read from the sheet, not pixels.
        write("formats.png", test::rgbaPng(4, 4, [](int, int) { return Color4B::WHITE; }));
        sheet("formats.plist", "<key>f</key>" + c.frameBody, metadata(c.format));
        m_cache->addSpriteFramesWithFile("formats.plist");
        SpriteFrame* f = frame("f");
        // A failed ASSERT leaves the whole test function, so the cases after it do not run; the
        // checks below merely report and go on.
        ASSERT_NE(nullptr, f) << c.what;
        test::expectRectNear(c.rect, f->getRectInPixels(), c.what);
        EXPECT_EQ(c.rotated, f->isRotated()) << c.what;
        EXPECT_EQ(c.offset, f->getOffsetInPixels()) << c.what;
        EXPECT_TRUE(c.original.equals(f->getOriginalSizeInPixels())) << c.what;
        // Asking the texture cache for the same path gives the texture it already holds, so equal
        // pointers show which file the sheet was tied to.
        EXPECT_EQ(m_screen.director()->getTextureCache()->addImage("formats.png"), f->getTexture())
            << c.what << ": the sheet's own name with .png";
        EXPECT_TRUE(m_cache->isSpriteFramesWithFileLoaded("formats.plist")) << c.what;
    }
}

TEST_F(SpriteFrameCacheTest, Format3BringsAliasesMeshesAndAnchors)
{
    // The size entry is the divisor for the mesh's texture coordinates, and it is 100 × 100 while
    // sheet.png is 128 × 128, so the expected values show which of the two was used.
    sheet("poly.plist",
          "<key>tri</key>" + format3Frame(kTriangleMesh + key("anchor", "string", "{0.25,0.75}")),
          metadata(3, key("size", "string", "{100,100}") + key("textureFileName", "string", "sheet.png")));
    m_cache->addSpriteFramesWithFile("poly.plist");
    SpriteFrame* tri = frame("tri");
    ASSERT_NE(nullptr, tri);
    // The pointers are compared because an alias is another name for the same frame object, not a
    // copy of it.
    EXPECT_EQ(tri, frame("first alias"));
    EXPECT_EQ(tri, frame("second alias"));
    EXPECT_EQ(nullptr, frame("third alias"));
    ASSERT_TRUE(tri->hasAnchorPoint());
    EXPECT_EQ(Vec2(0.25f, 0.75f), tri->getAnchorPoint());
    EXPECT_FALSE(tri->hasCenterRect());

    ASSERT_TRUE(tri->hasPolygonInfo());
    const TrianglesCommand::Triangles& mesh = tri->getPolygonInfo().getTriangles();
    ASSERT_EQ(3, mesh.vertCount);
    ASSERT_EQ(3, mesh.indexCount);
    // The y values are flipped within the source height of 10: y becomes 10 - y, so (0,0) turns
    // into (0,10) and (10,10) into (10,0).
    EXPECT_EQ(Vec3(0, 10, 0), mesh.verts[0].vertices);
    EXPECT_EQ(Vec3(10, 10, 0), mesh.verts[1].vertices);
    EXPECT_EQ(Vec3(10, 0, 0), mesh.verts[2].vertices);
    // 10 divided by the metadata size of 100 gives 0.1; dividing by the real width of 128 would
    // give about 0.078. Unlike the positions, v is not flipped.
    EXPECT_FLOAT_EQ(0.1f, mesh.verts[2].texCoords.u);
    EXPECT_FLOAT_EQ(0.1f, mesh.verts[2].texCoords.v);

    // A sprite of the frame draws the mesh and takes the anchor.
    Sprite* sprite = Sprite::createWithSpriteFrameName("second alias");
    // The sprite is made through the alias, so this also needs the by-name lookup in Sprite to
    // resolve aliases in the shared cache.
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(SpriteRenderMode::Polygon, sprite->getRenderMode());
    EXPECT_EQ(3u, sprite->getPolygonInfo().getVertCount());
    EXPECT_EQ(Vec2(0.25f, 0.75f), sprite->getAnchorPoint());
}

TEST_F(SpriteFrameCacheTest, BrokenSheetsAddNothingAndSayWhy)
{
    const struct
    {
        const char* what;
        std::string text;
        // A fragment looked for anywhere in the captured log, so the rest of the wording may
        // change without breaking the test.
        const char* message;
    } cases[] = {
        {"no frames", test::plist(metadata(1)), "no \"frames\" dictionary"},
        {"frames not a dictionary", test::plist(key("frames", "string", "x") + metadata(1)), "no \"frames\""},
        {"format outside 0 to 3",
         test::plist("<key>frames</key><dict><key>f</key><dict/></dict>" + metadata(7)), "format 7"},
        {"frame not a dictionary",
         test::plist("<key>frames</key><dict>" + key("f", "string", "x") + "</dict>" + metadata(1)),
         "is not a dictionary"},
        {"not a property list", "this is not XML", "not a property list"},
    };
    // With a matching texture in place, a sheet that adds nothing can only have failed because of
    // its own contents.
    write("broken.png", test::rgbaPng(4, 4, [](int, int) { return Color4B::WHITE; }));
    for (const auto& c : cases) {
        SpriteFrameCache::destroyInstance();
        m_cache = SpriteFrameCache::getInstance();
        write("broken.plist", c.text);
        // Created anew in each round, so a message from an earlier case cannot satisfy the search
        // for this one.
        test::LogCapture log;
        m_cache->addSpriteFramesWithFile("broken.plist");
        EXPECT_EQ(0u, m_cache->getSpriteFrameCount()) << c.what;
        EXPECT_FALSE(m_cache->isSpriteFramesWithFileLoaded("broken.plist")) << c.what;
        EXPECT_NE(std::string::npos, log.text().find(c.message)) << c.what << ": " << log.text();
    }
    test::LogCapture log;
    m_cache->addSpriteFramesWithFile("missing.plist");
    EXPECT_NE(std::string::npos, log.text().find("sheet missing.plist not found")) << log.text();
    // Content passed directly goes in without a file name, here with neither frames nor a texture,
    // and must leave the cache empty.
    m_cache->addSpriteFramesWithFileContent(test::plist(metadata(1)), nullptr);
    EXPECT_EQ(0u, m_cache->getSpriteFrameCount());
}

TEST_F(SpriteFrameCacheTest, SheetsComeBackFrameByFrameAndHeldFramesStay)
{
    // Both frames use this one body, so they can be told apart only by name and by pointer.
    const std::string format1 = "<dict>" + key("frame", "string", "{{0,0},{4,4}}") +
                                key("offset", "string", "{0,0}") + key("sourceSize", "string", "{4,4}") + "</dict>";
    sheet("ui/two.plist", "<key>a</key>" + format1 + "<key>b</key>" + format1,
          metadata(1, key("textureFileName", "string", "atlas.png")));
    write("ui/atlas.png", test::rgbaPng(8, 8, [](int, int) { return Color4B::WHITE; }));

    m_cache->addSpriteFramesWithFile("ui/two.plist");
    SpriteFrame* a = frame("a");
    SpriteFrame* b = frame("b");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(m_screen.director()->getTextureCache()->addImage("ui/atlas.png"), a->getTexture())
        << "textureFileName is relative to the sheet";
    // A second load of a complete sheet must not add or duplicate anything: the count stays at 2.
    m_cache->addSpriteFramesWithFile("ui/two.plist");
    EXPECT_EQ(2u, m_cache->getSpriteFrameCount());

    // This reference keeps b alive through the removals below. It also keeps its address taken, so
    // the later check that the reloaded frame is a different object cannot be upset by a new frame
    // landing at the same address.
    b->retain();
    m_cache->removeSpriteFrameByName("a");
    EXPECT_EQ(nullptr, frame("a"));
    // One missing frame is enough for the sheet to count as not loaded, and that is what lets the
    // next load bring "a" back.
    EXPECT_FALSE(m_cache->isSpriteFramesWithFileLoaded("ui/two.plist"));
    m_cache->addSpriteFramesWithFile("ui/two.plist");
    EXPECT_NE(nullptr, frame("a")) << "the removed frame is back";
    EXPECT_EQ(b, frame("b")) << "the others were not replaced";
    EXPECT_TRUE(m_cache->isSpriteFramesWithFileLoaded("ui/two.plist"));

    // Only b is held outside the cache once the frame's autorelease is done.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // With the pool cleared, "a" has only the cache's reference and goes, while b also has the one
    // from retain() and stays. The local pointer a is stale from here on; use frame("a") instead.
    m_cache->removeUnusedSpriteFrames();
    EXPECT_EQ(nullptr, frame("a"));
    EXPECT_EQ(b, frame("b"));

    // Reloading rebuilds every frame of the sheet over the reloaded texture.
    EXPECT_TRUE(m_cache->reloadTexture("ui/two.plist"));
    EXPECT_NE(nullptr, frame("a"));
    // The cache now files a new object under "b"; the old one lives on only through the test's own
    // reference, which is released after this comparison.
    EXPECT_NE(b, frame("b"));
    EXPECT_EQ(2u, m_cache->getSpriteFrameCount());
    b->release();

    m_cache->removeSpriteFramesFromFile("ui/two.plist");
    EXPECT_EQ(0u, m_cache->getSpriteFrameCount());
    EXPECT_FALSE(m_cache->reloadTexture("ui/two.plist")) << "no frame of it is left";
}

TEST_F(SpriteFrameCacheTest, NinePatchFramesLeaveTheirInsetsOnTheTexture)
{
    // Stretch marks along the frame's top row (pixels 3 to 6) and left column (pixels 2 to 5).
    write("patch.png", test::rgbaPng(16, 16, [](int x, int y) {
        // Four marked pixels along each edge, 3 to 6 across and 2 to 5 down, give the expected
        // inset Rect(3, 2, 4, 4): start at the first mark, size equal to the number of marks.
        const bool mark = (y == 0 && x >= 3 && x <= 6) || (x == 0 && y >= 2 && y <= 5);
        return mark ? Color4B(0, 0, 0, 255) : Color4B(0, 0, 0, 0);
    }));
    // The frame starts at the image's origin, so its top row and left column are the very pixels
    // marked above.
    const std::string frame10 = "<dict>" + key("frame", "string", "{{0,0},{10,10}}") +
                                key("offset", "string", "{0,0}") + key("sourceSize", "string", "{10,10}") + "</dict>";
    // Two names over the same pixels: only the .9.png ending separates the frame that gets insets
    // from the one that does not.
    sheet("patch.plist", "<key>button.9.png</key>" + frame10 + "<key>plain.png</key>" + frame10, metadata(1));
    m_cache->addSpriteFramesWithFile("patch.plist");
    SpriteFrame* button = frame("button.9.png");
    ASSERT_NE(nullptr, button);
    // Insets are kept by the texture and looked up per frame, which is how two frames over one
    // texture can give different answers.
    Texture2D* texture = button->getTexture();
    test::expectRectNear(Rect(3, 2, 4, 4), texture->getSpriteFrameCapInset(button), "insets of the nine-patch frame");
    test::expectRectNear(Rect::ZERO, texture->getSpriteFrameCapInset(frame("plain.png")), "no insets");
}

TEST_F(SpriteFrameCacheTest, PixelFormatAppliesToTheSheetTextureOnly)
{
    const std::string format1 = "<dict>" + key("frame", "string", "{{0,0},{4,4}}") +
                                key("offset", "string", "{0,0}") + key("sourceSize", "string", "{4,4}") + "</dict>";
    sheet("packed.plist", "<key>p</key>" + format1,
          metadata(1, key("textureFileName", "string", "sheet.png") + key("pixelFormat", "string", "RGBA4444")));
    // The default format is static state shared by all textures, so it is noted before the load
    // and compared afterwards; a sheet that left its own format behind would change images loaded
    // later.
    const Texture2D::PixelFormat before = Texture2D::getDefaultAlphaPixelFormat();
    m_cache->addSpriteFramesWithFile("packed.plist");
    ASSERT_NE(nullptr, frame("p"));
    EXPECT_EQ(Texture2D::PixelFormat::RGBA4444, frame("p")->getTexture()->getPixelFormat());
    EXPECT_EQ(before, Texture2D::getDefaultAlphaPixelFormat());
}

TEST_F(SpriteFrameCacheTest, AddedFramesAliasesAndTexturesLeaveTheIndexConsistent)
{
    // Passing a texture to the load replaces the lookup by file name, so poly.plist needs no
    // poly.png beside it.
    Texture2D* texture = m_screen.director()->getTextureCache()->addImage("sheet.png");
    SpriteFrame* loose = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4));
    test::LogCapture log;
    m_cache->addSpriteFrame(nullptr, "none");
    EXPECT_NE(std::string::npos, log.text().find("no frame for none"));
    m_cache->addSpriteFrame(loose, "loose");
    EXPECT_EQ(loose, frame("loose"));

    sheet("poly.plist", "<key>tri</key>" + format3Frame(""), metadata(3));
    m_cache->addSpriteFramesWithFile("poly.plist", texture);
    ASSERT_NE(nullptr, frame("first alias"));
    // An alias removes the frame it names; the other alias then finds nothing.
    m_cache->removeSpriteFrameByName("first alias");
    EXPECT_EQ(nullptr, frame("tri"));
    EXPECT_EQ(nullptr, frame("second alias"));

    // A frame filed again under another sheet leaves its old sheet, which is no longer whole.
    m_cache->addSpriteFramesWithFile("poly.plist", texture);
    ASSERT_TRUE(m_cache->isSpriteFramesWithFileLoaded("poly.plist"));
    // The same object is now filed under both "loose" and "tri", which the cache has to allow.
    m_cache->addSpriteFrame(loose, "tri");
    EXPECT_FALSE(m_cache->isSpriteFramesWithFileLoaded("poly.plist"));

    // Every frame left was made over this texture, whether it came from the sheet or was added by
    // hand, so nothing may remain.
    m_cache->removeSpriteFramesFromTexture(texture);
    EXPECT_EQ(0u, m_cache->getSpriteFrameCount());
}

} // namespace
} // namespace gx
