// What a skeleton node queues (built on a worker, where the commands stay in the pool) and what it draws.

#include "gx/sinew/skeleton_renderer.h"

#include "gx/sinew/color.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_batch.h"
#include "gx/sinew/slot.h"
#include "gx/sinew/slot_data.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/vertex_types.h"
#include "gx/scene/scene.h"
#include "tests/sinew/skeleton_node_support.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>

#include <array>
#include <cmath>

namespace {

using gx::test::PreparedNode;
using gx::test::slotsRig;

/** What one command draws: its first vertex's x and colours, its blend and its counts. */
struct Drawn {
    // The tests tell slots apart by this value: dividing it by 100 and rounding gives the slot's
    // index in a rig from slotsRig, so 295 or 305 both stand for slot 3.
    float x;
    gx::Color4B light;
    gx::Color4B dark; // zero for plain commands
    gx::BlendFunc blend;
    int vertices;
    int indices;
};

// Copies the values out of the commands, so a result stays valid after the node is built again.
// Input order is kept, which lets tests read the drawing order from it.
std::vector<Drawn> describe(const std::vector<gx::RenderCommand*>& commands)
{
    std::vector<Drawn> drawn;
    for (gx::RenderCommand* command : commands) {
        if (command->getType() == gx::RenderCommand::Type::TRIANGLES_COMMAND) {
            // The cast is unchecked and relies on the type test above. A command of any other type
            // is taken for a two-colour one below, so a node that queues a third kind needs its
            // own branch here. Both branches read vertex 0, so a command must hold at least one
            // vertex.
            auto* c = static_cast<gx::TrianglesCommand*>(command);
            const gx::V3F_C4B_T2F& v = c->getVertices()[0];
            drawn.push_back({v.vertices.x, v.colors, gx::Color4B(0, 0, 0, 0), c->getBlendType(), c->getVertexCount(),
                             c->getIndexCount()});
        } else {
            auto* c = static_cast<sinew::TwoColorTrianglesCommand*>(command);
            const sinew::TwoColorVertex& v = c->getTriangles().verts[0];
            drawn.push_back({v.position.x, v.color, v.color2, c->getBlendType(), c->getTriangles().vertCount,
                             c->getTriangles().indexCount});
        }
    }
    return drawn;
}

// Turns a colour into an array, which EXPECT_EQ can compare in one go and print channel by channel
// when it fails.
std::array<int, 4> bytes(const gx::Color4B& c)
{
    return {c.r, c.g, c.b, c.a};
}

// Fixture for the tests that inspect queued commands without drawing them; the pixel tests further
// down have their own.
class SinewSkeletonCommands : public gx::test::SinewNodeTest
{
protected:
    // Builds anew on each call, so a change to the node or its skeleton shows in the next result
    // without further steps.
    std::vector<Drawn> drawnBy(PreparedNode* node) { return describe(build(node)); }
};

TEST_F(SinewSkeletonCommands, SlotRangesOpenAtTheStartAndCloseAfterTheEnd)
{
    PreparedNode* node = jsonNode<PreparedNode>(slotsRig(7));
    ASSERT_NE(node, nullptr);
    snSkeleton* skeleton = node->getSkeleton();
    struct Case {
        int start, end;
        bool reversed; // draw order 6, 5, … 0
        std::vector<int> slots;
    };
    // Expected slots follow the draw order, not the slot index. In the reversed case the order is
    // 6, 5, 4, 3, 2, 1, 0: slot 5 passes before slot 3 has opened the range, so nothing closes it
    // and 3, 2, 1, 0 are drawn. With both ends at -1 everything is drawn, while -1 with end 5
    // draws nothing.
    const Case cases[] = {
        {3, 5, false, {3, 4, 5}},  {-1, -1, false, {0, 1, 2, 3, 4, 5, 6}}, {-1, 5, false, {}},
        {3, -1, false, {3, 4, 5, 6}}, {3, 5, true, {3, 2, 1, 0}},            {3, 3, false, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ", " << c.end << (c.reversed ? " reversed" : ""));
        // The order is written afresh for each case because the skeleton is shared, and the
        // reversed order would otherwise carry over into the case after it.
        for (int i = 0; i < skeleton->slotsCount; ++i)
            skeleton->drawOrder[i] = skeleton->slots[c.reversed ? skeleton->slotsCount - 1 - i : i];
        node->setSlotsRange(c.start, c.end);
        std::vector<int> slots;
        // A region is 10 wide around its slot's position, so its first vertex is 5 off the
        // multiple of 100. Rounding removes that: 295 / 100 = 2.95 becomes 3.
        for (const Drawn& d : drawnBy(node))
            slots.push_back(static_cast<int>(std::lround(d.x / 100.0f)));
        EXPECT_EQ(slots, c.slots);
    }
    node->release();
}

TEST_F(SinewSkeletonCommands, ColourBytesFollowPremultipliedAlphaAndTheDarkColour)
{
    // The second argument is JSON pasted into the slot's entry, hence the leading comma.
    PreparedNode* plain = jsonNode<PreparedNode>(slotsRig(1, R"(, "color": "ffffff80")"));
    PreparedNode* dark = jsonNode<PreparedNode>(slotsRig(1, R"(, "color": "ffffff80", "dark": "204060")"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(dark, nullptr);
    // The slot's alpha is exactly one half.
    plain->getSkeleton()->slots[0]->color.a = 0.5f;
    // The colour text's 80 is 128 / 255, slightly more than one half. With exactly 0.5 the product
    // is 127.5, which the expected bytes show cut down to 127.
    dark->getSkeleton()->slots[0]->color.a = 0.5f;
    struct Case {
        const char* name;
        PreparedNode* node;
        bool premultiplied, twoColor;
        std::array<int, 4> light, dark;
    };
    // Premultiplied light has alpha multiplied into its colour (255 × 0.5 gives 127), while
    // straight light keeps 255 and carries 127 in alpha only. The alpha of the dark colour says
    // which form is in use: 255 for premultiplied, 0 for straight. Plain commands have no dark
    // colour, so describe fills in zeros.
    const Case cases[] = {
        {"premultiplied", plain, true, false, {127, 127, 127, 127}, {0, 0, 0, 0}},
        {"straight", plain, false, false, {255, 255, 255, 127}, {0, 0, 0, 0}},
        {"two-colour without dark, premultiplied", plain, true, true, {127, 127, 127, 127}, {0, 0, 0, 255}},
        {"two-colour without dark, straight", plain, false, true, {255, 255, 255, 127}, {0, 0, 0, 0}},
        // 0x20 / 255 × 127.5 = 16, 0x40 → 32, 0x60 → 48.
        {"dark, premultiplied", dark, true, true, {127, 127, 127, 127}, {16, 32, 48, 255}},
        {"dark, straight", dark, false, true, {255, 255, 255, 127}, {32, 64, 96, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both switches are set in every case, since the two nodes are reused and would keep the
        // setting of the case before.
        c.node->setOpacityModifyRGB(c.premultiplied);
        c.node->setTwoColorTint(c.twoColor);
        const std::vector<Drawn> drawn = drawnBy(c.node);
        // This must stop the test on failure, because the next lines index the first element.
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(bytes(drawn[0].light), c.light);
        EXPECT_EQ(bytes(drawn[0].dark), c.dark);
    }
    plain->release();
    dark->release();
}

TEST_F(SinewSkeletonCommands, SlotBlendModesPickTheBlendFunction)
{
    PreparedNode* node = jsonNode<PreparedNode>(slotsRig(1));
    ASSERT_NE(node, nullptr);
    // The blend mode lives in the slot's setup data rather than in the slot, and a change there is
    // picked up by the next build.
    snSlotData* data = node->getSkeleton()->slots[0]->data;
    struct Case {
        snBlendMode mode;
        bool premultiplied;
        GLenum src, dst;
    };
    // Premultiplied colours already contain their alpha, so the source factor for normal and
    // additive is GL_ONE; straight colours need GL_SRC_ALPHA to apply it while blending. The
    // destination factor of these two modes is the same in both forms.
    const Case cases[] = {
        {SN_BLEND_MODE_NORMAL, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {SN_BLEND_MODE_NORMAL, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {SN_BLEND_MODE_ADDITIVE, true, GL_ONE, GL_ONE},
        {SN_BLEND_MODE_ADDITIVE, false, GL_SRC_ALPHA, GL_ONE},
        {SN_BLEND_MODE_MULTIPLY, true, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA},
        {SN_BLEND_MODE_SCREEN, false, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.premultiplied ? " premultiplied" : ""));
        data->blendMode = c.mode;
        node->setOpacityModifyRGB(c.premultiplied);
        const std::vector<Drawn> drawn = drawnBy(node);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].blend.src, c.src);
        EXPECT_EQ(drawn[0].blend.dst, c.dst);
    }
    node->release();
}

TEST_F(SinewSkeletonCommands, InvisibleAndUntexturedSlotsQueueNothing)
{
    PreparedNode* node = jsonNode<PreparedNode>(slotsRig(2));
    // The rig is the same as the node above, so the atlas is the only thing that can make the
    // result differ.
    PreparedNode* untextured = jsonNode<PreparedNode>(slotsRig(2), "gone.atlas");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(untextured, nullptr);
    EXPECT_NE(log.text().find("gone.png"), std::string::npos);
    EXPECT_TRUE(drawnBy(untextured).empty()) << "a page without texture draws nothing";

    snSkeleton* skeleton = node->getSkeleton();
    // Baseline: with nothing hidden both slots queue a command, so the empty results that follow
    // come from the alpha being changed.
    ASSERT_EQ(drawnBy(node).size(), 2u);
    node->setOpacity(0);
    EXPECT_TRUE(drawnBy(node).empty()) << "opacity 0";
    // Each alpha is put back before the next is set to zero, so that every check rests on a single
    // cause.
    node->setOpacity(255);
    skeleton->color.a = 0;
    EXPECT_TRUE(drawnBy(node).empty()) << "skeleton alpha 0";
    skeleton->color.a = 1;
    skeleton->slots[0]->color.a = 0;
    // Only slot 0 is hidden here; the command that remains belongs to slot 1.
    EXPECT_EQ(drawnBy(node).size(), 1u) << "slot alpha 0";
    node->release();
    untextured->release();
}

TEST_F(SinewSkeletonCommands, HidingTheNodeDropsItsPreparedCommands)
{
    PreparedNode* node = jsonNode<PreparedNode>(slotsRig(2));
    ASSERT_NE(node, nullptr);
    // Proves that there are commands to drop; without it the empty list below could simply mean
    // that nothing had been built.
    ASSERT_EQ(build(node).size(), 2u);
    node->setVisible(false);
    EXPECT_TRUE(node->prepared().empty());
    node->setVisible(true);
    EXPECT_TRUE(node->prepared().empty()) << "showing it again does not bring them back";
    node->release();
}

TEST_F(SinewSkeletonCommands, ClippingCutsTrianglesAndEndsAtTheEndSlot)
{
    // The clip covers x -20 … 0; slot 1 (x 95 … 105) lies wholly outside, slot 2 is past the end slot.
    const std::string rig = R"({"bones": [{"name": "root"}], "slots": [
        {"name": "mask", "bone": "root", "attachment": "clip"},
        {"name": "a", "bone": "root", "attachment": "sq"},
        {"name": "b", "bone": "root", "attachment": "sq"},
        {"name": "c", "bone": "root", "attachment": "sq"}],
      "skins": {"default": {
        "mask": {"clip": {"type": "clipping", "end": "b", "vertexCount": 4, "vertices": [-20, -20, 0, -20, 0, 20, -20, 20]}},
        "a": {"sq": {"width": 10, "height": 10}},
        "b": {"sq": {"width": 10, "height": 10, "x": 100}},
        "c": {"sq": {"width": 10, "height": 10}}}}})";
    // Slot a spans x -5 … 5 and is cut at 0. The end slot b is still clipped itself, and c, which
    // has the same square as a, shows that the clip has stopped by then.
    PreparedNode* node = jsonNode<PreparedNode>(rig);
    ASSERT_NE(node, nullptr);
    for (bool twoColor : {false, true}) {
        SCOPED_TRACE(twoColor ? "two-colour" : "plain");
        node->setTwoColorTint(twoColor);
        // The commands are kept beside their descriptions because the checks below need every
        // vertex and the flush flag, which Drawn does not hold.
        const std::vector<gx::RenderCommand*> commands = build(node);
        const std::vector<Drawn> drawn = describe(commands);
        // Four slots give two commands: the mask draws nothing itself and b is cut away entirely,
        // which leaves a at index 0 and c at index 1.
        ASSERT_EQ(drawn.size(), 2u) << "the region outside the clip makes no command";
        EXPECT_EQ(drawn[1].vertices, 4) << "clipping ended after its end slot";
        // An uncut region is a quad, 4 vertices and two triangles of 3 indices each.
        EXPECT_EQ(drawn[1].indices, 6);
        // The clipped half: every vertex at x -5 … 0.
        float minX = 1e9f, maxX = -1e9f;
        for (int k = 0; k < drawn[0].vertices; ++k) {
            const float x =
                twoColor ? static_cast<sinew::TwoColorTrianglesCommand*>(commands[0])->getTriangles().verts[k].position.x
                         : static_cast<gx::TrianglesCommand*>(commands[0])->getVertices()[k].vertices.x;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
        EXPECT_NEAR(minX, -5.0f, 1e-4f);
        EXPECT_NEAR(maxX, 0.0f, 1e-4f);
        if (twoColor) {
            auto* last = static_cast<sinew::TwoColorTrianglesCommand*>(commands.back());
            EXPECT_TRUE(last->isForceFlush()) << "a skeleton's two-colour run ends in a flush";
            // Only the last command of the run carries the flush; one on the first command as well
            // would split the skeleton's drawing.
            EXPECT_FALSE(static_cast<sinew::TwoColorTrianglesCommand*>(commands[0])->isForceFlush());
        }
    }
    node->release();
}

// ---- Pixels

class SinewSkeletonPixels : public gx::test::SinewNodeTest
{
protected:
    /** Draws the node at (32, 32), scaled by 4 (regions of 10 become 40 pixels), over a grey background. */
    void draw(sinew::SkeletonRenderer* node)
    {
        // Takes over the caller's reference: the scene holds the node after addChild, so the
        // release here is the matching one and a test that calls draw does not release the node
        // itself.
        gx::Scene* scene = gx::Scene::create();
        node->setPosition(32, 32);
        node->setScale(4);
        scene->addChild(node);
        node->release();
        screen.run(scene);
        // The clear comes after the scene is run and right before it is rendered, so the pixels
        // read later come from this one rendering. A grey of 0.25 reads back as 64 (0.25 × 255 =
        // 63.75).
        screen.renderer()->setClearColor(gx::Color4F(0.25f, 0.25f, 0.25f, 1.0f));
        screen.renderer()->clear();
        scene->render(screen.renderer(), gx::Mat4::IDENTITY, nullptr);
    }

    // Allows 3 steps per channel, as blending and conversion to bytes round; 143 matches 146 but
    // not 147.
    static testing::AssertionResult near(std::array<int, 4> expected, std::array<int, 4> actual)
    {
        for (size_t i = 0; i < 4; ++i)
            if (std::abs(expected[i] - actual[i]) > 3)
                return testing::AssertionFailure() << "expected " << testing::PrintToString(expected) << ", got "
                                                   << testing::PrintToString(actual);
        return testing::AssertionSuccess();
    }
};

TEST_F(SinewSkeletonPixels, SlotsShowTheirPageBlendAndTint)
{
    struct Case {
        const char* name;
        std::string slot;
        bool twoColor;
        std::array<int, 4> centre;
    };
    // The page is an opaque mid grey of 128 and the background is 64. Half-transparent red gives
    // 128 × 0.5 = 64 plus 64 × 0.5 = 32 in red, and only the background's 32 in green and blue.
    // Additive gives 128 + 64 = 192.
    const Case cases[] = {
        {"a region shows its page", "", false, {128, 128, 128, 255}},
        {"the slot colour tints it", R"(, "color": "ff000080")", false, {64 + 32, 32, 32, 255}},
        {"an additive slot brightens the background", R"(, "blend": "additive")", false, {192, 192, 192, 255}},
        // texture × light + (1 − texture) × dark: 0.5 + 0.5 × (0x20, 0x40, 0x60) / 255.
        {"a two-colour slot applies the dark tint", R"(, "dark": "204060")", true, {143, 159, 175, 255}},
        {"without a dark colour two-colour draws plainly", "", true, {128, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a new node, because draw hands it over to a scene.
        sinew::SkeletonRenderer* node = jsonNode(slotsRig(1, c.slot));
        ASSERT_NE(node, nullptr);
        node->setTwoColorTint(c.twoColor);
        draw(node);
        // The region covers pixels 12 … 52 on both axes (32 ± 5 × 4). The middle and a point near
        // a corner must look alike, and x = 8 lies just outside.
        EXPECT_TRUE(near(c.centre, gx::test::readPixel(32, 32)));
        EXPECT_TRUE(near(c.centre, gx::test::readPixel(14, 50)));
        EXPECT_TRUE(near({64, 64, 64, 255}, gx::test::readPixel(8, 32))) << "outside the region";
    }
}

TEST_F(SinewSkeletonPixels, ClippingRemovesTheHalfOutsideThePolygon)
{
    // This clip names no end slot. At scale 4 its right edge falls on pixel 32, so of the region's
    // 12 … 52 only 12 … 32 stays visible: pixel 20 is inside and 44 is cut away.
    const std::string rig = R"({"bones": [{"name": "root"}], "slots": [
        {"name": "mask", "bone": "root", "attachment": "clip"}, {"name": "a", "bone": "root", "attachment": "sq"}],
      "skins": {"default": {
        "mask": {"clip": {"type": "clipping", "vertexCount": 4, "vertices": [-20, -20, 0, -20, 0, 20, -20, 20]}},
        "a": {"sq": {"width": 10, "height": 10}}}}})";
    for (bool twoColor : {false, true}) {
        SCOPED_TRACE(twoColor ? "two-colour" : "plain");
        sinew::SkeletonRenderer* node = jsonNode(rig);
        ASSERT_NE(node, nullptr);
        node->setTwoColorTint(twoColor);
        draw(node);
        EXPECT_TRUE(near({128, 128, 128, 255}, gx::test::readPixel(20, 32))) << "inside";
        EXPECT_TRUE(near({64, 64, 64, 255}, gx::test::readPixel(44, 32))) << "clipped away";
    }
}

} // namespace

namespace {

TEST_F(SinewSkeletonPixels, DebugBonesMarkTheRootBlueAndTheOthersGreen)
{
    // With no slots in the rig, every coloured pixel comes from the debug drawing.
    sinew::SkeletonRenderer* node = jsonNode(slotsRig(0));
    ASSERT_NE(node, nullptr);
    node->setDebugBonesEnabled(true);
    draw(node); // the root at (32, 32), the arm's origin 5 × 4 pixels to its right
    EXPECT_TRUE(near({0, 0, 255, 255}, gx::test::readPixel(32, 32)));
    // The arm starts at pixel 52 (32 + 20), and pixel 51 still belongs to its green mark. Pixel 60
    // lies on the red line, and the last check shows that nothing is drawn away from the bones.
    EXPECT_TRUE(near({0, 255, 0, 255}, gx::test::readPixel(51, 32))); // left of the red bone line
    EXPECT_TRUE(near({255, 0, 0, 255}, gx::test::readPixel(60, 32)));
    EXPECT_TRUE(near({64, 64, 64, 255}, gx::test::readPixel(32, 50)));
}

} // namespace
