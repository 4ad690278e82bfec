// Ten systems of 1,000 particles each. First the per-frame work of emitting, ageing, moving and writing quads, with
// the engine's one-array-per-property form beside a baseline holding each particle as one struct (the same maths
// in the same run); the systems are hidden, so no GL upload is timed. Then drawing: the ten systems as children of
// one ParticleBatchNode beside the same systems drawing themselves (update, visit and render on the CPU after the
// previous frame finished rasterising). Counters: live particles, draw calls per frame.

#include "gx/particles/particle_batch_node.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSystems = 10;
constexpr int kParticles = 1000;
constexpr float kDt = 1.0f / 60.0f;

// AosSystem repeats these values as literals in emit and update, so a change here must be made
// there too or the two benchmarks stop doing the same work. About 1,000 particles a second living
// about one second keeps each system near its limit of 1,000.
void configure(gx::ParticleSystem* system)
{
    system->setPositionType(gx::ParticleSystem::PositionType::EMITTER);
    system->setDuration(gx::ParticleSystem::DURATION_INFINITY);
    system->setLife(1.0f);
    system->setLifeVar(0.2f);
    system->setEmissionRate(1000.0f);
    system->setSpeed(60.0f);
    system->setSpeedVar(20.0f);
    system->setAngle(90.0f);
    system->setAngleVar(30.0f);
    system->setGravity(gx::Vec2(0.0f, -30.0f));
    system->setRadialAccel(-10.0f);
    system->setTangentialAccel(5.0f);
    system->setStartSize(8.0f);
    system->setStartSizeVar(2.0f);
    system->setEndSize(2.0f);
    system->setStartSpin(0.0f);
    system->setEndSpin(180.0f);
    system->setStartColor(gx::Color4F(1.0f, 0.5f, 0.2f, 1.0f));
    system->setEndColor(gx::Color4F(0.2f, 0.2f, 0.2f, 0.0f));
}

// ---- The baseline: one struct per particle, every step done particle by particle.

struct AosParticle
{
    // Colour, size and rotation each have a change per second beside them, and ttl is the life
    // left in seconds. The 22 four-byte fields make 88 bytes, which an update walks through for
    // each live particle.
    float x, y, startX, startY;
    float r, g, b, a, dr, dg, db, da;
    float size, dsize, rotation, drotation, ttl;
    unsigned int atlasIndex;
    float dirX, dirY, radial, tangential;
};

// The engine's conversion of a colour channel to a byte (non-finite values read as 0).
inline uint8_t channelByte(float value)
{
    const float scaled = value * 255.0f;
    // The usual case truncates: 0.5 gives 127.5 and then 127.
    if (scaled >= 0.0f && scaled < 256.0f)
        return static_cast<uint8_t>(scaled);
    // Written as a negated range so that NaN, for which both comparisons are false, also lands
    // here. It also keeps out values too large for int, whose conversion would be undefined.
    if (!(scaled > -2147483520.0f && scaled < 2147483520.0f))
        return 0;
    // Values outside a byte wrap instead of clamping: 2.0 scales to 510 and becomes 254.
    return static_cast<uint8_t>(static_cast<int>(scaled));
}

// The live particles fill indices 0 to count - 1 without gaps, and quads[i] is written from
// particles[i]. Both vectors keep their full size, so no update allocates.
struct AosSystem
{
    bool premultiply = false;
    std::vector<AosParticle> particles = std::vector<AosParticle>(kParticles);
    std::vector<gx::V3F_C4B_T2F_Quad> quads = std::vector<gx::V3F_C4B_T2F_Quad>(kParticles);
    int count = 0;
    // Seconds of emission time not yet turned into particles.
    float emitCounter = 0.0f;

    // Steps a 16-bit sequence held by the caller and maps its low 15 bits to a number from -1 up
    // to just below 1. Seed 0 becomes 1 and gives 1 / 16384 - 1, about -0.99994.
    static float draw(uint32_t& seed)
    {
        seed = (seed * 33797u + 1u) & 0xFFFFu;
        return static_cast<float>(seed & 0x7FFFu) / 16384.0f - 1.0f;
    }

