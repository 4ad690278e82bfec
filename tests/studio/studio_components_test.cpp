// The studio components: what a render entry makes of each class, path and resource kind (and what it draws),
// where its node stays; the audio entries on the simple audio engine (OpenAL Soft's null output); the controller's
// update; attribute precedence; and binary entries too short to hold what is read.
#include "gx/studio/legacy_scene/com_attribute.h"
#include "gx/studio/legacy_scene/com_audio.h"
#include "gx/studio/legacy_scene/com_controller.h"
#include "gx/studio/loader/com_render.h"
#include "gx/studio/legacy_scene/component_serial_data.h"
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/audio/simple/simple_audio_engine.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/base/create_ref.h"
#include "gx/base/object_factory.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "gx/ui/widget.h"
#include "tests/particles/particle_test_support.h"
#include "tests/studio/armature_fixture.h"
#include "tests/studio/armature_formats.h"
#include "tests/studio/gx_data_writer.h"
#include "tests/support/base/log_capture.h"
#include "tests/tilemap/tmx_test_support.h"
#include "tests/support/base/requirements.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace gx {
namespace {

// A 16-bit mono PCM WAV of a 441 Hz tone.
std::string wavTone(int rate, int frames)
{
    // Samples are written low byte first, by shifting and not by copying memory, so the file is
    // the same on a host of either byte order.
    std::string pcm;
    for (int i = 0; i < frames; ++i) {
        // The product is a double before it is divided by the integer rate, so no fraction is
        // lost. At 22050 Hz one period takes 22050 / 441 = 50 frames. The peak of 12000 stays well
        // inside the 16-bit range.
        const auto v = static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 441.0 * i / rate)));
        pcm += static_cast<char>(v & 0xFF);
        pcm += static_cast<char>((v >> 8) & 0xFF);
    }
    // The brace list builds the string byte by byte and keeps zero bytes, at which a C string
    // would end.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The RIFF size counts what follows it: 4 bytes for "WAVE", 8 + 16 for the format chunk and 8
    // for the data header make 36, plus the samples. One channel of two bytes gives a byte rate of
    // rate * 2 and a block size of 2. Three seconds at 22050 Hz are 66150 frames, or 132300 bytes
    // of samples.
    return "RIFF" + u32(36 + static_cast<uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(static_cast<uint32_t>(rate)) + u32(static_cast<uint32_t>(rate) * 2) + u16(2) + u16(16) + "data" +
           u32(static_cast<uint32_t>(pcm.size())) + pcm;
}

// A JSON component entry, parsed; serialize reads it through the record.
struct JsonEntry
{
    // The parser copies the strings it keeps, so `text` may be a temporary. The record only points
    // at the document member, so the entry has to stay alive and in place while a component reads
    // it.
    explicit JsonEntry(const std::string& text)
    {
        document.Parse(text.c_str());
        record.jsonValue = &document;
    }
    rapidjson::Document document;
    studio::ComponentSerialData record;
};

// A binary component entry: the JSON object's members are the entry's children, in order.
struct BinaryEntry
{
    // The record points into nodes reached through the loader, and the file's bytes are a member
    // as well, so both last as long as the entry.
    explicit BinaryEntry(const std::string& json)
    {
        bytes = test::gxFile(test::encodeGxBody(json), false);
        // If the bytes cannot be read the record stays empty, which is why the test using this
        // type asserts on binaryNode first.
        if (!loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
            return;
        const studio::BinaryNode* root = loader.getRootNode();
        record.binaryNode = root->getChildArray(&loader);
        record.binaryLoader = &loader;
        // Binary children are found by position, so a component needs the count to tell a complete
        // entry from a short one before it reads.
        record.binaryChildCount = root->getChildNum();
    }
    std::string bytes;
    studio::BinaryDocument loader;
    studio::ComponentSerialData record;
};

// Texts are pasted in without escaping, so they must not contain quotes or backslashes. `extra`
// goes behind the file data and has to begin with its own comma, as in `, "selectedactionname":
// "walk"`. The name is fixed at "shown", which the render test expects on the component.
std::string entryJson(const std::string& className, const std::string& path, const std::string& plist, int type,
                      const std::string& extra = "")
{
    return R"({"classname": ")" + className + R"(", "name": "shown", "fileData": {"path": ")" + path +
           R"(", "plistFile": ")" + plist + R"(", "resourceType": )" + std::to_string(type) + "}" + extra + "}";
}

