// Quad particle systems: property lists (keys, texture paths, embedded images, refused files), texture
// coordinates, corners and colours of the written quads, one quad command per system, and drawn pixels.
#include "gx/particles/particle_system_quad.h"

#include "gx/particles/particle_batch_node.h"
#include "gx/renderer/image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_types.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite_frame.h"
#include "tests/particles/particle_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/director_test_access.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::OpenQuadSystem;
using test::plistEntry;
using test::plistFile;
using test::plistInt;
using test::plistReal;
using test::plistString;

// Fixture for property lists. Tests build a list as text, write it into the test folder and load
// it through the public creation function, so file lookup, parsing and settings are exercised
// together. Refusals show up as a null system plus a logged reason.
class ParticlePlistTest : public test::ParticleFixture
{
protected:
    // Wraps the entries into a complete list, writes it and creates a system from it by name. The
    // result is null when the loader refuses the list, so callers check it before use.
    ParticleSystemQuad* load(const std::string& name, const std::string& body)
    {
        write(name, plistFile(body));
        return ParticleSystemQuad::create(name);
    }
    // A missing texture gives a readable placeholder, so a failed comparison reports it and does
    // not crash on a null pointer.
    std::string pathOf(Texture2D* texture)
    {
        return texture ? director()->getTextureCache()->getTextureFilePath(texture) : std::string("(none)");
    }
};

TEST_F(ParticlePlistTest, KeysBecomeSettings)
{
    ParticleSystemQuad* system = load(
        "gravity.plist",
        test::basicEmitter(40) + plistReal("angleVariance", 15) + plistReal("gravityx", 3) +
            plistReal("gravityy", -9) + plistReal("sourcePositionx", 120) + plistReal("sourcePositiony", 80) +
            plistReal("sourcePositionVariancex", 7) + plistReal("particleLifespanVariance", 0.5) +
            plistEntry("rotationIsDir", "true", "") + plistReal("rotationEnd", 45) + plistInt("yCoordFlipped", -1));
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(40, system->getTotalParticles());
    EXPECT_FLOAT_EQ(15.0f, system->getAngleVar());
    EXPECT_EQ(Vec2(3.0f, -9.0f), system->getGravity());
    EXPECT_EQ(Vec2(120.0f, 80.0f), system->getPosition()) << "a compatible source position moves the node";
    // The list's position went to the node, so the source position has to stay zero; otherwise the
    // offset would count twice.
    EXPECT_EQ(Vec2(0.0f, 0.0f), system->getSourcePosition());
    // The list gives a variance for x alone, and the missing y reads as 0.
    EXPECT_EQ(Vec2(7.0f, 0.0f), system->getPosVar());
    EXPECT_TRUE(system->getRotationIsDir());
    EXPECT_FLOAT_EQ(45.0f, system->getEndSpin());
    EXPECT_FLOAT_EQ(40.0f, system->getEmissionRate()) << "total over life";
    EXPECT_EQ(-1, system->getYCoordFlipped());
    EXPECT_EQ(ParticleSystem::Mode::GRAVITY, system->getEmitterMode());
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("gravity.plist"), system->getResourceFile());
}

