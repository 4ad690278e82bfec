// Particle batch nodes: atlas runs through additions, reorders and removals, collapsed dead particles, totals
// changed inside the batch, one batch command for every system, drawn pixels, the atlas's ownership and refusals.
#include "gx/particles/particle_batch_node.h"

#include "gx/particles/particle_system_quad.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "tests/particles/particle_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::OpenQuadSystem;

// Fixture for the batch tests. It supplies a white 16x16 texture and a way to tell systems apart
// inside the shared atlas: marked() stores a chosen number as the u coordinate of a system's
// quads, and markAt() reads it back at an atlas position. Tests can therefore compare the index a
// system reports with the quad data that really lies there, which catches an index updated without
// its quads moving.
class ParticleBatchNodeTest : public test::ParticleFixture
{
protected:
    void SetUp() override
    {
        test::ParticleFixture::SetUp();
        // A stop inside the base SetUp returns from that function alone, so without this check the
        // code below would run on a half-built fixture.
        if (gx::test::setUpStopped())
            return;
        const std::vector<unsigned char> pixels(16 * 16 * 4, 255);
        auto* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 16, 16, 8);
        // The cache turns the image into a texture under this key. The test then gives up its own
        // reference to the image, which it owns because of the plain new.
        m_texture = director()->getTextureCache()->addImage(image, "batch_white16");
        image->release();
    }

    // A system whose quads carry u = mark, so the atlas shows whose quad is where.
    OpenQuadSystem* marked(int total, float mark)
    {
        // The rectangle has zero width, so the left and right edges share one u. With mark 0.25 it
        // starts at x = 4, and 4 / 16 gives u = 0.25 again.
        OpenQuadSystem* system = OpenQuadSystem::make(total);
        system->setTextureWithRect(m_texture, Rect(mark * 16.0f, 0.0f, 0.0f, 16.0f));
        return system;
    }

    // The quad number counts from the start of the whole atlas, not from the start of one system's
    // run, and must lie within the atlas's capacity.
    static float markAt(ParticleBatchNode* batch, int quad)
    {
        return batch->getTextureAtlas()->getQuads()[quad].bl.texCoords.u;
    }

    Texture2D* m_texture = nullptr;
};

