/*
 * Configures the ready-made emitters from one table of settings. Each class's
 * initWithTotalParticles first runs the quad system's own init, which fixes the particle count,
 * and only then has applyPreset write one row of kPresets through the setters; the emission rate
 * is derived from that count, so the order matters. The create functions hand a new object and an
 * init function to detail::finishCreate. Rows are picked by plain index, so a row inserted in the
 * middle shifts the ones after it.
 */
#include "gx/particles/particle_examples.h"

#include "gx/base/create_ref.h"
#include "gx/director/director.h"

#include <new>
#include <optional>

namespace gx {

namespace {

// One preset's settings; an empty optional leaves the system's value as it is.
struct Preset
{
    // Compared with the elapsed time in update(): 0.1 stops the explosion's emission after a tenth
    // of a second, while kForever switches that test off.
    float duration;
    Vec2 gravity;
    float speed, speedVar;
    // Each acceleration and its variance go together: applyPreset tests only the first and then
    // reads both, so a row must fill both or neither.
    std::optional<float> radialAccel, radialAccelVar;
    std::optional<float> tangentialAccel, tangentialAccelVar;
    // Degrees: 90 sends particles towards growing y, -90 towards shrinking y, as snow and rain do
    // from the top edge.
    float angle, angleVar;
    // Position as fractions of the window plus an offset in points.
    Vec2 positionOfWindow, positionOffset;
    // Position variance as a fraction of the window width plus points; empty: untouched.
    std::optional<Vec2> posVar;
    // Read only when posVar is set; it widens x alone.
    float posVarOfWidth;
    float life, lifeVar;
    float startSize, startSizeVar;
    // Emission: total / rateDivisor, or the fixed rate when it is set.
    float rateDivisor;
    // When set, rateDivisor is not read and the rate no longer follows the particle count.
    std::optional<float> fixedRate;
    bool additive;
    Color4F startColor, startColorVar, endColor, endColorVar;
};

constexpr float kForever = ParticleSystem::DURATION_INFINITY;
const std::optional<float> kKeep;

// Marks a value as set, which keeps opt(0.0f), a zero that is written, apart from kKeep, where
// nothing is written.
constexpr std::optional<float> opt(float value)
{
    return value;
}

// Writes one row into a system whose init has succeeded. additiveFirst picks the moment of the
// blend choice: before the texture, ignoring the row's flag, or after it, using the flag.
bool applyPreset(ParticleSystemQuad* system, const Preset& p, bool additiveFirst)
{
    // The additive pair can be set before the texture because ParticleSystem::updateBlendFunc
    // rewrites only the premultiplied pair.
    if (additiveFirst)
        system->setBlendAdditive(true);
    system->setDuration(p.duration);
    system->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    system->setGravity(p.gravity);
    system->setSpeed(p.speed);
    system->setSpeedVar(p.speedVar);
    if (p.radialAccel) {
        system->setRadialAccel(*p.radialAccel);
        system->setRadialAccelVar(*p.radialAccelVar);
    }
    if (p.tangentialAccel) {
        system->setTangentialAccel(*p.tangentialAccel);
        system->setTangentialAccelVar(*p.tangentialAccelVar);
    }
    system->setAngle(p.angle);
    system->setAngleVar(p.angleVar);
    // The window size is read once, here, so a later resize does not move the emitter. In a 960 by
    // 640 window fire sits at (960 * 0.5 + 0, 640 * 0 + 60) = (480, 60), and snow at (480, 650),
    // ten points above the top edge.
    const Size& win = Director::getInstance()->getWinSize();
    system->setPosition(Vec2(win.width * p.positionOfWindow.x + p.positionOffset.x,
                             win.height * p.positionOfWindow.y + p.positionOffset.y));
    // Only x depends on the window: snow in a 960 wide window gets 960 * 0.5 + 0 = 480 across and
    // 0 in height. Fireworks has no value and keeps what the system had.
    if (p.posVar)
        system->setPosVar(Vec2(win.width * p.posVarOfWidth + p.posVar->x, p.posVar->y));
    system->setLife(p.life);
    system->setLifeVar(p.lifeVar);
    system->setStartSize(p.startSize);
    system->setStartSizeVar(p.startSizeVar);
    // With this marker addParticles() gives a size change of 0, so a particle keeps the size it
    // was born with.
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    // Dividing by the life keeps the pool about full: fire makes 250 / 3 = 83.3 particles a
    // second, each living about 3 seconds. Explosion divides by its duration of 0.1 instead, 700 /
    // 0.1 = 7000 a second, so its whole total goes out in one burst. Snow and rain use their fixed
    // rates.
    system->setEmissionRate(p.fixedRate ? *p.fixedRate
                                        : static_cast<float>(system->getTotalParticles()) / p.rateDivisor);
    system->setStartColor(p.startColor);
    system->setStartColorVar(p.startColorVar);
    system->setEndColor(p.endColor);
    system->setEndColorVar(p.endColorVar);
    // Without a built-in texture the system keeps the one it has, and the preset still succeeds.
    if (Texture2D* texture = ParticleSystem::getBuiltInTexture())
        system->setTexture(texture);
    // Turning additive off picks the pair by the texture's premultiplied alpha, so this has to
    // follow setTexture.
    if (!additiveFirst)
        system->setBlendAdditive(p.additive);
    return true;
}

// Rows in the order of the classes below.
const Preset kPresets[] = {
    // Fire
    {kForever, Vec2(0.0f, 0.0f), 60.0f, 20.0f,
     opt(0.0f), opt(0.0f), kKeep, kKeep,
     90.0f, 10.0f, Vec2(0.5f, 0.0f), Vec2(0.0f, 60.0f), Vec2(40.0f, 20.0f), 0.0f, 3.0f, 0.25f,
     54.0f, 10.0f, 3.0f, kKeep, true,
     Color4F(0.76f, 0.25f, 0.12f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f),
     Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f)},
    // Fireworks
    {kForever, Vec2(0.0f, -90.0f), 180.0f, 50.0f,
     opt(0.0f), opt(0.0f), kKeep, kKeep,
     90.0f, 20.0f, Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f), std::nullopt, 0.0f, 3.5f, 1.0f,
     8.0f, 2.0f, 3.5f, kKeep, false,
     Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.1f),
     Color4F(0.1f, 0.1f, 0.1f, 0.2f), Color4F(0.1f, 0.1f, 0.1f, 0.2f)},
    // Sun
    {kForever, Vec2(0.0f, 0.0f), 20.0f, 5.0f,
     opt(0.0f), opt(0.0f), kKeep, kKeep,
     90.0f, 360.0f, Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f), 0.0f, 1.0f, 0.5f,
     30.0f, 10.0f, 1.0f, kKeep, true,
     Color4F(0.76f, 0.25f, 0.12f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f),
     Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f)},
    // Galaxy
    {kForever, Vec2(0.0f, 0.0f), 60.0f, 10.0f,
     opt(-80.0f), opt(0.0f), opt(80.0f), opt(0.0f),
     90.0f, 360.0f, Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f), 0.0f, 4.0f, 1.0f,
     37.0f, 10.0f, 4.0f, kKeep, true,
     Color4F(0.12f, 0.25f, 0.76f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f),
     Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f)},
    // Flower
    {kForever, Vec2(0.0f, 0.0f), 80.0f, 10.0f,
     opt(-60.0f), opt(0.0f), opt(15.0f), opt(0.0f),
     90.0f, 360.0f, Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f), 0.0f, 4.0f, 1.0f,
     30.0f, 10.0f, 4.0f, kKeep, true,
     Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.5f),
     Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f)},
    // Meteor
    {kForever, Vec2(-200.0f, 200.0f), 15.0f, 5.0f,
     opt(0.0f), opt(0.0f), opt(0.0f), opt(0.0f),
     90.0f, 360.0f, Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f), 0.0f, 2.0f, 1.0f,
     60.0f, 10.0f, 2.0f, kKeep, true,
     Color4F(0.2f, 0.4f, 0.7f, 1.0f), Color4F(0.0f, 0.0f, 0.2f, 0.1f),
     Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f)},
    // Spiral
    {kForever, Vec2(0.0f, 0.0f), 150.0f, 0.0f,
     opt(-380.0f), opt(0.0f), opt(45.0f), opt(0.0f),
     90.0f, 0.0f, Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f), 0.0f, 12.0f, 0.0f,
     20.0f, 0.0f, 12.0f, kKeep, false,
     Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f),
     Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f)},
    // Explosion
    {0.1f, Vec2(0.0f, 0.0f), 70.0f, 40.0f,
     opt(0.0f), opt(0.0f), opt(0.0f), opt(0.0f),
     90.0f, 360.0f, Vec2(0.5f, 0.5f), Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f), 0.0f, 5.0f, 2.0f,
     15.0f, 10.0f, 0.1f, kKeep, false,
     Color4F(0.7f, 0.1f, 0.2f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f),
     Color4F(0.5f, 0.5f, 0.5f, 0.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f)},
    // Smoke
    {kForever, Vec2(0.0f, 0.0f), 25.0f, 10.0f,
     opt(0.0f), opt(0.0f), kKeep, kKeep,
     90.0f, 5.0f, Vec2(0.5f, 0.0f), Vec2(0.0f, 0.0f), Vec2(20.0f, 0.0f), 0.0f, 4.0f, 1.0f,
     60.0f, 10.0f, 4.0f, kKeep, false,
     Color4F(0.8f, 0.8f, 0.8f, 1.0f), Color4F(0.02f, 0.02f, 0.02f, 0.0f),
     Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f)},
    // Snow
    {kForever, Vec2(0.0f, -1.0f), 5.0f, 1.0f,
     opt(0.0f), opt(1.0f), opt(0.0f), opt(1.0f),
     -90.0f, 5.0f, Vec2(0.5f, 1.0f), Vec2(0.0f, 10.0f), Vec2(0.0f, 0.0f), 0.5f, 45.0f, 15.0f,
     10.0f, 5.0f, 1.0f, opt(10.0f), false,
     Color4F(1.0f, 1.0f, 1.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f),
     Color4F(1.0f, 1.0f, 1.0f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f)},
    // Rain
    {kForever, Vec2(10.0f, -10.0f), 130.0f, 30.0f,
     opt(0.0f), opt(1.0f), opt(0.0f), opt(1.0f),
     -90.0f, 5.0f, Vec2(0.5f, 1.0f), Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f), 0.5f, 4.5f, 0.0f,
     4.0f, 2.0f, 1.0f, opt(20.0f), false,
     Color4F(0.7f, 0.8f, 1.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f),
     Color4F(0.7f, 0.8f, 1.0f, 0.5f), Color4F(0.0f, 0.0f, 0.0f, 0.0f)},
};

} // namespace

