// Sprite: pictures from files, textures and frames, drawn off-screen and read back; the quad geometry of trimmed,
// stretched, rotated and flipped pictures; polygon sprites; refused frames.
#include "gx/scene/sprite.h"

#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "gx/scene/auto_polygon.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/expect_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::Pixel;

// These tests check sprites in two ways: by reading the vertices and texture coordinates a sprite
// has worked out, and by drawing a scene off-screen and reading pixels back. Pictures come from
// files written into the fixture's folder or from white textures put into the texture cache.
// Pixels are read after render(), which runs the scene, clears the buffer and the draw statistics,
// and draws once more, so pixels and batch counts belong to that second draw. Picture callbacks
// count y from the top, while sprite positions and pixel probes count it from the bottom.
// Table-driven tests put each row through the same steps and name the row in the failure text.
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kWhite(255, 255, 255, 255);

// Quadrants of a side × side picture, from the top-left: red, green / blue, white.
std::string quadrantsPng(int side)
{
    // The four quadrants are equal only for an even side: with side 8 the columns 0 to 3 are left
    // and 4 to 7 right, and with side 2 each quadrant is one pixel.
    return test::rgbaPng(side, side, [side](int x, int y) {
        const bool left = x < side / 2;
        if (y < side / 2)
            return left ? kRed : kGreen;
        return left ? kBlue : kWhite;
    });
}

class SpriteTest : public test::SpriteFixture
{
protected:
    // An opaque white texture of the size in pixels, cached under the key.
    Texture2D* whiteTexture(int width, int height, const std::string& key)
    {
        // Four bytes to a pixel, each 255, give full colour and full alpha, so whatever a sprite
        // shows of this texture is decided by its own colour and geometry.
        const std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 255);
        Image* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), width, height, 8);
        Texture2D* texture = m_screen.director()->getTextureCache()->addImage(image, key);
        // The image was made with new, so this function gives up its own reference once the cache
        // has made the texture. The texture is handed out without a reference to give back, and
        // the tests don't release it.
        image->release();
        return texture;
    }
};

TEST_F(SpriteTest, DrawsFilesWithColourOpacityFlipsAndBlending)
{
    write("quad.png", quadrantsPng(8));
    Scene* scene = Scene::create();
    // Returning the sprite lets a setter be chained to the call or the sprite be kept for more
    // than one. The default anchor is the centre, so an 8-pixel picture placed at (8, 56) covers x
    // 4 to 12 and y 52 to 60, and sprites 16 apart leave an 8-pixel gap; the probe at x 14 looks
    // into one.
    auto place = [scene](Sprite* sprite, float x, float y) {
        sprite->setPosition(x, y);
        scene->addChild(sprite);
        return sprite;
    };
    place(Sprite::create("quad.png"), 8, 56);
    place(Sprite::create("quad.png"), 24, 56)->setFlippedX(true);
    Sprite* both = place(Sprite::create("quad.png"), 40, 56);
    both->setFlippedX(true);
    both->setFlippedY(true);
    // A sprite's colour multiplies the picture channel by channel. Red therefore leaves red as it
    // is, turns green into black because no channel is shared, and turns white into red; three
    // probes check these.
    place(Sprite::create("quad.png"), 56, 56)->setColor(Color3B(255, 0, 0));
    // Over the black background, 255 red at opacity 128 comes to 255 × 128 / 255 = 128.
    place(Sprite::create("quad.png"), 8, 40)->setOpacity(128);
    // A red box under a blue one that adds itself.
    Sprite* under = place(Sprite::create(), 24, 40);
    // A sprite created without a picture has size zero and would draw nothing, so the rectangle
    // gives it its 8 × 8 area of white for the colour to tint.
    under->setTextureRect(Rect(0, 0, 8, 8));
    under->setColor(Color3B(255, 0, 0));
    Sprite* over = place(Sprite::create(), 24, 40);
    over->setTextureRect(Rect(0, 0, 8, 8));
    over->setColor(Color3B(0, 0, 255));
    // Both boxes lie at the same place and the blue one was added later, so it is drawn second.
    // Adding gives (255, 0, 0) + (0, 0, 255) = (255, 0, 255); ordinary blending would have left
    // plain blue.
    over->setBlendFunc(BlendFunc::ADDITIVE);
    render(scene);

    const struct
    {
        const char* what;
        int x, y;
        Pixel rgba;
    } probes[] = {
        {"top-left red", 6, 58, {255, 0, 0, 255}},
        {"top-right green", 10, 58, {0, 255, 0, 255}},
        {"bottom-left blue", 6, 54, {0, 0, 255, 255}},
        {"bottom-right white", 10, 54, {255, 255, 255, 255}},
        {"outside the picture", 14, 56, {0, 0, 0, 255}},
        {"flipped X: green on the left", 22, 58, {0, 255, 0, 255}},
        {"flipped X: red on the right", 26, 58, {255, 0, 0, 255}},
        {"flipped both: white top-left", 38, 58, {255, 255, 255, 255}},
        {"flipped both: red bottom-right", 42, 54, {255, 0, 0, 255}},
        {"red colour keeps red", 54, 58, {255, 0, 0, 255}},
        {"red colour darkens green", 58, 58, {0, 0, 0, 255}},
        {"red colour tints white", 58, 54, {255, 0, 0, 255}},
        {"half opacity over black", 6, 42, {128, 0, 0, 255}},
        {"additive blue over red", 24, 40, {255, 0, 255, 255}},
    };
    // near() allows a difference of 3 in each channel by default, which absorbs rounding in
    // blending.
    for (const auto& p : probes)
        EXPECT_TRUE(test::near(p.rgba, test::readPixel(p.x, p.y))) << p.what;
}

