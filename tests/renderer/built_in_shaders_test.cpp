// Built-in shaders drawn off-screen and read back where their arithmetic is fixed: textured quads, the alpha test,
// label effects, grey scale, the radial gradient and lit colour without lights.
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/vertex_types.h"
#include "gx/events/event_dispatcher.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace gx {
namespace {

using Pixel = std::array<int, 4>;

constexpr int kSize = 16;
// The channels differ from one another and from the colours the tests draw, so an untouched pixel
// is easy to recognise.
const Pixel kCleared{10, 20, 30, 255};

// Each channel within tolerance.
::testing::AssertionResult near(const Pixel& expected, const Pixel& actual, int tolerance = 1)
{
    // Stops at the first channel out of tolerance, but the message prints both whole pixels.
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(expected[i] - actual[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", " << expected[3]
                   << "), read (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

class BuiltInShadersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test draws without a
        // context.
        ASSERT_TRUE(m_gl.isValid());
        // Quad coordinates are given in pixels with the origin at the bottom left, matching the
        // positions passed to readPixel.
        m_gl.loadPixelProjection();
        clear();
    }

    static void clear()
    {
        glClearColor(kCleared[0] / 255.0f, kCleared[1] / 255.0f, kCleared[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A private state of the built-in program.
    static GLProgramState* stateOf(const char* key)
    {
        // Gives null for a key the cache cannot resolve. A state made with create is separate from
        // the shared one, so uniforms set in one test do not reach another.
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
        return program ? GLProgramState::create(program) : nullptr;
    }

    // A texture of RGBA pixels in rows from the top, sampled without filtering, bound on unit 0.
    static Texture2D* texture(int width, int height, const std::vector<unsigned char>& rgba)
    {
        auto* made = new Texture2D();
        made->initWithData(rgba.data(), static_cast<int64_t>(rgba.size()), Texture2D::PixelFormat::RGBA8888, width,
                           height, Size(static_cast<float>(width), static_cast<float>(height)));
        made->setAliasTexParameters();
        // autorelease defers the release to the fixture's pool, so the texture is still alive for
        // the draw that follows.
        made->autorelease();
        GL::bindTexture2D(made->getName());
        return made;
    }

    // Draws (x0, y0)–(x1, y1) with the whole texture and one vertex colour; the state gets the attribute pointers.
    static void drawQuad(GLProgramState* state, float x0, float y0, float x1, float y1,
                         Color4B color = Color4B(255, 255, 255, 255), const Mat4& modelView = Mat4::IDENTITY)
    {
        // Strip order: top left, bottom left, top right, bottom right. The v coordinate is 0 at
        // the upper edge because texture rows are given from the top.
        const V3F_C4B_T2F vertices[4] = {
            {Vec3(x0, y1, 0.0f), color, Tex2F(0.0f, 0.0f)},
            {Vec3(x0, y0, 0.0f), color, Tex2F(0.0f, 1.0f)},
            {Vec3(x1, y1, 0.0f), color, Tex2F(1.0f, 0.0f)},
            {Vec3(x1, y0, 0.0f), color, Tex2F(1.0f, 1.0f)},
        };
        constexpr int32_t stride = sizeof(V3F_C4B_T2F);
        // With no buffer bound, GL reads the attribute pointers as client memory and not as buffer
        // offsets. They point into this local array, so the draw has to happen before the function
        // returns.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        state->setVertexAttribPointer("a_position", 3, GL_FLOAT, false, stride, &vertices[0].vertices);
        state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, true, stride, &vertices[0].colors);
        state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, false, stride, &vertices[0].texCoords);
        state->apply(modelView);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // Declared before the pool and so destroyed after it: textures and states released by the pool
    // still find a live GL context.
    test::HeadlessGL m_gl{kSize, kSize};
    AutoreleasePool m_pool{"BuiltInShadersTest"};
};

TEST_F(BuiltInShadersTest, PositionTextureColorDrawsTheBoundTextureThroughTheModelView)
{
    texture(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor");
    ASSERT_NE(nullptr, state);
    Mat4 modelView;
    Mat4::createTranslation(4.0f, 2.0f, 0.0f, &modelView);
    // The 4 x 4 quad moves to x 4 to 8 and y 2 to 6. Its left half shows the red texel and its
    // right half the green one, hence the reads at x 5 and 7.
    drawQuad(state, 0, 0, 4, 4, Color4B(255, 255, 255, 255), modelView);

    EXPECT_EQ((Pixel{255, 0, 0, 255}), test::readPixel(5, 3));
    EXPECT_EQ((Pixel{0, 255, 0, 255}), test::readPixel(7, 3));
    EXPECT_EQ(kCleared, test::readPixel(2, 3)) << "left of the moved quad";
    EXPECT_EQ(kCleared, test::readPixel(5, 7)) << "above it";
}

TEST_F(BuiltInShadersTest, AlphaTestDropsTexelsAtOrBelowTheThreshold)
{
    struct Case
    {
        unsigned char alpha;
        float threshold;
        bool drawn;
    };
    // A texel is kept when its alpha is strictly greater than the threshold: 128 / 255 is about
    // 0.502 and passes 0.5, 127 / 255 is about 0.498 and does not. The equal pairs, 1.0 and 0.0,
    // are dropped.
    const Case cases[] = {
        {255, 1.0f, false},
        {255, 0.99f, true},
        {0, 0.0f, false},
        {128, 0.5f, true},
        {127, 0.5f, false},
    };
    GLProgramState* state = stateOf("ShaderPositionTextureColorAlphaTest");
    ASSERT_NE(nullptr, state);
    GLProgram* program = state->getGLProgram();
    const int32_t threshold = program->getUniformLocationForName("GX_alpha_value");
    ASSERT_NE(-1, threshold);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alpha) + " against " + std::to_string(c.threshold));
        clear();
        texture(1, 1, {0, 255, 0, c.alpha});
        // The program must be current before the uniform is set, since glUniform calls act on the
        // program in use.
        program->use();
        program->setUniformLocationF32(threshold, c.threshold);
        drawQuad(state, 0, 0, kSize, kSize);
        // The texel's alpha is read back unchanged because the quad is written without blending.
        const Pixel expected = c.drawn ? Pixel{0, 255, 0, c.alpha} : kCleared;
        EXPECT_EQ(expected, test::readPixel(8, 8));
    }
}

TEST_F(BuiltInShadersTest, LabelOutlineDrawsTextOutlineOrShadowByEffectType)
{
    // Glyph coverage in alpha (about half), outline coverage in red (full).
    texture(1, 1, {255, 0, 0, 128});
    GLProgramState* state = stateOf("ShaderLabelOutline");
    ASSERT_NE(nullptr, state);
    state->setUniformVec4("u_textColor", Vec4(0.0f, 0.0f, 1.0f, 1.0f));
    state->setUniformVec4("u_effectColor", Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    const Pixel text{0, 0, 255, 128};
    const Pixel outline{255, 0, 0, 127};
    const Pixel shadow{255, 0, 0, 255};
    // Type 0 gives the text colour with the glyph's coverage as alpha, 128. Type 1 gives the
    // effect colour where the outline extends beyond the glyph, 255 - 128 = 127. Other values,
    // negative ones included, draw the opaque shadow. Each quad covers the target, so no clear is
    // needed between cases.
    const std::pair<int, Pixel> cases[] = {{0, text}, {1, outline}, {2, shadow}, {3, shadow}, {-1, shadow}};
    for (const auto& [effect, expected] : cases) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        state->setUniformInt("u_effectType", effect);
        drawQuad(state, 0, 0, kSize, kSize);
        EXPECT_TRUE(near(expected, test::readPixel(8, 8)));
    }
}

TEST_F(BuiltInShadersTest, GreyScaleWeighsTheChannels)
{
    // The weights are about 0.21, 0.72 and 0.07 and add up to one, so white stays white. Alpha
    // passes through, as the 200 shows.
    const std::pair<std::vector<unsigned char>, Pixel> cases[] = {
        {{255, 0, 0, 255}, {54, 54, 54, 255}},
        {{0, 255, 0, 255}, {182, 182, 182, 255}},
        {{0, 0, 255, 200}, {18, 18, 18, 200}},
        {{255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    GLProgramState* state = stateOf("ShaderUIGrayScale");
    ASSERT_NE(nullptr, state);
    for (const auto& [texel, expected] : cases) {
        texture(1, 1, texel);
        drawQuad(state, 0, 0, kSize, kSize);
        EXPECT_TRUE(near(expected, test::readPixel(8, 8)));
    }
}

TEST_F(BuiltInShadersTest, RadialGradientFromStartToEndColourWithinTheRadius)
{
    GLProgramState* state = stateOf("ShaderLayerRadialGradient");
    ASSERT_NE(nullptr, state);
    const Vec2 center(8.0f, 8.0f);
    const float radius = 6.0f;
    const float expand = 0.5f;
    state->setUniformVec4("u_startColor", Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    state->setUniformVec4("u_endColor", Vec4(0.0f, 0.0f, 1.0f, 1.0f));
    state->setUniformVec2("u_center", center);
    state->setUniformFloat("u_radius", radius);
    state->setUniformFloat("u_expand", expand);
    drawQuad(state, 0, 0, kSize, kSize);

    // Pixel centres at d = |centre - u_center| / radius.
    const auto expectedAt = [&](int x, int y) -> Pixel {
        // Fragments are shaded at pixel centres, hence the half. Pixel (12, 8) lies (4.5, 0.5)
        // from the centre, so d is about 0.755, t about 0.51 and the colour about (125, 0, 130).
        const float d = std::hypot(x + 0.5f - center.x, y + 0.5f - center.y) / radius;
        // Outside the radius the shader writes transparent black, which replaces the clear colour
        // since nothing is blended.
        if (d > 1.0f)
            return {0, 0, 0, 0};
        const float t = d <= expand ? 0.0f : (d - expand) / (1.0f - expand);
        return {static_cast<int>(std::lround(255 * (1 - t))), 0, static_cast<int>(std::lround(255 * t)), 255};
    };
    // The points cover the solid inner part, the ramp in both directions and corners beyond the
    // radius.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{8, 8}, {10, 8}, {12, 8}, {13, 10}, {8, 13}, {15, 15},
                                                             {0, 0}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(near(expectedAt(x, y), test::readPixel(x, y), 2));
    }
}

TEST_F(BuiltInShadersTest, LitColourIsTheUniformColourOnceTheLightCountsAreZero)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache->getGLProgram("Shader3DPositionNormal");
    GLProgramState* state = GLProgramState::create(program);
    const Vec4 colour(0.25f, 0.5f, 1.0f, 1.0f);
    state->setUniformVec4("u_color", colour);
    drawQuad(state, 0, 0, kSize, kSize);
    EXPECT_TRUE(near({0, 0, 0, 255}, test::readPixel(8, 8))) << "one light of each kind, none of them lit";

    // A configuration file with no lights rebuilds the lit programs in place.
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = events->isEnabled();
    // Events raised by the load must be delivered for the programs to be rebuilt. The former
    // setting is put back straight after.
    events->setEnabled(true);
    test::TempDir dir;
    dir.write("config.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>"
              "<key>data</key><dict><key>gx.3d.max_dir_light_in_shader</key><integer>0</integer>"
              "<key>gx.3d.max_point_light_in_shader</key><integer>0</integer>"
              "<key>gx.3d.max_spot_light_in_shader</key><integer>0</integer></dict></dict></plist>\n");
    Configuration::getInstance()->loadConfigFile(dir.at("config.plist"));
    events->setEnabled(wasEnabled);
    ASSERT_EQ(0, Configuration::getInstance()->getMaxSupportPointLightInShader());
    // The rebuild keeps the same program object, so pointers held elsewhere stay valid.
    EXPECT_EQ(program, cache->getGLProgram("Shader3DPositionNormal"));

    clear();
    // Relinking a program resets its uniforms and may move their locations, so a new state is made
    // and the colour set again.
    state = GLProgramState::create(program);
    state->setUniformVec4("u_color", colour);
    drawQuad(state, 0, 0, kSize, kSize);
    EXPECT_TRUE(near({64, 128, 255, 255}, test::readPixel(8, 8)));
    // Drops the configuration holding the zero light counts, so they do not carry over into later
    // tests.
    Configuration::destroyInstance();
}

} // namespace
} // namespace gx
