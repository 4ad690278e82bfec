// Progress timers: radial and bar vertices, the percentage rules, and the shown part of a sprite read back.
#include "gx/scene/progress_timer.h"

#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "tests/scene/sprite_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::Pixel;

// Checks progress timers in two ways: by the vertices they build, scaled to the unit square, and
// by pixels read back after rendering a scene. The four colours mark the quadrants of a generated
// texture, so a pixel tells which part of the picture is visible. Type, direction, midpoint and
// change rate are set before the percentage throughout the geometry tests, because a change of
// percentage is what builds the vertices. Radial timers yield a fan around the midpoint, bars one
// strip of four vertices or, reversed, two.
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kWhite(255, 255, 255, 255);

class ProgressTimerTest : public test::SpriteFixture
{
protected:
    // Quadrants of a side × side texture, from the top-left: red, green / blue, white.
    Texture2D* quadrantTexture(int side, const std::string& key)
    {
        // Rows are appended from the top down with four bytes per pixel, so y < side / 2 selects
        // the upper half and an 8 × 8 texture takes 256 bytes.
        std::vector<unsigned char> pixels;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool left = x < side / 2;
                const Color4B c = y < side / 2 ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        Image* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), side, side, 8);
        Texture2D* texture = m_screen.director()->getTextureCache()->addImage(image, key);
        // Gives back the reference held since new; from here on only the texture is used.
        image->release();
        return texture;
    }

    // An 8 × 8 sprite, so that vertex positions are unit-square points times 8.
    ProgressTimer* timer8()
    {
        Sprite* sprite = Sprite::createWithTexture(quadrantTexture(8, "quadrants8"));
        return ProgressTimer::create(sprite);
    }

};

// The vertex positions divided by the sprite's size: the unit-square points the timer chose.
std::vector<Vec2> unitPoints(const ProgressTimer* timer, float side)
{
    std::vector<Vec2> points;
    for (int i = 0; i < timer->getVertexCount(); ++i)
        points.push_back(timer->getVertexData()[i].vertices / side);
    return points;
}