TEST_F(ParticlePlistTest, RadiusKeysAndTheConfigurationNameRule)
{
    // The values have fractions on purpose, so that cutting to whole numbers becomes visible.
    const std::string radius = plistInt("emitterType", 1) + plistReal("maxRadius", 12.7) +
                               plistReal("minRadius", 3.9) + plistReal("rotatePerSecond", 30.5) +
                               plistReal("maxRadiusVariance", 2.5) + plistReal("blendFuncSource", 770.9) +
                               plistInt("maxParticles", 10) + plistReal("particleLifespan", 2);
    struct Case
    {
        const char* name;
        std::string extra;
        float startRadius, endRadius, rotate;
        unsigned int blendSource;
    };
    // With a configuration name, the radii and the rotation lose their fractions: 12.7 becomes 12,
    // 3.9 becomes 3 and 30.5 becomes 30. The radius variance stays 2.5 and the blend source
    // becomes 770 in both cases.
    const Case cases[] = {
        {"with a configuration name, whole numbers", plistString("configName", "editor"), 12.0f, 3.0f, 30.0f, 770},
        {"without one, floats", "", 12.7f, 3.9f, 30.5f, 770},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* system = OpenQuadSystem::make(5);
        // A value other than zero beforehand proves that loading writes the 0 and does not merely
        // leave a default in place.
        system->setEndRadiusVar(9.0f);
        write("radius.plist", plistFile(radius + c.extra));
        const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(m_dir.at("radius.plist"));
        ASSERT_TRUE(system->initWithDictionary(dictionary));
        EXPECT_EQ(ParticleSystem::Mode::RADIUS, system->getEmitterMode());
        EXPECT_FLOAT_EQ(c.startRadius, system->getStartRadius());
        EXPECT_FLOAT_EQ(2.5f, system->getStartRadiusVar());
        EXPECT_FLOAT_EQ(c.endRadius, system->getEndRadius());
        EXPECT_FLOAT_EQ(0.0f, system->getEndRadiusVar()) << "a missing \"minRadiusVariance\" reads as 0";
        EXPECT_FLOAT_EQ(c.rotate, system->getRotatePerSecond());
        EXPECT_EQ(c.blendSource, system->getBlendFunc().src);
        // The list has no key for the blend destination, which therefore reads as 0.
        EXPECT_EQ(0u, system->getBlendFunc().dst);
    }
}

