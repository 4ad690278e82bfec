// The eleven presets: their settings, the built-in texture decoded once per cache, the blend functions it leads
// to, the explosion's short burst, fixed-rate snow and rain, and additive presets drawing brighter.
#include "gx/particles/particle_examples.h"

#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/scene/scene.h"
#include "tests/particles/particle_test_support.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gx {
namespace {

// Adds nothing to the shared fixture beyond a name of its own. The tests combine one table-driven
// pass over the presets with single checks of caching, burst timing and brightness.
class ParticlePresetTest : public test::ParticleFixture
{
};

// One row of expectations for a preset. The two factories return the common base type, so a single
// loop can handle classes that otherwise share no creation function.
struct PresetCase
{
    const char* name;
    std::function<ParticleSystemQuad*()> create;
    std::function<ParticleSystemQuad*(int)> createWithTotal;
    int total;
    bool additive;
    float rate; // 0: total / life
    float duration;
};

// Builds a row from a preset type, which must offer create(), createWithTotalParticles() and
// kDefaultTotal. The default rate of 0 means that the rate is derived, and the default duration is
// -1.
template <typename T>
PresetCase presetCase(const char* name, bool additive, float rate = 0.0f, float duration = -1.0f)
{
    return {name, [] { return T::create(); }, [](int n) { return T::createWithTotalParticles(n); },
            T::kDefaultTotal, additive, rate, duration};
}

// The table is local to the function, so it is built on the first call and not during program
// start. The index is not checked and must stay below kPresetCount.
const PresetCase& presets(size_t i)
{
    static const PresetCase cases[] = {
        presetCase<ParticleFire>("fire", true),
        presetCase<ParticleFireworks>("fireworks", false),
        presetCase<ParticleSun>("sun", true),
        presetCase<ParticleGalaxy>("galaxy", true),
        presetCase<ParticleFlower>("flower", true),
        presetCase<ParticleMeteor>("meteor", true),
        presetCase<ParticleSpiral>("spiral", false),
        presetCase<ParticleExplosion>("explosion", false, 7000.0f, 0.1f),
        presetCase<ParticleSmoke>("smoke", false),
        presetCase<ParticleSnow>("snow", false, 10.0f),
        presetCase<ParticleRain>("rain", false, 20.0f),
    };
    return cases[i];
}
// Has to match the number of rows above: a larger value reads past the table, a smaller one leaves
// presets untested.
constexpr size_t kPresetCount = 11;

TEST_F(ParticlePresetTest, SettingsTextureAndBlending)
{
    const Size win = director()->getWinSize();
    // Fetched before the loop, so each preset can be compared with this very texture object and
    // not just with an equal copy.
    Texture2D* builtIn = ParticleSystem::getBuiltInTexture();
    ASSERT_NE(nullptr, builtIn);
    EXPECT_EQ(32, builtIn->getPixelsWide());
    EXPECT_EQ(32, builtIn->getPixelsHigh());
    EXPECT_EQ(builtIn, director()->getTextureCache()->getTextureForKey("/__firePngData"));
    for (size_t i = 0; i < kPresetCount; ++i) {
        const PresetCase& c = presets(i);
        SCOPED_TRACE(c.name);
        ParticleSystemQuad* system = c.create();
        ASSERT_NE(nullptr, system);
        EXPECT_EQ(c.total, system->getTotalParticles());
        EXPECT_EQ(builtIn, system->getTexture());
        EXPECT_EQ(c.additive, system->isBlendAdditive());
        // Whether the decoded image has premultiplied alpha decides the blending of the presets
        // that are not additive, so each outcome has its own expected pair.
        if (!c.additive && builtIn->hasPremultipliedAlpha()) {
            EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED.src, system->getBlendFunc().src);
            EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED.dst, system->getBlendFunc().dst);
        } else if (!c.additive) {
            EXPECT_EQ(770u, system->getBlendFunc().src);
            EXPECT_EQ(771u, system->getBlendFunc().dst);
        }
        EXPECT_FLOAT_EQ(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE, system->getEndSize());
        EXPECT_EQ(ParticleSystem::Mode::GRAVITY, system->getEmitterMode());
        EXPECT_FLOAT_EQ(c.duration, system->getDuration());
        // Explosion, snow and rain carry a fixed rate in the table. For the others, the rate must
        // let the full total be emitted within one lifespan.
        const float rate = c.rate != 0.0f ? c.rate : static_cast<float>(c.total) / system->getLife();
        EXPECT_FLOAT_EQ(rate, system->getEmissionRate());
        // Only x is compared here, because the height differs between presets: snow, for one,
        // starts above the window.
        EXPECT_GE(system->getPosition().x, win.width / 2.0f - 0.01f);
        EXPECT_LE(system->getPosition().x, win.width / 2.0f + 0.01f);

