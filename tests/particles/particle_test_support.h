#pragma once
// Fixtures of the particle tests: a director drawing onto a 480 × 320 screen in 2D with files from a fresh folder,
// a fixed rand seed, systems whose arrays the tests can write, and property-list and embedded-image builders.

#include "gx/files/file_utils.h"
#include "gx/particles/particle_system.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/renderer/renderer.h"
#include "gx/base/base64.h"
#include "gx/base/memory_pool.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/image_encoders.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {

/** Seeds rand for the scope, then leaves the known seed 1 for the suites that follow in the same executable. */
class SeededRand
{
public:
    explicit SeededRand(unsigned int seed) { std::srand(seed); }
    ~SeededRand() { std::srand(1); }
    SeededRand(const SeededRand&) = delete;
    SeededRand& operator=(const SeededRand&) = delete;
};

/** A bare system whose particle arrays the test writes. */
class OpenSystem : public ParticleSystem
{
public:
    static OpenSystem* make(int total)
    {
        auto* system = new OpenSystem();
        if (!system->initWithTotalParticles(total)) {
            delete system;
            return nullptr;
        }
        system->autorelease();
        return system;
    }
    ParticleData& data() { return m_particleData; }
    void setCount(int count) { m_particleCount = count; }
    using ParticleSystem::emitterPosition;
};

/** A quad system whose particle arrays the test writes. */
class OpenQuadSystem : public ParticleSystemQuad
{
public:
    static OpenQuadSystem* make(int total)
    {
        auto* system = new OpenQuadSystem();
        if (!system->initWithTotalParticles(total)) {
            delete system;
            return nullptr;
        }
        system->autorelease();
        return system;
    }
    ParticleData& data() { return m_particleData; }
    void setCount(int count) { m_particleCount = count; }
    /** One live particle at (x, y) with the given size, rotation, colour and a long life. */
    void putParticle(int i, float x, float y, float size, float rotation, const Color4F& color)
    {
        ParticleData& d = m_particleData;
        d.posx[i] = x;
        d.posy[i] = y;
        d.startPosX[i] = d.startPosY[i] = 0.0f;
        d.size[i] = size;
        d.rotation[i] = rotation;
        d.colorR[i] = color.r;
        d.colorG[i] = color.g;
        d.colorB[i] = color.b;
        d.colorA[i] = color.a;
        d.timeToLive[i] = 100.0f;
        if (i >= m_particleCount)
            m_particleCount = i + 1;
    }
};

/** One "<key>name</key><type>value</type>" entry of a property-list dictionary. */
inline std::string plistEntry(const std::string& name, const std::string& type, const std::string& value)
{
    return "<key>" + name + "</key><" + type + ">" + value + "</" + type + ">";
}

inline std::string plistReal(const std::string& name, double value)
{
    return plistEntry(name, "real", std::to_string(value));
}

inline std::string plistInt(const std::string& name, long long value)
{
    return plistEntry(name, "integer", std::to_string(value));
}

inline std::string plistString(const std::string& name, const std::string& value)
{
    return plistEntry(name, "string", value);
}

/** A property list whose root dictionary holds the body. */
inline std::string plistFile(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

/** The entries of a small working gravity emitter (10 particles, life 1 s, no texture). */
inline std::string basicEmitter(int maxParticles = 10)
{
    return plistInt("maxParticles", maxParticles) + plistReal("angle", 90) + plistReal("duration", -1) +
           plistInt("blendFuncSource", 1) + plistInt("blendFuncDestination", 771) + plistReal("startColorRed", 1) +
           plistReal("startColorGreen", 1) + plistReal("startColorBlue", 1) + plistReal("startColorAlpha", 1) +
           plistReal("finishColorAlpha", 1) + plistReal("startParticleSize", 8) + plistReal("finishParticleSize", -1) +
           plistReal("speed", 10) + plistInt("emitterType", 0) + plistReal("particleLifespan", 1);
}

/** The bytes deflated in gzip form. */
inline std::string gzip(const std::string& bytes)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string base64(const std::string& bytes)
{
    char* text = nullptr;
    const uint32_t length = base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<uint32_t>(bytes.size()), &text);
    std::string out = text ? std::string(text, length) : std::string();
    MemoryPool::free(text);
    return out;
}

/** A solid RGBA PNG of the given size. */
inline std::string solidPng(int width, int height, unsigned char r, unsigned char g, unsigned char b,
                            unsigned char a)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, a});
    const Bytes png = encodePng(width, height, PngColour::Rgba, pixels);
    return std::string(png.begin(), png.end());
}

/** A running director over a 480 × 320 screen, 2D projection, files from a fresh folder that is the only search
 *  path; tests skip themselves without GL. */
class ParticleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
        m_screen.director()->setProjection(Director::Projection::k2D);
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    void write(const std::string& name, const std::string& bytes) { m_dir.write(name, bytes); }
    Director* director() { return m_screen.director(); }

    ScreenDirector m_screen{480.0f, 320.0f};
    TempDir m_dir;
};

} // namespace gx::test