TEST_F(ParticleBatchNodeTest, AtlasRunsFollowTheChildOrder)
{
    // Room for 10 quads is far less than the 180 added below, so the additions have to enlarge the
    // atlas and keep the quads already in it.
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(m_texture, 10);
    OpenQuadSystem* a = marked(100, 0.25f);
    OpenQuadSystem* b = marked(50, 0.5f);
    OpenQuadSystem* c = marked(30, 0.75f);
    batch->addChild(a, 0);
    batch->addChild(b, 0);
    // The lower z order puts c ahead of the two systems added earlier, so their runs shift by 30:
    // c has 0 to 29, a 30 to 129 and b 130 to 179. Equal z orders keep the order of addition.
    batch->addChild(c, -1);
    EXPECT_EQ(0, c->getAtlasIndex());
    EXPECT_EQ(30, a->getAtlasIndex());
    EXPECT_EQ(130, b->getAtlasIndex());
    EXPECT_EQ(180, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 180) << "the atlas grew";
    EXPECT_FLOAT_EQ(0.75f, markAt(batch, 0));
    EXPECT_FLOAT_EQ(0.75f, markAt(batch, 29));
    EXPECT_FLOAT_EQ(0.25f, markAt(batch, 30));
    EXPECT_FLOAT_EQ(0.5f, markAt(batch, 179));
    ASSERT_EQ(3u, batch->getChildrenCount());
    EXPECT_EQ(c, batch->getChildren().at(0));

    // Moving c to the end changes all three runs: a 0 to 99, b 100 to 149, c 150 to 179. The marks
    // check that the quads moved together with the indices.
    batch->reorderChild(c, 5);
    EXPECT_EQ(0, a->getAtlasIndex());
    EXPECT_EQ(100, b->getAtlasIndex());
    EXPECT_EQ(150, c->getAtlasIndex());
    EXPECT_EQ(c, batch->getChildren().at(2));
    EXPECT_FLOAT_EQ(0.25f, markAt(batch, 0));
    EXPECT_FLOAT_EQ(0.5f, markAt(batch, 100));
    EXPECT_FLOAT_EQ(0.75f, markAt(batch, 150));
    EXPECT_FLOAT_EQ(0.75f, markAt(batch, 179));
    batch->sortAllChildren();
    EXPECT_EQ(c, batch->getChildren().at(2)) << "a later sort keeps the order";

    // Taking out 100 quads at the front pulls both later runs down by 100 and leaves 50 + 30 = 80
    // in use.
    batch->removeChild(a, true);
    EXPECT_EQ(0, b->getAtlasIndex());
    EXPECT_EQ(50, c->getAtlasIndex());
    EXPECT_EQ(80, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_FLOAT_EQ(0.5f, markAt(batch, 0));
    EXPECT_FLOAT_EQ(0.75f, markAt(batch, 50));
    // The slots freed at the tail, 80 to 179, must be zero in every byte. Stale quads there could
    // show up again when the total grows.
    const V3F_C4B_T2F_Quad zero{};
    for (int i = 80; i < 180; ++i)
        ASSERT_EQ(0, std::memcmp(&zero, &batch->getTextureAtlas()->getQuads()[i], sizeof(zero))) << "quad " << i;

    // Two children remain, so index 7 is out of range and the call must change nothing.
    batch->removeChildAtIndex(7, true);
    EXPECT_EQ(2u, batch->getChildrenCount());
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(0, batch->getTextureAtlas()->getTotalQuads());
}

TEST_F(ParticleBatchNodeTest, DeadParticlesCollapseAndLiveOnesWriteTheirSlots)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(m_texture, 50);
    // This system takes quads 0 to 9, so the one under test starts at 10. That is where the "10 +"
    // in the indices below comes from.
    OpenQuadSystem* first = marked(10, 0.1f);
    OpenQuadSystem* system = marked(6, 0.2f);
    batch->addChild(first);
    batch->addChild(system);
    system->setPosition(100.0f, 50.0f);
    system->setPositionType(ParticleSystem::PositionType::EMITTER);
    for (int i = 0; i < 4; ++i)
        system->putParticle(i, static_cast<float>(i * 10), 0.0f, 2.0f, 0.0f, Color4F(1, 0, 0, 1));
    // A step of zero seconds writes the quads without moving time on. Particle 2 then has its
    // right edge at 100 (system) + 20 (particle) + 1 (half its size) = 121.
    system->update(0.0f);
    TextureAtlas* atlas = batch->getTextureAtlas();
    // This pointer is kept for the whole test. It stays valid because the 16 quads fit the
    // capacity of 50, so the atlas has no need to reallocate.
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    EXPECT_FLOAT_EQ(100.0f + 20.0f + 1.0f, quads[10 + 2].tr.vertices.x) << "offset by the system's position";
    EXPECT_FLOAT_EQ(51.0f, quads[10 + 2].tr.vertices.y);

    // Particle 1 dies: its slot collapses, the last particle takes its place in the arrays but keeps its quad.
    system->data().timeToLive[1] = 0.0f;
    system->update(0.0f);
    EXPECT_EQ(3, system->getParticleCount());
    EXPECT_FLOAT_EQ(0.0f, quads[10 + 1].tr.vertices.x);
    EXPECT_EQ(Color4B(255, 0, 0, 255), quads[10 + 1].tr.colors) << "colour stays";
    // The data of particle 3 now sits at array index 1, yet its quad stays in slot 3: 100 + 30 + 1
    // = 131.
    EXPECT_FLOAT_EQ(131.0f, quads[10 + 3].tr.vertices.x) << "particle 3 still writes slot 3";
    // The two slot numbers are swapped, not overwritten, so each slot still belongs to exactly one
    // array entry and a later particle can reuse slot 1.
    EXPECT_EQ(3u, system->data().atlasIndex[1]);
    EXPECT_EQ(1u, system->data().atlasIndex[3]) << "the freed slot waits at the end of the pool";

    batch->disableParticle(10 + 0);
    EXPECT_FLOAT_EQ(0.0f, quads[10].bl.vertices.x);
    EXPECT_FLOAT_EQ(0.0f, quads[10].tr.vertices.y);
    // Positions below zero or past the end of the atlas are ignored, and the total stays at 10 +
    // 6.
    batch->disableParticle(-1);
    batch->disableParticle(1 << 20);
    EXPECT_EQ(16, atlas->getTotalQuads());
}