TEST_F(SpriteTest, MissingFilesShowThePlaceholderAndEmptySpritesTheWhiteTexture)
{
    // The odd size of 3 × 5 is the proof: a sprite of that size can only have taken it from this
    // file, as no other picture in the test measures the same.
    write("res/img/placeholder.png", test::rgbaPng(3, 5, [](int, int) { return kGreen; }));
    TextureCache* cache = m_screen.director()->getTextureCache();

    Sprite* missing = Sprite::create("missing.png");
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(cache->get404Texture(), missing->getTexture());
    EXPECT_TRUE(Size(3, 5).equals(missing->getContentSize()));
    // The sprite remembers the name it was asked for and not that of the placeholder it shows.
    EXPECT_EQ("missing.png", missing->getResourceName());
    EXPECT_EQ(nullptr, Sprite::create("")) << "an empty name fails";

    Sprite* empty = Sprite::create();
    ASSERT_NE(nullptr, empty);
    // The lookup comes after the empty sprite has been created, and the pointer comparison below
    // shows that the sprite uses the cached texture and no copy of its own.
    Texture2D* white = cache->getTextureForKey(Sprite::kWhiteTextureKey);
    ASSERT_NE(nullptr, white);
    EXPECT_EQ(white, empty->getTexture());
    EXPECT_EQ(2, white->getPixelsWide());
    EXPECT_TRUE(Size::ZERO.equals(empty->getContentSize()));
    // A null texture is accepted and leads to the same shared white texture, unlike the empty file
    // name above, which yields no sprite.
    EXPECT_EQ(white, Sprite::createWithTexture(nullptr)->getTexture());
    EXPECT_EQ("<Sprite | Tag = -1, TextureID = " + std::to_string(white->getName()) + ">", empty->getDescription());

    // The rectangle is larger than the white texture, which is 2 pixels wide, yet the whole box
    // has to come out white. With the anchor at the corner it covers 20 to 30 on both axes: 21 and
    // 29 lie just inside, 31 just outside.
    empty->setTextureRect(Rect(0, 0, 10, 10));
    empty->setAnchorPoint(Vec2::ZERO);
    empty->setPosition(20, 20);
    Scene* scene = Scene::create();
    scene->addChild(empty);
    render(scene);
    EXPECT_TRUE(test::near({255, 255, 255, 255}, test::readPixel(21, 21)));
    EXPECT_TRUE(test::near({255, 255, 255, 255}, test::readPixel(29, 29)));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(31, 31)));
}

