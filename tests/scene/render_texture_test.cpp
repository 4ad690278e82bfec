// Render textures on a 64 × 64 screen: their buffers, passes into them and what a pass puts back, clears, auto
// draw with target size and auto scale, read-back and saving under the writable folder.
#include "gx/scene/render_texture.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/vec3.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::Pixel;
using StackType = Director::MATRIX_STACK_TYPE;
using PixelFormat = Texture2D::PixelFormat;

// Opaque colours and one transparent black, in the R, G, B, A order in which pixelOf reads bytes.
// kClear has alpha 0, so it differs from the opaque black that the screen shows where nothing is
// drawn.
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kClear{0, 0, 0, 0};

// Takes four bytes per pixel and rows without padding for granted, so it fits RGBA8888 images
// only, and the coordinates are not checked. In an image 6 wide, pixel (2, 1) starts at byte (1 *
// 6 + 2) * 4 = 32. Row 0 is the first in memory, which is the top or the bottom of the picture
// depending on how the image was read back.
Pixel pixelOf(const Image& image, int x, int y)
{
    const unsigned char* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel of the image in the colour.
::testing::AssertionResult allPixels(const Image& image, const Pixel& colour)
{
    // Stops at the first pixel that differs and adds its position to the message. An image without
    // pixels passes, since the loops never run.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (auto near = test::near(colour, pixelOf(image, x, y)); !near)
                return near << " at " << x << ", " << y;
    return ::testing::AssertionSuccess();
}

// The colour texture attached to the bound frame buffer.
GLint boundColorTexture()
{
    // A query that GL refuses leaves the variable untouched, so the result is 0 then.
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
    return name;
}

std::array<GLint, 4> currentViewport()
{
    // In GL's order: x, y, width, height.
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
}

Vec3 clipOf(const Mat4& matrix, float x, float y)
{
    // transformPoint works in place, so the point built here is both input and result. The tests
    // compare it with -1 and 1, the edges of clip space.
    Vec3 point(x, y, 0.0f);
    matrix.transformPoint(&point);
    return point;
}

LayerColor* layer(const Color4B& colour, float width, float height)
{
    return LayerColor::create(colour, width, height);
}

// Keeps alive what a test hands out as raw pointers: commands that the renderer refers to until it
// runs them, and images whose reference the caller has to give back.
class RenderTextureTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        test::SpriteFixture::SetUp();
        // A return or a failed assertion in the base SetUp leaves only that function, so it has to
        // be asked whether it stopped. Going on regardless would use a screen that may not be set
        // up.
        if (gx::test::setUpStopped())
            return;
        Configuration::getInstance()->gatherGPUInfo();
        m_director = m_screen.director();
        m_renderer = m_screen.renderer();
        m_renderer->clear();
    }

    // Queues a custom command that runs the function when the renderer reaches it.
    void queue(std::function<void()> function)
    {
        // The renderer gets a raw pointer, so m_commands owns the command until TearDown, and the
        // unique_ptr keeps its address fixed when the vector grows. Tests pass functions that
        // capture locals by reference, so render has to run before those locals leave scope. They
        // also count on the commands running in the order queued, between the begin and end around
        // them.
        m_commands.push_back(std::make_unique<CustomCommand>());
        m_commands.back()->init(0.0f);
        m_commands.back()->func = std::move(function);
        m_renderer->addCommand(m_commands.back().get());
    }

    // One pass drawing the node into the target, rendered at once.
    void drawInto(RenderTexture* target, Node* node)
    {
        target->begin();
        node->visit();
        target->end();
        m_renderer->render();
    }

    Image* read(RenderTexture* target, bool flip = true)
    {
        Image* image = target->newImage(flip);
        // newImage gives the caller a reference, which the list holds until TearDown. A null
        // result is stored as well, hence the check there.
        m_images.emplace_back(image);
        return image;
    }

    void TearDown() override
    {
        // Runs after a failed ASSERT too, so images are released however the test body ended.
        for (Image* image : m_images)
            if (image)
                image->release();
        m_images.clear();
        m_commands.clear();
    }

    // Both pointers are borrowed from m_screen and stay null when SetUp stops early.
    Director* m_director = nullptr;
    Renderer* m_renderer = nullptr;
    std::vector<std::unique_ptr<CustomCommand>> m_commands;
    std::vector<Image*> m_images;
};