::testing::AssertionResult samePoints(const std::vector<Vec2>& expected, const std::vector<Vec2>& actual)
{
    // Sizes are compared first because the loop reads both lists with one index. Order counts too:
    // the same points in another order would form different triangles.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << expected.size() << " points expected, " << actual.size() << " built";
    for (size_t i = 0; i < expected.size(); ++i) {
        if (std::fabs(expected[i].x - actual[i].x) > 1e-4f || std::fabs(expected[i].y - actual[i].y) > 1e-4f)
            return ::testing::AssertionFailure() << "point " << i << ": expected (" << expected[i].x << ", "
                                                 << expected[i].y << "), built (" << actual[i].x << ", "
                                                 << actual[i].y << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ProgressTimerTest, RadialFansFromTwelveThroughThePassedCorners)
{
    const Vec2 mid(0.5f, 0.5f);
    const Vec2 top(0.5f, 1.0f);
    const Vec2 tr(1, 1), br(1, 0), bl(0, 0), tl(0, 1);
    // The sweep runs clockwise from twelve o'clock, so it passes the corners at 12.5, 37.5, 62.5
    // and 87.5 %. At 50 % two of them lie behind it, which gives midpoint, start, two corners and
    // end: five points. Reversed, the sweep passes the same corners from the left side.
    const struct
    {
        const char* what;
        float percentage;
        bool reverse;
        Vec2 midpoint;
        std::vector<Vec2> points;
    } cases[] = {
        {"0 %: twelve o'clock twice", 0, false, mid, {mid, top, top}},
        {"25 %: to the middle of the right edge", 25, false, mid, {mid, top, tr, {1, 0.5f}}},
        {"25 % reversed: to the middle of the left edge", 25, true, mid, {mid, top, tl, {0, 0.5f}}},
        {"50 %: to the bottom", 50, false, mid, {mid, top, tr, br, {0.5f, 0}}},
        {"100 %: the whole quad", 100, false, mid, {mid, top, tr, br, bl, tl, top}},
        {"100 % reversed", 100, true, mid, {mid, top, tl, bl, br, tr, top}},
    };
    for (const auto& c : cases) {
        ProgressTimer* timer = timer8();
        ASSERT_NE(nullptr, timer);
        // The direction has to come before the percentage, since changing it drops vertices
        // already built.
        timer->setReverseDirection(c.reverse);
        timer->setMidpoint(c.midpoint);
        // 0 is the stored value: only a change rebuilds.
        timer->setPercentage(c.percentage == 0 ? 50 : c.percentage);
        // For the 0 % case this is the change from 50 that builds the expected points; for the
        // others it repeats the value just set.
        timer->setPercentage(c.percentage);
        EXPECT_TRUE(samePoints(c.points, unitPoints(timer, 8))) << c.what;
    }
}

TEST_F(ProgressTimerTest, BarGrowsFromTheMidpointAndStaysInside)
{
    // On each axis the bar's length is 1 − rate + rate × percentage, centred on the midpoint and
    // then shifted back inside the unit square. At 40 % around (1, 0), x would run from 0.8 to 1.2
    // and becomes 0.6 to 1, while y would run from −0.2 to 0.2 and becomes 0 to 0.4. A zero rate
    // gives length 1 whatever the percentage.
    const struct
    {
        const char* what;
        Vec2 midpoint, rate;
        float percentage;
        Vec2 low, high;
    } cases[] = {
        {"left half", {0, 0.5f}, {1, 0}, 50, {0, 0}, {0.5f, 1}},
        {"pushed back from the bottom-right corner", {1, 0}, {1, 1}, 40, {0.6f, 0}, {1, 0.4f}},
        {"centred on both axes", {0.5f, 0.5f}, {1, 1}, 50, {0.25f, 0.25f}, {0.75f, 0.75f}},
        {"no change rate: full", {0.5f, 0.5f}, {0, 0}, 10, {0, 0}, {1, 1}},
    };
    for (const auto& c : cases) {
        for (bool reverse : {false, true}) {
            ProgressTimer* timer = timer8();
            ASSERT_NE(nullptr, timer);
            timer->setType(ProgressTimer::Type::BAR);
            timer->setReverseDirection(reverse);
            timer->setMidpoint(c.midpoint);
            timer->setBarChangeRate(c.rate);
            timer->setPercentage(c.percentage);
            // Strip order: top left, bottom left, top right, bottom right.
            const std::vector<Vec2> bar = {{c.low.x, c.high.y}, c.low, c.high, {c.high.x, c.low.y}};
            // Reversed, the first four points join the left edge of the square to the bar's left
            // side, and the last four join the bar's right side to the right edge. For the left
            // half bar the first strip therefore has no width.
            std::vector<Vec2> expected = bar;
            if (reverse) // the two strips beside the bar
                expected = {{0, 1}, {0, 0}, bar[0], bar[1], bar[2], bar[3], {1, 1}, {1, 0}};
            EXPECT_TRUE(samePoints(expected, unitPoints(timer, 8))) << c.what << (reverse ? ", reversed" : "");
        }
    }
}

TEST_F(ProgressTimerTest, PercentageTypeDirectionAndMidpointRules)
{
    ProgressTimer* timer = timer8();
    ASSERT_NE(nullptr, timer);
    EXPECT_EQ(nullptr, timer->getVertexData()) << "nothing before the first change";

    // Values are limited to 0 to 100. At 100 the radial fan has seven points: midpoint, top, four
    // corners and top again.
    timer->setPercentage(150);
    EXPECT_EQ(100.0f, timer->getPercentage());
    EXPECT_EQ(7, timer->getVertexCount());
    // 150 differs from the stored 100, so it updates again: the vertices come back after being dropped.
    timer->setType(ProgressTimer::Type::BAR);
    EXPECT_EQ(nullptr, timer->getVertexData());
    timer->setPercentage(150);
    EXPECT_EQ(4, timer->getVertexCount());
    timer->setPercentage(-5);
    EXPECT_EQ(0.0f, timer->getPercentage());

    timer->setReverseDirection(true);
    EXPECT_EQ(nullptr, timer->getVertexData()) << "a new direction drops the vertices";
    // The type is still a bar, so the reversed direction doubles the four vertices to eight.
    timer->setPercentage(30);
    EXPECT_EQ(8, timer->getVertexCount());

    // Each axis is limited to 0 to 1 separately, so −1 becomes 0 and 2 becomes 1. Unlike a new
    // type or direction, this keeps the vertices that exist.
    timer->setMidpoint(Vec2(-1, 2));
    EXPECT_EQ(Vec2(0, 1), timer->getMidpoint());
    EXPECT_EQ(8, timer->getVertexCount()) << "the midpoint waits for the next update";
    EXPECT_EQ("<ProgressTimer | Tag = -1>", timer->getDescription());
}

TEST_F(ProgressTimerTest, ShowsThePartOfTheSpriteReadBack)
{
    // A 16 × 16 picture centred at (32, 32): quadrants red, green / blue, white from the top-left.
    const Pixel black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255};
    // The picture covers 24 to 40 on both axes, so these coordinates fall near its centre, with
    // one sample in each quadrant. Larger y is higher on screen.
    const int left = 29, right = 35, up = 35, down = 29;
    // Black means that the background shows through. At 75 % the radial sweep has passed three
    // corners, so the fan has 3 + 3 = 6 vertices and leaves out only the top left quadrant.
    const struct
    {
        const char* what;
        ProgressTimer::Type type;
        bool reverse;
        float percentage;
        Pixel topLeft, topRight, bottomLeft, bottomRight;
        size_t draws, vertices;
    } cases[] = {
        {"radial 25 %", ProgressTimer::Type::RADIAL, false, 25, black, green, black, black, 1, 4},
        {"radial 75 %", ProgressTimer::Type::RADIAL, false, 75, black, green, blue, white, 1, 6},
        {"radial 25 % reversed", ProgressTimer::Type::RADIAL, true, 25, red, black, black, black, 1, 4},
        {"bar from the left, 50 %", ProgressTimer::Type::BAR, false, 50, red, black, blue, black, 1, 4},
        {"bar reversed: both sides of the bar", ProgressTimer::Type::BAR, true, 50, black, black, black, black, 2,
         8},
    };
    Texture2D* texture = quadrantTexture(16, "quadrants16");
    for (const auto& c : cases) {
        Scene* scene = Scene::create();
        ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(texture));
        timer->setPosition(32, 32);
        timer->setType(c.type);
        timer->setReverseDirection(c.reverse);
        if (c.type == ProgressTimer::Type::BAR) {
            // The reversed bar is centred, so at 50 % it hides x from 28 to 36. The samples at 29
            // and 35 both fall in that gap, which is why all four are black.
            timer->setMidpoint(c.reverse ? Vec2(0.5f, 0.5f) : Vec2(0, 0.5f));
            timer->setBarChangeRate(Vec2(1, 0));
        }
        timer->setPercentage(c.percentage);
        scene->addChild(timer);
        render(scene);
        EXPECT_TRUE(test::near(c.topLeft, test::readPixel(left, up))) << c.what;
        EXPECT_TRUE(test::near(c.topRight, test::readPixel(right, up))) << c.what;
        EXPECT_TRUE(test::near(c.bottomLeft, test::readPixel(left, down))) << c.what;
        EXPECT_TRUE(test::near(c.bottomRight, test::readPixel(right, down))) << c.what;
        EXPECT_EQ(c.draws, m_screen.renderer()->getDrawnBatches()) << c.what;
        EXPECT_EQ(c.vertices, m_screen.renderer()->getDrawnVertices()) << c.what;
        // The visible strips cover x from 24 to 28 and from 36 to 40, so they need samples of
        // their own, further out than the four above.
        if (c.type == ProgressTimer::Type::BAR && c.reverse) {
            EXPECT_TRUE(test::near(red, test::readPixel(25, 36))) << "left strip";
            EXPECT_TRUE(test::near(white, test::readPixel(38, 28))) << "right strip";
        }
    }
}

