/*
 * Runs SkeletonRenderer nodes on small rigs written to a temporary directory and checks loading,
 * data sharing, defaults, updates, bounding boxes and batching. Binary loads go through a shared
 * cache of skeleton data, JSON loads do not, so the cache tests take the cache's size at their
 * start and compare later sizes with it. Nodes are reference counted: a test releases the node it
 * made, or adds it to a scene that then keeps it alive. The data's own reference count shows how
 * many nodes still hold it. Atlas callbacks, event listeners and the main batch pool outlive
 * single nodes, which is why some tests reset them by hand.
 */
#include "gx/sinew/skeleton_renderer.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/slot.h"
#include "gx/events/event_dispatcher.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skeleton_batch.h"
#include "gx/renderer/renderer.h"
#include "gx/scene/scene.h"
#include "tests/sinew/skeleton_node_support.h"
#include "tests/support/sinew/plain_writer.h"

#include <GLES2/gl2.h>

namespace {

using gx::test::slotsRig;
using sinew::SkeletonRenderer;

class SinewSkeletonRenderer : public gx::test::SinewNodeTest
{
protected:
    /** Writes the plain binary form of text as rig.skel and answers its path. */
    std::string binaryRig(const std::string& text)
    {
        std::string error;
        const std::vector<unsigned char> bytes = gx::test::plainSkeletonFromJson(text, &error);
        // An expectation rather than an assertion: a fatal gtest assertion returns without a
        // value, which a function returning a string can't do. On failure an empty file is written
        // and the caller's load fails next.
        EXPECT_FALSE(bytes.empty()) << error;
        dir.write("rig.skel", std::string(bytes.begin(), bytes.end()));
        return dir.at("rig.skel");
    }

