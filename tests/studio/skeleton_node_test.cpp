// Bone and skeleton nodes on screen: kites in their colours, the skeleton's one batched command, the global bone
// order of skins, and nodes that draw nothing.
#include "gx/studio/timeline/skeleton_node.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/layer_color.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace studio::timeline {
namespace {

using Rgba = std::array<int, 4>;

// Pixels are compared exactly after readback, so the channels are 0 or 255, values an 8-bit target
// holds without rounding.
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// Members are destroyed in reverse order of declaration, so m_renderer goes before m_gl, the
// context it draws with.
class SkeletonNodeDrawTest : public ::testing::Test
{
protected:
    // The context comes from the m_gl member, made before SetUp runs, so the GPU query and the
    // renderer's set-up have one to work on. If it is not valid, the fatal assertion ends SetUp
    // and gtest skips the test body.
    void SetUp() override
    {
        gx::Director::getInstance();
        ASSERT_TRUE(m_gl.isValid());
        gx::Configuration::getInstance()->gatherGPUInfo();
        m_gl.loadPixelProjection();
        m_renderer.initGLView();
        m_renderer.setClearColor(gx::Color4F(0, 0, 0, 1));
    }

    // Nodes from create() are left to the autorelease pool. Emptying it here frees the trees while
    // the renderer and the context still exist, since both members outlive TearDown.
    void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // One frame of the tree; the glDrawArrays calls it made.
    std::vector<std::string> drawFrame(gx::Node* root)
    {
        gx::test::GLCallRecorder recorder;
        m_renderer.clear();
        // Resetting the statistics per frame makes the batch and vertex counts read afterwards
        // those of this one frame.
        m_renderer.clearDrawStats();
        root->visit(&m_renderer, gx::Mat4::IDENTITY, 0);
        m_renderer.render();
        return recorder.callsTo({"glDrawArrays"});
    }

    // The bone is 24 long and lies along x, so its kite runs from (x, y) to (x + 24, y) in the
    // parent's space and reaches at most 6 to either side of that line. The parent keeps the bone;
    // the returned pointer is for further changes.
    static BoneNode* kite(gx::Node* parent, float x, float y, const gx::Color4F& color)
    {
        BoneNode* bone = BoneNode::create(24);
        bone->setPosition(x, y);
        bone->setDebugDrawWidth(12);
        bone->setDebugDrawColor(color);
        bone->setDebugDrawEnabled(true);
        parent->addChild(bone);
        return bone;
    }

