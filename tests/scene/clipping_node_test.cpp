// Stencil and scissor clipping drawn on a 64 × 64 screen and read back: nesting, inversion, alpha threshold,
// refused depth, restored GL state, and the scissor under a scaled parent.
#include "gx/scene/clipping_node.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/stencil_state_manager.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/scene/clipping_rectangle_node.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/batching_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using test::Pixel;

// The frame's background as read back: rowAt prints a pixel near it as '.', so in these tests '.'
// means the content was cut away there.
constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kRed{255, 0, 0, 255};

// A draw node filling the rectangle, for a stencil.
DrawNode* rectStencil(float x0, float y0, float x1, float y1)
{
    // The white fill is never expected on the screen. A stencil that leaked into the colour buffer
    // would be neither red nor black, and rowAt would print '?' for it.
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), Color4F(1, 1, 1, 1));
    return node;
}

// Red over the whole screen, for the clipped content.
LayerColor* redContent()
{
    return LayerColor::create(Color4B(255, 0, 0, 255), 64, 64);
}

// Fixture that turns a clipping into text. render puts a node tree in a fresh scene and draws it,
// then rowAt samples one pixel row of the result, so a test compares strings such as "RRRR....".
// It must be called in that order, because rowAt reads whatever frame was drawn last.
class ClippingTest : public test::SpriteFixture
{
protected:
    // Draws the node as the only child of a scene, twice (the second frame is the one read back).
    void render(Node* node)
    {
        Scene* scene = Scene::create();
        // A node rendered for a second time still hangs in the scene of the previous call, and
        // that parent may hold the last reference. The retain keeps the node alive between
        // removeFromParent and addChild; the release below then leaves the new scene as its owner.
        node->retain();
        node->removeFromParent();
        scene->addChild(node);
        node->release();
        // The scene has to be running first, so that nodes have entered before the frame that
        // counts. The clear and render that follow draw the frame rowAt reads.
        m_screen.run(scene);
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        scene->render(renderer, Mat4::IDENTITY, nullptr);
    }

    // Whether each probe's x column shows the content, along the row y = 32.
    std::string rowAt(int y, const std::vector<int>& xs)
    {
        // Red is tested first, then black, and any other colour gives '?', so a blend or a visible
        // stencil shows in the failure text instead of passing for clipped. The row comes from the
        // y argument, and one character is added per entry of xs, in their order.
        std::string row;
        for (int x : xs)
            row += test::near(kRed, test::readPixel(x, y)) ? 'R' : (test::near(kBlack, test::readPixel(x, y)) ? '.' : '?');
        return row;
    }
};

