// Sprite quad shapes: a shape taken from a batched sprite writes, at any position and vertex z, the quad the sprite
// writes there, bit for bit, whatever its rectangle, anchor, scale, rotation, skew and flips.
#include "gx/scene/sprite_quad_shape.h"

#include "gx/renderer/texture_cache.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace gx {
namespace {

// Each case sets up a batched sprite, takes one shape from it, then moves the sprite through all
// positions and depths and compares its quad with the one the shape writes there.
TEST(SpriteQuadShape, WritesTheQuadItsSpriteWritesAtEveryPosition)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    // The factors keep colours within a byte: 63 × 4 = 252 and 31 × 8 = 248.
    screen.write("sheet.png", test::rgbaPng(64, 32, [](int x, int y) { return Color4B(x * 4, y * 8, 90, 255); }));
    Texture2D* texture = screen.screen.director()->getTextureCache()->addImage("sheet.png");
    ASSERT_NE(nullptr, texture);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    ASSERT_NE(nullptr, batch);
    const struct
    {
        const char* name;
        std::function<void(Sprite*)> setUp;
    } cases[] = {
        {"plain", [](Sprite*) {}},
        {"anchored at the top", [](Sprite* s) { s->setAnchorPoint(Vec2(0.0f, 1.0f)); }},
        {"scaled and anchored", [](Sprite* s) {
             s->setAnchorPoint(Vec2(0.0f, 1.0f));
             s->setScale(1.37f);
         }},
        {"turned about its centre", [](Sprite* s) {
             s->setAnchorPoint(Vec2(0.5f, 0.5f));
             s->setRotation(90.0f);
         }},
        {"turned and flipped", [](Sprite* s) {
             s->setAnchorPoint(Vec2(0.5f, 0.5f));
             s->setRotation(270.0f);
             s->setFlippedX(true);
             s->setFlippedY(true);
         }},
        {"skewed, scaled apart", [](Sprite* s) {
             s->setAnchorPoint(Vec2(0.25f, 0.75f));
             s->setSkewX(12.5f);
             s->setScaleX(0.3f);
             s->setScaleY(-2.0f);
             s->setRotation(33.0f);
         }},
        {"a rectangle of its own, faded", [](Sprite* s) {
             // Replaces the 16 × 8 rectangle given at creation, so both the corners and the
             // texture coordinates change; the opacity then affects the colour part of the quad.
             s->setTextureRect(Rect(13.0f, 5.0f, 7.0f, 11.0f), false, Size(7.0f, 11.0f));
             s->setOpacity(77);
         }},
    };
    // The values are picked for rounding: 0.1 and 0.7 have no exact float, and at 3e7 neighbouring
    // floats are 2 apart, so adding the same terms in another order can give other bits.
    const Vec2 positions[] = {Vec2(0.0f, 0.0f), Vec2(16.0f, 48.0f), Vec2(-3.25f, 1e-3f), Vec2(0.1f, 0.7f),
                              Vec2(12345.678f, -9876.5f), Vec2(3e7f, 1.0f)};
    const float depths[] = {0.0f, -7.0f, 31.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(8.0f, 0.0f, 16.0f, 8.0f), false);
        ASSERT_NE(nullptr, sprite);
        sprite->setBatchNode(batch);
        c.setUp(sprite);
        // Taken after the set-up and before any position is set, then reused for all 18 pairs of
        // position and depth, so nothing of a position may be baked into it.
        const SpriteQuadShape shape(sprite);
        for (const Vec2& position : positions) {
            for (const float z : depths) {
                sprite->setPosition(position);
                sprite->setPositionZ(z);
                // Marked by hand so that the update does not rely on the setters having noticed a
                // change, as with position (0,0) at depth 0 on a new sprite.
                sprite->setDirty(true);
                sprite->updateTransform();
                // Zeroed so that a field the shape fails to write shows up as a steady difference
                // instead of leftover memory.
                V3F_C4B_T2F_Quad written{};
                shape.write(position, z, written);
                // Comparing bytes leaves no tolerance and even separates -0.0 from 0.0, which ==
                // on floats would treat as equal.
                EXPECT_EQ(0, std::memcmp(&written, &sprite->getQuad(), sizeof(written)))
                    << position.x << ", " << position.y << ", " << z;
            }
        }
        // Detaches the sprite before the next case attaches a new one to the same batch.
        sprite->setBatchNode(nullptr);
    }
}

} // namespace
} // namespace gx