TEST_F(RenderTextureTest, CreatesATextureOfItsSizeInPixelsOrNothing)
{
    // The limit depends on the driver, so it is asked for at run time; maxSize + 1 is then the
    // smallest width that has to be refused.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Width and height are in points, the last two fields in pixels: 100 x 50 points at content
    // scale 2 make a texture of 200 x 100. Rows that are refused leave the pixel sizes at 0, and
    // those are never compared.
    const struct
    {
        const char* what;
        int width;
        int height;
        PixelFormat format;
        uint32_t depthStencil;
        float contentScale;
        bool created;
        int pixelsWide;
        int pixelsHigh;
    } cases[] = {
        {"RGBA8888 with depth and stencil", 4, 2, PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES, 1.0f, true, 4, 2},
        {"RGBA8888 alone", 3, 5, PixelFormat::RGBA8888, 0, 1.0f, true, 3, 5},
        {"RGBA4444", 4, 2, PixelFormat::RGBA4444, 0, 1.0f, true, 4, 2},
        {"RGB565", 4, 2, PixelFormat::RGB565, GL_DEPTH_COMPONENT16, 1.0f, true, 4, 2},
        {"points times the content scale", 100, 50, PixelFormat::RGBA8888, 0, 2.0f, true, 200, 100},
        {"zero width", 0, 2, PixelFormat::RGBA8888, 0, 1.0f, false, 0, 0},
        {"negative height", 4, -1, PixelFormat::RGBA8888, 0, 1.0f, false, 0, 0},
        {"beyond the largest texture", maxSize + 1, 4, PixelFormat::RGBA8888, 0, 1.0f, false, 0, 0},
        {"huge", 1 << 30, 1 << 30, PixelFormat::RGBA8888, 0, 1.0f, false, 0, 0},
        {"compressed format", 4, 4, PixelFormat::PVRTC4, 0, 1.0f, false, 0, 0},
        {"no format", 4, 4, PixelFormat::NONE, 0, 1.0f, false, 0, 0},
    };
    // The screen's frame buffer is not 0 on every platform, so its name is read instead of
    // assumed.
    GLint screen = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_director->setContentScaleFactor(c.contentScale);
        RenderTexture* target = RenderTexture::create(c.width, c.height, c.format, c.depthStencil);
        // The content scale belongs to the director and not to the target, so it goes back to 1
        // before any ASSERT below can leave the test and carry it into later cases.
        m_director->setContentScaleFactor(1.0f);
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, screen) << "creation leaves the screen's frame buffer bound";
        ASSERT_EQ(target != nullptr, c.created);
        if (!target)
            continue;
        Sprite* sprite = target->getSprite();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getParent(), target);
        // GL keeps the bottom row first, so the sprite has to be flipped to show the texture
        // upright.
        EXPECT_TRUE(sprite->isFlippedY());
        // With the anchor at zero the sprite extends up and right from the target's own position.
        EXPECT_EQ(sprite->getAnchorPoint(), Vec2::ZERO);
        // GL_ONE takes the texture's colour as it is, without multiplying it by its alpha when the
        // sprite is drawn.
        EXPECT_EQ(sprite->getBlendFunc().src, static_cast<uint32_t>(GL_ONE));
        EXPECT_FALSE(target->isAutoDraw());
        ASSERT_NE(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getTexture()->getPixelsWide(), c.pixelsWide);
        EXPECT_EQ(sprite->getTexture()->getPixelsHigh(), c.pixelsHigh);
        EXPECT_EQ(sprite->getTexture()->getPixelFormat(), c.format);
    }
    // Asked once for the whole table, so the refused sizes and formats must not leave a GL error
    // behind either.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTextureTest, DepthAndStencilBuffersAsAsked)
{
    const struct
    {
        const char* what;
        uint32_t format;
        bool depth;
        bool stencil;
    } cases[] = {
        {"none", 0, false, false},
        {"packed depth and stencil", GL_DEPTH24_STENCIL8_OES, true, true},
        {"depth only", GL_DEPTH_COMPONENT16, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTexture* target = RenderTexture::create(4, 4, PixelFormat::RGBA8888, c.format);
        ASSERT_NE(target, nullptr);
        GLint depthBits = -1;
        GLint stencilBits = -1;
        target->begin();
        // Asked from a queued command, so the answer is about the frame buffer bound when the
        // renderer reaches this point of the pass, not the one bound while the test queues it.
        queue([&] {
            glGetIntegerv(GL_DEPTH_BITS, &depthBits);
            glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        });
        target->end();
        m_renderer->render();
        // Only presence is compared, as a driver may give a different number of bits than the
        // format names.
        EXPECT_EQ(depthBits > 0, c.depth);
        EXPECT_EQ(stencilBits > 0, c.stencil);
    }
}

TEST_F(RenderTextureTest, DrawsNodesBetweenBeginAndEndAndReadsBackEitherWayUp)
{
    // Width and height differ, so swapping them would show in the sizes and rows read back.
    RenderTexture* target = RenderTexture::create(6, 4);
    ASSERT_NE(target, nullptr);
    // Red everywhere, then green over the bottom row; the same layer after end lands on the screen only.
    target->beginWithClear(1, 0, 0, 1);
    // The layer sits at the origin with height 1, so it covers y = 0 alone and leaves y = 1 to 3
    // red.
    layer(Color4B(0, 255, 0, 255), 6, 1)->visit();
    target->end();
    // Renders what is queued at once, outside a frame.
    target->drawOnce(true);

    const struct
    {
        bool flip;
        Pixel firstRow;
        Pixel lastRow;
    } cases[] = {
        {true, kRed, kGreen},
        {false, kGreen, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flip ? "flipped: top row first" : "as GL keeps it: bottom row first");
        Image* image = read(target, c.flip);
        ASSERT_NE(image, nullptr);
        // The single reference is the caller's own, the one that read stores and TearDown
        // releases.
        EXPECT_EQ(image->getReferenceCount(), 1u);
        ASSERT_EQ(image->getWidth(), 6);
        ASSERT_EQ(image->getHeight(), 4);
        for (int x = 0; x < 6; ++x) {
            EXPECT_TRUE(test::near(c.firstRow, pixelOf(*image, x, 0)));
            // Row 1 is red either way up: it is y = 2 when flipped and y = 1 when not. Row 3 is y
            // = 0 when flipped, which is the green one.
            EXPECT_TRUE(test::near(kRed, pixelOf(*image, x, 1)));
            EXPECT_TRUE(test::near(c.lastRow, pixelOf(*image, x, 3)));
        }
    }

    // The sprite shows the texture upright at the node's position.
    Scene* scene = Scene::create();
    target->setPosition(10, 20);
    scene->addChild(target);
    m_screen.run(scene);
    m_renderer->clear();
    scene->render(m_renderer, Mat4::IDENTITY, nullptr);
    // At (10, 20) the 6 x 4 sprite covers x 10 to 15 and y 20 to 23. So y = 20 shows the green
    // bottom row, y = 23 the red top row, and y = 25 lies above the sprite on the bare screen.
    EXPECT_TRUE(test::near(kGreen, test::readPixel(12, 20)));
    EXPECT_TRUE(test::near(kRed, test::readPixel(12, 23)));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(12, 25)));
}