    gx::test::HeadlessGL m_gl{32, 32};
    gx::Renderer m_renderer;
};

// Text of the recorded call for one kite: a fan of four vertices, starting at vertex `first` of
// the buffer.
std::string fan(int first)
{
    return gx::test::gl("glDrawArrays", GL_TRIANGLE_FAN, first, 4);
}
// The same for one bar of a skeleton's cross, a strip of four vertices.
std::string strip(int first)
{
    return gx::test::gl("glDrawArrays", GL_TRIANGLE_STRIP, first, 4);
}

TEST_F(SkeletonNodeDrawTest, LoneBoneDrawsItsOwnKite)
{
    gx::Node* root = gx::Node::create();
    // Kite from (4, 16) to (28, 16), 12 wide at x = 6.4.
    kite(root, 4, 16, gx::Color4F(1, 0, 0, 1));
    EXPECT_EQ(std::vector<std::string>{fan(0)}, drawFrame(root));
    EXPECT_EQ(1u, m_renderer.getDrawnBatches());
    EXPECT_EQ(4u, m_renderer.getDrawnVertices());
    // The first pixel lies on the kite's axis. The other two probe outside it: (12, 26) is 10
    // above the axis, more than the half width of 6, and (2, 16) is left of the start at x = 4.
    EXPECT_EQ(kRed, gx::test::readPixel(12, 16));
    EXPECT_EQ(kBlack, gx::test::readPixel(12, 26));
    EXPECT_EQ(kBlack, gx::test::readPixel(2, 16));
}

TEST_F(SkeletonNodeDrawTest, SkeletonBatchesEveryKiteAndItsCrossStaysClearUntilColoured)
{
    gx::Node* root = gx::Node::create();
    SkeletonNode* s = SkeletonNode::create();
    s->setPosition(16, 4);
    s->setDebugDrawEnabled(true);
    root->addChild(s);
    // Bone a starts at (16 - 12, 4 + 10) = (4, 14) and its child at (4, 24), so the kites run
    // along y = 14 and y = 24. Neither reaches the skeleton's origin at (16, 4), which leaves that
    // pixel to the cross.
    BoneNode* a = kite(s, -12, 10, gx::Color4F(1, 0, 0, 1));
    kite(a, 0, 10, gx::Color4F(0, 1, 0, 1));
    // The bones' own flags play no part inside a skeleton.
    a->setDebugDrawEnabled(false);

    // The cross first (two strips), then one command with a fan per bone.
    EXPECT_EQ((std::vector<std::string>{strip(0), strip(4), fan(0), fan(4)}), drawFrame(root));
    // Four GL draws count as two batches, the cross and the bones' command; the vertices are 2 * 4
    // + 2 * 4 = 16.
    EXPECT_EQ(2u, m_renderer.getDrawnBatches());
    EXPECT_EQ(16u, m_renderer.getDrawnVertices());
    EXPECT_EQ(kRed, gx::test::readPixel(16, 14));
    EXPECT_EQ(kGreen, gx::test::readPixel(16, 24));
    EXPECT_EQ(kBlack, gx::test::readPixel(16, 4)) << "the cross is transparent before setDebugDrawColor";

    s->setDebugDrawColor(gx::Color4F(0, 0, 1, 1));
    drawFrame(root);
    EXPECT_EQ(kBlue, gx::test::readPixel(16, 4));

    // Hiding a bone takes its subtree out of the batch.
    a->setVisible(false);
    EXPECT_EQ((std::vector<std::string>{strip(0), strip(4)}), drawFrame(root));
    EXPECT_EQ(kBlack, gx::test::readPixel(16, 24));
}

TEST_F(SkeletonNodeDrawTest, NestedSkeletonBonesJoinTheOuterBatch)
{
    gx::Node* root = gx::Node::create();
    SkeletonNode* s = SkeletonNode::create();
    s->setDebugDrawEnabled(true);
    root->addChild(s);
    // Bone a stands at (4, 8) and the inner skeleton adds (0, 16), so the inner kite starts at (4,
    // 24) and passes through (12, 24).
    BoneNode* a = kite(s, 4, 8, gx::Color4F(1, 0, 0, 1));
    SkeletonNode* t = SkeletonNode::create();
    t->setPosition(0, 16);
    a->addChild(t);
    kite(t, 0, 0, gx::Color4F(0, 1, 0, 1));

    // The inner skeleton's debug drawing is off: its bone reaches the screen through the outer batch.
    drawFrame(root);
    EXPECT_EQ(kRed, gx::test::readPixel(12, 8));
    EXPECT_EQ(kGreen, gx::test::readPixel(12, 24));
}

TEST_F(SkeletonNodeDrawTest, NestedSkeletonSkinsAreDrawnOnce)
{
    // Half-transparent skins: a second draw over the first shows as a brighter red than the reference.
    const gx::Color4B halfRed(255, 0, 0, 128);
    // Two ways of building must end in the same ownership: a skeleton put below a bone that
    // already belongs to s, and a bone put into s with a skeleton already below it.
    for (const bool builtFirst : {false, true}) {
        SCOPED_TRACE(builtFirst ? "built, then placed in the skeleton" : "nested into a placed bone");
        gx::Node* root = gx::Node::create();
        root->addChild(gx::LayerColor::create(halfRed, 6, 6)); // the reference, drawn once at (0, 0)
        SkeletonNode* s = SkeletonNode::create();
        root->addChild(s);
        BoneNode* a = BoneNode::create();
        a->setName("A");
        if (!builtFirst)
            s->addChild(a);
        SkeletonNode* t = SkeletonNode::create();
        // The three squares stay apart: the reference covers 0 to 6 on both axes, t's skin 8 to 14
        // and T1's skin 18 to 24. The pixels read below are their centres.
        t->setPosition(8, 8);
        t->addSkin(gx::LayerColor::create(halfRed, 6, 6), true);
        BoneNode* t1 = BoneNode::create();
        t1->setName("T1");
        t1->setPosition(10, 10);
        t1->addSkin(gx::LayerColor::create(halfRed, 6, 6), true);
        t->addChild(t1);
        a->addChild(t);
        if (builtFirst)
            s->addChild(a);

        // A nested skeleton stays the root of its own bones. Names are looked up per skeleton, so
        // s does not find T1 although it lies in its subtree.
        EXPECT_EQ(t, t->getRootSkeletonNode());
        EXPECT_EQ(t, t1->getRootSkeletonNode());
        EXPECT_EQ(t1, t->getBoneNode("T1"));
        EXPECT_EQ(nullptr, s->getBoneNode("T1"));

        drawFrame(root);
        const Rgba once = gx::test::readPixel(3, 3);
        // One draw over black gives about 128, a second would give about 192. The bounds make sure
        // the reference was really blended; without them three equal black pixels would pass.
        ASSERT_GT(once[0], 64);
        ASSERT_LT(once[0], 192);
        EXPECT_EQ(once, gx::test::readPixel(11, 11)) << "the nested skeleton's own skin";
        EXPECT_EQ(once, gx::test::readPixel(21, 21)) << "the skin of the nested skeleton's bone";
    }
}

TEST_F(SkeletonNodeDrawTest, SkinsOfDifferentParentsDrawInGlobalZOrder)
{
    gx::Node* root = gx::Node::create();
    SkeletonNode* s = SkeletonNode::create();
    root->addChild(s);
    BoneNode* p1 = BoneNode::create();
    BoneNode* p2 = BoneNode::create();
    s->addChild(p1);
    s->addChild(p2);
    BoneNode* x = BoneNode::create();
    BoneNode* y = BoneNode::create();
    // The skin of x covers 8 to 24 on both axes and that of y 12 to 28. So (16, 16) lies in both
    // and shows which was drawn last, (26, 26) lies in y's alone and (9, 9) in x's alone.
    x->setPosition(8, 8);
    y->setPosition(12, 12);
    x->setLocalZOrder(5);
    y->setLocalZOrder(1);
    p1->addChild(x);
    p2->addChild(y);
    x->addSkin(gx::LayerColor::create(gx::Color4B(255, 0, 0, 255), 16, 16), true);
    y->addSkin(gx::LayerColor::create(gx::Color4B(0, 255, 0, 255), 16, 16), true);

    // In tree order p2's skin would come last; by z-order x's does.
    drawFrame(root);
    EXPECT_EQ(kRed, gx::test::readPixel(16, 16));
    EXPECT_EQ(kGreen, gx::test::readPixel(26, 26));
    // The order drops from 5 to 0, below y's 1, after a frame has already been drawn, so a draw
    // order kept from that frame would show here.
    x->setLocalZOrder(0);
    drawFrame(root);
    EXPECT_EQ(kGreen, gx::test::readPixel(16, 16));
    EXPECT_EQ(kRed, gx::test::readPixel(9, 9));
}

TEST_F(SkeletonNodeDrawTest, NodesWithNothingToShowDrawNothing)
{
    gx::Node* root = gx::Node::create();
    root->addChild(SkeletonNode::create());
    // Made by new, never initialised: no program, so debug drawing draws nothing.
    auto* bare = new BoneNode();
    // Plain new does not put the node into the pool as create() does; without this call nothing
    // would give up the creator's reference.
    bare->autorelease();
    bare->setDebugDrawEnabled(true);
    root->addChild(bare);
    auto* bareSkeleton = new SkeletonNode();
    bareSkeleton->autorelease();
    bareSkeleton->setDebugDrawEnabled(true);
    EXPECT_EQ(bareSkeleton, bareSkeleton->getRootSkeletonNode());
    // With a bone below it the skeleton has something to batch, so the zero counts are not merely
    // those of an empty skeleton.
    bareSkeleton->addChild(BoneNode::create());
    root->addChild(bareSkeleton);

    gx::test::GLCallRecorder recorder;
    m_renderer.clear();
    m_renderer.clearDrawStats();
    root->visit(&m_renderer, gx::Mat4::IDENTITY, 0);
    m_renderer.render();
    EXPECT_EQ(0u, recorder.count("glDrawArrays"));
    EXPECT_EQ(0u, m_renderer.getDrawnBatches());
}

} // namespace
} // namespace studio::timeline