    // Appends n particles after the live ones. n must not exceed the free slots, which update
    // ensures before calling.
    void emit(int n)
    {
        // One rand() per call seeds all draws of this batch, so the srand(1) in the benchmarks
        // makes a run repeatable. It is taken even when n is 0.
        uint32_t seed = static_cast<uint32_t>(std::rand()) & 0xFFFFu;
        // The same draws as the engine's emission, variances of 0 included.
        auto clamp01 = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
        for (int k = 0; k < n; ++k) {
            AosParticle& p = particles[static_cast<size_t>(count++)];
            // Comes to between 0.8 and 1.2 seconds, so the divisions by ttl below never meet 0.
            p.ttl = std::max(0.0f, 1.0f + 0.2f * draw(seed));
            // The product is 0 but the draw still moves the seed on; dropping it would shift each
            // value drawn after it.
            p.x = 0.0f + 0.0f * draw(seed);
            p.y = 0.0f + 0.0f * draw(seed);
            p.r = clamp01(1.0f + 0.0f * draw(seed));
            p.g = clamp01(0.5f + 0.0f * draw(seed));
            p.b = clamp01(0.2f + 0.0f * draw(seed));
            p.a = clamp01(1.0f + 0.0f * draw(seed));
            // The change per second that reaches the end value just as life runs out: red from 1.0
            // to 0.2 over a life of 1 second gives -0.8.
            p.dr = (clamp01(0.2f + 0.0f * draw(seed)) - p.r) / p.ttl;
            p.dg = (clamp01(0.2f + 0.0f * draw(seed)) - p.g) / p.ttl;
            p.db = (clamp01(0.2f + 0.0f * draw(seed)) - p.b) / p.ttl;
            p.da = (clamp01(0.0f + 0.0f * draw(seed)) - p.a) / p.ttl;
            p.size = std::max(0.0f, 8.0f + 2.0f * draw(seed));
            p.dsize = (std::max(0.0f, 2.0f + 0.0f * draw(seed)) - p.size) / p.ttl;
            p.rotation = 0.0f + 0.0f * draw(seed);
            p.drotation = (180.0f + 0.0f * draw(seed) - p.rotation) / p.ttl;
            p.startX = p.startY = 0.0f;
            p.radial = -10.0f + 0.0f * draw(seed);
            p.tangential = 5.0f + 0.0f * draw(seed);
            const float angle = (90.0f + 30.0f * draw(seed)) * 0.017453292f;
            const float speed = 60.0f + 20.0f * draw(seed);
            p.dirX = std::cos(angle) * speed;
            p.dirY = std::sin(angle) * speed;
        }
    }