TEST_F(RenderTextureTest, EndPutsBackTheTargetViewportAndProjectionThatBeginFound)
{
    // The two sizes differ from each other in both directions, so a viewport or projection taken
    // from the wrong target cannot match by chance.
    RenderTexture* outer = RenderTexture::create(6, 4);
    RenderTexture* inner = RenderTexture::create(2, 8);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    GLint screen = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    // This viewport fits neither target, so seeing it after end means that it was put back and not
    // set anew from some size.
    glViewport(1, 2, 3, 4);
    const Mat4 screenProjection = m_director->getMatrix(StackType::kProjection);
    const size_t projectionDepth = m_director->getProjectionMatrixStackSize();

    // What a probe finds at its point in the queue. Entries 0 to 4 follow the order of the
    // expected table below.
    struct Seen
    {
        GLint texture = -1;
        std::array<GLint, 4> viewport{};
        Mat4 projection;
    };
    Seen seen[5];
    auto probe = [&](int at) {
        // The index is captured by value because the command runs after probe has returned; seen
        // is captured by reference and outlives the render call.
        queue([&, at] {
            seen[at].texture = boundColorTexture();
            seen[at].viewport = currentViewport();
            seen[at].projection = m_director->getMatrix(StackType::kProjection);
        });
    };
    // Read while the screen is still bound, before render runs the passes, as the reference for
    // the first and last probes.
    GLint screenTexture = boundColorTexture();
    probe(0);
    outer->begin();
    // The target's points span its clip space: bottom left to (-1, -1), top right to (1, 1).
    const Vec3 corner = clipOf(m_director->getMatrix(StackType::kProjection), 6.0f, 4.0f);
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    probe(1);
    inner->begin();
    probe(2);
    inner->end();
    probe(3);
    outer->end();
    probe(4);
    // Compared byte for byte and before render: end has to restore the very matrix that begin
    // found, at the time of the call, because nodes visited next would use it. The probes check
    // separately what commands see while rendering.
    EXPECT_EQ(0, std::memcmp(m_director->getMatrix(StackType::kProjection).m, screenProjection.m, sizeof(float) * 16));
    m_renderer->render();
    // Running the passes must leave the stack as deep as it was, with a pop for each push.
    EXPECT_EQ(m_director->getProjectionMatrixStackSize(), projectionDepth);

    auto name = [](RenderTexture* target) {
        return static_cast<GLint>(target->getSprite()->getTexture()->getName());
    };
    const struct
    {
        const char* what;
        GLint texture;
        std::array<GLint, 4> viewport;
        float width;
        float height;
    } expected[] = {
        {"before begin", screenTexture, {1, 2, 3, 4}, 0.0f, 0.0f},
        {"inside the outer target", name(outer), {0, 0, 6, 4}, 6.0f, 4.0f},
        {"inside the inner target", name(inner), {0, 0, 2, 8}, 2.0f, 8.0f},
        {"back in the outer target", name(outer), {0, 0, 6, 4}, 6.0f, 4.0f},
        {"after end", screenTexture, {1, 2, 3, 4}, 0.0f, 0.0f},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(seen[i].texture, expected[i].texture);
        EXPECT_EQ(seen[i].viewport, expected[i].viewport);
        // Width 0 marks the two rows outside any target, whose projection is not checked here.
        if (expected[i].width == 0.0f)
            continue;
        // Two opposite corners pin down both scale and offset. For the outer target (0, 0) goes to
        // (-1, -1) and (6, 4) to (1, 1).
        const Vec3 low = clipOf(seen[i].projection, 0.0f, 0.0f);
        const Vec3 high = clipOf(seen[i].projection, expected[i].width, expected[i].height);
        EXPECT_NEAR(low.x, -1.0f, 1e-5f);
        EXPECT_NEAR(low.y, -1.0f, 1e-5f);
        EXPECT_NEAR(high.x, 1.0f, 1e-5f);
        EXPECT_NEAR(high.y, 1.0f, 1e-5f);
    }
}