TEST_F(ParticlePlistTest, TextureNamesFollowTheListsFolder)
{
    // Three files share one name in different folders, so the path of the loaded texture shows
    // which folder was chosen.
    write("fx/fire.png", test::solidPng(2, 2, 255, 0, 0, 255));
    write("particles/fire.png", test::solidPng(2, 2, 0, 255, 0, 255));
    write("fire.png", test::solidPng(2, 2, 0, 0, 255, 255));
    struct Case
    {
        const char* list;
        const char* texture;
        const char* loaded;
    };
    // A list inside a folder looks for the texture next to itself, even if the texture name
    // carries another folder: "fx/a.plist" with "particles/fire.png" loads "fx/fire.png". A list
    // at the top level uses the name as written, folder included.
    const Case cases[] = {
        {"fx/a.plist", "particles/fire.png", "fx/fire.png"},
        {"particles/b.plist", "particles/fire.png", "particles/fire.png"},
        {"fx/c.plist", "fire.png", "fx/fire.png"},
        {"d.plist", "particles/fire.png", "particles/fire.png"},
        {"e.plist", "fire.png", "fire.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ParticleSystemQuad* system = load(c.list, test::basicEmitter() + plistString("textureFileName", c.texture));
        ASSERT_NE(nullptr, system);
        EXPECT_EQ(m_dir.at(c.loaded), pathOf(system->getTexture()));
    }
}

TEST_F(ParticlePlistTest, EmbeddedImagesAndTheirFailures)
{
    const std::string png = test::solidPng(4, 4, 0, 255, 0, 255);
    // Compressed first and then encoded as text, so the loader has to undo the two steps in
    // reverse: Base64, then inflate, then decode the image.
    const std::string embedded = test::base64(test::gzip(png));
    test::LogCapture logs;

    // No file called "absent.png" is written, so the texture can come from nothing but the
    // embedded data.
    ParticleSystemQuad* system = load("embedded.plist", test::basicEmitter() +
                                                            plistString("textureFileName", "absent.png") +
                                                            plistString("textureImageData", embedded));
    ASSERT_NE(nullptr, system);
    ASSERT_NE(nullptr, system->getTexture());
    EXPECT_EQ(4, system->getTexture()->getPixelsWide());
    // The cache key joins the list's full path with the texture name. Two lists that embed
    // different images under the same name therefore do not get each other's texture.
    EXPECT_EQ(system->getTexture(),
              director()->getTextureCache()->getTextureForKey(m_dir.at("embedded.plist") + "absent.png"));

    // zlib wrapping (no gzip header) is detected as well.
    std::string zlibbed(compressBound(static_cast<uLong>(png.size())), '\0');
    // zlib reads the buffer's size from this variable and writes the compressed length back to it.
    // The buffer is then cut to that length, so no padding ends up in the encoded text.
    uLongf zlibLength = static_cast<uLongf>(zlibbed.size());
    compress(reinterpret_cast<Bytef*>(&zlibbed[0]), &zlibLength, reinterpret_cast<const Bytef*>(png.data()),
             static_cast<uLong>(png.size()));
    zlibbed.resize(zlibLength);
    EXPECT_NE(nullptr,
              load("zlib.plist", test::basicEmitter() + plistString("textureImageData", test::base64(zlibbed))));

    ParticleSystemQuad* empty = load("empty.plist", test::basicEmitter() + plistString("textureImageData", ""));
    ASSERT_NE(nullptr, empty) << "an empty image text loads without a texture";
    EXPECT_EQ(nullptr, empty->getTexture());

    const std::string gzippedPng = test::gzip(png);
    struct Bad
    {
        const char* name;
        std::string data;
        const char* logged;
    };
    // The rows fail at successive stages: Base64 decoding, inflating and image decoding. In the
    // last row, 17 MiB of zeros compress to very little, so the limit must apply to the inflated
    // size and not to the size of the input.
    const Bad bad[] = {
        {"not Base64 at all", "!!!!", "is not Base64"},
        {"one stray Base64 character", "A", "is not Base64"},
        {"Base64 of text that is no stream", test::base64("hello, particles"), "does not inflate"},
        {"a gzip stream cut short", test::base64(gzippedPng.substr(0, gzippedPng.size() / 2)), "does not inflate"},
        {"gzip of something that is no image", test::base64(test::gzip(std::string(300, 'x'))), "is not an image"},
        {"an image inflating past 16 MiB", test::base64(test::gzip(std::string(17u << 20, '\0'))),
         "does not inflate"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        // Clears earlier messages, so a row cannot pass on the text that a previous row logged.
        logs.restart();
        EXPECT_EQ(nullptr, load("bad.plist", test::basicEmitter() + plistString("textureImageData", b.data)));
        EXPECT_NE(std::string::npos, logs.text().find(b.logged)) << logs.text();
    }
}

TEST_F(ParticlePlistTest, UnreadableListsAndRefusedValuesFailTheLoad)
{
    test::LogCapture logs;
    struct Case
    {
        const char* name;
        std::string file;
        const char* logged;
    };
    const std::string whole = plistFile(test::basicEmitter());
    // The first two rows cannot be parsed, while the others parse but carry refused values. The
    // accepted totals run from 1 to 16384. 1e12 does not fit a 32-bit integer, so it must be
    // refused and not wrapped into some smaller number.
    const Case cases[] = {
        {"truncated XML", whole.substr(0, whole.size() / 2), "could not be read"},
        {"not a property list", "just some text", "could not be read"},
        {"emitterType 2", plistFile(test::basicEmitter() + plistInt("emitterType", 2)), "\"emitterType\" 2"},
        {"maxParticles 0", plistFile(test::basicEmitter(0)), "\"maxParticles\" 0 refused"},
        {"maxParticles -3", plistFile(test::basicEmitter(-3)), "\"maxParticles\" -3 refused"},
        {"maxParticles 16385", plistFile(test::basicEmitter(16385)), "\"maxParticles\" 16385 refused"},
        {"maxParticles as a huge real", plistFile(plistReal("maxParticles", 1e12) + plistInt("emitterType", 0)),
         "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.restart();
        write("refused.plist", c.file);
        EXPECT_EQ(nullptr, ParticleSystemQuad::create("refused.plist"));
        EXPECT_NE(std::string::npos, logs.text().find(c.logged)) << logs.text();
    }
    logs.restart();
    EXPECT_EQ(nullptr, ParticleSystemQuad::create("missing.plist"));
    EXPECT_NE(std::string::npos, logs.text().find("could not be read"));
    // The upper limit itself has to load, which fixes the boundary between 16384 and the refused
    // 16385.
    EXPECT_NE(nullptr, load("largest.plist", test::basicEmitter(16384)));
}

TEST_F(ParticlePlistTest, InsideABatchTheTextureAndFlipAreNotRead)
{
    write("fire.png", test::solidPng(2, 2, 255, 0, 0, 255));
    write("batched.plist",
          plistFile(test::basicEmitter() + plistString("textureFileName", "fire.png") + plistInt("yCoordFlipped", -1)));
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(m_dir.at("batched.plist"));
    // A batch without a texture makes the check clear: if the list's texture were read, the system
    // would no longer report null.
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(nullptr, 100);
    auto* system = OpenQuadSystem::make(10);
    // The system has to join the batch before the dictionary is applied, because membership
    // decides which keys are read.
    batch->addChild(system);
    ASSERT_EQ(batch, system->getBatchNode());
    ASSERT_TRUE(system->initWithDictionary(dictionary));
    EXPECT_EQ(nullptr, system->getTexture());
    // The list says -1, so a value of 1 shows that the key was skipped.
    EXPECT_EQ(1, system->getYCoordFlipped());
}

// Fixture for the quads a system writes for itself. It makes white textures of a chosen size, so
// texture coordinates can be worked out by hand and drawn pixels show the plain particle colours.
class ParticleQuadTest : public test::ParticleFixture
{
protected:
    // Makes an all-white texture and leaves it in the cache. The key is built from the arguments,
    // for instance "quad_test_4x4p"; the trailing "p" keeps a premultiplied texture apart from a
    // plain one of equal size.
    Texture2D* texture(int width, int height, bool premultiplied = false)
    {
        const std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 255);
        auto* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), width, height, 8, premultiplied);
        Texture2D* made = director()->getTextureCache()->addImage(
            image, "quad_test_" + std::to_string(width) + "x" + std::to_string(height) + (premultiplied ? "p" : ""));
        image->release();
        return made;
    }
};