    // Emits first, then ages, moves and writes the quad of each live particle in a single pass, so
    // new particles already take a full step in the frame that creates them.
    void update(float dt)
    {
        // A full system saves up no emission time, so it does not release a burst once slots come
        // free.
        if (count < kParticles)
            emitCounter += dt;
        const float rate = 1.0f / 1000.0f;
        // One particle is due per 0.001 seconds, limited by the free slots. A step of 1/60 second
        // is worth 16.67, so 16 are emitted.
        const int n = static_cast<int>(std::min(static_cast<float>(kParticles - count), emitCounter / rate));
        emit(n);
        // Keeps the fraction for the next frame: the 0.67 left over there makes 17.33 due, and 17
        // come out.
        emitCounter -= rate * static_cast<float>(n);
        for (int i = 0; i < count;) {
            AosParticle& p = particles[static_cast<size_t>(i)];
            p.ttl -= dt;
            if (p.ttl <= 0.0f) {
                // The last live particle fills the gap. The index stays put because the particle
                // moved in has not been updated this frame; if the dead one was itself last, the
                // loop simply ends.
                p = particles[static_cast<size_t>(--count)];
                continue;
            }
            float rx = 0.0f;
            float ry = 0.0f;
            const float length = std::sqrt(p.x * p.x + p.y * p.y);
            // A particle at or almost at the origin has no direction, so rx and ry stay 0 and no
            // division by 0 happens. Every new particle starts there.
            if (length >= 2e-37f) {
                rx = p.x / length;
                ry = p.y / length;
            }
            // Radial acceleration acts along (rx, ry) and tangential along (-ry, rx), with -30 as
            // gravity. At (3, 4) the direction is (0.6, 0.8), so -10 radial and 5 tangential give
            // an acceleration of (-10, -35). The position then moves with the already updated
            // velocity.
            p.dirX += (rx * p.radial - ry * p.tangential) * dt;
            p.dirY += (ry * p.radial + rx * p.tangential - 30.0f) * dt;
            p.x += p.dirX * dt;
            p.y += p.dirY * dt;
            p.r += p.dr * dt;
            p.g += p.dg * dt;
            p.b += p.db * dt;
            p.a += p.da * dt;
            p.size = std::max(0.0f, p.size + p.dsize * dt);
            p.rotation += p.drotation * dt;

            gx::V3F_C4B_T2F_Quad& quad = quads[static_cast<size_t>(i)];
            const float half = p.size * 0.5f;
            // Negated so that a positive rotation turns clockwise with y pointing up: at 90
            // degrees the bottom-left corner moves to the top left.
            const float rad = -p.rotation * 0.017453292f;
            const float c = std::cos(rad);
            const float s = std::sin(rad);
            // Turns an offset from the centre by the angle and adds the particle's position. It
            // leaves z as it was.
            auto corner = [&](gx::Vec3& out, float dx, float dy) {
                out.x = p.x + dx * c - dy * s;
                out.y = p.y + dx * s + dy * c;
            };
            corner(quad.bl.vertices, -half, -half);
            corner(quad.br.vertices, half, -half);
            corner(quad.tr.vertices, half, half);
            corner(quad.tl.vertices, -half, half);
            const float tint = premultiply ? p.a : 1.0f;
            const gx::Color4B colour(channelByte(p.r * tint), channelByte(p.g * tint), channelByte(p.b * tint),
                                     channelByte(p.a));
            quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = colour;
            // Reached only by particles that survive; the removal above goes round again with the
            // same index.
            ++i;
        }
    }
};

void BM_Update_ArrayOfStructs_Baseline(benchmark::State& state)
{
    std::srand(1);
    std::vector<AosSystem> systems(kSystems);
    // 120 frames are 2 seconds, longer than the longest life of 1.2 seconds, so timing starts with
    // births and deaths already in balance.
    for (int warm = 0; warm < 120; ++warm)
        for (AosSystem& system : systems)
            system.update(kDt);
    for (auto _ : state) {
        for (AosSystem& system : systems)
            system.update(kDt);
        benchmark::DoNotOptimize(systems[0].quads.data());
    }
    int live = 0;
    for (const AosSystem& system : systems)
        live += system.count;
    state.counters["live_particles"] = live;
    state.SetItemsProcessed(state.iterations() * live);
}

