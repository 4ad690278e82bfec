// Colour, linear-gradient and radial-gradient layers, drawn off-screen and read back.
#include "gx/scene/layer_color.h"

#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>

namespace gx {
namespace {

using Pixel = std::array<int, 4>;

std::string describe(const Pixel& p)
{
    std::ostringstream out;
    out << "(" << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3] << ")";
    return out.str();
}

// Interpolated colours land within a few steps of the exact value.
::testing::AssertionResult near(const Pixel& expected, const Pixel& actual, int tolerance = 6)
{
    for (int i = 0; i < 4; ++i) {
        if (std::abs(expected[i] - actual[i]) > tolerance)
            return ::testing::AssertionFailure() << "expected " << describe(expected) << ", read " << describe(actual);
    }
    return ::testing::AssertionSuccess();
}

class LayerColorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ASSERT_TRUE(m_gl.isValid());
        Configuration::getInstance()->gatherGPUInfo();
        m_gl.loadPixelProjection();
        m_renderer.initGLView();
        m_renderer.setClearColor(Color4F(0, 0, 0, 1));
    }

    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    void draw(Node* node)
    {
        m_renderer.clear();
        m_renderer.clearDrawStats();
        node->visit(&m_renderer, Mat4::IDENTITY, 0);
        m_renderer.render();
    }

    test::HeadlessGL m_gl{32, 32};
    Renderer m_renderer;
};

TEST_F(LayerColorTest, ColourLayerFillsItsRectangleBlended)
{
    // A layer's position places its bottom-left corner, whatever its anchor point.
    Node* root = Node::create();
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 8, 8);
    red->setPosition(4, 4);
    LayerColor* halfBlue = LayerColor::create(Color4B(0, 0, 255, 128), 8, 8);
    halfBlue->setPosition(20, 4);
    root->addChild(red);
    root->addChild(halfBlue);
    EXPECT_EQ("<LayerColor | Tag = -1>", red->getDescription());

    draw(root);
    EXPECT_EQ(2u, m_renderer.getDrawnBatches());
    EXPECT_EQ(8u, m_renderer.getDrawnVertices());
    const struct
    {
        int x, y;
        Pixel rgba;
    } probes[] = {
        {2, 2, {0, 0, 0, 255}}, {5, 5, {255, 0, 0, 255}}, {11, 11, {255, 0, 0, 255}}, {12, 12, {0, 0, 0, 255}},
        {24, 8, {0, 0, 128, 191}}, // straight alpha over black: the alpha blends too, 0.5² + 0.5
    };
    for (const auto& p : probes)
        EXPECT_TRUE(near(p.rgba, test::readPixel(p.x, p.y), 1)) << p.x << ", " << p.y;

    // Size, colour and opacity changes show at the next frame.
    red->changeWidth(16);
    red->setColor(Color3B(0, 255, 0));
    halfBlue->setOpacity(255);
    draw(root);
    EXPECT_TRUE(near({0, 255, 0, 255}, test::readPixel(18, 5), 1));
    EXPECT_TRUE(near({0, 0, 255, 255}, test::readPixel(24, 8), 1));

    // Without a colour a layer is transparent black over the window.
    LayerColor* clear = LayerColor::create();
    EXPECT_TRUE(clear->getContentSize().equals(Director::getInstance()->getWinSize()));
    EXPECT_EQ(0, clear->getOpacity());
    root->addChild(clear);
    draw(root);
    EXPECT_TRUE(near({0, 0, 0, 255}, test::readPixel(2, 2), 0));
}