TEST_F(RenderTextureTest, ContentPersistsUntilAClearWhichKeepsTheGLClearValues)
{
    RenderTexture* target = RenderTexture::create(4, 4, PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(target, nullptr);
    // The target has no parent in this test, so the test holds a reference of its own across the
    // frames drawn below. The release at the end balances it.
    target->retain();
    EXPECT_TRUE(allPixels(*read(target), kClear)) << "a new texture is transparent black";

    // Set to a colour the target is never cleared with, so finding it again afterwards shows that
    // the clear kept GL's own value. These fractions are exact in a float.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    target->clear(1, 0, 0, 1);
    m_renderer->render();
    EXPECT_TRUE(allPixels(*read(target), kRed));
    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);

    // Frames go by: nothing clears the texture behind the owner's back.
    m_screen.drawFrame();
    m_screen.drawFrame();
    EXPECT_TRUE(allPixels(*read(target), kRed));

    // Nothing is drawn between begin and end, so the blue can only come from the clear. Passing a
    // depth and a stencil value as well makes the flags checked below name all three buffers.
    target->beginWithClear(0, 0, 1, 1, 0.5f, 3);
    target->end();
    m_renderer->render();
    EXPECT_TRUE(allPixels(*read(target), kBlue));
    EXPECT_EQ(target->getClearFlags(),
              static_cast<uint32_t>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    target->release();
}

TEST_F(RenderTextureTest, CreateWithNodeDrawsItAtTheOriginScaledAndPutsItBack)
{
    // The texture is the node's size times the scale: 20 x 16 at 0.5 gives 10 x 8. A scale of
    // 1.0000001 counts as exactly 1. An empty node still gets a texture of 2 x 2, while the target
    // size stays 0 x 0 and the scale stays 3.
    const struct
    {
        const char* what;
        Size nodeSize;
        float scale;
        Size textureSize;
        float autoScale;
    } cases[] = {
        {"half size", Size(20, 16), 0.5f, Size(10, 8), 0.5f},
        {"scale within 1e-6 of 1", Size(6, 4), 1.0000001f, Size(6, 4), 1.0f},
        {"empty node: 2 x 2", Size(0, 0), 3.0f, Size(2, 2), 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Placed by its anchor (the centre), so its scaled box lands on the texture.
        LayerColor* node = layer(Color4B(0, 255, 0, 255), c.nodeSize.width, c.nodeSize.height);
        node->setIgnoreAnchorPointForPosition(false);
        // Centred on (30, 30), the 20 x 16 node spans x 20 to 40 and y 22 to 38, wholly outside
        // the 10 x 8 texture. It can only cover the texture if the pass moves it to the origin.
        node->setPosition(30, 30);
        RenderTexture* target = RenderTexture::createWithNode(node, c.scale, PixelFormat::RGBA8888);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(node->getParent(), target);
        EXPECT_FLOAT_EQ(target->getAutoScale(), c.autoScale);
        EXPECT_TRUE(target->getTargetSize().equals(c.nodeSize));
        Texture2D* texture = target->getSprite()->getTexture();
        EXPECT_EQ(texture->getPixelsWide(), static_cast<int>(c.textureSize.width));
        EXPECT_EQ(texture->getPixelsHigh(), static_cast<int>(c.textureSize.height));
        // An empty node has nothing to draw, so only the sizes are checked for it.
        if (c.nodeSize.width == 0.0f)
            continue;

        // Red underneath makes every pixel that the node fails to cover show up in the comparison
        // with green.
        target->setClearColor(Color4F(1, 0, 0, 1));
        target->setClearFlags(GL_COLOR_BUFFER_BIT);
        target->drawOnce();
        EXPECT_FALSE(target->isAutoDraw()) << "drawOnce puts auto draw back";
        EXPECT_TRUE(allPixels(*read(target), kGreen)) << "the node covers the texture at the origin";
        // Drawing moves and scales the node for the pass, so its own position and scale have to be
        // back afterwards.
        EXPECT_EQ(node->getPosition(), Vec2(30, 30));
        EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    }
}

TEST_F(RenderTextureTest, NewSizesKeepAutoDrawAndDropTheOldSprite)
{
    LayerColor* node = layer(Color4B(0, 0, 255, 255), 8, 8);
    RenderTexture* target = RenderTexture::createWithNode(node, 1.0f, PixelFormat::RGBA8888);
    ASSERT_NE(target, nullptr);
    target->setAutoDraw(true);
    target->setClearFlags(GL_COLOR_BUFFER_BIT);
    // Kept to compare addresses only. The target drops this sprite when its size changes, so it
    // must not be read through after that.
    Sprite* firstSprite = target->getSprite();

    target->setTargetSize(8, 8);
    EXPECT_EQ(target->getSprite(), firstSprite) << "the same size changes nothing";
    target->setAutoScale(1.0000001f);
    EXPECT_EQ(target->getSprite(), firstSprite) << "a scale within 1e-6 changes nothing";

    target->setTargetSize(4, 2);
    EXPECT_NE(target->getSprite(), firstSprite);
    EXPECT_TRUE(target->isAutoDraw());
    EXPECT_EQ(target->getChildrenCount(), 2u) << "the node and the new sprite; the old sprite left";
    EXPECT_EQ(target->getSprite()->getTexture()->getPixelsWide(), 4);
    // The new scale applies to the current target size: 4 x 2 at 2 gives 8 x 4.
    target->setAutoScale(2.0f);
    EXPECT_TRUE(target->isAutoDraw());
    EXPECT_EQ(target->getSprite()->getTexture()->getPixelsWide(), 8);
    EXPECT_EQ(target->getSprite()->getTexture()->getPixelsHigh(), 4);
    EXPECT_EQ(target->getChildrenCount(), 2u);

    // A frame draws the node into the texture: the whole 8 × 4 is blue.
    Scene* scene = Scene::create();
    // No drawOnce is called here: auto draw, switched on before both size changes, has to fill the
    // texture when the scene is drawn.
    scene->addChild(target);
    m_screen.run(scene);
    EXPECT_TRUE(allPixels(*read(target), kBlue));
}

// Sizes and scales come from scripts: each refusal is logged and leaves the target as it was, texture included.
TEST_F(RenderTextureTest, RefusesUnusableSizesAndScalesKeepingItsTexture)
{
    // NaN fails every ordered comparison, so a test such as scale <= 0 alone would let it through.
    const float nan = std::nanf("");
    const float inf = HUGE_VALF;
    // One node serves all the attempts. Each refusal has to leave it without a parent, or the
    // valid createWithNode further down could not adopt it.
    LayerColor* node = layer(Color4B(0, 0, 255, 255), 8, 8);
    for (float scale : {nan, -1.0f, 0.0f, inf, 1e30f}) {
        SCOPED_TRACE(scale);
        // A fresh capture for each case, so a message from an earlier refusal cannot count for
        // this one.
        test::LogCapture log;
        EXPECT_EQ(RenderTexture::createWithNode(node, scale, PixelFormat::RGBA8888), nullptr);
        EXPECT_FALSE(log.text().empty());
        EXPECT_EQ(node->getParent(), nullptr);
    }
    EXPECT_EQ(RenderTexture::createWithNode(nullptr, 1.0f, PixelFormat::RGBA8888), nullptr);

    RenderTexture* target = RenderTexture::createWithNode(node, 1.0f, PixelFormat::RGBA8888);
    ASSERT_NE(target, nullptr);
    Sprite* sprite = target->getSprite();
    // 1 << 30 fits an int, but the product of two such sides does not. INT_MAX, 2147483647,
    // becomes 2147483648 as a float, one more than an int can hold when converted back.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"zero target", [&] { target->setTargetSize(0, 8); }},
        {"negative target", [&] { target->setTargetSize(8, -8); }},
        {"huge target", [&] { target->setTargetSize(1 << 30, 1 << 30); }},
        {"largest int target", [&] { target->setTargetSize(INT_MAX, INT_MAX); }},
        {"NaN scale", [&] { target->setAutoScale(nan); }},
        {"negative scale", [&] { target->setAutoScale(-2.0f); }},
        {"infinite scale", [&] { target->setAutoScale(inf); }},
        {"scale beyond the largest texture", [&] { target->setAutoScale(1e9f); }},
    };
    // The cases share one target and run in order. The check after the loop expects the auto scale
    // of the last one, 1e9, so that row has to stay last.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        c.change();
        EXPECT_FALSE(log.text().empty());
        EXPECT_EQ(target->getSprite(), sprite);
        EXPECT_TRUE(target->getTargetSize().equals(Size(8, 8)));
        EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 8);
    }
    // A scale the texture cannot follow still holds for the next target size.
    EXPECT_FLOAT_EQ(target->getAutoScale(), 1e9f);
    // A usable scale recovers from the refused one: 8 * 0.5 = 4.
    target->setAutoScale(0.5f);
    EXPECT_EQ(target->getSprite()->getTexture()->getPixelsWide(), 4);

    // A second init replaces the first's buffers: one sprite child, the new size.
    target->setAutoScale(2.0f);
    // The auto scale is 2 here, yet the width comes out as 5: init takes its size as given and
    // does not multiply it.
    ASSERT_TRUE(target->initWithWidthAndHeight(5, 3, PixelFormat::RGBA8888));
    ASSERT_NE(target->getSprite(), nullptr);
    EXPECT_EQ(target->getSprite()->getTexture()->getPixelsWide(), 5);
    size_t sprites = 0;
    // The node is a child too, so sprites are counted by type instead of comparing the number of
    // children.
    for (Node* child : target->getChildren())
        sprites += dynamic_cast<Sprite*>(child) ? 1 : 0;
    EXPECT_EQ(sprites, 1u);
}

