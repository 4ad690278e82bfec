// Sprite batch nodes: one batch command for every sprite below, atlas indices in drawing order through additions,
// reorders and removals, atlas growth, hidden sprites, sprites returning to drawing themselves, and refused input.
#include "gx/scene/sprite_batch_node.h"

#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/gl_call_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

// Gives each test a white 8 by 8 texture, a running scene, and helpers that make named sprites and
// compare a batch's atlas with its node tree. A test edits the tree, draws a frame, and then calls
// expectInStep.
class SpriteBatchNodeTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        test::SpriteFixture::SetUp();
        // A fatal failure or skip in the base SetUp returns only from that function, so without
        // this check the lines below would go on with a screen that is not there.
        if (gx::test::setUpStopped())
            return;
        // Opaque white leaves a sprite's colour unchanged when the two are multiplied, so the
        // pixel checks can name the plain colours.
        const std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        Image* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 8, 8, 8);
        m_texture = m_screen.director()->getTextureCache()->addImage(image, "white8");
        // Gives up the reference that new handed to this function.
        image->release();
        ASSERT_NE(nullptr, m_texture);
        m_scene = Scene::create();
        m_screen.run(m_scene);
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp failed, so there may be no renderer. The reset
        // matters because a test can end with client buffers still forced.
        if (m_screen.renderer())
            m_screen.renderer()->setForceClientBuffers(false);
    }

    // A sprite of the whole texture at x (unique per sprite, so each quad tells whose it is), named.
    Sprite* sprite(const std::string& name, float x = 0.0f)
    {
        Sprite* s = Sprite::createWithTexture(m_texture);
        s->setName(name);
        // An x of 0 means "pick one": 3, 6, 9 and so on, and the counter moves only then. A sprite
        // at exactly 0 therefore cannot be asked for.
        s->setPosition(x == 0.0f ? static_cast<float>(++m_placed * 3) : x, 10.0f);
        return s;
    }

    // The batch joins the running scene, so the next drawFrame reaches it and brings its quads up
    // to date.
    SpriteBatchNode* batchInScene(ssize_t capacity = SpriteBatchNode::kDefaultCapacity)
    {
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(m_texture, capacity);
        m_scene->addChild(batch);
        return batch;
    }

    // Names of the descendants in atlas order.
    static std::string order(SpriteBatchNode* batch)
    {
        // Reads the list of descendants and not the quads, so it also works for sprites whose
        // quads nobody has filled yet.
        std::string text;
        for (Sprite* s : batch->getDescendants())
            text += (text.empty() ? "" : " ") + s->getName();
        return text;
    }

    // Drawing order of the sprites below node: negative children, the node, the rest.
    static void drawingOrder(Node* node, SpriteBatchNode* batch, std::vector<Sprite*>& out)
    {
        // Relies on the children being sorted by z-order already, as the first loop stops at the
        // first child that is not negative. Call it after a frame or an explicit sort. For a
        // sprite s with children neg at -1 and pos at 1 it yields neg, s, pos.
        const Vector<Node*>& children = node->getChildren();
        size_t i = 0;
        for (; i < children.size() && children.at(i)->getLocalZOrder() < 0; ++i)
            drawingOrder(children.at(i), batch, out);
        // The batch is the root of the walk but no sprite: it has no quad, and the cast would be
        // wrong for it.
        if (node != batch)
            out.push_back(static_cast<Sprite*>(node));
        for (; i < children.size(); ++i)
            drawingOrder(children.at(i), batch, out);
    }

    // After a frame: every sprite below the batch holds the atlas quad at its index, in drawing order.
    static void expectInStep(SpriteBatchNode* batch)
    {
        // The order is worked out from the tree alone, independently of the batch's own
        // bookkeeping, so the two can be held against each other.
        std::vector<Sprite*> expected;
        drawingOrder(batch, batch, expected);
        const std::vector<Sprite*>& descendants = batch->getDescendants();
        // This and the next ASSERT keep the loop from reading past the quads. They end only this
        // helper: the calling test carries on after a failure.
        ASSERT_EQ(expected, descendants);
        TextureAtlas* atlas = batch->getTextureAtlas();
        ASSERT_EQ(static_cast<ssize_t>(descendants.size()), atlas->getTotalQuads());
        for (size_t i = 0; i < descendants.size(); ++i) {
            Sprite* s = descendants[i];
            EXPECT_EQ(static_cast<ssize_t>(i), s->getAtlasIndex()) << s->getName();
            EXPECT_EQ(batch, s->getBatchNode()) << s->getName();
            // Compares positions, colours and texture coordinates at once. A quad at the wrong
            // index is noticed because the sprites stand at different places.
            EXPECT_EQ(0, std::memcmp(&atlas->getQuads()[i], &s->getQuad(), sizeof(V3F_C4B_T2F_Quad)))
                << s->getName() << " at " << i;
        }
    }

    Texture2D* m_texture = nullptr;
    Scene* m_scene = nullptr;
    // GoogleTest builds a new fixture for each test, so the places start from 3 again every time.
    int m_placed = 0;
};