        ParticleSystemQuad* small = c.createWithTotal(50);
        ASSERT_NE(nullptr, small);
        EXPECT_EQ(50, small->getTotalParticles());
        // This holds for snow and rain. The explosion also has a fixed rate, but its positive
        // duration leaves it out.
        if (c.rate != 0.0f && c.duration < 0.0f) {
            EXPECT_FLOAT_EQ(c.rate, small->getEmissionRate()) << "a fixed rate whatever the total";
        }
        EXPECT_EQ(nullptr, c.createWithTotal(0));
    }
    auto* sun = ParticleSun::create();
    EXPECT_EQ(Vec2(win.width / 2.0f, win.height / 2.0f), sun->getPosition());
    auto* snow = ParticleSnow::create();
    EXPECT_EQ(Vec2(win.width / 2.0f, win.height + 10.0f), snow->getPosition());
    // Half the window's width to either side covers the full width, and zero in y keeps the flakes
    // on one line.
    EXPECT_EQ(Vec2(win.width / 2.0f, 0.0f), snow->getPosVar());
    EXPECT_EQ(Vec2(0.0f, -1.0f), snow->getGravity());
}

TEST_F(ParticlePresetTest, TheBuiltInTextureIsDecodedOncePerCache)
{
    // Dropping the cached texture forces a new decode. The recorder starts afterwards, so it
    // counts the uploads caused by the two presets: one for the first, none for the second.
    director()->getTextureCache()->removeTextureForKey("/__firePngData");
    test::GLCallRecorder recorder;
    ParticleFire* fire = ParticleFire::create();
    ParticleSmoke* smoke = ParticleSmoke::create();
    ASSERT_NE(nullptr, fire);
    ASSERT_NE(nullptr, smoke);
    EXPECT_EQ(fire->getTexture(), smoke->getTexture());
    EXPECT_EQ(1u, recorder.texImages().size());
}

TEST_F(ParticlePresetTest, ExplosionBurstsForATenthOfASecond)
{
    test::SeededRand seeded(11);
    ParticleExplosion* explosion = ParticleExplosion::create();
    // 7000 particles a second for 0.1 s make 700. The step goes past the duration, so the system
    // has also stopped emitting.
    explosion->update(0.2f);
    EXPECT_EQ(700, explosion->getParticleCount());
    EXPECT_FALSE(explosion->isActive());

    ParticleExplosion* tenth = ParticleExplosion::create();
    // A step exactly as long as the duration emits the same 700 but leaves the system active,
    // since it stops once the elapsed time exceeds the duration.
    tenth->update(0.1f);
    EXPECT_TRUE(tenth->isActive());
    EXPECT_EQ(700, tenth->getParticleCount());

    // Fireworks keep the position variance they had before a second init.
    ParticleFireworks* fireworks = ParticleFireworks::create();
    EXPECT_EQ(Vec2(0.0f, 0.0f), fireworks->getPosVar());
    fireworks->setPosVar(Vec2(5.0f, 6.0f));
    ASSERT_TRUE(fireworks->initWithTotalParticles(100));
    EXPECT_EQ(Vec2(5.0f, 6.0f), fireworks->getPosVar());
}

TEST_F(ParticlePresetTest, AdditivePresetsDrawBrighter)
{
    Scene* scene = Scene::create();
    m_screen.run(scene);
    int brightness[2] = {0, 0};
    for (int additive = 0; additive < 2; ++additive) {
        // The same seed in both passes produces the same particles, so blending is the only thing
        // that can change the brightness.
        test::SeededRand seeded(5);
        ParticleSun* sun = ParticleSun::create();
        sun->setBlendAdditive(additive == 1);
        scene->addChild(sun);
        sun->unscheduleUpdate();
        // Thirty steps of 1/30 s advance the sun by one second by hand, after its scheduled update
        // was switched off.
        for (int frame = 0; frame < 30; ++frame)
            sun->update(1.0f / 30.0f);
        m_screen.drawFrame();
        const auto pixel = test::readPixel(240, 160);
        brightness[additive] = pixel[0] + pixel[1] + pixel[2];
        // Otherwise the first sun would still be drawn in the second pass and add to its reading.
        sun->removeFromParent();
    }
    EXPECT_GT(brightness[0], 0) << "the sun shows";
    // The margin of 30 applies to the sum of three channels, so tiny rounding differences cannot
    // pass for additive blending.
    EXPECT_GT(brightness[1], brightness[0] + 30);
}

} // namespace
} // namespace gx