// Image, sheet, particle, map, armature and UI files in the search folder.
class StudioComponentsTest : public test::ArmatureFixture
{
protected:
    StudioComponentsTest() : ArmatureFixture({""}) {}

    void SetUp() override
    {
        ArmatureFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        // A director purge empties the factory the UI reader finds its widget readers in.
        studio::registerObjectTypes();
        // Files on screen are red and the sheet's frame is green, so the two sources differ in
        // colour as well as in name.
        const std::string red = test::rgbaPng(2, 2, [](int, int) { return Color4B(255, 0, 0, 255); });
        write("red.png", red);
        write("red.png.old", red);
        write("sheet.png", test::rgbaPng(2, 2, [](int, int) { return Color4B(0, 255, 0, 255); }));
        write("sheet.plist", test::plist("<key>frames</key><dict>" + test::heroFrame("green", "{{0,0},{2,2}}") +
                                         "</dict><key>metadata</key><dict>" +
                                         test::plistKey("format", "integer", "2") + "</dict>"));
        write("fire.plist", test::plistFile(test::basicEmitter()));
        write("tiles.png", test::tilesetPng(8));
        write("map.tmx", test::mapDocument(2, 2, 8,
                                           test::tilesetElement("tiles.png", 1, 8, 32, 32) +
                                               test::layerElement("ground", 2, 2, {1, 2, 3, 4})));
        write("hero.gsb", test::armatureBinary(test::heroJson("1.2")));
        // The two bad armature files fail at different stages: broken.json ends in the middle of
        // an array and does not parse, while nameless.json is valid JSON with no armature in it.
        write("broken.json", R"({"armature_data": [)");
        write("nameless.json", R"({"armature_data": []})");
        write("ui.json", R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel",
                             "options": {"name": "panel", "width": 10, "height": 10}}})");
        // Three seconds of sound, so that a state read right after the start still finds the
        // source playing.
        write("tone.wav", wavTone(22050, 22050 * 3));
    }
    void TearDown() override
    {
        // Ending the engine stops what a test has started, so no music or effect is still running
        // when the next one begins.
        gx::simple_audio::SimpleAudioEngine::end();
        // Armatures go before the data they were built from.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ArmatureFixture::TearDown();
    }
};

TEST_F(StudioComponentsTest, ComponentsAreMadeByTheirFactoryNames)
{
    // The name a class is registered under and the name its component starts with differ by the
    // "GX" prefix.
    const struct
    {
        const char* type;
        const char* name;
    } rows[] = {{"ComRender", "GXComRender"},
                {"ComAudio", "GXComAudio"},
                {"ComController", "GXComController"},
                {"ComAttribute", "GXComAttribute"}};
    for (const auto& row : rows) {
        auto* component = dynamic_cast<Component*>(ObjectFactory::getInstance()->createObject(row.type));
        // The cast gives null both for an unknown type and for an object that is no component; the
        // assertion stops before it is used.
        ASSERT_NE(nullptr, component) << row.type;
        EXPECT_EQ(row.name, component->getName()) << row.type;
    }
    EXPECT_NE(nullptr, dynamic_cast<studio::ComAudio*>(ObjectFactory::getInstance()->createObject("ComAudio")));
}