TEST_F(ProgressTimerTest, RotatedFrameAndColourMatchTheSpriteItself)
{
    // The same rotated frame drawn as a sprite on the left and through a full timer on the right.
    Texture2D* texture = quadrantTexture(16, "quadrants16");
    Scene* scene = Scene::create();
    // The frame is square, so the rotation keeps its size and only moves the quadrants; a timer
    // that ignored the rotation would show the wrong colours.
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 16, 16), true);
    sprite->setPosition(16, 32);
    sprite->setColor(Color3B(255, 128, 255));
    sprite->setOpacity(128);
    scene->addChild(sprite);
    ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(texture, Rect(0, 0, 16, 16), true));
    timer->setPosition(48, 32);
    timer->setPercentage(100);
    // Colour and opacity are set after the vertices are built, so they have to reach a timer that
    // gets no further percentage update.
    timer->setColor(Color3B(255, 128, 255));
    timer->setOpacity(128);
    EXPECT_EQ(Color3B(255, 128, 255), timer->getColor());
    EXPECT_EQ(128, timer->getOpacity());
    scene->addChild(timer);
    render(scene);

    // The sprite covers x from 8 to 24 and the timer the same area 32 further right. The 4 × 4
    // grid puts four samples in each quadrant.
    for (int y : {26, 30, 34, 38}) {
        for (int x : {10, 14, 18, 22}) {
            const Pixel expected = test::readPixel(x, y);
            EXPECT_TRUE(test::near(expected, test::readPixel(x + 32, y), 2)) << x << ", " << y;
        }
    }
}

TEST_F(ProgressTimerTest, WithoutASpriteNothingIsBuiltOrDrawn)
{
    ProgressTimer* timer = ProgressTimer::create(nullptr);
    ASSERT_NE(nullptr, timer);
    // Percentage and type changes have to work with no sprite to measure: they store their values
    // and build nothing.
    timer->setPercentage(50);
    timer->setType(ProgressTimer::Type::BAR);
    timer->setPercentage(70);
    // With no sprite to hold them, colour and opacity have to be kept by the timer itself.
    timer->setColor(Color3B(1, 2, 3));
    timer->setOpacity(9);
    EXPECT_EQ(nullptr, timer->getVertexData());
    EXPECT_EQ(Color3B(1, 2, 3), timer->getColor());
    EXPECT_EQ(9, timer->getOpacity());

    Scene* scene = Scene::create();
    scene->addChild(timer);
    render(scene);
    EXPECT_EQ(0u, m_screen.renderer()->getDrawnBatches());

    // A sprite given later shows once an update builds the vertices.
    timer->setSprite(Sprite::createWithTexture(quadrantTexture(8, "quadrants8")));
    EXPECT_TRUE(Size(8, 8).equals(timer->getContentSize()));
    // The stored 70 differs from 20, so this call updates. The type set earlier still holds, and a
    // forward bar has four vertices.
    timer->setPercentage(20);
    EXPECT_EQ(4, timer->getVertexCount());
}

} // namespace
} // namespace gx