// The placement follows one rule. A trimmed rectangle is centred in its original size and then
// moved by the offset: (100 - 50) / 2 + 10 = 35 and (80 - 40) / 2 - 5 = 15. Flipping X negates the
// horizontal offset, so the left edge becomes 25 - 10 = 15. Stretching to twice the size doubles
// the corners, from 25 to 50 and from 75 to 150. Without stretching, the 100 × 80 box starts at
// (50, 40) of the 200 × 160 content, and the trimmed part another (25, 20) further in.
TEST_F(SpriteTest, TrimmedAndStretchedFramesPlaceTheirQuads)
{
    Texture2D* texture = whiteTexture(100, 80, "white100x80");
    ASSERT_NE(nullptr, texture);
    const struct
    {
        const char* what;
        Rect rect;
        Vec2 offset;
        Size original;
        Size contentSize;  // zero: keep the frame's
        bool stretch;
        bool flipX;
        Vec2 bottomLeft, topRight;
    } cases[] = {
        {"trimmed, centred", {0, 0, 50, 40}, {0, 0}, {100, 80}, {}, true, false, {25, 20}, {75, 60}},
        {"trimmed with offset", {0, 0, 50, 40}, {10, -5}, {100, 80}, {}, true, false, {35, 15}, {85, 55}},
        {"offset flips with the picture", {0, 0, 50, 40}, {10, -5}, {100, 80}, {}, true, true, {15, 15}, {65, 55}},
        {"untrimmed, stretched", {0, 0, 100, 80}, {0, 0}, {100, 80}, {200, 160}, true, false, {0, 0}, {200, 160}},
        {"untrimmed, not stretched", {0, 0, 100, 80}, {0, 0}, {100, 80}, {200, 160}, false, false, {50, 40},
         {150, 120}},
        {"trimmed, stretched", {0, 0, 50, 40}, {0, 0}, {100, 80}, {200, 160}, true, false, {50, 40}, {150, 120}},
        // The untrimmed box is centred at its own size, and the trimmed picture centred in that box.
        {"trimmed, not stretched", {0, 0, 50, 40}, {0, 0}, {100, 80}, {200, 160}, false, false, {75, 60},
         {125, 100}},
    };
    for (const auto& c : cases) {
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, c.rect, false, c.offset, c.original);
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(nullptr, sprite) << c.what;
        // The content size is that of the untrimmed picture, so trimming a sheet does not change
        // the layout of what is built on its frames.
        EXPECT_TRUE(c.original.equals(sprite->getContentSize())) << c.what;
        sprite->setStretchEnabled(c.stretch);
        sprite->setFlippedX(c.flipX);
        // An empty {} in the table is a zero size and means that the content size taken from the
        // frame stays in force.
        if (!c.contentSize.equals(Size::ZERO))
            sprite->setContentSize(c.contentSize);
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        // The corners can be compared exactly because each expected value is a whole number that a
        // float holds without rounding.
        EXPECT_EQ(c.bottomLeft, Vec2(quad.bl.vertices.x, quad.bl.vertices.y)) << c.what;
        EXPECT_EQ(c.topRight, Vec2(quad.tr.vertices.x, quad.tr.vertices.y)) << c.what;
        // The top-left corner takes its x from the bottom-left and its y from the top-right, so
        // the quad is an upright rectangle and not a skewed one.
        EXPECT_EQ(Vec2(quad.bl.vertices.x, quad.tr.vertices.y), Vec2(quad.tl.vertices.x, quad.tl.vertices.y))
            << c.what;
    }
}

TEST_F(SpriteTest, TextureCoordinatesFollowRotationAndFlips)
{
    // The side is a power of two, so quotients such as 10 / 128 are exact in a float and the
    // comparisons below need no tolerance.
    Texture2D* texture = whiteTexture(128, 128, "white128");
    ASSERT_NE(nullptr, texture);
    // Pixel edges of the rectangle (10, 20, 30, 40): rotated it lies 40 wide and 30 high in the texture.
    const float l = 10 / 128.0f;
    // A rotated rectangle swaps its extents in the texture: the right edge is 10 + 40 = 50 and the
    // bottom edge 20 + 30 = 50, against 10 + 30 = 40 and 20 + 40 = 60 when it is upright.
    const float rRot = 50 / 128.0f, bRot = 50 / 128.0f;
    const float r = 40 / 128.0f, b = 60 / 128.0f;
    const float t = 20 / 128.0f;
    // v grows downwards in the texture, so the bottom corners of a plain picture carry the larger
    // value b. When rotated, the picture's x runs along v and its y along u. A horizontal flip
    // then exchanges the v values, where in the upright case it exchanges the u values.
    const struct
    {
        const char* what;
        bool rotated, flipX, flipY;
        Tex2F bl, br, tl, tr;
    } cases[] = {
        {"plain", false, false, false, {l, b}, {r, b}, {l, t}, {r, t}},
        {"flipped X", false, true, false, {r, b}, {l, b}, {r, t}, {l, t}},
        {"flipped Y", false, false, true, {l, t}, {r, t}, {l, b}, {r, b}},
        {"rotated", true, false, false, {l, t}, {l, bRot}, {rRot, t}, {rRot, bRot}},
        {"rotated, flipped X", true, true, false, {l, bRot}, {l, t}, {rRot, bRot}, {rRot, t}},
        {"rotated, flipped Y", true, false, true, {rRot, t}, {rRot, bRot}, {l, t}, {l, bRot}},
    };
    auto same = [](const Tex2F& a, const Tex2F& b) { return a.u == b.u && a.v == b.v; };
    for (const auto& c : cases) {
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(10, 20, 30, 40), c.rotated);
        ASSERT_NE(nullptr, sprite);
        // This must be a copy. getQuad() refers to the sprite's own quad, which the flips below
        // change, so a reference would end up being compared with itself.
        const V3F_C4B_T2F_Quad unflipped = sprite->getQuad();
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        EXPECT_TRUE(same(c.bl, quad.bl.texCoords)) << c.what << ": bottom-left";
        EXPECT_TRUE(same(c.br, quad.br.texCoords)) << c.what << ": bottom-right";
        EXPECT_TRUE(same(c.tl, quad.tl.texCoords)) << c.what << ": top-left";
        EXPECT_TRUE(same(c.tr, quad.tr.texCoords)) << c.what << ": top-right";

        // The flip is toggled away from the row's state and back, and then both flips are cleared.
        // Setting a flip to the value it already has must change nothing, and repeated flips must
        // not add up.
        sprite->setFlippedX(!c.flipX);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedX(false);
        sprite->setFlippedY(false);
        // Comparing bytes covers positions, colours and texture coordinates at once, so the
        // smallest rounding drift left behind by flipping would be noticed.
        EXPECT_EQ(0, std::memcmp(&unflipped, &sprite->getQuad(), sizeof unflipped)) << c.what << ": flipped back";
    }
}