TEST_F(StudioComponentsTest, RenderEntriesMakeTheNodeTheirClassPathAndKindAskFor)
{
    // None stands for a refused entry: serialize returns false and the component holds no node.
    enum Kind { None, SpriteNode, Map, Particles, ArmatureNode, WidgetTree };
    const struct
    {
        // The rows change one thing at a time: the ending of the path, whether the file exists,
        // the resource kind, the ending of the sheet, and last a class that is not handled. Rows
        // that fail must do so without leaving a half-made node behind.
        const char* className;
        const char* path;
        const char* plist;
        int type;
        Kind made;
    } rows[] = {
        {"GXSprite", "red.png", "", 0, SpriteNode},
        {"GXSprite", "red.png.old", "", 0, SpriteNode},  // ".png" contained, not at the end
        {"GXSprite", "red.bmp", "", 0, None},
        {"GXSprite", "missing.png", "", 0, None},        // no null node held
        {"GXSprite", "red.png", "", 2, None},
        {"GXSprite", "green", "sheet.plist", 1, SpriteNode},
        {"GXSprite", "green", "sheet.xml", 1, None},
        {"GXSprite", "", "", 0, None},
        {"GXTMXTiledMap", "map.tmx", "", 0, Map},
        {"GXTMXTiledMap", "map.xml", "", 0, None},
        {"GXTMXTiledMap", "map.tmx", "sheet.plist", 1, None},
        {"GXParticleSystemQuad", "fire.plist", "", 0, Particles},
        {"GXParticleSystemQuad", "fire.txt", "", 0, None},
        {"GXArmature", "hero.json", "", 0, ArmatureNode},
        {"GXArmature", "hero.gsb", "", 0, ArmatureNode},
        {"GXArmature", "hero.txt", "", 0, None},
        {"GXArmature", "nameless.json", "", 0, None},   // an empty "armature_data"
        {"GUIComponent", "ui.json", "", 0, WidgetTree},
        {"GUIComponent", "ui.txt", "", 0, None},
        {"GXLabel", "red.png", "", 0, None},
    };
    for (const auto& row : rows) {
        const std::string what = std::string(row.className) + " " + row.path + " " + row.plist;
        JsonEntry entry(entryJson(row.className, row.path, row.plist, row.type));
        auto* render = studio::ComRender::create();
        // The result and the held node have to agree, so a row expecting None is checked twice:
        // here and in the switch.
        EXPECT_EQ(row.made != None, render->serialize(&entry.record)) << what;
        Node* node = render->getNode();
        switch (row.made) {
        case None:
            EXPECT_EQ(nullptr, node) << what;
            break;
        case SpriteNode:
            EXPECT_NE(nullptr, dynamic_cast<Sprite*>(node)) << what;
            break;
        case Map:
            EXPECT_NE(nullptr, dynamic_cast<TMXTiledMap*>(node)) << what;
            break;
        case Particles:
            // Fatal here, unlike in the sprite and map cases, because the node is used in the next
            // check.
            ASSERT_NE(nullptr, dynamic_cast<ParticleSystemQuad*>(node)) << what;
            EXPECT_EQ(Vec2(0, 0), node->getPosition()) << what;
            break;
        case ArmatureNode:
            ASSERT_NE(nullptr, dynamic_cast<studio::Armature*>(node)) << what;
            EXPECT_EQ("hero", static_cast<studio::Armature*>(node)->getName()) << what;
            break;
        case WidgetTree:
            EXPECT_NE(nullptr, dynamic_cast<ui::Widget*>(node)) << what;
            break;
        }
        // A refused entry is not checked for its name; only a component that made its node must
        // have taken over "shown".
        if (node) {
            EXPECT_EQ("shown", render->getName()) << what;
        }
    }

    // The capture starts after the table, so messages from the rows above cannot satisfy the
    // search below.
    test::LogCapture log;
    JsonEntry broken(entryJson("GXArmature", "broken.json", "", 0));
    EXPECT_FALSE(studio::ComRender::create()->serialize(&broken.record));
    EXPECT_NE(std::string::npos, log.text().find("read json file[")) << log.text();
}

TEST_F(StudioComponentsTest, ArmatureEntriesPlayTheirSelectedAnimation)
{
    // The selected action reaches the entry through `extra`; the armature must already be playing
    // it when serialize returns, without any call from the test.
    JsonEntry entry(entryJson("GXArmature", "hero.json", "", 0, R"(, "selectedactionname": "walk")"));
    auto* render = studio::ComRender::create();
    ASSERT_TRUE(render->serialize(&entry.record));
    auto* armature = dynamic_cast<studio::Armature*>(render->getNode());
    ASSERT_NE(nullptr, armature);
    EXPECT_EQ("walk", armature->getAnimation()->getCurrentMovementID());
    EXPECT_TRUE(armature->getAnimation()->isPlaying());
}