TEST_F(ClippingTest, StencilsClipTheirContentNestedOrInverted)
{
    // The probes sit in the middle of eight columns 8 pixels wide, while the stencil edges below
    // fall on multiples of 8. An edge is therefore 4 pixels from the nearest probe, and rounding
    // at the edge can't change a row.
    const std::vector<int> xs{4, 12, 20, 28, 36, 44, 52, 60};
    const struct
    {
        const char* what;
        // Builds the tree when the case runs, not when the table is made, so a case's nodes do not
        // exist while earlier cases draw.
        std::function<Node*()> build;
        std::string row;
    } cases[] = {
        {"left half",
         [] {
             ClippingNode* clip = ClippingNode::create(rectStencil(0, 0, 32, 64));
             clip->addChild(redContent());
             return clip;
         },
         "RRRR...."},
        {"inverted: all but the left half",
         [] {
             ClippingNode* clip = ClippingNode::create(rectStencil(0, 0, 32, 64));
             // Inversion swaps the kept side: probes 4 to 28 lie under the stencil and go dark,
             // while 36 to 60 show.
             clip->setInverted(true);
             clip->addChild(redContent());
             return clip;
         },
         "....RRRR"},
        {"nested: only where both stencils drew",
         [] {
             // The outer stencil keeps probes 4 to 36 and the inner one 20 to 60. Both cover 20,
             // 28 and 36, which gives "..RRR...". If the inner clipping replaced the outer one, 44
             // to 60 would be red as well.
             ClippingNode* outer = ClippingNode::create(rectStencil(0, 0, 40, 64));
             ClippingNode* inner = ClippingNode::create(rectStencil(16, 0, 64, 64));
             inner->addChild(redContent());
             outer->addChild(inner);
             return outer;
         },
         "..RRR..."},
        {"nested inside an inverted one",
         [] {
             // The inverted outer stencil keeps what lies right of 24, so 28 and up; the inner one
             // keeps what lies left of 48, so 44 and down. Together they leave 28, 36 and 44.
             ClippingNode* outer = ClippingNode::create(rectStencil(0, 0, 24, 64));
             outer->setInverted(true);
             ClippingNode* inner = ClippingNode::create(rectStencil(0, 0, 48, 64));
             inner->addChild(redContent());
             outer->addChild(inner);
             return outer;
         },
         "...RRR.."},
        {"empty stencil tree shows nothing",
         [] {
             // A plain Node draws no pixels, so nothing is marked in the stencil and the content
             // has no place to show.
             ClippingNode* clip = ClippingNode::create(Node::create());
             clip->addChild(redContent());
             return clip;
         },
         "........"},
        {"inverted empty stencil tree shows everything",
         [] {
             ClippingNode* clip = ClippingNode::create(Node::create());
             clip->setInverted(true);
             clip->addChild(redContent());
             return clip;
         },
         "RRRRRRRR"},
        {"children but no stencil act as an empty stencil",
         [] {
             ClippingNode* clip = ClippingNode::create();
             clip->addChild(redContent());
             return clip;
         },
         "........"},
        {"the content after a clipping is not clipped",
         [] {
             // The clip keeps probe 4 alone, and the second layer covers 48 to 64, hence 52 and
             // 60. If the clipping stayed on after its node, that second layer would vanish, since
             // it lies wholly outside the stencil.
             Node* root = Node::create();
             ClippingNode* clip = ClippingNode::create(rectStencil(0, 0, 8, 64));
             clip->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 64, 64));
             root->addChild(clip);
             LayerColor* after = LayerColor::create(Color4B(255, 0, 0, 255), 16, 64);
             after->setPosition(48, 0);
             root->addChild(after);
             return root;
         },
         "R.....RR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        render(c.build());
        EXPECT_EQ(rowAt(32, xs), c.row);
        // The layer counter is static and outlives the case: -1 means no clipping is open. A begin
        // without its end would push the following cases one layer deeper.
        EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
        // glGetError also resets the error flag, so an error is reported under the case that
        // raised it.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(ClippingTest, ANodeWithoutChildrenQueuesNothing)
{
    ClippingNode* clip = ClippingNode::create(rectStencil(0, 0, 32, 64));
    Scene* scene = Scene::create();
    scene->addChild(clip);
    m_screen.run(scene);
    Renderer* renderer = m_screen.renderer();
    renderer->clear();
    // Running the scene may already have drawn, so the counters are reset right before the one
    // frame to be measured.
    renderer->clearDrawStats();
    scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_EQ(renderer->getDrawnBatches(), 0u) << "neither the stencil nor the layer clear is drawn";
}

TEST_F(ClippingTest, StencilAndDepthStateComeBackAfterTheClipping)
{
    // A state the renderer found before the clipping, with the stencil test off.
    struct State
    {
        // The initial values of the stencil fields differ from what the test expects at its end,
        // so a query that wrote nothing could not pass as a restored value.
        GLboolean stencilTest = GL_TRUE;
        GLint func = 0, ref = -1, valueMask = 0, writeMask = 0, fail = 0, depthFail = 0, depthPass = 0;
        GLboolean depthWrite = GL_FALSE;
    };
    // Takes a snapshot by value, so the states before and after a clipping can be compared once GL
    // has moved on.
    auto read = [] {
        State s;
        s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_FUNC, &s.func);
        glGetIntegerv(GL_STENCIL_REF, &s.ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
        glGetIntegerv(GL_STENCIL_FAIL, &s.fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.depthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.depthPass);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrite);
        return s;
    };
    // The function, reference, masks and operations all differ from GL's initial ones, and the
    // three operations differ from each other. Resetting to defaults, or restoring the operations
    // in the wrong order, would therefore fail the checks.
    auto setStencilState = [] {
        glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_LEQUAL, 5, 0x7F);
        glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
        glStencilMask(0x3F);
    };
    // The renderer sets the depth writes of its own; the content alone shows what it leaves.
    setStencilState();
    // The plain content goes through the same render helper as the clipping does, so both depth
    // readings follow the same steps and a difference can come only from the clipping.
    render(redContent());
    const State before = read();
    // Set a second time so that the clipping starts from these values whatever the plain frame did
    // to them.
    setStencilState();
    ClippingNode* clip = ClippingNode::create(rectStencil(0, 0, 32, 64));
    clip->addChild(redContent());
    render(clip);
    const State after = read();
    EXPECT_EQ(after.stencilTest, GL_FALSE);
    EXPECT_EQ(after.func, GL_LEQUAL);
    EXPECT_EQ(after.ref, 5);
    EXPECT_EQ(after.valueMask, 0x7F);
    EXPECT_EQ(after.writeMask, 0x3F);
    EXPECT_EQ(after.fail, GL_INCR);
    EXPECT_EQ(after.depthFail, GL_DECR);
    EXPECT_EQ(after.depthPass, GL_INVERT);
    EXPECT_EQ(after.depthWrite, before.depthWrite);
    // Ends with a stencil function that passes and operations that keep, so the unusual state does
    // not reach later drawing in the same context.
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFF);
}