// Turning clockwise carries the top of the picture to the right side of the sheet. Picture pixel
// (1, 2), in the red quadrant, is stored at (15 - 2, 1) = (13, 1), where the callback gives red.
TEST_F(SpriteTest, RotatedSheetFrameDrawsUpright)
{
    // An 8 × 16 picture (quadrants red, green / blue, white) stored turned clockwise as 16 × 8.
    write("turned.png", test::rgbaPng(16, 8, [](int x, int y) {
        if (x >= 8)
            return y < 4 ? kRed : kGreen;
        return y < 4 ? kBlue : kWhite;
    }));
    // The frame's size is written upright, as 8 × 16, although it covers 16 × 8 in the sheet; the
    // rotated flag tells the reader to swap the two. The metadata names no texture, so turned.png
    // has to be found through the sheet's own file name.
    write("turned.plist",
          test::plist("<key>frames</key><dict><key>upright</key><dict>"
                      "<key>frame</key><string>{{0,0},{8,16}}</string><key>offset</key><string>{0,0}</string>"
                      "<key>sourceSize</key><string>{8,16}</string><key>rotated</key><true/></dict></dict>"
                      "<key>metadata</key><dict><key>format</key><integer>2</integer></dict>"));
    // The sheet must be loaded first, because the sprite is then created from nothing but the name
    // of the frame.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("turned.plist");
    Sprite* sprite = Sprite::createWithSpriteFrameName("upright");
    ASSERT_NE(nullptr, sprite);
    EXPECT_TRUE(Size(8, 16).equals(sprite->getContentSize()));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(10, 10);
    Scene* scene = Scene::create();
    scene->addChild(sprite);
    render(scene);

    // The sprite covers x 10 to 18 and y 10 to 26, with its quadrants meeting at (14, 18). The
    // probes stay at least two pixels away from those inner edges.
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(12, 22))) << "top-left";
    EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(16, 22))) << "top-right";
    EXPECT_TRUE(test::near({0, 0, 255, 255}, test::readPixel(12, 12))) << "bottom-left";
    EXPECT_TRUE(test::near({255, 255, 255, 255}, test::readPixel(16, 12))) << "bottom-right";
}

// Neighbours in drawing order share a call while their texture stays the same. The sequence a, b,
// a changes texture twice and takes three calls, though it has only two textures. With the first
// sprite far outside the screen, b and a remain and make two.
TEST_F(SpriteTest, SpritesOfOneTextureDrawInOneCallAndOffscreenOnesAreCulled)
{
    write("a.png", quadrantsPng(4));
    write("b.png", quadrantsPng(2));
    const struct
    {
        const char* what;
        std::vector<const char*> files;
        Vec2 firstPosition;
        size_t batches;
    } cases[] = {
        {"one texture", {"a.png", "a.png", "a.png"}, {8, 8}, 1},
        {"alternating textures", {"a.png", "b.png", "a.png"}, {8, 8}, 3},
        {"first one off the screen", {"a.png", "b.png", "a.png"}, {-50, -50}, 2},
    };
    for (const auto& c : cases) {
        Scene* scene = Scene::create();
        for (size_t i = 0; i < c.files.size(); ++i) {
            Sprite* sprite = Sprite::create(c.files[i]);
            // The others stand at x 18 and 28, well inside the 64-pixel screen, so only the first
            // sprite of a row can be culled.
            sprite->setPosition(i == 0 ? c.firstPosition : Vec2(8.0f + 10.0f * i, 8.0f));
            scene->addChild(sprite);
        }
        render(scene);
        // render() resets the statistics before its own draw, so the count is that of one drawing
        // of this scene and does not grow from row to row.
        EXPECT_EQ(c.batches, m_screen.renderer()->getDrawnBatches()) << c.what;
    }
}