TEST_F(StudioComponentsTest, RenderNodeJoinsItsOwnerAndStaysAfterRemovalAndDraws)
{
    JsonEntry entry(entryJson("GXSprite", "red.png", "", 0));
    auto* component = studio::ComRender::create();
    ASSERT_TRUE(component->serialize(&entry.record));
    Node* sprite = component->getNode();
    // The image is 2 by 2, so at this scale it covers 16 points, from 24 to 40 around the owner's
    // (32, 32). That puts (32, 32) inside it and (4, 4) well outside.
    sprite->setScale(8);

    Scene* scene = Scene::create();
    Node* owner = Node::create();
    owner->setPosition(32, 32);
    scene->addChild(owner);
    owner->addComponent(component);
    EXPECT_EQ(owner, sprite->getParent()) << "attached on add";
    // The component is to be added a second time, so the test holds a reference across the
    // removal. It lets go once the owner has the component again.
    component->retain();
    owner->removeComponent(component);
    EXPECT_EQ(owner, sprite->getParent()) << "removal leaves the node attached";

    // Removal of the component left the sprite attached, so it is detached by hand. Otherwise the
    // parent check after the second add would pass on the old link.
    sprite->removeFromParent();
    owner->addComponent(component);
    component->release();
    EXPECT_EQ(owner, sprite->getParent()) << "attached again";
    render(scene);
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(32, 32)));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(4, 4)));

    // setNode swaps the held node; create(node, name) holds the given one.
    auto* other = studio::ComRender::create(Node::create(), "custom");
    EXPECT_EQ("custom", other->getName());
    EXPECT_NE(nullptr, other->getNode());
    // A null node is accepted and empties the component.
    other->setNode(nullptr);
    EXPECT_EQ(nullptr, other->getNode());
}

TEST_F(StudioComponentsTest, BinaryEntriesTooShortForWhatIsReadAreRefused)
{
    // Three children in a fixed order; the resource kind is text here, not a number as in the JSON
    // entries.
    const std::string file = R"({"path": "red.png", "plistFile": "", "resourceType": "0"})";
    const struct
    {
        // What counts is the position: class name second, name third, file data fifth and loop
        // sixth. The keys "a" and "b" only fill the first and fourth place. A render entry
        // therefore needs five children and an audio entry six, and the file data itself needs
        // three. "complete" has six, and without "loop" five remain, enough for the render
        // component alone.
        const char* what;
        std::string json;
        bool render;
        bool audio;
    } rows[] = {
        {"complete", R"({"a": "", "classname": "GXSprite", "name": "pic", "b": "", "fileData": )" + file +
                         R"(, "loop": "0"})",
         true, true},
        {"no loop: enough for a render entry only",
         R"({"a": "", "classname": "GXSprite", "name": "pic", "b": "", "fileData": )" + file + "}", true, false},
        {"four children", R"({"a": "", "classname": "GXSprite", "name": "pic", "b": ""})", false, false},
        {"file data of two", R"({"a": "", "classname": "GXSprite", "name": "pic", "b": "",
                                 "fileData": {"path": "red.png", "plistFile": ""}, "loop": "0"})",
         false, false},
        {"no class name", R"({"a": "", "classname": "", "name": "pic", "b": "", "fileData": )" + file +
                              R"(, "loop": "0"})",
         false, false},
    };
    for (const auto& row : rows) {
        BinaryEntry entry(row.json);
        // Makes sure the bytes were readable, so that a refusal below is due to the entry's shape
        // and not to a failed load.
        ASSERT_NE(nullptr, entry.record.binaryNode) << row.what;
        auto* render = studio::ComRender::create();
        EXPECT_EQ(row.render, render->serialize(&entry.record)) << row.what;
        if (row.render) {
            EXPECT_EQ("pic", render->getName()) << row.what;
        }
        // Audio: a class it does not know is kept without file, as on the binary road.
        EXPECT_EQ(row.audio, studio::ComAudio::create()->serialize(&entry.record)) << row.what;
    }
    // A record with neither a JSON value nor a binary node is refused in the same way as no record
    // at all.
    studio::ComponentSerialData empty;
    EXPECT_FALSE(studio::ComRender::create()->serialize(&empty));
    EXPECT_FALSE(studio::ComRender::create()->serialize(nullptr));
    EXPECT_FALSE(studio::ComAudio::create()->serialize(nullptr));
    EXPECT_FALSE(studio::ComAttribute::create()->serialize(nullptr));
}

