// Motion streaks: capacity and refused fades, point appending and fading, the strip geometry, and a streak read
// back from the screen.
#include "gx/scene/motion_streak.h"

#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "tests/scene/sprite_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace gx {
namespace {

using InitWithTexture = bool (MotionStreak::*)(float, float, float, const Color3B&, Texture2D*);

// Reads the streak's points, colours and capacity.
class StreakProbe : public MotionStreak
{
public:
    static StreakProbe* create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
    {
        return detail::finishCreate(new (std::nothrow) StreakProbe(),
                                    static_cast<InitWithTexture>(&MotionStreak::initWithFade), fade, minSeg, stroke,
                                    color, texture);
    }

    unsigned int capacity() const { return m_maxPoints; }
    unsigned int points() const { return m_nuPoints; }
    Vec2 point(unsigned int i) const { return m_pointVertexes[i]; }
    // Both strip vertices of a point share the colour; checked here.
    Color4B colour(unsigned int i) const
    {
        const uint8_t* c = &m_colorPointer[i * 8];
        EXPECT_TRUE(c[0] == c[4] && c[1] == c[5] && c[2] == c[6] && c[3] == c[7]) << "point " << i;
        return Color4B(c[0], c[1], c[2], c[3]);
    }
    float minSegmentSquared() const { return m_minSeg; }
};

class MotionStreakTest : public test::SpriteFixture
{
protected:
    void TearDown() override { m_screen.director()->setAnimationInterval(1.0f / 60.0f); }

    Texture2D* whiteTexture()
    {
        const std::vector<unsigned char> pixels(4 * 4 * 4, 255);
        Image* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 4, 4, 8);
        Texture2D* texture = m_screen.director()->getTextureCache()->addImage(image, "white4");
        image->release();
        return texture;
    }

};

TEST_F(MotionStreakTest, CapacityFollowsFadeAndFrameInterval)
{
    const struct
    {
        float fade, interval;
        unsigned int capacity;
    } cases[] = {
        // 1 / (1/60 as a float) is 59.999996: 0.5 × that truncates to 29, plus the two ends.
        {0.5f, 1.0f / 60.0f, 31},
        {1.0f, 0.25f, 6},
        {1e-9f, 1.0f / 60.0f, 2},
    };
    for (const auto& c : cases) {
        m_screen.director()->setAnimationInterval(c.interval);
        StreakProbe* streak = StreakProbe::create(c.fade, 4, 10, Color3B(255, 255, 255), nullptr);
        ASSERT_NE(nullptr, streak) << c.fade;
        EXPECT_EQ(c.capacity, streak->capacity()) << c.fade;
    }

    // A full streak keeps its capacity and stops taking points.
    m_screen.director()->setAnimationInterval(0.25f);
    StreakProbe* small = StreakProbe::create(1.0f, 0, 2, Color3B(255, 255, 255), nullptr);
    ASSERT_NE(nullptr, small);
    for (int i = 0; i < 10; ++i) {
        small->setPosition(static_cast<float>(i * 10), 0);
        small->update(0.0f);
    }
    EXPECT_EQ(6u, small->points());
    EXPECT_EQ(Vec2(50, 0), small->point(5));
}

TEST_F(MotionStreakTest, PointsAreAppendedOnlyFarEnoughFromTheLastTwo)
{
    // Minimum segment −1 with stroke 10 means 2: squared 4, and 8 for the second-last point.
    StreakProbe* streak = StreakProbe::create(1.0f, -1, 10, Color3B(255, 255, 255), nullptr);
    ASSERT_NE(nullptr, streak);
    EXPECT_EQ(4.0f, streak->minSegmentSquared());

    streak->update(0.1f);
    EXPECT_EQ(0u, streak->points()) << "nothing before a head position";

    const struct
    {
        Vec2 head;
        unsigned int points;
    } steps[] = {
        {{0, 0}, 1}, {{1.5f, 0}, 1}, {{2, 0}, 2}, {{1, 2}, 2}, // 2.24 from the last, but √5 < √8 from (0, 0)
        {{4, 0}, 3},
    };
    for (const auto& s : steps) {
        streak->setPosition(s.head);
        streak->update(0.0f);
        EXPECT_EQ(s.points, streak->points()) << s.head.x << ", " << s.head.y;
    }
    // The node itself stays put: its position is the head's.
    EXPECT_EQ(Vec2(4, 0), streak->getPosition());
    EXPECT_EQ(Vec3(4, 0, 0), streak->getPosition3D());
    EXPECT_EQ(Vec2(0, 0), Vec2(streak->getNodeToParentTransform().m[12], streak->getNodeToParentTransform().m[13]));

    streak->reset();
    EXPECT_EQ(0u, streak->points());
}

TEST_F(MotionStreakTest, PointsFadeMoveDownAndKeepTheirTint)
{
    StreakProbe* streak = StreakProbe::create(0.5f, 1, 4, Color3B(255, 0, 0), nullptr);
    ASSERT_NE(nullptr, streak);
    streak->setPosition(0, 0);
    streak->update(0.0f);
    streak->setPosition(10, 0);
    streak->update(0.25f);
    ASSERT_EQ(2u, streak->points());
    EXPECT_EQ(Color4B(255, 0, 0, 127), streak->colour(0)) << "half its life left";
    EXPECT_EQ(Color4B(255, 0, 0, 255), streak->colour(1));

    // Tinting recolours without touching the fade.
    streak->tintWithColor(Color3B(0, 255, 0));
    EXPECT_EQ(Color4B(0, 255, 0, 127), streak->colour(0));
    EXPECT_EQ(Color4B(0, 255, 0, 255), streak->colour(1));
    EXPECT_EQ(0, streak->getOpacity());
    streak->setOpacity(200);
    EXPECT_EQ(0, streak->getOpacity());

    // The first point dies; the second moves down with its colour and position and fades on.
    streak->update(0.25f);
    ASSERT_EQ(1u, streak->points());
    EXPECT_EQ(Vec2(10, 0), streak->point(0));
    EXPECT_EQ(Color4B(0, 255, 0, 127), streak->colour(0));
    // An empty streak takes the head at once, in the node's colour.
    streak->update(0.3f);
    ASSERT_EQ(1u, streak->points());
    EXPECT_EQ(Color4B(0, 255, 0, 255), streak->colour(0));
}