ParticleFire* ParticleFire::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleFire(), &ParticleFire::init);
}

// The nothrow new yields null when memory runs out; that pointer goes to finishCreate like any
// other.
ParticleFire* ParticleFire::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleFire(), &ParticleFire::initWithTotalParticles,
                                numberOfParticles);
}

// A refused count stops the chain before applyPreset, so no settings are written to a system
// without particle arrays.
bool ParticleFire::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[0], false);
}

ParticleFireworks* ParticleFireworks::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleFireworks(), &ParticleFireworks::init);
}

ParticleFireworks* ParticleFireworks::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleFireworks(), &ParticleFireworks::initWithTotalParticles,
                                numberOfParticles);
}

// Gravity of -90 bends the upward launch of 180 back down; 1500 / 3.5 gives about 428.6 particles
// a second.
bool ParticleFireworks::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[1], false);
}

ParticleSun* ParticleSun::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleSun(), &ParticleSun::init);
}

ParticleSun* ParticleSun::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleSun(), &ParticleSun::initWithTotalParticles,
                                numberOfParticles);
}

// The one preset that sets its blending before the texture. With a life of 1 the rate equals the
// count, 350 a second.
bool ParticleSun::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[2], true);
}

ParticleGalaxy* ParticleGalaxy::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleGalaxy(), &ParticleGalaxy::init);
}