// Takes the id the audio engine returns for an effect as an OpenAL source name. The state starts
// at 0, which is not AL_PLAYING, so a query that fails does not look like a playing source.
ALint sourceState(unsigned source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

TEST_F(StudioComponentsTest, AudioEntriesPlayMusicOrPreloadEffects)
{
    JsonEntry music(R"({"classname": "GXBackgroundAudio", "loop": 1,
                        "fileData": {"path": "tone.wav", "resourceType": 0}})");
    auto* background = studio::ComAudio::create();
    ASSERT_TRUE(background->serialize(&music.record));
    EXPECT_EQ("GXBackgroundAudio", background->getName()) << "no name: the class name";
    EXPECT_TRUE(background->isLoop());
    // The path in the entry is relative; the component keeps the full path of the file found in
    // the search folder.
    EXPECT_EQ(m_dir.path() + "tone.wav", background->getFile());
    EXPECT_TRUE(background->isBackgroundMusicPlaying()) << "started at once";

    JsonEntry effect(R"({"classname": "GXComAudio", "name": "boom", "loop": 1,
                         "fileData": {"path": "tone.wav", "resourceType": 0}})");
    auto* sound = studio::ComAudio::create();
    // The music belongs to the shared engine and not to one component. It is stopped first so that
    // the question put to `sound` below tells whether the effect entry started any.
    background->stopBackgroundMusic();
    ASSERT_TRUE(sound->serialize(&effect.record));
    EXPECT_EQ("boom", sound->getName());
    // The entry asks for a loop of 1, and the component still reports false.
    EXPECT_FALSE(sound->isLoop()) << "an effect entry only preloads";
    EXPECT_FALSE(sound->isBackgroundMusicPlaying());

    // Empty paths: refused from a JSON file, kept (without file) from a binary one.
    JsonEntry emptyJson(R"({"classname": "GXComAudio", "fileData": {"path": "", "resourceType": 0}})");
    EXPECT_FALSE(studio::ComAudio::create()->serialize(&emptyJson.record));
    BinaryEntry emptyBinary(R"({"a": "", "classname": "GXComAudio", "name": "", "b": "",
                                "fileData": {"path": "", "plistFile": "", "resourceType": "0"}, "loop": "0"})");
    auto* kept = studio::ComAudio::create();
    EXPECT_TRUE(kept->serialize(&emptyBinary.record));
    EXPECT_STREQ("", kept->getFile());
    const struct
    {
        // Only kind 0, a plain file, is taken, and it has to be stated: a missing "resourceType"
        // is not read as 0. In the last row the path and kind are good and the class alone leads
        // to the refusal, unlike on the binary road, where an unknown class is kept.
        const char* what;
        const char* json;
    } refused[] = {
        {"no path", R"({"classname": "GXComAudio", "fileData": {"resourceType": 0}})"},
        {"a frame", R"({"classname": "GXComAudio", "fileData": {"path": "tone.wav", "resourceType": 1}})"},
        {"no kind", R"({"classname": "GXComAudio", "fileData": {"path": "tone.wav"}})"},
        {"null file data", R"({"classname": "GXComAudio", "fileData": null})"},
        {"no class", R"({"fileData": {"path": "tone.wav", "resourceType": 0}})"},
        {"other class", R"({"classname": "GXSprite", "fileData": {"path": "tone.wav", "resourceType": 0}})"},
    };
    for (const auto& row : refused) {
        JsonEntry entry(row.json);
        EXPECT_FALSE(studio::ComAudio::create()->serialize(&entry.record)) << row.what;
    }
}

TEST_F(StudioComponentsTest, StopBeforeStartLeavesOtherEffectsPlaying)
{
    const std::string path = m_dir.path() + "tone.wav";
    gx::simple_audio::SimpleAudioEngine* engine = gx::simple_audio::SimpleAudioEngine::getInstance();
    // A second sound, started past the component, stands for the rest of the game: the component
    // must not touch it.
    const unsigned other = engine->playEffect(path.c_str(), true, 1.0f, 0.0f, 1.0f);
    ASSERT_EQ(AL_PLAYING, sourceState(other));

    auto* audio = studio::ComAudio::create();
    audio->setFile(path.c_str());
    // At this point the component has a file but no effect id of its own, and must not pass some
    // default id on to the engine.
    audio->stop();
    EXPECT_EQ(AL_PLAYING, sourceState(other)) << "nothing was started, so nothing is stopped";

    audio->start();
    audio->stop();
    // The second stop in a row comes after the component's effect has ended, so it has nothing
    // left to stop either.
    audio->stop();
    EXPECT_EQ(AL_PLAYING, sourceState(other)) << "stop ends only the effect start played";
    engine->stopEffect(other);
}