TEST_F(MotionStreakTest, StripWidthFollowsTheTurnAndNeverTwists)
{
    const float half = 2.0f;
    const struct
    {
        const char* what;
        Vec2 previous, point, next;
        Vec2 direction; // expected unit offset of the middle point's vertices (either sign)
    } turns[] = {
        {"nearly straight: the chord turned", {0, 0}, {10, 0}, {20, 0.5f}, Vec2(-0.5f, 20).getNormalized()},
        {"wide turn: the bisector", {0, 0}, {10, 0}, {10, 10}, Vec2(-1, 1).getNormalized()},
        {"sharp turn: the bisector turned", {0, 0}, {10, 0}, {0, 3},
         [] {
             const Vec2 bisector = (Vec2(-10, 3).getNormalized() + Vec2(-1, 0)) * 0.5f;
             const Vec2 unit = bisector.getNormalized();
             return Vec2(-unit.y, unit.x);
         }()},
    };
    for (const auto& t : turns) {
        const Vec2 points[3] = {t.previous, t.point, t.next};
        Vec2 vertices[6];
        gxVertexLineToPolygon(points, half * 2, vertices, 0, 3);
        const Vec2 a = t.point + t.direction * half;
        const Vec2 b = t.point - t.direction * half;
        const bool match = (vertices[2].distance(a) < 1e-3f && vertices[3].distance(b) < 1e-3f) ||
                           (vertices[2].distance(b) < 1e-3f && vertices[3].distance(a) < 1e-3f);
        EXPECT_TRUE(match) << t.what << ": (" << vertices[2].x << ", " << vertices[2].y << ") (" << vertices[3].x
                           << ", " << vertices[3].y << ")";
    }

    // A zig-zag built in one go and built point by point (as fast mode does): every quad's diagonals cross.
    std::vector<Vec2> line;
    for (int i = 0; i < 12; ++i)
        line.emplace_back(static_cast<float>(i * 6), (i % 2) ? 8.0f : 0.0f);
    std::vector<Vec2> whole(line.size() * 2), stepwise(line.size() * 2);
    gxVertexLineToPolygon(line.data(), 3, whole.data(), 0, static_cast<unsigned int>(line.size()));
    gxVertexLineToPolygon(line.data(), 3, stepwise.data(), 0, 2);
    for (unsigned int i = 2; i < line.size(); ++i)
        gxVertexLineToPolygon(line.data(), 3, stepwise.data(), i, 1);
    for (const auto* strip : {&whole, &stepwise}) {
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const Vec2* v = &(*strip)[i * 2];
            float t = -1.0f;
            const bool crosses = gxVertexLineCrossing(v[0].x, v[0].y, v[3].x, v[3].y, v[1].x, v[1].y, v[2].x, v[2].y, &t);
            EXPECT_TRUE(crosses && t >= 0.0f && t <= 1.0f) << "segment " << i << (strip == &whole ? "" : ", stepwise");
        }
    }
    Vec2 untouched[2] = {{7, 7}, {7, 7}};
    gxVertexLineToPolygon(line.data(), 3, untouched, 0, 1);
    EXPECT_EQ(Vec2(7, 7), untouched[0]) << "a single point makes no strip";
}

TEST_F(MotionStreakTest, FadesBehindTheMovingHeadOnScreen)
{
    Scene* scene = Scene::create();
    StreakProbe* streak = StreakProbe::create(1.0f, 1, 8, Color3B(255, 255, 255), whiteTexture());
    ASSERT_NE(nullptr, streak);
    scene->addChild(streak);
    EXPECT_EQ("<MotionStreak | Tag = -1>", streak->getDescription());

    // Never positioned, or a single point: nothing is drawn.
    render(scene);
    EXPECT_EQ(0u, m_screen.renderer()->getDrawnBatches());
    streak->setPosition(8, 32);
    streak->update(0.1f);
    render(scene);
    EXPECT_EQ(0u, m_screen.renderer()->getDrawnBatches());

    // Two points: one strip of four vertices.
    streak->setPosition(16, 32);
    streak->update(0.1f);
    render(scene);
    EXPECT_EQ(1u, m_screen.renderer()->getDrawnBatches());
    EXPECT_EQ(4u, m_screen.renderer()->getDrawnVertices());

    for (int x = 24; x <= 56; x += 8) {
        streak->setPosition(static_cast<float>(x), 32);
        streak->update(0.1f);
    }
    render(scene);
    EXPECT_EQ(14u, m_screen.renderer()->getDrawnVertices());
    // White at each point's remaining life over black: older is darker.
    const int tail = test::readPixel(12, 32)[0];
    const int middle = test::readPixel(32, 32)[0];
    const int head = test::readPixel(54, 32)[0];
    EXPECT_LT(tail, middle);
    EXPECT_LT(middle, head);
    EXPECT_NEAR(255 * 0.45, tail, 20);
    EXPECT_GT(head, 230);
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(32, 38))) << "outside the stroke";
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(60, 32))) << "ahead of the head";
}

} // namespace
} // namespace gx