TEST_F(ParticleBatchNodeTest, TotalChangesInsideTheBatchResizeTheRun)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(m_texture, 20);
    OpenQuadSystem* a = marked(10, 0.25f);
    OpenQuadSystem* b = marked(10, 0.5f);
    batch->addChild(a);
    batch->addChild(b);
    a->setLife(1.0f);
    // Shrinking a from 10 to 4 moves b from 10 to 4 and leaves 14 quads. The emission rate follows
    // as total over life, 4 / 1 = 4.
    a->setTotalParticles(4);
    EXPECT_EQ(4, b->getAtlasIndex());
    EXPECT_EQ(14, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_FLOAT_EQ(0.5f, markAt(batch, 4)) << "the next run moved down";
    EXPECT_FLOAT_EQ(4.0f, a->getEmissionRate());

    // 300 + 10 quads exceed the atlas's 20, so it has to grow while b's run moves from 4 to 300.
    a->setTotalParticles(300);
    EXPECT_EQ(300, a->getTotalParticles());
    EXPECT_EQ(300, b->getAtlasIndex());
    EXPECT_EQ(310, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_FLOAT_EQ(0.5f, markAt(batch, 300));
    EXPECT_FLOAT_EQ(1.0f, batch->getTextureAtlas()->getQuads()[299].tr.texCoords.u)
        << "the grown run shows the system's whole texture";
    a->setPositionType(ParticleSystem::PositionType::EMITTER);
    // At 10000 a second, half a second asks for 5000 particles. Emission must stop at 300, because
    // quad 300 is already the first one of b.
    a->setEmissionRate(10000.0f);
    a->update(0.5f);
    EXPECT_EQ(300, a->getParticleCount());
    EXPECT_FLOAT_EQ(0.5f, markAt(batch, 300)) << "a full run does not spill into the next";
}

TEST_F(ParticleBatchNodeTest, OneBatchCommandDrawsEverySystem)
{
    Scene* scene = Scene::create();
    m_screen.run(scene);
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(m_texture, 100);
    scene->addChild(batch);
    const float xs[] = {60.0f, 240.0f, 420.0f};
    std::vector<OpenQuadSystem*> systems;
    for (float x : xs) {
        OpenQuadSystem* system = OpenQuadSystem::make(4);
        system->setPositionType(ParticleSystem::PositionType::EMITTER);
        batch->addChild(system);
        // Without the scheduled update, drawing a frame cannot age the particle placed by hand.
        system->unscheduleUpdate();
        system->setPosition(x, 160.0f);
        system->putParticle(0, 0.0f, 0.0f, 10.0f, 0.0f, Color4F(0, 1, 0, 1));
        system->update(0.0f);
        systems.push_back(system);
    }
    Renderer* renderer = m_screen.renderer();
    // Counting restarts here, so the figure below covers this one visit. The three systems share
    // an atlas and must come out as a single batch.
    renderer->clearDrawStats();
    batch->visit(renderer, Mat4(), 0);
    renderer->render();
    EXPECT_EQ(1u, renderer->getDrawnBatches());

    m_screen.drawFrame();
    for (float x : xs) {
        SCOPED_TRACE(x);
        EXPECT_EQ(255, test::readPixel(static_cast<int>(x), 160)[1]);
    }
    // Each quad is 10 wide, so the point midway between the first two systems has to stay dark.
    EXPECT_EQ(0, test::readPixel(150, 160)[1]);

    // A dead particle's collapsed quad draws nothing.
    systems[1]->data().timeToLive[0] = 0.0f;
    systems[1]->update(0.0f);
    m_screen.drawFrame();
    EXPECT_EQ(0, test::readPixel(240, 160)[1]);
    EXPECT_EQ(255, test::readPixel(60, 160)[1]);
}

TEST_F(ParticleBatchNodeTest, TheAtlasIsHeldAndChildrenOutliveTheBatch)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(m_texture, 10);
    // The pool is drained further down, and the batch needs this reference to survive that.
    batch->retain();
    TextureAtlas* replacement = TextureAtlas::createWithTexture(m_texture, 40);
    const unsigned int before = replacement->getReferenceCount();
    TextureAtlas* original = batch->getTextureAtlas();
    // Holding the old atlas makes its count readable after the swap. A count of 1 means that this
    // reference is the last one left.
    original->retain();
    batch->setTextureAtlas(replacement);
    EXPECT_EQ(before + 1, replacement->getReferenceCount());
    EXPECT_EQ(1u, original->getReferenceCount()) << "the old atlas was let go";
    original->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(40, batch->getTextureAtlas()->getCapacity()) << "still alive after the pool drained";

    OpenQuadSystem* kept = OpenQuadSystem::make(5);
    kept->retain();
    batch->addChild(kept);
    // This drops the batch's last reference. Its destruction must detach the child and give it
    // back quads of its own, or the update below would write through a dead atlas.
    batch->release();
    EXPECT_EQ(nullptr, kept->getBatchNode());
    EXPECT_EQ(nullptr, kept->getParent());
    ASSERT_NE(nullptr, kept->getQuads());
    kept->putParticle(0, 1.0f, 1.0f, 2.0f, 0.0f, Color4F(1, 1, 1, 1));
    kept->update(0.0f);
    kept->release();
}