TEST_F(RenderTextureTest, SavesUnderTheWritableFolderOnly)
{
    test::TempDir writable;
    FileUtils::getInstance()->setWritablePath(writable.path());
    RenderTexture* target = RenderTexture::create(4, 4);
    ASSERT_NE(target, nullptr);
    // Queued ahead of the saves, so the texture is green by the time the renderer reaches them.
    target->clear(0, 1, 0, 1);

    std::vector<std::string> called;
    auto record = [&](RenderTexture* saved, const std::string& path) {
        EXPECT_EQ(saved, target);
        called.push_back(path);
    };
    test::LogCapture log;
    // A name is refused when it is empty, absolute or leads out of the folder: a/../../x.png
    // enters a, leaves it and then climbs one level too far. The case of the extension does not
    // matter. A missing folder is no reason to refuse; that save fails only when it is written.
    const struct
    {
        const char* name;
        bool accepted;
    } names[] = {
        {"first.png", true}, {"second.PNG", true}, {"third.jpeg", true}, {"no/such/folder.png", true}, {"../x.png", false},
        {"a/../../x.png", false}, {"/tmp/x.png", false}, {"", false}, {"..", false},
    };
    for (const auto& n : names)
        EXPECT_EQ(target->saveToFile(n.name, true, record), n.accepted) << n.name;
    // The whole name counts: a zero byte would cut it short where the file system reads it.
    EXPECT_FALSE(target->saveToFile(std::string("ok.png\0/../../x.png", 19), true, record));
    // The length is given because a string built from the literal alone would end at the zero
    // byte: six characters and the zero make 7 here, and 19 with the path after it above.
    EXPECT_FALSE(target->saveToFile(std::string("ok.png\0", 7), true, record));
    EXPECT_NE(log.text().find("writable folder"), std::string::npos);
    EXPECT_TRUE(called.empty()) << "saves run when the renderer reaches them";
    m_renderer->render();

    const std::vector<std::string> expected = {writable.at("first.png"), writable.at("second.PNG"),
                                               writable.at("third.jpeg"), ""};
    EXPECT_EQ(called, expected) << "each save keeps its own path; a failed write is told with an empty one";
    EXPECT_NE(log.text().find("could not write"), std::string::npos);
    const struct
    {
        const char* name;
        Image::Format format;
    } files[] = {{"first.png", Image::Format::PNG}, {"second.PNG", Image::Format::PNG},
                 {"third.jpeg", Image::Format::JPG}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // A new Image starts with one reference. It joins m_images before the ASSERT, so TearDown
        // releases it even when loading fails.
        Image* image = new Image();
        m_images.push_back(image);
        ASSERT_TRUE(image->initWithImageFile(writable.at(f.name)));
        EXPECT_EQ(image->getFileType(), f.format);
        // JPEG stores no alpha and may load with three bytes per pixel, so only the colour bytes
        // are read and 255 is filled in. The tolerance of 6 allows for JPEG's loss.
        EXPECT_TRUE(test::near({0, 255, 0, 255}, {image->getData()[0], image->getData()[1], image->getData()[2], 255},
                               6));
    }
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(writable.at("../x.png")));
    // This is the file that would appear if a name were cut at its zero byte.
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(writable.at("ok.png")));

    // Nothing to save without a texture: refused at once rather than reported as queued.
    std::unique_ptr<RenderTexture, void (*)(RenderTexture*)> bare(new RenderTexture(),
                                                                    [](RenderTexture* t) { t->release(); });
    // Restarted so that only messages from the next call are searched. The bare target was made
    // with new and never initialised, so it has no texture, and its deleter calls release to give
    // back the reference from new.
    log.restart();
    EXPECT_FALSE(bare->saveToFile("bare.png"));
    EXPECT_NE(log.text().find("no texture"), std::string::npos);
}

} // namespace
} // namespace gx