void BM_Update_StructOfArrays(benchmark::State& state)
{
    // Declared before the systems and destroyed after the clean-up at the end, so a current
    // context exists for as long as they do.
    gx::test::HeadlessGL context(64, 64);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::srand(1);
    std::vector<gx::ParticleSystemQuad*> systems;
    for (int i = 0; i < kSystems; ++i) {
        gx::ParticleSystemQuad* system = gx::ParticleSystemQuad::createWithTotalParticles(kParticles);
        configure(system);
        // Hidden: the per-frame upload to the vertex buffer is GL work the baseline does not do.
        system->setVisible(false);
        system->retain();
        systems.push_back(system);
    }
    for (int warm = 0; warm < 120; ++warm)
        for (gx::ParticleSystemQuad* system : systems)
            system->update(kDt);
    for (auto _ : state) {
        for (gx::ParticleSystemQuad* system : systems)
            system->update(kDt);
        benchmark::DoNotOptimize(systems[0]->getQuads());
    }
    int live = 0;
    for (gx::ParticleSystemQuad* system : systems) {
        // The count has to be read before the release, which may destroy the system.
        live += system->getParticleCount();
        system->release();
    }
    state.counters["live_particles"] = live;
    state.SetItemsProcessed(state.iterations() * live);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

// ---- Drawing: one batch node against ten systems drawing themselves.

void drawSystems(benchmark::State& state, bool batched)
{
    gx::test::HeadlessGL context(480, 320);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Director* director = gx::Director::getInstance();
    gx::Configuration::getInstance()->gatherGPUInfo();
    context.loadPixelProjection();
    gx::Renderer local;
    local.initGLView();
    gx::Renderer* renderer = &local;
    // The draw counts of the local renderer and the director's are both reset per frame and added
    // up at the end, so a draw recorded on either one is included.
    gx::Renderer* atlasCounts = director->getRenderer();
    gx::Texture2D* texture = gx::ParticleSystem::getBuiltInTexture();

    std::srand(1);
    gx::Node* root = gx::Node::create();
    root->retain();
    gx::Node* parent = root;
    if (batched) {
        // Room for all 10,000 particles, so the batch does not have to grow while frames are
        // timed.
        gx::ParticleBatchNode* batch = gx::ParticleBatchNode::createWithTexture(texture, kSystems * kParticles);
        root->addChild(batch);
        parent = batch;
    }
    std::vector<gx::ParticleSystemQuad*> systems;
    for (int i = 0; i < kSystems; ++i) {
        gx::ParticleSystemQuad* system = gx::ParticleSystemQuad::createWithTotalParticles(kParticles);
        configure(system);
        system->setTexture(texture);
        // Spreads the emitters from x = 40 to x = 436 across the 480-pixel surface.
        system->setPosition(40.0f + 44.0f * static_cast<float>(i), 120.0f);
        parent->addChild(system);
        systems.push_back(system);
    }
    // From here the retained root keeps the tree alive, and with it the plain pointers in systems.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    // One whole frame. Last frame's commands and counts are dropped before visit queues new ones
    // and render carries them out, so after the loop the counts are those of the final frame
    // alone.
    auto frame = [&] {
        for (gx::ParticleSystemQuad* system : systems)
            system->update(kDt);
        renderer->clear();
        renderer->clearDrawStats();
        atlasCounts->clearDrawStats();
        root->visit(renderer, gx::Mat4::IDENTITY, 0);
        renderer->render();
    };
    for (int warm = 0; warm < 120; ++warm)
        frame();
    for (auto _ : state) {
        state.PauseTiming();
        // Waits, off the clock, for GL work of the previous frame, which would otherwise be
        // charged to this one.
        glFinish();
        state.ResumeTiming();
        frame();
    }
    int live = 0;
    for (gx::ParticleSystemQuad* system : systems)
        live += system->getParticleCount();
    state.counters["live_particles"] = live;
    state.counters["draws_per_frame"] =
        static_cast<double>(renderer->getDrawnBatches() + atlasCounts->getDrawnBatches());
    state.SetItemsProcessed(state.iterations() * live);
    // The systems' counts were read above because this can destroy the whole tree. Textures and
    // pooled objects go next, while the context is still there to delete GL objects in.
    root->release();
    director->getTextureCache()->removeAllTextures();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_Draw_TenSystems_SelfDrawn_Baseline(benchmark::State& state)
{
    drawSystems(state, false);
}
void BM_Draw_TenSystems_BatchNode(benchmark::State& state)
{
    drawSystems(state, true);
}

BENCHMARK(BM_Update_ArrayOfStructs_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update_StructOfArrays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw_TenSystems_SelfDrawn_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw_TenSystems_BatchNode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