TEST_F(SpriteTest, PolygonSpritesMirrorTheirMeshAndQuadFramesEndIt)
{
    Texture2D* texture = whiteTexture(100, 80, "white100x80");
    ASSERT_NE(nullptr, texture);
    // The polygon info made from this triangle points straight at its corners and indices, so the
    // triangle has to live as long as the mesh is in use, here until the end of the test.
    test::Triangle triangle(Vec2(0, 0), Vec2(30, 0), Vec2(0, 20));
    const PolygonInfo mesh = triangle.borrowed();

    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPolygonInfo(mesh);
    EXPECT_EQ(SpriteRenderMode::Polygon, sprite->getRenderMode());
    EXPECT_TRUE(sprite->getPolygonInfo().isVertsOwner()) << "the sprite keeps its own copy";
    sprite->setColor(Color3B(0, 255, 0));
    // The triangles are fetched anew at each call, so the values come from the mesh the sprite has
    // now and not from one it held before a flip.
    auto xs = [sprite] {
        const TrianglesCommand::Triangles& t = sprite->getPolygonInfo().getTriangles();
        return std::vector<float>{t.verts[0].vertices.x, t.verts[1].vertices.x, t.verts[2].vertices.x};
    };
    EXPECT_EQ(Color4B(0, 255, 0, 255), sprite->getPolygonInfo().getTriangles().verts[2].colors);
    sprite->setFlippedX(true);
    // Mirroring uses the content width of 100 and not the mesh's own width of 30: x becomes 100 -
    // x, so 0, 30, 0 turns into 100, 70, 100.
    EXPECT_EQ((std::vector<float>{100, 70, 100}), xs()) << "mirrored about the content width";
    sprite->setFlippedX(false);
    EXPECT_EQ((std::vector<float>{0, 30, 0}), xs());
    EXPECT_EQ(30.0f, triangle.corners[1].vertices.x) << "the given mesh is untouched";

    // A frame carrying a mesh is mirrored when the sprite is flipped; a frame without one brings back the quad.
    SpriteFrame* polygonFrame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 100, 80));
    polygonFrame->setPolygonInfo(mesh);
    // The flip is set before the frame arrives, so taking over the frame's mesh has to apply it as
    // well. The corner at y 20 lands at 80 - 20 = 60, measured from the content height.
    sprite->setFlippedY(true);
    sprite->setSpriteFrame(polygonFrame);
    EXPECT_EQ(60.0f, sprite->getPolygonInfo().getTriangles().verts[2].vertices.y);
    sprite->setSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 50, 40)));
    EXPECT_EQ(SpriteRenderMode::Quad, sprite->getRenderMode());
    EXPECT_EQ(4u, sprite->getPolygonInfo().getVertCount());
    // The vertical flip is still on. It does not move this quad, since an untrimmed frame without
    // an offset fills its box either way.
    EXPECT_EQ(Vec3(50, 40, 0), sprite->getQuad().tr.vertices);
}

TEST_F(SpriteTest, TracedMeshesDrawThePictureTheyCameFrom)
{
    // An L of a red bar and a green foot on transparent pixels, 32 × 32.
    write("ell.png", test::rgbaPng(32, 32, [](int x, int y) {
        if (x >= 4 && x < 12 && y >= 4 && y < 20)
            return kRed;
        if (x >= 4 && x < 28 && y >= 20 && y < 28)
            return kGreen;
        return Color4B(0, 0, 0, 0);
    }));
    const PolygonInfo mesh = AutoPolygon::generatePolygon("ell.png");
    // The mesh is the only argument, so the sprite also has to learn from it which picture to
    // show.
    Sprite* sprite = Sprite::create(mesh);
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(SpriteRenderMode::Polygon, sprite->getRenderMode());
    EXPECT_TRUE(Size(32, 32).equals(sprite->getContentSize()));
    // The L itself covers 8 × 16 + 24 × 8 = 320 of the 1024 pixels. The limit of about 614 leaves
    // room for a loose outline but not for the full square.
    EXPECT_LT(sprite->getPolygonInfo().getArea(), 32.0f * 32.0f * 0.6f) << "the empty corner is left out";
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(16, 16);
    Scene* scene = Scene::create();
    scene->addChild(sprite);
    render(scene);

    // Picture (x, y from the top) shows at screen (16 + x, 16 + 31 - y).
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(16 + 8, 16 + 31 - 10))) << "bar";
    EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(16 + 20, 16 + 31 - 24))) << "foot";
    // Picture pixel (24, 8) is transparent and lies to the right of the bar, above the foot, so
    // the cleared background must be seen there.
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(16 + 24, 16 + 31 - 8))) << "outside the L";
}