TEST_F(ParticleQuadTest, TextureCoordinatesOfARectangle)
{
    auto* system = OpenQuadSystem::make(3);
    // The rectangle spans x = 16 to 48 of 64 pixels, which gives u from 0.25 to 0.75. It covers
    // the full height, and v runs downwards: 0 at the top corners and 1 at the bottom ones.
    system->setTextureWithRect(texture(64, 32), Rect(16.0f, 0.0f, 32.0f, 32.0f));
    for (int i = 0; i < 3; ++i) {
        const V3F_C4B_T2F_Quad& quad = system->getQuads()[i];
        EXPECT_FLOAT_EQ(0.25f, quad.bl.texCoords.u);
        EXPECT_FLOAT_EQ(1.0f, quad.bl.texCoords.v);
        EXPECT_FLOAT_EQ(0.75f, quad.br.texCoords.u);
        EXPECT_FLOAT_EQ(0.25f, quad.tl.texCoords.u);
        EXPECT_FLOAT_EQ(0.0f, quad.tl.texCoords.v);
        EXPECT_FLOAT_EQ(0.0f, quad.tr.texCoords.v);
    }
    system->setTexture(texture(8, 8));
    EXPECT_FLOAT_EQ(1.0f, system->getQuads()[0].tr.texCoords.u) << "a whole texture";

    // The frame brings both a texture and a rectangle. The system has to switch back to the
    // 64-pixel texture and rewrite the coordinates of all its quads, which is why the last one is
    // checked.
    system->setDisplayFrame(SpriteFrame::createWithTexture(texture(64, 32), Rect(16.0f, 0.0f, 32.0f, 32.0f)));
    EXPECT_EQ(64, system->getTexture()->getPixelsWide());
    EXPECT_FLOAT_EQ(0.25f, system->getQuads()[2].tl.texCoords.u);
    EXPECT_FLOAT_EQ(1.0f, system->getQuads()[2].bl.texCoords.v);
    // A null frame must be tolerated, and the system goes on being used below.
    system->setDisplayFrame(nullptr);

    ASSERT_TRUE(system->initWithTotalParticles(5));
    // The new set of five quads shows the whole texture, so u is 1 here and not the 0.75 of the
    // earlier rectangle.
    EXPECT_FLOAT_EQ(1.0f, system->getQuads()[4].br.texCoords.u) << "a second init keeps showing the texture";
}

