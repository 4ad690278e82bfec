// Particle emitters: the random draws, emission against the rate and the total, removal of dead particles, the
// duration, both motion models with the flip, kept sizes and radii, pausing, clamped requests and auto-removal.
#include "gx/particles/particle_system.h"

#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "tests/particles/particle_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::OpenSystem;
using test::SeededRand;

// The draw as the bit pattern of a float in [2, 4) minus 3.
float drawByBits(uint32_t seed)
{
    // The 15 bits land in the top of the 23-bit mantissa under the exponent of 2.0, so
    // neighbouring results lie 1/16384 apart. Seed 0 gives 2 - 3 = -1, 0x4000 gives 3 - 3 = 0, and
    // 0x7FFF gives the largest value, 1 - 1/16384. Bit 15 of the seed has no effect.
    const uint32_t bits = 0x40000000u | ((seed & 0x7FFFu) << 8);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value - 3.0f;
}

TEST(ParticleRandom, SixteenBitSequenceOfAKnownSeed)
{
    uint32_t seed = 1;
    uint32_t expected = 1;
    for (int i = 0; i < 64; ++i) {
        // The product stays below 2^32 (65535 × 33797 is about 2.2 billion), so the reduction
        // modulo 65536 works on the exact value. From 1 the first step gives 33798, whose low 15
        // bits are 1030: a draw of 1030/16384 - 1, about -0.937.
        expected = (expected * 33797u + 1u) % 65536u;
        const float r = detail::particleRandom(seed);
        ASSERT_EQ(expected, seed) << "draw " << i;
        EXPECT_FLOAT_EQ(drawByBits(expected), r) << "draw " << i;
        EXPECT_GE(r, -1.0f);
        EXPECT_LE(r, 1.0f - 1.0f / 16384.0f);
    }
    seed = 1;
    // The comma operator sequences the draw before the read of seed, so the comparison sees the
    // advanced state.
    EXPECT_EQ(33798u, (detail::particleRandom(seed), seed));
    seed = 0x7FFF;
    detail::particleRandom(seed);
    // From the largest 15-bit seed the state moves on to 64508, above 0x7FFF: the sequence keeps
    // 16 bits although a draw uses 15 of them.
    EXPECT_EQ((0x7FFFu * 33797u + 1u) & 0xFFFFu, seed);
}

class ParticleSystemTest : public test::ParticleFixture
{
protected:
    // A gravity system with long-lived particles, no variances, at rest at the origin.
    OpenSystem* quietSystem(int total)
    {
        // make returns null for a total that the system refuses, and the result is used unchecked
        // here, so callers must pass an accepted total.
        OpenSystem* system = OpenSystem::make(total);
        // A life of 100 s outlasts the steps the tests take, so a particle dies only where a test
        // shortens its time to live or its life. No emission rate is set either: a test that wants
        // emission sets one or calls addParticles.
        system->setLife(100.0f);
        system->setDuration(ParticleSystem::DURATION_INFINITY);
        system->setPositionType(ParticleSystem::PositionType::EMITTER);
        return system;
    }
};