TEST_F(SpriteTest, FramesOfSpritesAreInPixelsAtContentScaleTwo)
{
    write("pic.png", quadrantsPng(8));
    // The factor is set before the sprite is made, because the size in points is taken from the
    // picture at creation: 8 pixels / 2 = 4 points.
    m_screen.director()->setContentScaleFactor(2.0f);
    Sprite* sprite = Sprite::create("pic.png");
    ASSERT_NE(nullptr, sprite);
    EXPECT_TRUE(Size(4, 4).equals(sprite->getContentSize()));
    SpriteFrame* frame = sprite->getSpriteFrame();
    ASSERT_NE(nullptr, frame);
    test::expectRectNear(Rect(0, 0, 8, 8), frame->getRectInPixels(), "frame->getRectInPixels()");
    EXPECT_TRUE(Size(8, 8).equals(frame->getOriginalSizeInPixels()));
    // The sprite recognises the frame by what it shows and not by its address: the next line
    // receives a different object for the same picture.
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    EXPECT_NE(frame, sprite->getSpriteFrame()) << "made afresh while none was set";
    // Texture coordinates are taken in pixels: the whole texture.
    EXPECT_EQ(1.0f, sprite->getQuad().tr.texCoords.u);
    // The other tests count one point as one pixel, so the factor goes back to 1.
    m_screen.director()->setContentScaleFactor(1.0f);
}

// ---- Nine slices

// Grid vertex (column, row) of a nine-slice sprite; row 0 is the bottom.
const V3F_C4B_T2F& gridVertex(const Sprite* sprite, int column, int row)
{
    // The 16 vertices are stored row by row, four to a row, so column 3 of row 1 is number 7. The
    // sprite must already be in Slice9 mode, since the 4 vertices of a plain quad would be
    // overrun.
    return sprite->getPolygonInfo().getTriangles().verts[row * 4 + column];
}