    // The caller owns the single reference from new and must release it. The atlas is fixed to
    // page.atlas, so two nodes differ in their cache entry only by path and scale. The node is
    // returned even when loading failed; its skeleton is then null.
    SkeletonRenderer* binaryNode(const std::string& path, float scale)
    {
        auto* node = new SkeletonRenderer();
        EXPECT_TRUE(node->initWithBinaryFile(path, dir.at("page.atlas"), scale));
        return node;
    }
};

TEST_F(SinewSkeletonRenderer, BinaryDataIsSharedPerFileAtlasAndScale)
{
    const std::string path = binaryRig(slotsRig(1));
    const size_t cached = SkeletonRenderer::getCachedSkeletonDataCount();
    SkeletonRenderer* first = binaryNode(path, 1.0f);
    SkeletonRenderer* second = binaryNode(path, 1.0f);
    SkeletonRenderer* half = binaryNode(path, 0.5f);
    snSkeletonData* data = first->getSkeleton()->data;
    EXPECT_EQ(second->getSkeleton()->data, data);
    // Two nodes hold this data; the half-scale node counts on its own data and adds nothing here.
    EXPECT_EQ(data->referenceCount, 2);
    EXPECT_NE(data->ownedAtlas, nullptr);
    EXPECT_NE(data->ownedAttachmentLoader, nullptr);
    EXPECT_NE(half->getSkeleton()->data, data) << "another scale reads its own data";
    // The bone lies at x 5 at full scale, so a scale of 0.5 gives 5 * 0.5 = 2.5, a value a float
    // holds exactly.
    EXPECT_EQ(half->getSkeleton()->data->bones[1]->x, 2.5f);
    // Three nodes but two entries, one for scale 1 and one for 0.5.
    EXPECT_EQ(SkeletonRenderer::getCachedSkeletonDataCount(), cached + 2);

    first->release();
    // The data may still be read here because the second node holds it. After that node's release
    // the pointer dangles and is not used again.
    EXPECT_EQ(data->referenceCount, 1);
    EXPECT_EQ(SkeletonRenderer::getCachedSkeletonDataCount(), cached + 2);
    second->release(); // frees the data with its atlas and loader (the leak checker sees the rest)
    EXPECT_EQ(SkeletonRenderer::getCachedSkeletonDataCount(), cached + 1);
    half->release();
    EXPECT_EQ(SkeletonRenderer::getCachedSkeletonDataCount(), cached);

    // The next load reads the file again.
    SkeletonRenderer* again = binaryNode(path, 1.0f);
    // A count of 1 shows a fresh entry. Comparing addresses would prove nothing, since the
    // allocator may hand out the freed block again.
    EXPECT_EQ(again->getSkeleton()->data->referenceCount, 1);
    again->release();
}

TEST_F(SinewSkeletonRenderer, JsonLoadsOwnTheirAtlasAndNeverEnterTheCache)
{
    const size_t cached = SkeletonRenderer::getCachedSkeletonDataCount();
    SkeletonRenderer* first = jsonNode(slotsRig(1));
    SkeletonRenderer* second = jsonNode(slotsRig(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->getSkeleton()->data, second->getSkeleton()->data);
    EXPECT_NE(first->getSkeleton()->data->ownedAtlas, nullptr);
    EXPECT_NE(first->getSkeleton()->data->ownedAttachmentLoader, nullptr);
    // Checked while both nodes are alive, so an entry that was added and later removed would show
    // as well.
    EXPECT_EQ(SkeletonRenderer::getCachedSkeletonDataCount(), cached);
    first->release();
    second->release();
}

// A game sets no atlas callbacks: the first node to open an atlas installs the engine's, so the page loads through
// the texture cache; callbacks a game set stay its own.
TEST_F(SinewSkeletonRenderer, AnAtlasOpensThroughTheEngineWhenNoCallbacksAreSet)
{
    // Callbacks belong to no atlas or node, so whatever an earlier load installed would still be
    // in force. Clearing all three recreates the state in which nothing was set.
    snAtlas_setCallbacks(snAtlasCallbacks{nullptr, nullptr, nullptr});
    SkeletonRenderer* node = jsonNode(slotsRig(1));
    ASSERT_NE(node, nullptr) << log.text();
    EXPECT_NE(node->getSkeleton()->data->ownedAtlas->pages->rendererObject, nullptr) << "the page has its texture";
    EXPECT_EQ(snAtlas_getCallbacks().readFile, &sinew::readSkeletonFile);
    node->release();

    const auto refuse = [](const char*, int*) -> char* { return nullptr; };
    // The reader alone is set and the other two stay null. That is enough to keep the engine's
    // reader out: the refusing one is called, the atlas can't be read and no node comes back.
    snAtlas_setCallbacks(snAtlasCallbacks{nullptr, nullptr, refuse});
    EXPECT_EQ(jsonNode(slotsRig(1)), nullptr);
    EXPECT_EQ(snAtlas_getCallbacks().readFile, refuse);
}

TEST_F(SinewSkeletonRenderer, FailedReadsMakeNoNodeAndCacheNothing)
{
    std::string error;
    const std::vector<unsigned char> bytes = gx::test::plainSkeletonFromJson(slotsRig(2), &error);
    // Half of a valid file: the reader starts on good data and runs out in the middle.
    dir.write("cut.skel", std::string(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));
    // This rig is valid, so its case fails because of the missing atlas alone.
    dir.write("rig.json", slotsRig(1));
    dir.write("bad.json", "{\"bones\": [");
    const size_t cached = SkeletonRenderer::getCachedSkeletonDataCount();
    struct Case {
        const char* skeleton;
        const char* atlas;
        bool binary;
    };
    for (const Case& c : {Case{"missing.json", "page.atlas", false}, Case{"bad.json", "page.atlas", false},
                          Case{"rig.json", "missing.atlas", false}, Case{"missing.skel", "page.atlas", true},
                          Case{"cut.skel", "page.atlas", true}, Case{"cut.skel", "missing.atlas", true}}) {
        SCOPED_TRACE(c.skeleton + std::string(" with ") + c.atlas);
        // Without the restart, a message from the case before could satisfy the search below.
        log.restart();
        if (c.binary) {
            // Initializing in two steps leaves a node to look at after the failure: it has no
            // skeleton and must still release cleanly. The JSON factory returns null instead.
            auto* node = new SkeletonRenderer();
            EXPECT_FALSE(node->initWithBinaryFile(dir.at(c.skeleton), dir.at(c.atlas), 1.0f));
            EXPECT_EQ(node->getSkeleton(), nullptr);
            node->release();
        } else {
            EXPECT_EQ(SkeletonRenderer::createWithFile(dir.at(c.skeleton), dir.at(c.atlas), 1.0f), nullptr);
        }
        EXPECT_NE(log.text().find(c.binary ? "is not loaded" : "not loaded"), std::string::npos) << log.text();
        EXPECT_EQ(SkeletonRenderer::getCachedSkeletonDataCount(), cached);
    }
}

TEST_F(SinewSkeletonRenderer, InitializeGivesTheDefaultsAndTheSetupPose)
{
    SkeletonRenderer* node = jsonNode(slotsRig(1));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(node->getBlendFunc().dst, static_cast<GLenum>(0x0303));
    EXPECT_TRUE(node->isOpacityModifyRGB());
    // No update has run yet, so the 5 can only come from the initialization.
    EXPECT_EQ(node->findBone("arm")->worldX, 5.0f) << "world transforms computed";
    EXPECT_FALSE(node->isTwoColorTint());
    node->setTwoColorTint(true);
    EXPECT_TRUE(node->isTwoColorTint());
    node->setTwoColorTint(false);
    EXPECT_FALSE(node->isTwoColorTint());

    EXPECT_TRUE(node->setSkin("default"));
    EXPECT_FALSE(node->setSkin("unknown"));
    EXPECT_TRUE(node->setSkin(std::string()));
    node->release();
}

TEST_F(SinewSkeletonRenderer, UpdateAdvancesOnlyAnOwnedSkeleton)
{
    SkeletonRenderer* owner = jsonNode(slotsRig(1));
    ASSERT_NE(owner, nullptr);
    owner->setTimeScale(2.0f);
    owner->update(0.25f);
    // The step is multiplied by the time scale: 0.25 * 2 = 0.5.
    EXPECT_FLOAT_EQ(owner->getSkeleton()->time, 0.5f);

    snSkeletonData* data = owner->getSkeleton()->data;
    snSkeletonData_retain(data); // the borrowing node adopts this reference
    snSkeleton* skeleton = snSkeleton_create(data);
    auto* borrower = new SkeletonRenderer();
    ASSERT_TRUE(borrower->initWithSkeleton(skeleton, false));
    borrower->update(0.25f);
    EXPECT_EQ(skeleton->time, 0.0f);
    // The borrower goes first because it still points at the skeleton. The owner goes last: its
    // reference keeps the data alive while the skeleton built on it is disposed of.
    borrower->release();
    snSkeleton_dispose(skeleton); // the borrower left it to us
    owner->release();
}

TEST_F(SinewSkeletonRenderer, BoundingBoxesStayUprightWhenMirrored)
{
    SkeletonRenderer* node = jsonNode(slotsRig(2));
    ASSERT_NE(node, nullptr);
    node->setPosition(50, 40);
    struct Case {
        float scaleX, scaleY;
        gx::Rect box;
    };
    // Regions span x -5 … 5 and 95 … 105, y -5 … 5.
    for (const Case& c : {Case{1, 1, gx::Rect(45, 35, 110, 10)}, Case{-1, 1, gx::Rect(-55, 35, 110, 10)},
                          Case{2, -1, gx::Rect(40, 35, 220, 10)}}) {
        // Scaling happens about the node's position (50, 40). With x scale -1 the span -5 … 105
        // becomes 50 - 105 = -55 to 50 + 5 = 55, so origin and width must be taken from the sorted
        // edges. With 2 it runs from 40 to 260, a width of 220.
        node->setScaleX(c.scaleX);
        node->setScaleY(c.scaleY);
        const gx::Rect box = node->getBoundingBox();
        EXPECT_FLOAT_EQ(box.origin.x, c.box.origin.x) << c.scaleX;
        EXPECT_FLOAT_EQ(box.origin.y, c.box.origin.y) << c.scaleX;
        EXPECT_FLOAT_EQ(box.size.width, c.box.size.width) << c.scaleX;
        EXPECT_FLOAT_EQ(box.size.height, c.box.size.height) << c.scaleX;
    }
    node->setSkin(std::string()); // nothing changes the shown attachments
    for (int i = 0; i < node->getSkeleton()->slotsCount; ++i)
        node->getSkeleton()->slots[i]->attachment = nullptr;
    // With no vertices to measure, the box shrinks to a point at the node's position.
    const gx::Rect empty = node->getBoundingBox();
    EXPECT_EQ(empty.origin, gx::Vec2(50, 40));
    EXPECT_EQ(empty.size.width, 0.0f);
    EXPECT_EQ(empty.size.height, 0.0f);
    node->release();
}

TEST_F(SinewSkeletonRenderer, ANodeWithoutSkeletonDrawsNothing)
{
    SkeletonRenderer* node = SkeletonRenderer::create();
    ASSERT_NE(node, nullptr);
    node->setPosition(10, 20);
    gx::Scene* scene = gx::Scene::create();
    scene->addChild(node);
    screen.run(scene);
    // Running the scene, updating and measuring must all cope with a null skeleton.
    node->update(1.0f);
    EXPECT_EQ(node->getBoundingBox().origin, gx::Vec2(10, 20));
    EXPECT_EQ(node->getBoundingBox().size.width, 0.0f);
}

TEST_F(SinewSkeletonRenderer, EveryFrameEmptiesTheMainPoolAlsoAfterARestart)
{
    gx::Scene* scene = gx::Scene::create();
    SkeletonRenderer* node = jsonNode(slotsRig(3));
    ASSERT_NE(node, nullptr);
    scene->addChild(node);
    // The scene now holds the node, so the pointer stays usable for the rest of the test.
    node->release();
    screen.run(scene);
    sinew::BatchThreadPool* main = sinew::BatchThreadPool::getMainPool();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(node->getLastVisitedFrame() + 1, screen.director()->getTotalFrames()) << "counted after the visit";
    // Called outside a frame, so the commands stay counted until the next frame ends. Three slots
    // take three commands; a larger number would mean the frame before had left some behind.
    node->renderSkeleton(screen.renderer(), gx::Mat4::IDENTITY, 0);
    EXPECT_EQ(main->getCommandsUsed(), 3u);
    screen.drawFrame();
    EXPECT_EQ(main->getCommandsUsed(), 0u);

    // A reset removes every listener; the next node's set-up registers them again, once.
    screen.director()->getEventDispatcher()->dispatchCustomEvent("director_reset");
    screen.director()->getEventDispatcher()->removeAllEventListeners();
    SkeletonRenderer::destroyScratchBuffers();
    // Creating this node is what brings the listeners back. Without them the pool would keep its
    // commands after the frame drawn below.
    SkeletonRenderer* later = jsonNode(slotsRig(1));
    ASSERT_NE(later, nullptr);
    scene->addChild(later);
    later->release();
    node->renderSkeleton(screen.renderer(), gx::Mat4::IDENTITY, 0);
    screen.drawFrame();
    EXPECT_EQ(main->getCommandsUsed(), 0u);
    EXPECT_GT(node->getBoundingBox().size.width, 0.0f) << "the scratch buffer is made again on demand";
}

} // namespace