TEST_F(ClippingTest, AlphaThresholdCutsTheStencilsTransparentPixels)
{
    // 32 × 64 pixels: opaque on the left half, alpha 64 on the right.
    std::vector<unsigned char> pixels(32 * 64 * 4, 255);
    // Four bytes per pixel, alpha last: x = 16 in row 1 is byte (32 + 16) * 4 + 3 = 195. The
    // colour bytes stay 255, so alpha alone tells the halves apart.
    for (int y = 0; y < 64; ++y)
        for (int x = 16; x < 32; ++x)
            pixels[(static_cast<size_t>(y) * 32 + x) * 4 + 3] = 64;
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 32, 64, 8));
    Texture2D* texture = m_screen.director()->getTextureCache()->addImage(image, "clipping-alpha");
    // Gives up the reference that came from new; from here on the test uses the texture and no
    // longer touches the image.
    image->release();
    ASSERT_NE(texture, nullptr);

    // Probes 4 and 12 lie on the opaque half, 20 and 28 on the half with alpha 64, and 36 beyond
    // the 32 pixel wide sprite.
    const std::vector<int> xs{4, 12, 20, 28, 36};
    Sprite* stencil = Sprite::createWithTexture(texture);
    // With the anchor in the corner the sprite starts at the origin, so texture column x lands on
    // screen column x and the probes match the pixels written above.
    stencil->setAnchorPoint(Vec2::ZERO);
    GLProgram* ownProgram = stencil->getGLProgram();
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->addChild(redContent());
    // The clip moves through three scenes and is used between them; this reference keeps it valid
    // until the release at the end.
    clip->retain();

    render(clip);
    EXPECT_EQ(rowAt(32, xs), "RRRR.") << "threshold 1: every drawn stencil pixel counts";

    clip->setAlphaThreshold(0.5f);
    // 64 / 255 is about 0.25, below the threshold of 0.5, so probes 20 and 28 drop out and the
    // opaque 4 and 12 remain.
    render(clip);
    EXPECT_EQ(rowAt(32, xs), "RR...") << "alpha 64 is at most half";
    EXPECT_NE(stencil->getGLProgram(), ownProgram);

    clip->setAlphaThreshold(1.0f);
    // Checked before the next render: the setter itself has to give the program back, without
    // waiting for a frame.
    EXPECT_EQ(stencil->getGLProgram(), ownProgram) << "back to 1: the stencil's own program";
    render(clip);
    EXPECT_EQ(rowAt(32, xs), "RRRR.");
    clip->release();
}