// The centre is the middle third of 90 pixels, which leaves borders of 30. At a width of 300 the
// columns stand at 0, 30, 300 - 30 = 270 and 300. At a width of 50 the two borders no longer fit,
// so they shrink to 25 each and the centre has no width. A flip leaves the grid's positions alone
// and reverses the texture coordinates along its axis.
TEST_F(SpriteTest, NineSlicesKeepTheirBordersAndStretchTheCentre)
{
    Texture2D* texture = whiteTexture(90, 90, "white90");
    ASSERT_NE(nullptr, texture);
    const float third = 1.0f / 3.0f;
    const float twoThirds = 2.0f / 3.0f;
    struct Case
    {
        const char* title;
        bool rotated;
        Size contentSize;
        bool flipX, flipY;
        float columns[4];    // x of the grid columns
        float rows[4];       // y of the grid rows, from the bottom
        Tex2F bottomRow[4];  // texture coordinates along the bottom row
        Tex2F leftColumn[4]; // and up the left column
    };
    const Case cases[] = {
        {"300 wide", false, {300, 90}, false, false, {0, 30, 270, 300}, {0, 30, 60, 90},
         {{0, 1}, {third, 1}, {twoThirds, 1}, {1, 1}}, {{0, 1}, {0, twoThirds}, {0, third}, {0, 0}}},
        {"300 wide, flipped X", false, {300, 90}, true, false, {0, 30, 270, 300}, {0, 30, 60, 90},
         {{1, 1}, {twoThirds, 1}, {third, 1}, {0, 1}}, {{1, 1}, {1, twoThirds}, {1, third}, {1, 0}}},
        {"300 high, flipped Y", false, {90, 300}, false, true, {0, 30, 60, 90}, {0, 30, 270, 300},
         {{0, 0}, {third, 0}, {twoThirds, 0}, {1, 0}}, {{0, 0}, {0, third}, {0, twoThirds}, {0, 1}}},
        {"narrower than both borders", false, {50, 90}, false, false, {0, 25, 25, 50}, {0, 30, 60, 90},
         {{0, 1}, {third, 1}, {twoThirds, 1}, {1, 1}}, {{0, 1}, {0, twoThirds}, {0, third}, {0, 0}}},
        // On its side in the texture: the picture's x runs down the texture, its y to the right.
        {"rotated", true, {300, 90}, false, false, {0, 30, 270, 300}, {0, 30, 60, 90},
         {{0, 0}, {0, third}, {0, twoThirds}, {0, 1}}, {{0, 0}, {third, 0}, {twoThirds, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 90, 90), c.rotated);
        ASSERT_NE(nullptr, sprite);
        // The flips are set while the sprite is still a plain quad, so building the slices
        // afterwards has to take them into account.
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        sprite->setCenterRectNormalized(Rect(third, third, third, third));
        sprite->setContentSize(c.contentSize);
        ASSERT_EQ(SpriteRenderMode::Slice9, sprite->getRenderMode());
        const TrianglesCommand::Triangles& grid = sprite->getPolygonInfo().getTriangles();
        // Four by four vertices make nine cells of two triangles each, which is 9 × 6 = 54
        // indices. The check is an assertion because gridVertex() below relies on the 16 vertices.
        ASSERT_EQ(16, grid.vertCount);
        ASSERT_EQ(54, grid.indexCount);
        // The index i stands for a column in the checks of x and for a row in those of y. Each x
        // is checked in all four rows and each y in all four columns, so a bent grid line is
        // found. Thirds are not exact in a float, hence the tolerances.
        for (int i = 0; i < 4; ++i) {
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(c.columns[i], gridVertex(sprite, i, row).vertices.x, 1e-3) << "column " << i;
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(c.rows[i], gridVertex(sprite, column, i).vertices.y, 1e-3) << "row " << i;
            EXPECT_NEAR(c.bottomRow[i].u, gridVertex(sprite, i, 0).texCoords.u, 1e-5) << "bottom " << i;
            EXPECT_NEAR(c.bottomRow[i].v, gridVertex(sprite, i, 0).texCoords.v, 1e-5) << "bottom " << i;
            EXPECT_NEAR(c.leftColumn[i].u, gridVertex(sprite, 0, i).texCoords.u, 1e-5) << "left " << i;
            EXPECT_NEAR(c.leftColumn[i].v, gridVertex(sprite, 0, i).texCoords.v, 1e-5) << "left " << i;
        }
    }
}

TEST_F(SpriteTest, NineSliceModeComesAndGoesWithTheCentre)
{
    Texture2D* texture = whiteTexture(90, 90, "white90");
    ASSERT_NE(nullptr, texture);
    auto sliced = [texture] {
        Sprite* sprite = Sprite::createWithTexture(texture);
        // The centre's two sides and its two offsets all differ in fraction from axis to axis: 20
        // / 90 = 2/9 and 40 / 90 = 4/9 vertically against 1/3 horizontally. Exchanged axes would
        // therefore show in the checks.
        sprite->setCenterRect(Rect(30, 20, 30, 40));
        return sprite;
    };
    Sprite* sprite = sliced();
    EXPECT_EQ(SpriteRenderMode::Slice9, sprite->getRenderMode());
    test::expectRectNear(Rect(30, 20, 30, 40), sprite->getCenterRect(), "centre in points");
    test::expectRectNear(Rect(1.0f / 3, 2.0f / 9, 1.0f / 3, 4.0f / 9), sprite->getCenterRectNormalized(), "normalised");

    struct Case
    {
        const char* title;
        // Each case builds its sprite through its own steps, as the order of the calls is what is
        // being tested. Some of these functions hold references to locals of the test, so they
        // have to be called before it returns.
        std::function<Sprite*()> make;
        SpriteRenderMode mode;
        int vertices;
    };
    const Case cases[] = {
        {"the whole picture as centre", [&] {
             Sprite* s = sliced();
             // A centre that covers everything leaves no borders, so one quad does the same work
             // and the slices are given up.
             s->setCenterRectNormalized(Rect(0, 0, 1, 1));
             return s;
         }, SpriteRenderMode::Quad, 4},
        {"stretching off", [&] {
             Sprite* s = sliced();
             s->setStretchEnabled(false);
             return s;
         }, SpriteRenderMode::Quad, 4},
        {"a centre before there is a picture", [] {
             Sprite* s = Sprite::create();
             // The empty sprite has size zero, so a centre in points can't be expressed as a
             // fraction of it, and the sprite stays a quad.
             s->setCenterRect(Rect(1, 1, 1, 1));
             return s;
         }, SpriteRenderMode::Quad, 4},
        {"a centre that is not finite", [texture] {
             Sprite* s = Sprite::createWithTexture(texture);
             // Comparisons with NaN are false, so a plain range check can miss it. The sprite must
             // refuse the value and not carry it into its vertices.
             s->setCenterRectNormalized(Rect(NAN, 0, 1, 1));
             return s;
         }, SpriteRenderMode::Quad, 4},
        {"leaving no batch keeps the slices", [&] {
             Sprite* s = sliced();
             // This sprite was not in a batch, so there is nothing to undo and the slices must
             // survive. The last case, which really passes through a batch, ends with one quad.
             s->setBatchNode(nullptr);
             return s;
         }, SpriteRenderMode::Slice9, 16},
        {"a polygon leaving no batch is one quad", [texture] {
             Sprite* s = Sprite::createWithTexture(texture);
             // The triangle is gone when the function returns, which the sprite survives because
             // it copies the mesh it is given.
             test::Triangle triangle(Vec2(0, 0), Vec2(10, 0), Vec2(0, 10));
             s->setPolygonInfo(triangle.borrowed());
             s->setCenterRect(Rect(30, 30, 30, 30));
             s->setBatchNode(nullptr);
             return s;
         }, SpriteRenderMode::Quad, 4},
        {"a frame with a centre", [texture] {
             SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 90, 90));
             // The centre belongs to the frame here, so the sprite is sliced from its creation
             // without any call of its own.
             frame->setCenterRectInPixels(Rect(30, 30, 30, 30));
             return Sprite::createWithSpriteFrame(frame);
         }, SpriteRenderMode::Slice9, 16},
        {"joining a batch leaves one quad", [&] {
             Sprite* s = sliced();
             SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
             batch->addChild(s);
             batch->removeChild(s, true);
             return s;
         }, SpriteRenderMode::Quad, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Sprite* s = c.make();
        EXPECT_EQ(c.mode, s->getRenderMode());
        // The vertex count is checked beside the mode, so a change of mode that leaves the old
        // mesh in place does not pass.
        EXPECT_EQ(c.vertices, s->getPolygonInfo().getTriangles().vertCount);
    }
}