TEST_F(SpriteBatchNodeTest, DrawsEverySpriteWithOneBatchedDraw)
{
    for (const bool clientBuffers : {false, true}) {
        SCOPED_TRACE(clientBuffers ? "client buffers" : "vertex array object");
        // Set before the batch and its atlas are created, and each round makes new ones, so no
        // atlas is carried from one mode into the other.
        m_screen.renderer()->setForceClientBuffers(clientBuffers);
        Scene* scene = Scene::create();
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(m_texture);
        ASSERT_NE(nullptr, batch);
        scene->addChild(batch);
        const Color3B colours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        for (int i = 0; i < 3; ++i) {
            Sprite* s = Sprite::createWithTexture(m_texture);
            // The centres are at x 8, 24 and 40, so the 8 pixel wide sprites cover 4 to 12, 20 to
            // 28 and 36 to 44. The gaps between them allow the probe at x 32 to expect the
            // background.
            s->setPosition(8.0f + 16.0f * i, 20.0f);
            s->setColor(colours[i]);
            batch->addChild(s);
        }
        // A child of a sprite, drawn above it, half covering it.
        Sprite* child = Sprite::createWithTexture(m_texture);
        child->setColor(Color3B(255, 255, 0));
        // The position is in the parent's own space, whose corner (8, 8) lies at (12, 24) on
        // screen. The child thus covers x 8 to 16 and y 20 to 28. The probe at (9, 23) hits the
        // overlap, the one at (5, 17) the part of the parent left free.
        child->setPosition(8.0f, 8.0f);
        static_cast<Sprite*>(batch->getChildren().at(0))->addChild(child, 1);
        // An empty batch queues nothing.
        scene->addChild(SpriteBatchNode::createWithTexture(m_texture));
        m_screen.run(scene);

        // Created after run(), so only the render call below is counted.
        test::GLCallRecorder recorder;
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        renderer->clearDrawStats();
        scene->render(renderer, Mat4::IDENTITY, nullptr);
        EXPECT_EQ(1u, recorder.count("glDrawElements"));
        EXPECT_EQ(1u, renderer->getDrawnBatches());
        // Vertices are counted by index: 4 quads of two triangles each give 4 * 6 = 24, not the 16
        // corners.
        EXPECT_EQ(24u, renderer->getDrawnVertices());
        EXPECT_EQ(clientBuffers, !batch->getTextureAtlas()->isUsingVAO());

        EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(5, 17)));
        EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(24, 20)));
        EXPECT_TRUE(test::near({0, 0, 255, 255}, test::readPixel(40, 20)));
        EXPECT_TRUE(test::near({255, 255, 0, 255}, test::readPixel(9, 23))) << "the child over its parent";
        EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(32, 20)));
    }
}

