// The sprite, particle and tile-map readers: resources by kind (present, missing, other), the sprite's colour,
// opacity and flips, particle and map stand-ins for missing files, the map's gid check and its error label,
// sprite sheets of the root loaded before the tree, and what a loaded scene draws.
#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/game_map_reader.h"
#include "gx/studio/loader/particle_reader.h"
#include "gx/studio/loader/sprite_reader.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "tests/particles/particle_test_support.h"
#include "tests/studio/scene_writer.h"
#include "tests/support/base/requirements.h"
#include "tests/tilemap/tmx_test_support.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

namespace gx {
namespace {

using test::Common;
using test::Entry;

// Starts a set of common options for an entry. Whatever is not set here keeps the default of
// Common, so a test states just the values that differ from an ordinary node.
Common at(const std::string& name, float x, float y)
{
    Common c;
    c.name = name;
    c.x = x;
    c.y = y;
    return c;
}

// "red.png" (2 × 2) as a file, and "sheet.plist" over "sheet.png" holding the frame "green" (2 × 2).
class NodeKindReadersTest : public test::TilemapFixture
{
protected:
    // Writes the resources that the entries name. When the base fixture has stopped its setup,
    // nothing is written.
    void SetUp() override
    {
        TilemapFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        write("red.png", test::rgbaPng(2, 2, [](int, int) { return Color4B(255, 0, 0, 255); }));
        // The left two columns are green and the right two blue, so a frame cut from the wrong
        // half, or the whole sheet shown in place of the frame, gives different pixels.
        write("sheet.png", test::rgbaPng(4, 2, [](int x, int) {
                  return x < 2 ? Color4B(0, 255, 0, 255) : Color4B(0, 0, 255, 255);
              }));
        write("sheet.plist", test::oneFrameSheet("green", 2, "sheet.png"));
    }
    void TearDown() override
    {
        // The frame cache is shared by the whole process. Left alone, it would carry "green" into
        // the next test, where a kind 1 sprite could find its frame even if that scene's sheet had
        // never been loaded.
        SpriteFrameCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Loads the tree as a scene file written into the search folder.
    Node* load(const Entry& tree, const std::vector<std::string>& textures = {})
    {
        // The same file name is written again on every call, so a test can load several trees in
        // turn through the one loader. The texture list names the sprite sheets stored at the
        // root.
        write("scene.gsb", test::sceneBytes(tree, textures));
        return m_loader.createNode("scene.gsb");
    }
    // Wraps the entry in a root node at 0, 0, as an entry inside a real scene would be, and gives
    // back the first child. The result is null when the scene did not load or the root got no
    // child. The child belongs to that root, so it must not be used after the root is gone.
    Node* loadOne(const Entry& entry, const std::vector<std::string>& textures = {})
    {
        Node* root = load(test::nodeEntry(at("root", 0, 0), {entry}), textures);
        return root && !root->getChildren().empty() ? root->getChildren().at(0) : nullptr;
    }

    StudioLoader m_loader;
};

TEST_F(NodeKindReadersTest, SpritesShowAFileOrASheetFrameOnlyWhenItExists)
{
    TextureCache* textures = m_screen.director()->getTextureCache();
    // The rows for missing resources compare with whatever texture a sprite without an image has,
    // so the test need not know whether that is null or a shared blank texture.
    Texture2D* blank = Sprite::create()->getTexture();
    const struct
    {
        const char* what;
        const char* path;
        int kind;
        // Compared by address: the sprite must hold the very texture that the cache hands out for
        // the file. A frame shares the texture of its whole sheet, so the "green" row expects that
        // of sheet.png. This says nothing about which part of the sheet is shown, which the
        // drawing test below covers.
        Texture2D* texture;
    } cases[] = {
        {"kind 0 present", "red.png", 0, textures->addImage("red.png")},
        {"kind 0 missing", "absent.png", 0, blank},
        {"kind 1 present", "green", 1, textures->addImage("sheet.png")},
        {"kind 1 missing", "absent", 1, blank},
        {"other kind", "red.png", 2, blank},
    };
    // The sheet is listed for every row, so "absent" fails for its frame name and not for want of
    // a sheet. The kind 2 row names a file that does exist, which shows that the kind decides and
    // not the path. Name and position are checked on every row because a missing image must not
    // keep the common options from being applied.
    for (const auto& c : cases) {
        auto* sprite = dynamic_cast<Sprite*>(loadOne(test::spriteEntry(at("s", 3, 4), c.path, c.kind), {"sheet.plist"}));
        ASSERT_NE(nullptr, sprite) << c.what;
        EXPECT_EQ(c.texture, sprite->getTexture()) << c.what;
        EXPECT_EQ("s", sprite->getName()) << c.what;
        EXPECT_EQ(Vec2(3, 4), sprite->getPosition()) << c.what;
    }
}

TEST_F(NodeKindReadersTest, SpriteColourAlphaOverridesAlphaAndStoredFalseFlipsKeepTheirState)
{
    Common half = at("s", 0, 0);
    half.alpha = 128;
    // The colour's own alpha is untouched here, so the node alpha of 128 becomes the opacity. Once
    // the colour alpha is 64, that value wins although 128 is still stored.
    EXPECT_EQ(128, loadOne(test::spriteEntry(half, "red.png", 0))->getOpacity());
    half.a = 64;
    EXPECT_EQ(64, loadOne(test::spriteEntry(half, "red.png", 0))->getOpacity());

    // Applied onto a sprite that is already flipped.
    auto propsFor = [](const Common& c) {
        // Builds the options table by itself, without a scene file, so that it can be applied to a
        // sprite that already exists. The builder owns the buffer that GetRoot points into, so the
        // caller has to hold the returned pointer until the reader is done with the table.
        auto builder = std::make_shared<test::Builder>();
        builder->Finish(test::spriteEntry(c, "red.png", 0).options(*builder));
        return builder;
    };
    Sprite* sprite = Sprite::create();
    sprite->setFlippedX(true);
    Common plain = at("s", 0, 0);
    // These options store false for both flips. The sprite stays flipped in x, so a stored false
    // means "leave as it is" and cannot undo a flip.
    auto keep = propsFor(plain);
    studio::SpriteReader::getInstance()->setPropsWithFlatBuffers(
        sprite, flatbuffers::GetRoot<flatbuffers::Table>(keep->GetBufferPointer()));
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    plain.flipY = true;
    auto flip = propsFor(plain);
    studio::SpriteReader::getInstance()->setPropsWithFlatBuffers(
        sprite, flatbuffers::GetRoot<flatbuffers::Table>(flip->GetBufferPointer()));
    EXPECT_TRUE(sprite->isFlippedY());
}

TEST_F(NodeKindReadersTest, LoadedSpritesDrawTheirFileAndTheirFrame)
{
    Common file = at("file", 16, 16);
    // The 2 × 2 images become 16 × 16 squares around their positions: the file covers 8 to 24 in x
    // and the frame 40 to 56, both 8 to 24 in y. The probe at 32, 48 therefore lies outside both.
    file.scaleX = file.scaleY = 8;
    Common frame = at("frame", 48, 16);
    frame.scaleX = frame.scaleY = 8;
    // A yellow tint keeps green as it is, 255 × 255 / 255, and turns blue into black. The green
    // pixel read back thus confirms both the frame's part of the sheet and that the tint does no
    // harm to it.
    frame.r = 255, frame.g = 255, frame.b = 0;
    Node* root = load(test::nodeEntry(at("root", 0, 0), {test::spriteEntry(file, "red.png", 0),
                                                         test::spriteEntry(frame, "green", 1)}),
                      {"sheet.plist"});
    ASSERT_NE(nullptr, root);
    Scene* scene = Scene::create();
    scene->addChild(root);
    render(scene);
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(16, 16))) << "the file";
    EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(48, 16))) << "the sheet frame, tinted yellow";
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(32, 48))) << "nothing else";
}