TEST_F(ParticleBatchNodeTest, AFinishedSystemLeavesTheBatchFromItsOwnUpdate)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(m_texture, 20);
    OpenQuadSystem* before = marked(5, 0.1f);
    batch->addChild(before);
    // The batch holds the only reference to the finishing system.
    auto* finishing = new OpenQuadSystem();
    ASSERT_TRUE(finishing->initWithTotalParticles(6));
    batch->addChild(finishing);
    finishing->release();
    OpenQuadSystem* after = marked(4, 0.9f);
    batch->addChild(after);
    finishing->setAutoRemoveOnFinish(true);
    finishing->putParticle(0, 1.0f, 1.0f, 2.0f, 0.0f, Color4F(1, 1, 1, 1));
    finishing->data().timeToLive[0] = 0.1f;
    // The single particle has 0.1 s left and the step is 0.2 s, so the system finishes and removes
    // itself while its own update is running. The batch held the last reference, so the pointer
    // must not be used after this call.
    finishing->update(0.2f);
    ASSERT_EQ(2u, batch->getChildrenCount());
    // The run of 6 is gone: the last system moves from 11 to 5, and 5 + 4 quads remain.
    EXPECT_EQ(5, after->getAtlasIndex());
    EXPECT_EQ(9, batch->getTextureAtlas()->getTotalQuads());
    EXPECT_FLOAT_EQ(0.9f, markAt(batch, 5)) << "the following run moved down";
}

TEST_F(ParticleBatchNodeTest, RefusedChildren)
{
    test::LogCapture logs;
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(m_texture, 10);
    batch->addChild(Sprite::createWithTexture(m_texture));
    EXPECT_EQ(0u, batch->getChildrenCount());
    EXPECT_NE(std::string::npos, logs.text().find("only particle systems"));

    OpenQuadSystem* placed = OpenQuadSystem::make(5);
    // A system that already has a parent must be refused, not taken away from it.
    Node::create()->addChild(placed);
    batch->addChild(placed);
    EXPECT_EQ(0u, batch->getChildrenCount());

    batch->addChild(OpenQuadSystem::make(16000));
    // Four vertices per quad and 65536 index values allow 16384 quads. 16000 fit, 17000 do not.
    batch->addChild(OpenQuadSystem::make(1000));
    EXPECT_EQ(1u, batch->getChildrenCount()) << "16-bit indices reach 16384 quads";
    EXPECT_NE(std::string::npos, logs.text().find("do not fit"));

    // The systems in these three calls are not children. Reordering or removing a stranger does
    // nothing, and the insertion fails on its index, since 16003 quads would still fit.
    batch->reorderChild(OpenQuadSystem::make(3), 4);
    batch->removeChild(OpenQuadSystem::make(3), true);
    batch->insertChild(OpenQuadSystem::make(3), 1 << 20);
    EXPECT_EQ(16000, batch->getTextureAtlas()->getTotalQuads());
}

} // namespace
} // namespace gx