TEST_F(ClippingTest, ANinthNestedClippingIsRefusedAndClipsByTheOuterOnes)
{
    test::LogCapture log;
    // Eight levels, each cutting 4 more points from the left; the ninth would cut everything.
    ClippingNode* outer = nullptr;
    // The innermost clipping so far; null only in the first round, where the clip becomes the root
    // handed to render.
    ClippingNode* parent = nullptr;
    for (int level = 0; level < StencilStateManager::kMaxLayers + 1; ++level) {
        // Levels 0 to 7 start at 4, 8 and so on up to 32. The extra level gets a rectangle from 64
        // to 64, which has no width.
        const float left = level < StencilStateManager::kMaxLayers ? 4.0f * static_cast<float>(level + 1) : 64.0f;
        ClippingNode* clip = ClippingNode::create(rectStencil(left, 0, 64, 64));
        if (parent)
            parent->addChild(clip);
        else
            outer = clip;
        parent = clip;
    }
    // The content hangs under the refused clipping, so whatever is visible has passed through all
    // the outer ones. Probe 30 shows that the eighth level works, as the seventh would let it
    // through from 28; probe 34 shows that the ninth does not clip.
    parent->addChild(redContent());
    render(outer);
    EXPECT_EQ(rowAt(32, {2, 30, 34, 60}), "..RR") << "clipped at 32 by the eighth level only";
    EXPECT_NE(log.text().find("nested clippings"), std::string::npos);
    // The refused level must not count down a layer it never opened, or the counter would end
    // below -1.
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ClippingTest, StencilFollowsTheNodeThroughEnterExitAndCameraMask)
{
    Node* stencil = Node::create();
    // The test's own reference, needed to look at the stencil after the clip has let go of it.
    stencil->retain();
    ClippingNode* clip = ClippingNode::create(stencil);
    Scene* scene = Scene::create();
    scene->addChild(clip);
    m_screen.run(scene);
    // The stencil is not among the clip's children, so the clip has to pass on enter, exit and the
    // camera mask by itself.
    EXPECT_TRUE(stencil->isRunning());
    clip->setCameraMask(4);
    EXPECT_EQ(stencil->getCameraMask(), 4);

    Node* replacement = Node::create();
    clip->setStencil(replacement);
    EXPECT_FALSE(stencil->isRunning()) << "the replaced stencil leaves";
    // The one reference left is the test's retain above, so the release that follows ends the
    // stencil.
    EXPECT_EQ(stencil->getReferenceCount(), 1u) << "and is released";
    stencil->release();
    EXPECT_TRUE(replacement->isRunning()) << "the new one enters with the running node";
    clip->removeFromParent();
    EXPECT_FALSE(replacement->isRunning());
}

TEST_F(ClippingTest, RectangleScissorsByTheScaledRegionAndLeavesScissorOff)
{
    // At scale 1 the region spans 4 to 12 and catches probe 10 alone. At scale 2 it spans 8 to 24
    // and catches 10, 14 and 18. A scissor that ignored the scale, or scaled the size but not the
    // origin, would give another row.
    const std::vector<int> xs{2, 10, 14, 18, 26, 34, 42, 50};
    const struct
    {
        const char* what;
        float parentScale;
        bool enabled;
        std::string row;
    } cases[] = {
        // Region (4, 0, 8, 64) in node space; the parent's scale grows it and moves its origin.
        {"scale 1", 1.0f, true, ".R......"},
        {"parent scaled by 2: (8, 0, 16, 64) in the world", 2.0f, true, ".RRR...."},
        {"disabled", 1.0f, false, "RRRRRRRR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* parent = Node::create();
        parent->setScale(c.parentScale);
        parent->setAnchorPoint(Vec2::ZERO);
        ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(4, 0, 8, 64));
        clip->setClippingEnabled(c.enabled);
        clip->addChild(redContent());
        parent->addChild(clip);
        render(parent);
        EXPECT_EQ(rowAt(32, xs), c.row);
        // A scissor test left on would cut the next case's clear and drawing as well.
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

TEST_F(ClippingTest, ListItemsShareOneStencilSetUpWhenMerged)
{
    // The items cover 0 to 10, 20 to 30 and 40 to 50, so the probes fall in turn on the middle of
    // an item and the middle of a gap.
    const std::vector<int> xs{5, 15, 25, 35, 45, 55};
    const struct
    {
        const char* what;
        int hint;
        // Tells the two modes apart, which the pixels cannot: each content is the same full-screen
        // red, so the row reads "R.R.R." either way. Unmerged, three items cost 3 draws each, 9 in
        // all; merged, one shared clear plus 6 gives 7.
        size_t draws;
    } cases[] = {
        // Per item: its stencil and its content; per stencil set-up: the one draw of the layer clear.
        {"item after item", 0, 3 * 3},
        {"merged", 1, 1 + 3 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::BatchingList* list = test::BatchingList::create();
        for (int i = 0; i < 3; ++i) {
            const float left = 20.0f * static_cast<float>(i);
            ClippingNode* item = ClippingNode::create(rectStencil(left, 0, left + 10, 64));
            item->addChild(redContent());
            list->addItem(item);
        }
        Scene* scene = Scene::create();
        scene->addChild(list);
        m_screen.run(scene);
        // The list suspends itself after a merged frame; a new hint asks again.
        list->setRenderHint(c.hint);
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        // Leaves out of the count anything drawn while the scene was started.
        renderer->clearDrawStats();
        scene->render(renderer, Mat4::IDENTITY, nullptr);
        EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
        EXPECT_EQ(rowAt(32, xs), "R.R.R.");
        EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
    }
}

} // namespace
} // namespace gx