TEST_F(NodeKindReadersTest, ParticlesLoadFromTheirFileOrLeaveAPlainNode)
{
    write("fire.plist", test::plistFile(test::basicEmitter()));
    auto* particles = dynamic_cast<ParticleSystemQuad*>(loadOne(test::particleEntry(at("fire", 5, 6), "fire.plist")));
    ASSERT_NE(nullptr, particles);
    EXPECT_EQ(BlendFunc(1, 1), particles->getBlendFunc());
    EXPECT_EQ(ParticleSystem::PositionType::EMITTER, particles->getPositionType());
    EXPECT_EQ(Vec2(5, 6), particles->getPosition());

    // A missing particle file still gives a node with the stored name and position, so the tree
    // keeps its shape and code that looks the node up by name finds something.
    Node* standIn = loadOne(test::particleEntry(at("smoke", 7, 8), "absent.plist"));
    ASSERT_NE(nullptr, standIn);
    EXPECT_EQ(nullptr, dynamic_cast<ParticleSystem*>(standIn));
    EXPECT_EQ("smoke", standIn->getName());
    EXPECT_EQ(Vec2(7, 8), standIn->getPosition());
    EXPECT_NE(nullptr, standIn->getComponent("ComExtensionData"));
}

TEST_F(NodeKindReadersTest, TileMapsPassTheGidCheckOrShowTheFailingLayer)
{
    // The first gid of this tileset is 5, so the gids 1 to 4 belong to no tileset, while 5 and 6
    // do.
    const std::string tileset = test::tilesetElement("tiles.png", 5, 8, 32, 32);
    const std::string zeros = test::layerElement("hidden", 2, 2, {0, 0, 0, 0}, test::Encoding::Csv, " visible=\"0\"");
    // The two flip rows differ after masking: 0x80000001 leaves 1, which is below 5 and fails, and
    // 0x80000005 leaves 5, which passes. Compared without the mask, both would be far above 5 and
    // the first would wrongly pass.
    const struct
    {
        const char* what;
        std::string body;
        // Null means that a real map is expected. Otherwise this is the exact text of the label,
        // which names the failing layer, or has an empty name when the map has no layers.
        const char* error;
    } cases[] = {
        {"an invisible layer of zeros and a valid layer", tileset + zeros + test::layerElement("ground", 2, 2, {0, 5, 6, 0}),
         nullptr},
        {"gids below every first gid", tileset + test::layerElement("ground", 2, 2, {1, 2, 3, 4}),
         "Some error of gid are in TMX Layer 'ground'"},
        {"flip bits masked off", tileset + test::layerElement("flipped", 2, 2, {0x80000001u, 0, 0, 0}),
         "Some error of gid are in TMX Layer 'flipped'"},
        {"a flipped valid gid", tileset + test::layerElement("ground", 2, 2, {0x80000005u, 0, 0, 0}), nullptr},
        {"no tilesets", test::layerElement("bare", 2, 2, {5, 5, 5, 5}), "Some error of gid are in TMX Layer 'bare'"},
        {"no layers", tileset, "Some error of gid are in TMX Layer ''"},
    };
    for (const auto& c : cases) {
        write("map.tmx", test::mapDocument(2, 2, 8, c.body));
        Common stored = at("map", 1, 2);
        stored.width = stored.height = 500;
        stored.scaleX = 3;
        Node* node = loadOne(test::gameMapEntry(stored, "map.tmx"));
        ASSERT_NE(nullptr, node) << c.what;
        EXPECT_EQ("map", node->getName()) << c.what;
        if (!c.error) {
            auto* map = dynamic_cast<TMXTiledMap*>(node);
            ASSERT_NE(nullptr, map) << c.what;
            EXPECT_TRUE(map->getContentSize().equals(Size(16, 16))) << c.what << ": the map keeps its own size";
            EXPECT_EQ(3.0f, map->getScaleX()) << c.what;
            continue;
        }
        EXPECT_EQ(nullptr, dynamic_cast<TMXTiledMap*>(node)) << c.what;
        EXPECT_EQ(1.0f, node->getScaleX()) << c.what;
        ASSERT_EQ(1u, node->getChildren().size()) << c.what;
        auto* label = dynamic_cast<Label*>(node->getChildren().at(0));
        ASSERT_NE(nullptr, label) << c.what;
        EXPECT_EQ(c.error, label->getString()) << c.what;
    }

    // An absent file is a different case from a failed gid check: the plain node has no label, and
    // the stored position is applied.
    Node* missing = loadOne(test::gameMapEntry(at("gone", 9, 9), "absent.tmx"));
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(nullptr, dynamic_cast<TMXTiledMap*>(missing));
    EXPECT_TRUE(missing->getChildren().empty());
    EXPECT_EQ(Vec2(9, 9), missing->getPosition());
}