TEST_F(ParticleQuadTest, CornersFollowSizeAndRotation)
{
    struct Case
    {
        float size, rotation;
        Vec2 bl, tr;
    };
    // Rotation is in degrees and turns clockwise. With size 10 the bottom-left corner starts at
    // (-5, -5), and a quarter turn takes it to (-5, 5).
    const Case cases[] = {
        {10.0f, 0.0f, Vec2(-5, -5), Vec2(5, 5)},
        {10.0f, 90.0f, Vec2(-5, 5), Vec2(5, -5)},
        {4.0f, 180.0f, Vec2(2, 2), Vec2(-2, -2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        auto* system = OpenQuadSystem::make(2);
        system->setPositionType(ParticleSystem::PositionType::EMITTER);
        system->putParticle(0, 0.0f, 0.0f, c.size, c.rotation, Color4F(1, 1, 1, 1));
        // Writes the quads from the particle data directly, with no time step that could change
        // size or rotation first.
        system->updateParticleQuads();
        const V3F_C4B_T2F_Quad& quad = system->getQuads()[0];
        // Sine and cosine are not exact at 90 and 180 degrees, so the corners are compared with a
        // small tolerance.
        EXPECT_NEAR(c.bl.x, quad.bl.vertices.x, 1e-4f);
        EXPECT_NEAR(c.bl.y, quad.bl.vertices.y, 1e-4f);
        EXPECT_NEAR(c.tr.x, quad.tr.vertices.x, 1e-4f);
        EXPECT_NEAR(c.tr.y, quad.tr.vertices.y, 1e-4f);
        EXPECT_FLOAT_EQ(0.0f, quad.bl.vertices.z);
    }
}

TEST_F(ParticleQuadTest, PositionTypesDecideWhetherParticlesFollowTheEmitter)
{
    const struct
    {
        ParticleSystem::PositionType type;
        float centreX; // after the emitter moved 10 to the right
    } cases[] = {
        {ParticleSystem::PositionType::WORLD, -10.0f},
        {ParticleSystem::PositionType::PARENT, -10.0f},
        {ParticleSystem::PositionType::EMITTER, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Node* parent = Node::create();
        // A parent away from the origin separates world from parent coordinates. A missing
        // conversion would put the centre off by 100 or 50.
        parent->setPosition(100.0f, 50.0f);
        auto* system = OpenQuadSystem::make(2);
        parent->addChild(system);
        system->setPositionType(c.type);
        system->setLife(10.0f);
        system->setStartSize(2.0f);
        system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        // The particle is born while the emitter is at 0, and the emitter moves afterwards. A
        // particle that does not follow lies 10 to the left of the emitter, hence -10 in the
        // emitter's own coordinates.
        system->addParticles(1);
        system->setPosition(10.0f, 0.0f);
        system->updateParticleQuads();
        const V3F_C4B_T2F_Quad& quad = system->getQuads()[0];
        // The mean of two opposite corners gives the centre, whatever the particle's size.
        EXPECT_NEAR(c.centreX, (quad.bl.vertices.x + quad.tr.vertices.x) / 2.0f, 1e-3f);
        EXPECT_NEAR(0.0f, (quad.bl.vertices.y + quad.tr.vertices.y) / 2.0f, 1e-3f);
    }
}

TEST_F(ParticleQuadTest, ColoursPlainOrPremultiplied)
{
    auto* system = OpenQuadSystem::make(2);
    system->putParticle(0, 0.0f, 0.0f, 1.0f, 0.0f, Color4F(1.0f, 0.5f, 0.2f, 0.5f));
    system->updateParticleQuads();
    // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, while 0.2 gives
    // 51.
    EXPECT_EQ(Color4B(255, 127, 51, 127), system->getQuads()[0].tl.colors);
    system->setOpacityModifyRGB(true);
    system->updateParticleQuads();
    // Each colour is multiplied by the alpha of 0.5 before it is cut: 0.5 x 0.5 x 255 = 63.75
    // becomes 63, and 0.2 x 0.5 x 255 = 25.5 becomes 25. Alpha itself stays 127.
    EXPECT_EQ(Color4B(127, 63, 25, 127), system->getQuads()[0].br.colors);

    // A premultiplied texture under the default blending premultiplies the colours; a plain one changes blending.
    system->setTexture(texture(4, 4, true));
    EXPECT_TRUE(system->isOpacityModifyRGB());
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED.src, system->getBlendFunc().src);
    auto* plain = OpenQuadSystem::make(2);
    plain->setTexture(texture(4, 4, false));
    EXPECT_FALSE(plain->isOpacityModifyRGB());
    EXPECT_EQ(770u, plain->getBlendFunc().src);
    EXPECT_EQ(771u, plain->getBlendFunc().dst);
    plain->setBlendAdditive(true);
    EXPECT_TRUE(plain->isBlendAdditive());
    // Switching additive blending off again must bring back the pair that suits a plain texture.
    plain->setBlendAdditive(false);
    EXPECT_EQ(770u, plain->getBlendFunc().src);
    EXPECT_EQ(771u, plain->getBlendFunc().dst);
}

TEST_F(ParticleQuadTest, ZeroLifespanNeverReachesTheQuads)
{
    auto* system = OpenQuadSystem::make(20);
    // A lifespan of zero is the risky case for the change per second: growing from size 5 to 10 in
    // no time would divide by zero and give infinite corners.
    system->setLife(0.0f);
    system->setEmissionRate(100.0f);
    system->setStartColor(Color4F(1, 1, 1, 1));
    system->setStartSize(5.0f);
    system->setEndSize(10.0f);
    for (int frame = 0; frame < 5; ++frame) {
        system->update(1.0f / 60.0f);
        EXPECT_EQ(0, system->getParticleCount());
    }
    // All 20 quads are examined, although no particle is alive, because a bad value could have
    // been written before the particle was dropped.
    for (int i = 0; i < 20; ++i) {
        const V3F_C4B_T2F_Quad& quad = system->getQuads()[i];
        for (const V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            EXPECT_TRUE(std::isfinite(v->vertices.x) && std::isfinite(v->vertices.y));
        }
    }
}

TEST_F(ParticleQuadTest, OneQuadCommandWithLiveParticlesNoneWithout)
{
    Renderer* renderer = m_screen.renderer();
    auto* system = OpenQuadSystem::make(50);
    system->setTexture(texture(8, 8));
    const Mat4 transform;
    // Remembered so that the test can tell whether drawing reported work to the director. An empty
    // system must leave the count alone, and one with live particles must raise it.
    const int32_t marks = detail::DirectorTestAccess::dirtyDrawCount(director());
    // Removes commands queued earlier, so the counts below belong to this system.
    renderer->clean();
    renderer->clearDrawStats();
    system->draw(renderer, transform, 0);
    renderer->render();
    EXPECT_EQ(0u, renderer->getDrawnBatches()) << "no live particles";
    EXPECT_EQ(marks, detail::DirectorTestAccess::dirtyDrawCount(director()));

    for (int i = 0; i < 30; ++i)
        system->putParticle(i, static_cast<float>(i), 0.0f, 4.0f, 0.0f, Color4F(1, 1, 1, 1));
    system->updateParticleQuads();
    system->draw(renderer, transform, 0);
    renderer->render();
    EXPECT_EQ(1u, renderer->getDrawnBatches());
    // Two triangles per quad make six indices, so 30 particles give 180. The system has room for
    // 50, so a larger count would mean that unused quads were drawn.
    EXPECT_EQ(30u * 6u, renderer->getDrawnVertices());
    EXPECT_GT(detail::DirectorTestAccess::dirtyDrawCount(director()), marks);
}

TEST_F(ParticleQuadTest, ParticlesAppearAroundTheEmitter)
{
    Scene* scene = Scene::create();
    m_screen.run(scene);
    auto* system = ParticleSystemQuad::createWithTotalParticles(200);
    ASSERT_NE(nullptr, system);
    system->setTexture(texture(8, 8));
    system->setPosition(240.0f, 160.0f);
    system->setLife(10.0f);
    system->setEmissionRate(200.0f);
    system->setStartSize(12.0f);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->setPosVar(Vec2(20.0f, 20.0f));
    system->setStartColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    system->setEndColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    system->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    scene->addChild(system);
    // The test advances the system itself, and the scheduler must not add further steps when the
    // frame is drawn.
    system->unscheduleUpdate();
    // One second at 200 a second fills the system in a single step, and with a lifespan of 10 s
    // none of the particles has died.
    system->update(1.0f);
    ASSERT_EQ(200, system->getParticleCount());
    m_screen.drawFrame();
    // No random seed is set, so this rests on density: 200 squares, each 12 wide, spread up to 20
    // to either side of the centre, leave practically no chance of a gap.
    EXPECT_EQ(255, test::readPixel(240, 160)[0]) << "the emitter's centre is covered";
    EXPECT_EQ(0, test::readPixel(240, 160)[1]);
    EXPECT_EQ(0, test::readPixel(20, 20)[0]) << "far from the emitter nothing is drawn";
    EXPECT_EQ(0, test::readPixel(240, 300)[0]);
}

TEST_F(ParticleQuadTest, LeavingABatchRestoresTheOwnQuadsAndBuffers)
{
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(texture(8, 8), 100);
    auto* system = OpenQuadSystem::make(10);
    ASSERT_NE(nullptr, system->getQuads());
    EXPECT_NE(0u, system->getVertexBuffer());
    batch->addChild(system);
    // Inside the batch, the quads live in the shared atlas, so the system gives up its own arrays
    // and vertex buffer.
    EXPECT_EQ(nullptr, system->getQuads());
    EXPECT_EQ(nullptr, system->getIndices());
    EXPECT_EQ(0u, system->getVertexBuffer());
    // Keeps the system alive independently of the batch, which lets go of it on removal.
    system->retain();
    batch->removeChild(system, true);
    ASSERT_NE(nullptr, system->getQuads());
    EXPECT_NE(0u, system->getVertexBuffer());
    // The system keeps the batch's texture after leaving.
    EXPECT_EQ(batch->getTexture(), system->getTexture());
    // Entry 6 is the first index of quad 1. Its value is 4, since quad 0 uses vertices 0 to 3, and
    // subtracting 1 gives the 3 expected here.
    EXPECT_EQ(3, system->getIndices()[6 + 2 * 0 + 0] - 1) << "quad 1 starts at vertex 4";
    system->release();
}

TEST_F(ParticleQuadTest, TotalChangesKeepOrGrowTheArrays)
{
    auto* system = OpenQuadSystem::make(10);
    system->setLife(2.0f);
    system->addParticles(6);
    V3F_C4B_T2F_Quad* quads = system->getQuads();
    // A smaller total reuses the arrays, so the pointer taken above stays valid. The emission rate
    // is derived again: 4 particles over 2 s make 2 a second.
    system->setTotalParticles(4);
    EXPECT_EQ(quads, system->getQuads()) << "smaller keeps the arrays";
    EXPECT_EQ(4, system->getTotalParticles());
    EXPECT_FLOAT_EQ(2.0f, system->getEmissionRate());
    system->update(0.0f);
    // The six particles added earlier must be gone. At 2 a second, a step of zero adds no new
    // ones.
    EXPECT_EQ(0, system->getParticleCount()) << "the system restarted";

    system->setTotalParticles(300);
    EXPECT_EQ(300, system->getTotalParticles());
    EXPECT_FLOAT_EQ(150.0f, system->getEmissionRate());
    system->setEmissionRate(1000.0f);
    // One second at 1000 a second asks for more than 300, so the system fills exactly to its new
    // total. None expires, as the lifespan is 2 s.
    system->update(1.0f);
    EXPECT_EQ(300, system->getParticleCount());
    // The last quad, number 299, starts at vertex 299 x 4 = 1196, which shows that the index array
    // was filled to its new end.
    EXPECT_EQ(1196, system->getIndices()[299 * 6 + 0]);

    // 16385 quads need 65540 vertices, more than the 65536 a 16-bit index can address. The refusal
    // must leave the previous total in force.
    system->setTotalParticles(16385);
    EXPECT_EQ(300, system->getTotalParticles()) << "past 16-bit indices is refused";
}

} // namespace
} // namespace gx