// Counts its updates: the controller turns them on.
class CountingNode : public Node
{
public:
    static CountingNode* create() { return detail::finishCreate(new CountingNode(), &Node::init); }
    // Counts and does nothing else; the base update is not called.
    void update(float) override { ++updates; }
    int updates = 0;
};

TEST_F(StudioComponentsTest, ControllerSchedulesItsOwnersUpdate)
{
    Scene* scene = Scene::create();
    // The scene runs before the owner is added, so the owner is part of a running tree when the
    // controller asks for its updates.
    m_screen.run(scene);
    auto* owner = CountingNode::create();
    scene->addChild(owner);
    auto* controller = studio::ComController::create();
    EXPECT_EQ("GXComController", controller->getName());
    owner->addComponent(controller);
    // The scheduler is stepped by hand, one step per expected update, so the count does not depend
    // on real time.
    Director::getInstance()->getScheduler()->update(0.016f);
    EXPECT_EQ(1, owner->updates);
    owner->removeComponent(controller);
    Director::getInstance()->getScheduler()->update(0.016f);
    // The count moves from 1 to 2 although the controller is gone: the schedule belongs to the
    // owner and stays until the owner itself is unscheduled.
    EXPECT_EQ(2, owner->updates) << "removal does not unschedule";
}

TEST_F(StudioComponentsTest, AttributesSetByCodeWinOverTheFile)
{
    write("attributes.json", R"({"hp": 40, "speed": 2.5, "boss": true, "title": "ogre", "odd": [1]})");
    JsonEntry entry(R"({"classname": "GXComAttribute", "fileData": {"path": "attributes.json", "resourceType": 0}})");
    auto* attributes = studio::ComAttribute::create();
    ASSERT_TRUE(attributes->serialize(&entry.record));
    // Set as an int over a float in the file, so the new value replaces the old one together with
    // its kind.
    attributes->setInt("speed", 9);
    attributes->setString("title", "troll");

    const struct
    {
        // A key found in the file under another kind gives that kind's empty value, not the
        // caller's default: "hp" read as bool is false although the caller passes true. Values set
        // by code are converted instead: 9 reads as 9.0, true and "9", while "troll" reads as 0,
        // 0.0 and true. The caller's default is used only when the key is in neither place.
        const char* key;
        int asInt;
        float asFloat;
        bool asBool;
        const char* asString;
    } rows[] = {
        {"hp", 40, 40.0f, false, ""},           // from the file, each read as its own kind
        {"speed", 9, 9.0f, true, "9"},          // set by code over the file's 2.5
        {"boss", 0, 0.0f, true, ""},
        {"title", 0, 0.0f, true, "troll"},      // set by code
        {"odd", 0, 0.0f, false, ""},            // a file member of another kind
        {"absent", 7, 7.5f, true, "default"},   // the caller's defaults
    };
    for (const auto& row : rows) {
        // The defaults 7, 7.5 and "default" appear in no row but "absent", so an unwanted fall
        // back to them shows.
        EXPECT_EQ(row.asInt, attributes->getInt(row.key, 7)) << row.key;
        EXPECT_FLOAT_EQ(row.asFloat, attributes->getFloat(row.key, 7.5f)) << row.key;
        EXPECT_EQ(row.asBool, attributes->getBool(row.key, true)) << row.key;
        EXPECT_EQ(row.asString, attributes->getString(row.key, "default")) << row.key;
    }

    write("bad.json", R"({"hp": )");
    // The text ends before its value, so the parse fails. The document read earlier has to stay in
    // place, or "hp" would be lost with it.
    EXPECT_FALSE(attributes->parse(m_dir.path() + "bad.json"));
    EXPECT_EQ(40, attributes->getInt("hp")) << "a failed parse keeps the document";
    JsonEntry missing(R"({"classname": "GXComAttribute", "fileData": {"path": "none.json", "resourceType": 0}})");
    // No file none.json was written, so the entry is well formed and the refusal comes from the
    // missing file.
    EXPECT_FALSE(studio::ComAttribute::create()->serialize(&missing.record));
}

} // namespace
} // namespace gx