TEST_F(LayerColorTest, GradientCornersFollowTheVector)
{
    // Start red, end blue; the start colour's alpha is the start opacity.
    const Pixel S{255, 0, 0, 255};
    const Pixel E{0, 0, 255, 255};
    auto mix = [&](float f) {
        Pixel p;
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<int>(E[i] + (S[i] - E[i]) * f + 0.5f);
        return p;
    };
    const struct
    {
        const char* what;
        Vec2 vector;
        bool compressed;
        Pixel bottomLeft, bottomRight, topLeft, topRight;
    } cases[] = {
        {"downwards, compressed: the end at the bottom", Vec2(0, -1), true, E, E, S, S},
        {"downwards, uncompressed: corners short of the full colours", Vec2(0, -1), false, mix(0.1464f),
         mix(0.1464f), mix(0.8536f), mix(0.8536f)},
        {"diagonal, uncompressed", Vec2(1, 1), false, S, mix(0.5f), mix(0.5f), E},
        {"a zero vector: the flat start colour", Vec2(0, 0), true, S, S, S, S},
    };
    for (const auto& c : cases) {
        LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), c.vector);
        layer->setCompressedInterpolation(c.compressed);
        layer->changeWidthAndHeight(32, 32);
        draw(layer);
        // Pixel centres sit half a pixel inside the corners: 1/64 of the way along.
        EXPECT_TRUE(near(c.bottomLeft, test::readPixel(0, 0), 8)) << c.what << " bottom left";
        EXPECT_TRUE(near(c.bottomRight, test::readPixel(31, 0), 8)) << c.what << " bottom right";
        EXPECT_TRUE(near(c.topLeft, test::readPixel(0, 31), 8)) << c.what << " top left";
        EXPECT_TRUE(near(c.topRight, test::readPixel(31, 31), 8)) << c.what << " top right";
    }

    // End opacity 0 fades the end corners out; the node's opacity scales both ends.
    LayerGradient* fading = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 0));
    fading->changeWidthAndHeight(32, 32);
    EXPECT_EQ(255, fading->getOpacity());
    EXPECT_EQ(Color3B(255, 0, 0), fading->getStartColor());
    draw(fading);
    EXPECT_TRUE(near({0, 0, 0, 255}, test::readPixel(0, 0), 8));
    fading->setStartColor(Color3B(0, 255, 0));
    fading->setOpacity(128);
    draw(fading);
    EXPECT_TRUE(near({0, 128, 0, 191}, test::readPixel(0, 31), 8));
    EXPECT_EQ("<LayerGradient | Tag = -1>", fading->getDescription());
}

TEST_F(LayerColorTest, RadialGradientBlendsFromTheCentreAndClearsOutside)
{
    // Red out to a quarter of the radius, towards blue at the radius (12), nothing beyond, over a green clear.
    m_renderer.setClearColor(Color4F(0, 1, 0, 1));
    LayerRadialGradient* layer =
        LayerRadialGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), 12, Vec2(16, 16), 0.25f);
    layer->setContentSize(Size(32, 32));
    draw(layer);
    EXPECT_EQ(1u, m_renderer.getDrawnBatches());
    const struct
    {
        const char* what;
        int x, y;
        Pixel rgba;
    } probes[] = {
        {"centre", 16, 16, {255, 0, 0, 255}},
        {"inside the expanded start", 18, 16, {255, 0, 0, 255}},
        // d = (7.5 / 12), (d − 0.25) / 0.75 = 0.5.
        {"half-way through the blend", 23, 16, {128, 0, 128, 255}},
        {"outside the radius", 30, 30, {0, 255, 0, 255}},
        {"corner", 0, 0, {0, 255, 0, 255}},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(near(p.rgba, test::readPixel(p.x, p.y), 8)) << p.what;

    // A three-byte colour brings full opacity back.
    layer->setStartOpacity(0);
    layer->setStartColor(Color3B(255, 255, 0));
    EXPECT_EQ(255, layer->getStartOpacity());
    layer->setCenter(Vec2(8, 8));
    layer->setRadius(4);
    layer->setExpand(1);
    draw(layer);
    EXPECT_TRUE(near({255, 255, 0, 255}, test::readPixel(8, 8), 1));
    EXPECT_TRUE(near({0, 255, 0, 255}, test::readPixel(16, 16), 1));
}

} // namespace
} // namespace gx
