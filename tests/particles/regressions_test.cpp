// Particle faults found while building: live particles lost by the removal walk, dead batch particles left drawn,
// an atlas handed to a batch node released twice, totals grown inside a batch writing past its atlas run, records
// sized by scripts beyond any system.
#include "gx/particles/particle_batch_node.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/autorelease_pool.h"
#include "tests/particles/particle_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

using test::OpenQuadSystem;

TEST(Regression, RemovalKeepsALiveParticleBeforeTrailingDeadOnes)
{
    test::ScreenDirector screen(64.0f, 64.0f);
    GX_REQUIRE_GL(screen.isValid());
    // [a, dead, dead]: walking the dead tail down past the dead slot moved a out of the live range.
    OpenQuadSystem* system = OpenQuadSystem::make(4);
    system->setPositionType(ParticleSystem::PositionType::EMITTER);
    system->putParticle(0, 7.0f, 0.0f, 1.0f, 0.0f, Color4F(1, 1, 1, 1));
    system->putParticle(1, 8.0f, 0.0f, 1.0f, 0.0f, Color4F(1, 1, 1, 1));
    system->putParticle(2, 9.0f, 0.0f, 1.0f, 0.0f, Color4F(1, 1, 1, 1));
    system->data().timeToLive[1] = 0.0f;
    system->data().timeToLive[2] = 0.0f;
    system->update(0.0f);
    ASSERT_EQ(1, system->getParticleCount());
    EXPECT_FLOAT_EQ(7.0f, system->data().posx[0]);
}

TEST(Regression, TrailingDeadBatchParticlesCollapse)
{
    test::ScreenDirector screen(64.0f, 64.0f);
    GX_REQUIRE_GL(screen.isValid());
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(nullptr, 10);
    OpenQuadSystem* system = OpenQuadSystem::make(4);
    batch->addChild(system);
    system->setPositionType(ParticleSystem::PositionType::EMITTER);
    for (int i = 0; i < 3; ++i)
        system->putParticle(i, 10.0f + static_cast<float>(i), 10.0f, 2.0f, 0.0f, Color4F(1, 1, 1, 1));
    system->update(0.0f);
    // The two last die together: both quads must stop showing, not only the one the walk met first.
    system->data().timeToLive[1] = 0.0f;
    system->data().timeToLive[2] = 0.0f;
    system->update(0.0f);
    ASSERT_EQ(1, system->getParticleCount());
    const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    for (int slot : {1, 2}) {
        SCOPED_TRACE(slot);
        EXPECT_FLOAT_EQ(0.0f, quads[slot].tr.vertices.x);
        EXPECT_FLOAT_EQ(0.0f, quads[slot].bl.vertices.y);
    }
    EXPECT_FLOAT_EQ(11.0f, quads[0].tr.vertices.x);
}

TEST(Regression, AnAtlasGivenToABatchNodeIsHeld)
{
    test::ScreenDirector screen(64.0f, 64.0f);
    GX_REQUIRE_GL(screen.isValid());
    // Stored without a reference, a script's atlas died with the pool and was released again by the node.
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(nullptr, 10);
    batch->retain();
    batch->setTextureAtlas(TextureAtlas::createWithTexture(nullptr, 30));
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(30, batch->getTextureAtlas()->getCapacity());
    batch->release();
}

TEST(Regression, AGrownTotalInsideABatchGetsItsOwnRun)
{
    test::ScreenDirector screen(64.0f, 64.0f);
    GX_REQUIRE_GL(screen.isValid());
    // The run kept its old length while the system emitted into the new one: past the atlas's end.
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(nullptr, 4);
    OpenQuadSystem* system = OpenQuadSystem::make(4);
    batch->addChild(system);
    system->setLife(10.0f);
    system->setTotalParticles(2000);
    system->setEmissionRate(100000.0f);
    system->update(0.1f);
    EXPECT_EQ(2000, system->getParticleCount());
    EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 2000);
    EXPECT_EQ(2000, batch->getTextureAtlas()->getTotalQuads());
}

TEST(Regression, ParticleRecordsRefuseCountsNoSystemHolds)
{
    // Scripts size records: a huge count reached the allocator 26 times and kept earlier arrays on refusal.
    ParticleData data;
    ASSERT_TRUE(data.init(8));
    for (int count : {0, -1, ParticleSystem::kMaxTotalParticles + 1, 0x7fffffff}) {
        EXPECT_FALSE(data.init(count)) << count;
        EXPECT_EQ(data.posx, nullptr) << count;
        EXPECT_EQ(data.atlasIndex, nullptr) << count;
    }
    EXPECT_TRUE(data.init(ParticleSystem::kMaxTotalParticles));
    EXPECT_EQ(data.getMaxCount(), static_cast<unsigned int>(ParticleSystem::kMaxTotalParticles));
}

} // namespace
} // namespace gx