TEST_F(NodeKindReadersTest, ProjectSpritesWriteTheirResourceKindAndSheets)
{
    studio::FlatBuffersSerialize* serializer = studio::FlatBuffersSerialize::getInstance();
    // The simulator flag belongs to the shared serializer, so it is reset before the first checks
    // and again after the last ones. Otherwise the results would depend on which test ran before,
    // and later tests would run in simulator mode.
    studio::detail::resetSimulatorFlagForTesting();
    const struct
    {
        const char* type;
        int normal;
        int simulator;
    } kinds[] = {{"Normal", 0, 0}, {"Default", 0, 0}, {"MarkedSubImage", 1, 0}, {"PlistSubImage", 1, 1}, {"", 1, 1}};
    for (const auto& k : kinds)
        EXPECT_EQ(k.normal, serializer->getResourceType(k.type)) << k.type;
    serializer->setSimulator();
    for (const auto& k : kinds)
        EXPECT_EQ(k.simulator, serializer->getResourceType(k.type)) << k.type << " in simulator mode";
    studio::detail::resetSimulatorFlagForTesting();
    EXPECT_FALSE(serializer->isSimulator());

    // Sheets collected by earlier conversions would add to the count of two checked at the end.
    serializer->clearTextures();
    tinyxml2::XMLDocument document;
    // BlendFunc gives a source but no destination, so the 771 expected below has to come from the
    // default.
    document.Parse(R"(<N Name="s"><FileData Type="PlistSubImage" Path="green" Plist="sheet.plist"/>
        <BlendFunc Src="770"/></N>)");
    flatbuffers::FlatBufferBuilder builder;
    studio::NodeReaderProtocol* reader = studio::SpriteReader::getInstance();
    // This first table stays in the buffer without becoming its root. It is made for its side
    // effect, a second use of the same sheet.
    reader->createOptionsWithFlatBuffers(document.RootElement(), &builder);
    builder.Finish(reader->createOptionsWithFlatBuffers(document.RootElement(), &builder));
    const auto* props = flatbuffers::GetRoot<studio::schema::SpriteProps>(builder.GetBufferPointer());
    ASSERT_NE(nullptr, props->fileData());
    EXPECT_EQ(1, props->fileData()->resourceType());
    EXPECT_EQ("sheet.plist", props->fileData()->plistFile()->str());
    ASSERT_NE(nullptr, props->blendFunc());
    EXPECT_EQ(770, props->blendFunc()->src());
    EXPECT_EQ(771, props->blendFunc()->dst());
    EXPECT_EQ(2u, serializer->getTextureOffsets().size()) << "a sheet two sprites use is listed twice";
    // The collected offsets count within this builder's buffer and mean nothing in another, so
    // they must not stay in the shared serializer once the builder is gone.
    serializer->clearTextures();
}

