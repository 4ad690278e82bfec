#pragma once
// The eleven ready-made emitters (fire, fireworks, sun, galaxy, flower, meteor, spiral, explosion, smoke, snow,
// rain): quad particle systems that differ only in their settings and draw the built-in texture.

#include "gx/particles/particle_system_quad.h"

namespace gx {

/** Quad particle system with the "fire" settings; 250 particles unless told otherwise. */
class ParticleFire : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 250;

    static ParticleFire* create();
    static ParticleFire* createWithTotalParticles(int numberOfParticles);

    ParticleFire() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

/** Quad particle system with the "fireworks" settings; 1500 particles unless told otherwise. */
class ParticleFireworks : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 1500;

    static ParticleFireworks* create();
    static ParticleFireworks* createWithTotalParticles(int numberOfParticles);

    ParticleFireworks() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

/** Quad particle system with the "sun" settings; 350 particles unless told otherwise. */
class ParticleSun : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 350;

    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int numberOfParticles);

    ParticleSun() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

/** Quad particle system with the "galaxy" settings; 200 particles unless told otherwise. */
class ParticleGalaxy : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 200;

    static ParticleGalaxy* create();
    static ParticleGalaxy* createWithTotalParticles(int numberOfParticles);

    ParticleGalaxy() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

/** Quad particle system with the "flower" settings; 250 particles unless told otherwise. */
class ParticleFlower : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 250;

    static ParticleFlower* create();
    static ParticleFlower* createWithTotalParticles(int numberOfParticles);

    ParticleFlower() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

/** Quad particle system with the "meteor" settings; 150 particles unless told otherwise. */
class ParticleMeteor : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 150;

    static ParticleMeteor* create();
    static ParticleMeteor* createWithTotalParticles(int numberOfParticles);

    ParticleMeteor() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

/** Quad particle system with the "spiral" settings; 500 particles unless told otherwise. */
class ParticleSpiral : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 500;

    static ParticleSpiral* create();
    static ParticleSpiral* createWithTotalParticles(int numberOfParticles);

    ParticleSpiral() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

/** Quad particle system with the "explosion" settings; 700 particles unless told otherwise. */
class ParticleExplosion : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 700;

    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);

    ParticleExplosion() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

/** Quad particle system with the "smoke" settings; 200 particles unless told otherwise. */
class ParticleSmoke : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 200;

    static ParticleSmoke* create();
    static ParticleSmoke* createWithTotalParticles(int numberOfParticles);

    ParticleSmoke() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

/** Quad particle system with the "snow" settings; 700 particles unless told otherwise. */
class ParticleSnow : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 700;

    static ParticleSnow* create();
    static ParticleSnow* createWithTotalParticles(int numberOfParticles);

    ParticleSnow() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

/** Quad particle system with the "rain" settings; 1000 particles unless told otherwise. */
class ParticleRain : public ParticleSystemQuad
{
public:
    static constexpr int kDefaultTotal = 1000;

    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int numberOfParticles);

    ParticleRain() = default;
    bool init() override { return initWithTotalParticles(kDefaultTotal); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

} // namespace gx