TEST_F(SpriteTest, NineSlicesDrawTheirBordersAtFullSizeAndMirrored)
{
    // Columns of the 12 × 12 picture: red, green, blue, four pixels each.
    write("bands.png", test::rgbaPng(12, 12, [](int x, int) { return x < 4 ? kRed : x < 8 ? kGreen : kBlue; }));
    Scene* scene = Scene::create();
    for (const bool flipped : {false, true}) {
        Sprite* sprite = Sprite::create("bands.png");
        ASSERT_NE(nullptr, sprite);
        sprite->setCenterRectNormalized(Rect(1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3));
        // Borders of 4 pixels leave 48 - 8 = 40 for the centre. With its left edge at 8, the
        // sprite shows red from 8 to 12, green from 12 to 52 and blue from 52 to 56.
        sprite->setContentSize(Size(48, 12));
        // The flip comes after the slices have been built here, the reverse of the order in the
        // grid test, so an existing grid has to be mirrored too.
        sprite->setFlippedX(flipped);
        sprite->setAnchorPoint(Vec2::ZERO);
        // The sprites cover y 20 to 32 and 40 to 52, and the probes at 26 and 46 run through their
        // middles.
        sprite->setPosition(8, flipped ? 40 : 20);
        scene->addChild(sprite);
    }
    render(scene);
    const struct
    {
        const char* what;
        int x, y;
        Pixel rgba;
    } probes[] = {
        // A plain stretched quad would still be red at 20 and blue at 44.
        {"left border", 11, 26, {255, 0, 0, 255}},
        {"centre right after the border", 20, 26, {0, 255, 0, 255}},
        {"stretched centre", 32, 26, {0, 255, 0, 255}},
        {"centre before the border", 44, 26, {0, 255, 0, 255}},
        {"right border", 53, 26, {0, 0, 255, 255}},
        {"past the sprite", 57, 26, {0, 0, 0, 255}},
        {"flipped: blue on the left", 11, 46, {0, 0, 255, 255}},
        {"flipped: centre", 20, 46, {0, 255, 0, 255}},
        {"flipped: red on the right", 53, 46, {255, 0, 0, 255}},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(test::near(p.rgba, test::readPixel(p.x, p.y))) << p.what;
}

} // namespace
} // namespace gx
