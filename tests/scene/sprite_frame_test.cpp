// SpriteFrame: points and pixels at a content scale of 2, frames of texture files, and clones.
#include "gx/scene/sprite_frame.h"

#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/expect_rect.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

// The content scale belongs to the director and outlasts a single test, so the fixture puts it
// back to 1 after each one, including those that end early on a failed ASSERT. The reset comes
// before the base tear-down because it goes through m_screen.
class SpriteFrameTest : public test::SpriteFixture
{
protected:
    void TearDown() override
    {
        m_screen.director()->setContentScaleFactor(1.0f);
        test::SpriteFixture::TearDown();
    }
};

TEST_F(SpriteFrameTest, KeepsPointsAndPixelsAtContentScaleTwo)
{
    // Set before any frame is made, since a frame converts between points and pixels while it is
    // being built. From here pixels = points × 2.
    m_screen.director()->setContentScaleFactor(2.0f);
    // This form takes points and needs no texture. The original size follows the rectangle: 50 ×
    // 40 points, 100 × 80 pixels.
    SpriteFrame* frame = SpriteFrame::createWithTexture(nullptr, Rect(10, 10, 50, 40));
    ASSERT_NE(nullptr, frame);
    test::expectRectNear(Rect(20, 20, 100, 80), frame->getRectInPixels(), "rectangle in pixels");
    EXPECT_TRUE(Size(100, 80).equals(frame->getOriginalSizeInPixels()));
    EXPECT_TRUE(Size(50, 40).equals(frame->getOriginalSize()));
    EXPECT_FALSE(frame->hasAnchorPoint());
    EXPECT_FALSE(frame->hasCenterRect());

    frame->setRect(Rect(1, 2, 3, 4));
    test::expectRectNear(Rect(2, 4, 6, 8), frame->getRectInPixels(), "setRect");
    frame->setOffsetInPixels(Vec2(6, -4));
    EXPECT_EQ(Vec2(3, -2), frame->getOffset());
    // Unlike setRect, which updates both units, this changes the size in points alone; the pixel
    // size keeps its 100 × 80 from creation.
    frame->setOriginalSize(Size(7, 7));
    EXPECT_TRUE(Size(100, 80).equals(frame->getOriginalSizeInPixels())) << "each size setter keeps to its unit";
    frame->setCenterRectInPixels(Rect(2, 2, 4, 4));
    EXPECT_TRUE(frame->hasCenterRect());
    test::expectRectNear(Rect(1, 1, 2, 2), frame->getCenterRect(), "centre in points");

    // The longer form takes pixels, so everything is halved on the way to points: (4,4,8,8)
    // becomes (2,2,4,4). The true is the rotation flag.
    SpriteFrame* pixels = SpriteFrame::createWithTexture(nullptr, Rect(4, 4, 8, 8), true, Vec2(2, 2), Size(10, 10));
    test::expectRectNear(Rect(2, 2, 4, 4), pixels->getRect(), "pixel form");
    EXPECT_EQ(Vec2(1, 1), pixels->getOffset());
    EXPECT_TRUE(pixels->isRotated());
}

TEST_F(SpriteFrameTest, FileFramesLoadTheirTextureUntilOneIsSet)
{
    write("pic.png", test::rgbaPng(4, 4, [](int, int) { return Color4B::WHITE; }));
    TextureCache* cache = m_screen.director()->getTextureCache();

    SpriteFrame* frame = SpriteFrame::create("pic.png", Rect(0, 0, 4, 4));
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ("pic.png", frame->getTextureFilename());
    Texture2D* loaded = frame->getTexture();
    ASSERT_NE(nullptr, loaded);
    // The single reference is the texture cache's own; the frame looks the texture up on each call
    // until one is set.
    EXPECT_EQ(1u, loaded->getReferenceCount()) << "not kept by the frame";
    // Drops the last reference, so loaded must not be used after this call.
    cache->removeTexture(loaded);
    Texture2D* again = frame->getTexture();
    ASSERT_NE(nullptr, again) << "loaded again";
    frame->setTexture(again);
    // One reference from the cache and one from the frame, which holds on to a texture it was
    // given.
    EXPECT_EQ(2u, again->getReferenceCount());

    SpriteFrame* missing = SpriteFrame::create("missing.png", Rect(0, 0, 4, 4));
    ASSERT_NE(nullptr, missing) << "the two-argument form returns the frame anyway";
    EXPECT_EQ(nullptr, missing->getTexture());
    EXPECT_TRUE(missing->getTextureFilename().empty());
    // The longer form reports the missing file by returning null, so callers have to check it.
    EXPECT_EQ(nullptr, SpriteFrame::create("missing.png", Rect(0, 0, 4, 4), false, Vec2::ZERO, Size(4, 4)));
}

TEST_F(SpriteFrameTest, ClonesCopyTheMeshButNotAnchorOrCentre)
{
    test::Triangle triangle(Vec2(0, 0), Vec2(4, 0), Vec2(0, 4));
    const PolygonInfo mesh = triangle.borrowed();

    SpriteFrame* frame = SpriteFrame::createWithTexture(nullptr, Rect(1, 2, 3, 4), true, Vec2(1, 1), Size(5, 6));
    frame->setPolygonInfo(mesh);
    frame->setAnchorPoint(Vec2(0.5f, 0.5f));
    SpriteFrame* copy = frame->clone();
    ASSERT_NE(nullptr, copy);
    test::expectRectNear(frame->getRectInPixels(), copy->getRectInPixels(), "rectangle");
    EXPECT_TRUE(copy->isRotated());
    EXPECT_EQ(Vec2(1, 1), copy->getOffsetInPixels());
    ASSERT_TRUE(copy->hasPolygonInfo());
    // Different vertex arrays mean the clone has a mesh of its own and does not depend on the
    // original frame staying alive.
    EXPECT_NE(frame->getPolygonInfo().getTriangles().verts, copy->getPolygonInfo().getTriangles().verts);
    // Legs of 4 and 4 give 4 × 4 / 2 = 8, so the copied vertices hold the right values too.
    EXPECT_FLOAT_EQ(8.0f, copy->getPolygonInfo().getArea());
    EXPECT_FALSE(copy->hasAnchorPoint());
}

} // namespace
} // namespace gx