TEST_F(NodeKindReadersTest, ProjectParticlesAndMapsAlwaysWriteAPlainFile)
{
    tinyxml2::XMLDocument document;
    // The element asks for a sheet frame on purpose. Particles and maps have no frames, so both
    // readers must ignore the type and write kind 0 with the path alone.
    document.Parse(R"(<N Name="p"><FileData Type="PlistSubImage" Path="fire.plist" Plist="sheet.plist"/></N>)");
    const struct
    {
        const char* what;
        studio::NodeReaderProtocol* reader;
    } readers[] = {{"particle", studio::ParticleReader::getInstance()},
                   {"map", studio::GameMapReader::getInstance()}};
    for (const auto& r : readers) {
        // A builder can be finished once, so each reader gets its own.
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(r.reader->createOptionsWithFlatBuffers(document.RootElement(), &builder));
        // Both tables hold baseOptions and fileData at the same ids.
        const auto* props = flatbuffers::GetRoot<studio::schema::GameMapProps>(builder.GetBufferPointer());
        ASSERT_NE(nullptr, props->fileData()) << r.what;
        EXPECT_EQ(0, props->fileData()->resourceType()) << r.what;
        EXPECT_EQ("fire.plist", props->fileData()->path()->str()) << r.what;
        ASSERT_NE(nullptr, props->baseOptions()) << r.what;
        EXPECT_EQ("p", props->baseOptions()->name()->str()) << r.what;
    }
    // The pair is returned by value because the blend function lies in the buffer of the local
    // builder. A missing one gives -1, -1, which turns into a failed comparison instead of a null
    // access.
    const auto blendOf = [&document]() {
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(studio::ParticleReader::getInstance()->createOptionsWithFlatBuffers(document.RootElement(),
                                                                                            &builder));
        const auto* blend =
            flatbuffers::GetRoot<studio::schema::ParticleProps>(builder.GetBufferPointer())->blendFunc();
        return blend ? std::make_pair(blend->src(), blend->dst()) : std::make_pair(-1, -1);
    };
    // The document has no BlendFunc element, so the pair shows that the reader writes defaults
    // rather than leaving the field out.
    EXPECT_EQ(std::make_pair(1, 771), blendOf()) << "written with the project defaults";
}

} // namespace
} // namespace gx