ParticleGalaxy* ParticleGalaxy::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleGalaxy(), &ParticleGalaxy::initWithTotalParticles,
                                numberOfParticles);
}

// A radial acceleration of -80 pulls towards the centre while a tangential 80 turns to the left,
// which curves the paths; 200 / 4 gives 50 a second.
bool ParticleGalaxy::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[3], false);
}

ParticleFlower* ParticleFlower::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleFlower(), &ParticleFlower::init);
}

ParticleFlower* ParticleFlower::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleFlower(), &ParticleFlower::initWithTotalParticles,
                                numberOfParticles);
}

bool ParticleFlower::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[4], false);
}

ParticleMeteor* ParticleMeteor::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleMeteor(), &ParticleMeteor::init);
}

ParticleMeteor* ParticleMeteor::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleMeteor(), &ParticleMeteor::initWithTotalParticles,
                                numberOfParticles);
}

// Gravity (-200, 200) dominates the slow speed of 15, so the particles stream to the upper left;
// 150 / 2 gives 75 a second.
bool ParticleMeteor::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[5], false);
}

ParticleSpiral* ParticleSpiral::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleSpiral(), &ParticleSpiral::init);
}

ParticleSpiral* ParticleSpiral::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleSpiral(), &ParticleSpiral::initWithTotalParticles,
                                numberOfParticles);
}

// Angle and speed have no variance, so particles leave along one line and the accelerations alone
// bend it; 500 / 12 gives about 41.7 a second.
bool ParticleSpiral::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[6], false);
}

ParticleExplosion* ParticleExplosion::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleExplosion(), &ParticleExplosion::init);
}

ParticleExplosion* ParticleExplosion::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleExplosion(), &ParticleExplosion::initWithTotalParticles,
                                numberOfParticles);
}

// With a duration of 0.1 emission ends by itself, while particles already out live on for around 5
// seconds.
bool ParticleExplosion::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[7], false);
}

ParticleSmoke* ParticleSmoke::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleSmoke(), &ParticleSmoke::init);
}

ParticleSmoke* ParticleSmoke::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleSmoke(), &ParticleSmoke::initWithTotalParticles,
                                numberOfParticles);
}

bool ParticleSmoke::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[8], false);
}

ParticleSnow* ParticleSnow::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleSnow(), &ParticleSnow::init);
}

ParticleSnow* ParticleSnow::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleSnow(), &ParticleSnow::initWithTotalParticles,
                                numberOfParticles);
}

// 10 particles a second living about 45 seconds settle near 450, below the default total of 700.
bool ParticleSnow::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[9], false);
}

ParticleRain* ParticleRain::create()
{
    return detail::finishCreate(new (std::nothrow) ParticleRain(), &ParticleRain::init);
}

ParticleRain* ParticleRain::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleRain(), &ParticleRain::initWithTotalParticles,
                                numberOfParticles);
}

// At 20 particles a second with a life of 4.5, about 90 are out at once, however far the total
// lies above that.
bool ParticleRain::initWithTotalParticles(int numberOfParticles)
{
    return ParticleSystemQuad::initWithTotalParticles(numberOfParticles) &&
           applyPreset(this, kPresets[10], false);
}

} // namespace gx