TEST_F(SpriteBatchNodeTest, AtlasIndicesFollowDrawingOrderThroughEdits)
{
    SpriteBatchNode* batch = batchInScene();
    std::vector<Sprite*> made;
    // Returns the sprite of that name, making it at first use, so the steps can speak of the same
    // sprites by name.
    auto named = [&](const std::string& name) -> Sprite* {
        for (Sprite* s : made) {
            if (s->getName() == name)
                return s;
        }
        Sprite* s = sprite(name);
        // Some steps take sprites out and a later one puts them back. This reference keeps them
        // alive while they have no parent; the loop at the end of the test returns it.
        s->retain();
        made.push_back(s);
        return s;
    };
    struct Step
    {
        const char* title;
        std::function<void()> edit;
        const char* order;
    };
    // Each step edits the tree the one before it left, so their order matters. When s joins again
    // at z 3, for example, it lands between c at 2 and a at 5 and brings pos, neg and g along. The
    // last step changes no index, only a quad, which the byte comparison must find updated.
    const Step steps[] = {
        {"a sprite between its negative and positive children",
         [&] {
             batch->addChild(named("s"));
             named("s")->addChild(named("pos"), 1);
             // Added last but drawn first, so s and pos must both move up one index.
             named("s")->addChild(named("neg"), -1);
         },
         "neg s pos"},
        {"siblings by z-order, then arrival",
         [&] {
             // b and c share z-order 2 and keep their order of arrival, while a at -3 goes ahead
             // of everything, including the negative child of s.
             batch->addChild(named("b"), 2);
             batch->addChild(named("a"), -3);
             batch->addChild(named("c"), 2);
         },
         "a neg s pos b c"},
        {"a reorder swaps quads", [&] { batch->reorderChild(named("a"), 5); }, "neg s pos b c a"},
        {"a child reordered below its parent", [&] { named("s")->reorderChild(named("pos"), -2); }, "pos neg s b c a"},
        {"a grandchild joins", [&] { named("neg")->addChild(named("g"), 0); }, "pos neg g s b c a"},
        {"removing a subtree", [&] { batch->removeChild(named("s"), true); }, "b c a"},
        {"removing the first lowers the rest", [&] { batch->removeChild(named("b"), true); }, "c a"},
        {"a removed subtree joins again", [&] { batch->addChild(named("s"), 3); }, "c pos neg g s a"},
        {"a child leaves its batched parent", [&] { named("neg")->removeChild(named("g"), true); }, "c pos neg s a"},
        {"moving", [&] { named("c")->setPosition(40, 40); }, "c pos neg s a"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        step.edit();
        // The frame sorts the children and writes the quads; the checks below describe the state
        // after it.
        m_screen.drawFrame();
        EXPECT_EQ(step.order, order(batch));
        expectInStep(batch);
    }
    // No later step adds g again after it left neg, so it must have gone back to a quad of its
    // own.
    EXPECT_EQ(SpriteRenderMode::Quad, named("g")->getRenderMode()) << "a sprite out of the batch draws itself";
    EXPECT_EQ(-1, named("g")->getAtlasIndex());
    for (Sprite* s : made)
        s->release();
}

TEST_F(SpriteBatchNodeTest, TheAtlasGrowsByAThirdWhenFull)
{
    SpriteBatchNode* batch = batchInScene(0);
    EXPECT_EQ(29, batch->getTextureAtlas()->getCapacity()) << "a capacity below 1 means the default";
    std::vector<ssize_t> capacities;
    // capacities[i] is the capacity after i + 1 sprites. The expected values fit (29 + 1) * 4 / 3
    // = 40 and (40 + 1) * 4 / 3 = 54 in whole numbers, and growth comes only when a sprite finds
    // no room left.
    for (int i = 0; i < 41; ++i) {
        batch->addChild(sprite("s" + std::to_string(i)));
        capacities.push_back(batch->getTextureAtlas()->getCapacity());
    }
    EXPECT_EQ(29, capacities[28]);
    EXPECT_EQ(40, capacities[29]) << "the 30th sprite";
    EXPECT_EQ(54, capacities[40]) << "the 41st sprite";
    batch->reserveCapacity(20);
    EXPECT_EQ(54, batch->getTextureAtlas()->getCapacity()) << "reserving never shrinks";
    // An explicit request is met exactly, without the extra third.
    batch->reserveCapacity(100);
    EXPECT_EQ(100, batch->getTextureAtlas()->getCapacity());
    m_screen.drawFrame();
    // Shows that the quads of all 41 sprites survived each move to a larger atlas.
    expectInStep(batch);
}

TEST_F(SpriteBatchNodeTest, HiddenSpritesCollapseTheirQuadsAndTheirChildren)
{
    SpriteBatchNode* batch = batchInScene();
    Sprite* parent = sprite("parent", 20);
    Sprite* child = sprite("child", 4);
    batch->addChild(parent);
    parent->addChild(child);
    m_screen.drawFrame();
    // Copies, not references, because the frames below overwrite the sprites' quads.
    const V3F_C4B_T2F_Quad shownParent = parent->getQuad();
    const V3F_C4B_T2F_Quad shownChild = child->getQuad();
    // If the corner were zero already, the check for a collapsed quad would prove nothing.
    EXPECT_NE(0.0f, shownParent.tr.vertices.x);

    // With all four corners on one point the quad has no area and draws nothing, yet it keeps its
    // place in the atlas, so no other index has to move.
    auto collapsed = [](const V3F_C4B_T2F_Quad& q) {
        return q.tl.vertices == Vec3::ZERO && q.bl.vertices == Vec3::ZERO && q.tr.vertices == Vec3::ZERO &&
               q.br.vertices == Vec3::ZERO;
    };
    // Only the parent is hidden. The child's own flag stays set, and its quad at index 1 must
    // collapse all the same.
    parent->setVisible(false);
    m_screen.drawFrame();
    EXPECT_TRUE(collapsed(batch->getTextureAtlas()->getQuads()[0]));
    EXPECT_TRUE(collapsed(batch->getTextureAtlas()->getQuads()[1]));

    parent->setVisible(true);
    m_screen.drawFrame();
    // Showing the parent again must restore both quads to the last byte, colours and texture
    // coordinates included.
    EXPECT_EQ(0, std::memcmp(&shownParent, &batch->getTextureAtlas()->getQuads()[0], sizeof(shownParent)));
    EXPECT_EQ(0, std::memcmp(&shownChild, &batch->getTextureAtlas()->getQuads()[1], sizeof(shownChild)));
}

TEST_F(SpriteBatchNodeTest, SpritesLeavingTheBatchDrawThemselvesAgain)
{
    SpriteBatchNode* batch = batchInScene();
    Sprite* a = sprite("a");
    Sprite* b = sprite("b");
    // Removal takes away the hold the tree has on the sprites, and both are still examined
    // afterwards.
    a->retain();
    b->retain();
    batch->addChild(a);
    a->addChild(b);
    m_screen.drawFrame();
    // Makes sure b really was drawn by the batch; otherwise the change back to its own quad would
    // show nothing.
    ASSERT_EQ(SpriteRenderMode::BatchQuad, b->getRenderMode());

    // b is a child of a and not of the batch, so this also tests that the removal reaches further
    // down.
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(0, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_TRUE(batch->getDescendants().empty());
    for (Sprite* s : {a, b}) {
        EXPECT_EQ(nullptr, s->getBatchNode());
        EXPECT_EQ(nullptr, s->getTextureAtlas());
        EXPECT_EQ(-1, s->getAtlasIndex());
        EXPECT_EQ(SpriteRenderMode::Quad, s->getRenderMode());
        // Its own quad again, at its own origin.
        EXPECT_EQ(Vec3(0, 0, 0), s->getQuad().bl.vertices);
        // The size of the texture, measured from the sprite's own corner. Within the batch the
        // vertices had included the sprite's position.
        EXPECT_EQ(Vec3(8, 8, 0), s->getQuad().tr.vertices);
    }
    a->release();
    b->release();
}

TEST_F(SpriteBatchNodeTest, SpritesWithoutQuadsGoInByTheirAtlasIndex)
{
    SpriteBatchNode* batch = batchInScene();
    // "five" arrives last but belongs between four and seven, so the order must come from the
    // index and not from arrival.
    const std::pair<const char*, int> added[] = {{"two", 2}, {"four", 4}, {"seven", 7}, {"five", 5}};
    for (const auto& entry : added) {
        Sprite* s = sprite(entry.first);
        EXPECT_EQ(batch, batch->addSpriteWithoutQuad(s, entry.second, 0));
        EXPECT_EQ(entry.second, s->getAtlasIndex());
    }
    EXPECT_EQ("two four five seven", order(batch));
    EXPECT_EQ(0, batch->getTextureAtlas()->getTotalQuads()) << "the caller fills the quads";

    // Tile maps place quads without the tree.
    Sprite* tile = sprite("tile");
    // The batch does not become the sprite's parent, so the test keeps its own reference until the
    // last check.
    tile->retain();
    // Index 40 needs room for 41 quads. One growth step from 29 gives 40, which ends at index 39,
    // so a second step to 54 is needed.
    batch->insertQuadFromSprite(tile, 40);
    EXPECT_EQ(54, batch->getTextureAtlas()->getCapacity()) << "grown past the index";
    EXPECT_EQ(41, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(0, std::memcmp(&tile->getQuad(), &batch->getTextureAtlas()->getQuads()[40], sizeof(V3F_C4B_T2F_Quad)));
    EXPECT_EQ(nullptr, tile->getParent());
    EXPECT_EQ(4u, batch->getDescendants().size());
    tile->release();
}

TEST_F(SpriteBatchNodeTest, IndexHelpersFollowTheTree)
{
    SpriteBatchNode* batch = batchInScene();
    Sprite* a = sprite("a");
    Sprite* b = sprite("b");
    Sprite* c = sprite("c");
    batch->addChild(a, 0);
    batch->addChild(b, 1);
    batch->addChild(c, 2);
    b->addChild(sprite("b1"), -1);
    b->addChild(sprite("b2"), 2);
    // The frame settles the indices 0 to 4 in the order a, b1, b, b2, c, on which the numbers
    // below rest.
    m_screen.drawFrame();
    ASSERT_EQ("a b1 b b2 c", order(batch));

    // The highest index below b belongs to b2 and the lowest to b1, since its negative child is
    // drawn before b itself.
    EXPECT_EQ(3, batch->highestAtlasIndexInChild(b));
    EXPECT_EQ(1, batch->lowestAtlasIndexInChild(b));
    EXPECT_EQ(0, batch->atlasIndexForChild(a, 0));
    EXPECT_EQ(1, batch->atlasIndexForChild(b, 1)) << "after the previous sibling's subtree";
    // The subtree of b ends with b2 at 3, so c follows at 4.
    EXPECT_EQ(4, batch->atlasIndexForChild(c, 2));

    // A child placed in the tree by hand, as tile maps and labels do, between b1 and b2.
    Sprite* added = sprite("n");
    // Naming Node::addChild skips the sprite's own version, so the child is in the tree but not
    // among the batch's descendants.
    b->Node::addChild(added, 1);
    // The helper looks at neighbouring siblings, so the new child must first be moved between b1
    // at -1 and b2 at 2.
    b->sortAllChildren();
    // The sibling before it is negative and is drawn before b, so the new child comes right after
    // b itself: 2 + 1 = 3.
    EXPECT_EQ(3, batch->atlasIndexForChild(added, 1));

    // Rebuilt from scratch, the indices are the drawing order again.
    for (Sprite* s : batch->getDescendants())
        s->setAtlasIndex(-1);
    ssize_t next = 0;
    // Each call numbers one subtree and returns the next free index: a gives 1, the four sprites
    // of b give 5, and c gives 6. The sprite added by hand is counted too, because the walk
    // follows the tree.
    for (Node* child : batch->getChildren())
        next = batch->rebuildIndexInOrder(static_cast<Sprite*>(child), next);
    EXPECT_EQ(6, next);
    const std::pair<Sprite*, ssize_t> expected[] = {{a, 0}, {b, 2}, {added, 3}, {c, 5}};
    for (const auto& e : expected)
        EXPECT_EQ(e.second, e.first->getAtlasIndex()) << e.first->getName();
}

TEST_F(SpriteBatchNodeTest, RefusesWhatIsNotItsOwnSprite)
{
    // act gets a batch holding a and b and another one holding x; logged is a part of the message
    // to look for, not the whole of it.
    struct Case
    {
        const char* title;
        std::function<void(SpriteBatchNode*, SpriteBatchNode*)> act;
        const char* logged; // empty: nothing need be logged
    };
    const Case cases[] = {
        {"a node that is not a sprite", [](SpriteBatchNode* batch, SpriteBatchNode*) { batch->addChild(Node::create()); },
         "SpriteBatchNode::addChild: a batch takes only sprites"},
        {"a node below a batched sprite",
         [](SpriteBatchNode* batch, SpriteBatchNode*) {
             static_cast<Sprite*>(batch->getChildren().at(0))->addChild(Node::create());
         },
         "Sprite::addChild: a batch takes only sprites"},
        {"a sprite that has a parent",
         [](SpriteBatchNode* batch, SpriteBatchNode* other) { batch->addChild(other->getChildren().at(0)); },
         "the sprite already has a parent"},
        {"a child index past the children",
         [](SpriteBatchNode* batch, SpriteBatchNode*) { batch->removeChildAtIndex(2, true); },
         "removeChildAtIndex: index 2 outside the 2 children"},
        {"a negative child index",
         [](SpriteBatchNode* batch, SpriteBatchNode*) { batch->removeChildAtIndex(-1, true); },
         "index -1 outside"},
        {"another batch's sprite",
         [](SpriteBatchNode* batch, SpriteBatchNode* other) {
             batch->removeSpriteFromAtlas(static_cast<Sprite*>(other->getChildren().at(0)));
         },
         "removeSpriteFromAtlas: the sprite is not in this batch"},
        {"removing another batch's sprite as a child",
         [](SpriteBatchNode* batch, SpriteBatchNode* other) { batch->removeChild(other->getChildren().at(0), true); },
         ""},
        {"appending a sprite twice",
         [](SpriteBatchNode* batch, SpriteBatchNode*) {
             // Child 1 is b, which already has its quad. A second entry would put the descendants
             // out of step with the tree.
             batch->appendChild(static_cast<Sprite*>(batch->getChildren().at(1)));
         },
         "appendChild: the sprite is already in this batch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // New batches for each case, so damage done by one refused call cannot show up in the
        // next.
        SpriteBatchNode* batch = batchInScene();
        SpriteBatchNode* other = batchInScene();
        batch->addChild(sprite("a"));
        batch->addChild(sprite("b"));
        other->addChild(sprite("x"));
        m_screen.drawFrame();
        // Starts after the set-up, so it holds only what the refused call and the frame after it
        // log.
        test::LogCapture log;
        c.act(batch, other);
        // Drawing once more shows that the refused call left nothing behind that upsets the next
        // frame.
        m_screen.drawFrame();
        if (*c.logged) {
            EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        }
        // A refusal must leave both batches as they were, including the one whose sprite was
        // misused.
        EXPECT_EQ("a b", order(batch));
        EXPECT_EQ(2u, batch->getChildrenCount());
        EXPECT_EQ("x", order(other));
        expectInStep(batch);
        expectInStep(other);
        // Takes the batches out of the shared scene, so later cases do not draw them as well.
        batch->removeFromParent();
        other->removeFromParent();
    }
}

} // namespace
} // namespace gx