TEST_F(ParticleSystemTest, EmissionFollowsRateAndTotal)
{
    // Fixes the rand sequence for this test; the destructor reseeds with 1 when the test ends.
    SeededRand seeded(7);
    struct Case
    {
        const char* name;
        int total;
        float rate;
        std::vector<float> steps;
        int count;
        // The time left in the emit counter after the steps. At 100/s a particle costs 0.01 s, so
        // one second pays for ten and leaves 0.9. At 4/s a quarter second pays for exactly one and
        // leaves 0. The negative rate still collects its second but spends none of it.
        float counter;
    };
    const Case cases[] = {
        {"ten at 100/s in one second", 10, 100.0f, {1.0f}, 10, 0.9f},
        {"a full system's counter does not grow", 10, 100.0f, {1.0f, 1.0f, 1.0f}, 10, 0.9f},
        {"rate 0 never emits", 150, 0.0f, {1.0f, 5.0f}, 0, 0.0f},
        {"four at 4/s over a second in quarters", 10, 4.0f, {0.25f, 0.25f, 0.25f, 0.25f}, 4, 0.0f},
        {"a negative rate emits nothing", 10, -5.0f, {1.0f}, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSystem* system = quietSystem(c.total);
        system->setEmissionRate(c.rate);
        for (float dt : c.steps)
            system->update(dt);
        EXPECT_EQ(c.count, system->getParticleCount());
        EXPECT_NEAR(c.counter, system->getEmitCounter(), 1e-4f);
    }
    OpenSystem* fresh = OpenSystem::make(150);
    // make has already initialised this system with 150, so init runs a second time on the same
    // object. It must succeed again, keep the total at 150 and leave a default rate that emits
    // nothing.
    ASSERT_TRUE(fresh->init());
    EXPECT_EQ(150, fresh->getTotalParticles());
    fresh->update(1.0f);
    EXPECT_EQ(0, fresh->getParticleCount());
}

TEST_F(ParticleSystemTest, DeadParticlesMakeWayForTheLastLiveOnes)
{
    OpenSystem* system = quietSystem(8);
    system->addParticles(5);
    ASSERT_EQ(5, system->getParticleCount());
    // A reference to the system's own arrays: writes through it steer the next update, and later
    // reads see the slots after particles have been moved.
    ParticleData& d = system->data();
    // [dead, a, b, dead, dead], told apart by x.
    const float ttl[] = {0.0f, 5.0f, 6.0f, -1.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        d.timeToLive[i] = ttl[i];
        d.posx[i] = static_cast<float>(100 + i);
        d.posy[i] = 0.0f;
        // With no direction the particles stay where they are, so x still identifies them after
        // the 0.25 s step further down.
        d.modeA.dirX[i] = d.modeA.dirY[i] = 0.0f;
    }
    // A zero step ages nobody, so the times to live written above decide alone: 0 and -1 both
    // count as dead. The dead tail is dropped and b, the last live particle, fills slot 0 while a
    // keeps slot 1, so the order of the live ones is not preserved.
    system->update(0.0f);
    ASSERT_EQ(2, system->getParticleCount());
    EXPECT_FLOAT_EQ(102.0f, d.posx[0]) << "b moved into the first slot";
    EXPECT_FLOAT_EQ(101.0f, d.posx[1]);

    // A time to live that reaches exactly 0 is dead in that update.
    d.timeToLive[0] = 0.5f;
    // 0.25 - 0.25 is exactly 0 in floating point, so slot 1 tests the boundary itself, while slot
    // 0 keeps 0.25 s and survives.
    d.timeToLive[1] = 0.25f;
    system->update(0.25f);
    EXPECT_EQ(1, system->getParticleCount());
    EXPECT_FLOAT_EQ(102.0f, d.posx[0]);
}

TEST_F(ParticleSystemTest, DurationEndsEmissionAfterItIsExceeded)
{
    OpenSystem* system = quietSystem(100);
    system->setEmissionRate(1.0f);
    system->setDuration(2.0f);
    system->update(1.0f);
    system->update(1.0f);
    EXPECT_TRUE(system->isActive()) << "elapsed equal to the duration";
    EXPECT_FLOAT_EQ(2.0f, system->getElapsed());
    // Elapsed would reach 3, above the duration of 2, and that stops the system. Stopping leaves
    // elapsed at the duration and empties the emit counter, as the checks below read.
    system->update(1.0f);
    EXPECT_FALSE(system->isActive());
    EXPECT_FLOAT_EQ(2.0f, system->getElapsed());
    EXPECT_FLOAT_EQ(0.0f, system->getEmitCounter());
    const int count = system->getParticleCount();
    system->update(1.0f);
    EXPECT_EQ(count, system->getParticleCount()) << "no emission while inactive; the live ones go on";

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_FLOAT_EQ(0.0f, system->getElapsed());
    // The zero step lets the removal run without adding emission time; a full second at 1/s would
    // emit a new particle and hide the result.
    system->update(0.0f);
    EXPECT_EQ(0, system->getParticleCount()) << "reset kills the live particles at the next update";
}

TEST_F(ParticleSystemTest, GravityModeAccelerationsAndFlip)
{
    struct Case
    {
        const char* name;
        float x, y;
        float radial, tangential;
        Vec2 gravity;
        int flip;
        // The direction is updated before the position, and the position uses the new direction:
        // from (1, 0) at rest, a radial pull of 1 gives direction 1 and then x = 1 + 1 = 2. The
        // flip scales the movement and not the stored direction, so the last case keeps direction
        // (1, 0) but ends at x = 1 - 1 = 0.
        float dirX, dirY; // after one second
        float posX, posY;
    };
    const Case cases[] = {
        {"origin: no radial or tangential pull", 0, 0, 1, 1, Vec2(0, 0), 1, 0, 0, 0, 0},
        {"(3, 4) pulls along (0.6, 0.8)", 3, 4, 1, 0, Vec2(0, 0), 1, 0.6f, 0.8f, 3.6f, 4.8f},
        {"(1, 0) pulls along (1, 0)", 1, 0, 1, 0, Vec2(0, 0), 1, 1, 0, 2, 0},
        {"tangential is the radial turned left", 1, 0, 0, 2, Vec2(0, 0), 1, 0, 2, 1, 2},
        {"gravity adds", 0, 0, 0, 0, Vec2(0, -10), 1, 0, -10, 0, -10},
        {"flip -1 moves the other way on both axes", 1, 0, 1, 0, Vec2(0, 0), -1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSystem* system = quietSystem(4);
        system->setGravity(c.gravity);
        system->setYCoordFlipped(c.flip);
        // Emission writes the start values of slot 0, so it must come before the assignments below
        // or it would overwrite them.
        system->addParticles(1);
        ParticleData& d = system->data();
        d.posx[0] = c.x;
        d.posy[0] = c.y;
        d.modeA.dirX[0] = d.modeA.dirY[0] = 0.0f;
        d.modeA.radialAccel[0] = c.radial;
        d.modeA.tangentialAccel[0] = c.tangential;
        system->update(1.0f);
        EXPECT_NEAR(c.dirX, d.modeA.dirX[0], 1e-5f);
        EXPECT_NEAR(c.dirY, d.modeA.dirY[0], 1e-5f);
        EXPECT_NEAR(c.posX, d.posx[0], 1e-5f);
        EXPECT_NEAR(c.posY, d.posy[0], 1e-5f);
    }

    // Emitted with speed 10 at angle 0 and flip -1, a particle moving right moves left.
    OpenSystem* system = quietSystem(4);
    system->setSpeed(10.0f);
    system->setYCoordFlipped(-1);
    system->addParticles(1);
    system->update(1.0f);
    EXPECT_NEAR(-10.0f, system->data().posx[0], 1e-4f);
}

TEST_F(ParticleSystemTest, RadiusModeTurnsAroundTheSource)
{
    for (int flip : {1, -1}) {
        SCOPED_TRACE(flip);
        OpenSystem* system = quietSystem(4);
        // The mode has to be set before addParticles, because emission fills the radius fields,
        // which are read below, from it.
        system->setEmitterMode(ParticleSystem::Mode::RADIUS);
        system->setStartRadius(10.0f);
        system->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
        // A variance of 50 would show up as a random change of radius if the special end radius
        // did not take precedence over it.
        system->setEndRadiusVar(50.0f);
        system->setRotatePerSecond(90.0f);
        system->setYCoordFlipped(flip);
        system->addParticles(1);
        ParticleData& d = system->data();
        EXPECT_FLOAT_EQ(0.0f, d.modeB.deltaRadius[0]) << "end radius -1 keeps the start radius";
        system->update(1.0f);
        // Angle 0 + 90°: x = -cos(90°) × 10, y = -sin(90°) × 10 × flip.
        EXPECT_NEAR(0.0f, d.posx[0], 1e-4f) << "the flip leaves x alone";
        EXPECT_NEAR(-10.0f * static_cast<float>(flip), d.posy[0], 1e-4f);
        EXPECT_FLOAT_EQ(10.0f, d.modeB.radius[0]);
    }
}

TEST_F(ParticleSystemTest, StartValuesAndKeptSizes)
{
    SeededRand seeded(3);
    OpenSystem* system = quietSystem(20);
    system->setStartSize(12.0f);
    system->setStartSizeVar(4.0f);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->setEndSizeVar(100.0f);
    system->setStartColor(Color4F(0.5f, 0.5f, 0.5f, 1.0f));
    // Red is drawn from 0.5 ± 2, that is -1.5 to 2.5, so some draws need clamping. Green has no
    // variance, which makes its change per second exact.
    system->setStartColorVar(Color4F(2.0f, 0.0f, 0.0f, 0.0f));
    system->setEndColor(Color4F(0.0f, 0.0f, 0.0f, 0.0f));
    system->setLife(2.0f);
    system->setPosVar(Vec2(5.0f, 0.0f));
    // With a position variance of 5 and draws between -1 and 1, x falls between 35 and 45.
    system->setSourcePosition(Vec2(40.0f, 0.0f));
    system->addParticles(20);
    const ParticleData& d = system->getParticleData();
    for (int i = 0; i < 20; ++i) {
        EXPECT_FLOAT_EQ(0.0f, d.deltaSize[i]);
        EXPECT_GE(d.size[i], 8.0f);
        EXPECT_LE(d.size[i], 16.0f);
        EXPECT_GE(d.colorR[i], 0.0f) << "start colours are clamped";
        EXPECT_LE(d.colorR[i], 1.0f);
        EXPECT_FLOAT_EQ(-0.25f, d.deltaColorG[i]) << "(0 - 0.5) over 2 s";
        EXPECT_GE(d.posx[i], 35.0f);
        EXPECT_LE(d.posx[i], 45.0f);
    }
    const float size = d.size[3];
    // 1.5 s is less than the life of 2 s, so no particle is removed and slot 3 still holds the one
    // whose size was saved.
    system->update(1.5f);
    EXPECT_FLOAT_EQ(size, d.size[3]) << "end size -1 keeps the start size";
}

TEST_F(ParticleSystemTest, RequestsBeyondTheRoomAreClampedAndPausingBlocksThem)
{
    OpenSystem* system = quietSystem(6);
    system->addParticles(4);
    // Only two slots are free, so two of the hundred are added. The negative request below changes
    // nothing.
    system->addParticles(100);
    EXPECT_EQ(6, system->getParticleCount());
    EXPECT_TRUE(system->isFull());
    system->addParticles(-3);
    EXPECT_EQ(6, system->getParticleCount());

    OpenSystem* paused = quietSystem(6);
    paused->setEmissionRate(4.0f);
    paused->pauseEmissions();
    EXPECT_TRUE(paused->isPaused());
    paused->update(0.5f);
    EXPECT_EQ(0, paused->getParticleCount());
    EXPECT_NEAR(0.0f, paused->getEmitCounter(), 1e-5f) << "no backlog builds up while paused";
    paused->resumeEmissions();
    // Half a second at 4/s pays for two particles. Had the paused half second been saved up, there
    // would be four.
    paused->update(0.5f);
    EXPECT_EQ(2, paused->getParticleCount());

    // The base total never grows past the arrays.
    system->setTotalParticles(50);
    EXPECT_EQ(6, system->getTotalParticles());
    system->setTotalParticles(3);
    EXPECT_EQ(3, system->getTotalParticles());
}

TEST_F(ParticleSystemTest, TotalsOutsideSixteenBitQuadsAreRefused)
{
    const struct
    {
        int total;
        // A quad has four vertices, so 16384 quads use indices 0 to 65535, the whole 16-bit range,
        // and one more quad would pass it. 1 << 30 is a count whose fourfold wraps to 0 in 32
        // bits, so it must be refused before such a product is trusted.
        bool accepted;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {16384, true}, {16385, false}, {1 << 30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        ParticleSystem* system = ParticleSystem::createWithTotalParticles(c.total);
        EXPECT_EQ(c.accepted, system != nullptr);
    }
}

TEST_F(ParticleSystemTest, EmitterPositionFollowsThePositionType)
{
    Node* parent = Node::create();
    parent->setPosition(100.0f, 50.0f);
    OpenSystem* system = quietSystem(4);
    system->setPosition(10.0f, 20.0f);
    parent->addChild(system);
    system->setPositionType(ParticleSystem::PositionType::WORLD);
    // WORLD adds the parent's offset, (100 + 10, 50 + 20). PARENT gives the node's own position
    // and EMITTER gives zero.
    EXPECT_EQ(Vec2(110.0f, 70.0f), system->emitterPosition());
    system->setPositionType(ParticleSystem::PositionType::PARENT);
    EXPECT_EQ(Vec2(10.0f, 20.0f), system->emitterPosition());
    system->setPositionType(ParticleSystem::PositionType::EMITTER);
    EXPECT_EQ(Vec2(0.0f, 0.0f), system->emitterPosition());
}

TEST_F(ParticleSystemTest, EnteringAndLeavingTheSceneListsTheSystem)
{
    Scene* scene = Scene::create();
    m_screen.run(scene);
    OpenSystem* system = quietSystem(4);
    // Counted after the system is created, so the difference of one comes from entering the scene.
    // The list is shared by all systems, hence the comparison with a count taken before.
    const size_t before = ParticleSystem::getAllParticleSystems().size();
    scene->addChild(system);
    EXPECT_EQ(before + 1, ParticleSystem::getAllParticleSystems().size());
    EXPECT_TRUE(ParticleSystem::getAllParticleSystems().contains(system));
    system->setEmissionRate(100.0f);
    m_screen.drawFrame();
    EXPECT_GT(system->getParticleCount(), 0) << "the update is scheduled on entry";
    system->removeFromParent();
    EXPECT_EQ(before, ParticleSystem::getAllParticleSystems().size());
}

TEST_F(ParticleSystemTest, AutoRemoveTakesTheNodeOutWhenTheLastParticleDies)
{
    Scene* scene = Scene::create();
    m_screen.run(scene);
    Node* parent = Node::create();
    scene->addChild(parent);
    // The parent holds the only reference: the removal destroys the system inside its own update.
    auto* system = new OpenSystem();
    ASSERT_TRUE(system->initWithTotalParticles(4));
    system->setLife(0.5f);
    system->setAutoRemoveOnFinish(true);
    system->setPositionType(ParticleSystem::PositionType::EMITTER);
    parent->addChild(system);
    // Drops the reference from new once addChild has taken the parent's own.
    system->release();
    system->addParticles(3);
    // Ends emission but leaves the three particles alive; the removal needs both an inactive
    // system and no particles left.
    system->stopSystem();
    EXPECT_EQ(1u, parent->getChildrenCount());
    system->update(0.25f);
    EXPECT_EQ(1u, parent->getChildrenCount()) << "particles still live";
    // The remaining 0.25 s run out, the parent lets go and the system is destroyed. The pointer is
    // dangling from here on, so the checks ask the parent.
    system->update(0.5f);
    EXPECT_EQ(0u, parent->getChildrenCount());
    // Draws the scene once more to show that it still runs after a node was destroyed in its own
    // update.
    m_screen.drawFrame();

    // A system that never emitted stays.
    OpenSystem* idle = quietSystem(4);
    idle->setAutoRemoveOnFinish(true);
    parent->addChild(idle);
    // With an infinite duration and no emission the system stays active, so an empty particle list
    // alone does not remove it.
    idle->update(1.0f);
    EXPECT_EQ(parent, idle->getParent());
}

} // namespace
} // namespace gx
