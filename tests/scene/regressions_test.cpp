// Regressions of the scene area.
#include "gx/events/event_dispatcher.h"
#include "gx/renderer/renderer.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/base/script_engine_manager.h"
#include "gx/runtime/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/component.h"
#include "gx/scene/layer.h"
#include "gx/scene/auto_polygon.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace gx {
namespace {

TEST(Regression, Issue21_AdditionalProjectionRefreshesTheViewProjection)
{
    test::ScreenDirector screen(16.0f, 16.0f);
    Camera* camera = Camera::createOrthographic(16, 16, -1, 1);
    camera->setPosition(3, 5);
    const Mat4 before = camera->getViewProjectionMatrix();
    Mat4 doubling;
    Mat4::createScale(2, 2, 1, &doubling);
    // The camera has not moved since, which alone used to decide whether the cached product was rebuilt.
    camera->setAdditionalProjection(doubling);
    const Mat4 expected = doubling * before;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.m[i], camera->getViewProjectionMatrix().m[i]) << i;
}

TEST(Regression, Issue21_CamerasAndScenesLinkedByHandForgetEachOtherWhenEitherDies)
{
    test::ScreenDirector screen(16.0f, 16.0f);

    Scene* scene = Scene::create();
    Scene* doomed = Scene::create();
    Camera* loose = Camera::create();
    Camera* kept = Camera::create();
    for (Ref* object : std::initializer_list<Ref*>{scene, doomed, loose, kept})
        object->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // A camera given a scene by hand, outside its tree, leaves the scene's list when it dies.
    loose->setScene(scene);
    loose->setScene(scene);
    ASSERT_EQ(1u, scene->getCameras().size()) << "joining twice keeps one entry";
    loose->release();
    EXPECT_TRUE(scene->getCameras().empty());

    // A scene dying before the camera it was given to leaves the camera with no scene to touch.
    kept->setScene(doomed);
    doomed->release();
    kept->setDepth(4);
    kept->setScene(scene);
    EXPECT_EQ(1u, scene->getCameras().size());
    kept->release();
    EXPECT_TRUE(scene->getCameras().empty());
    scene->release();
}

// Logs "<callback>:<name>" and may run a step on update.
class StepComponent : public Component
{
public:
    static StepComponent* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* component = new StepComponent(log);
        component->setName(name);
        component->autorelease();
        return component;
    }

    void onAdd() override { m_log->push_back("add:" + getName()); }
    void onRemove() override { m_log->push_back("remove:" + getName()); }
    void update(float) override
    {
        m_log->push_back("update:" + getName());
        if (step)
            step();
    }

    std::function<void()> step;

private:
    explicit StepComponent(std::vector<std::string>* log) : m_log(log) {}
    std::vector<std::string>* m_log;
};

// A recording script engine for the scope; what the scope autoreleased goes with it.
class ScriptScope
{
public:
    ScriptScope()
    {
        Director::getInstance();
        engine = test::RecordingScriptEngine::install();
    }
    ~ScriptScope()
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    test::RecordingScriptEngine* engine = nullptr;
};

// The node's destructor released its update handler, then removing its components unscheduled the update and
// released the same id again, which could free a function the script had been given since.
TEST(Regression, Issue26_DestroyedNodeReleasesItsUpdateHandlerOnce)
{
    ScriptScope scope;
    std::vector<std::string> log;
    StepComponent* component = StepComponent::create("c", &log);
    {
        AutoreleasePool pool("owner");
        Node* node = Node::create();
        node->scheduleUpdateWithPriorityLua(9, 0);
        node->addComponent(component);
    }
    EXPECT_EQ(std::vector<int>{9}, scope.engine->removedHandlers);
    EXPECT_EQ((std::vector<std::string>{"add:c", "remove:c"}), log);
    EXPECT_EQ(nullptr, component->getOwner());
}

// Component callbacks reach scripts, which may remove other components, add new ones or drop the owner while the
// container is walked.
TEST(Regression, Issue26_ComponentsMayChangeTheContainerAndFreeTheirOwnerWhileWalked)
{
    ScriptScope scope;
    std::vector<std::string> log;
    Node* parent = Node::create();
    Node* node = nullptr;
    {
        AutoreleasePool pool("owner");
        node = Node::create();
        parent->addChild(node);
    }
    StepComponent* a = StepComponent::create("a", &log);
    StepComponent* b = StepComponent::create("b", &log);
    node->addComponent(a);
    node->addComponent(b);
    // Whichever runs first removes the other, adds a third, and drops the last reference to its owner.
    auto removeTheOther = [&](Component* self, const char* other) {
        return [&, self, other] {
            if (!node->removeComponent(other))
                return;
            node->addComponent(StepComponent::create("late", &log));
            self->getOwner()->removeFromParent();
        };
    };
    a->step = removeTheOther(a, "b");
    b->step = removeTheOther(b, "a");
    log.clear();
    node->update(0.016f);

    // The owner goes only when the walk is over, removing what it still holds.
    ASSERT_EQ(5u, log.size());
    const bool aFirst = log[0] == "update:a";
    EXPECT_EQ(aFirst ? "remove:b" : "remove:a", log[1]) << "the removed one is not updated";
    EXPECT_EQ("add:late", log[2]);
    std::vector<std::string> rest(log.begin() + 3, log.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ((std::vector<std::string>{aFirst ? "remove:a" : "remove:b", "remove:late"}), rest);
    EXPECT_EQ(0u, parent->getChildrenCount());
}

// A script removing a layer's listeners through the dispatcher left the layer pointing at freed listeners, which
// its next switch handed back to the dispatcher.
TEST(Regression, Issue26_LayerSwitchesAfterItsListenersWereRemovedElsewhere)
{
    ScriptScope scope;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    Layer* layer = Layer::create();
    {
        // The listeners' own autoreleases are drained here: the dispatcher's references are all that hold them.
        AutoreleasePool pool("listeners");
        layer->setTouchEnabled(true);
        layer->setKeyboardEnabled(true);
        layer->setAccelerometerEnabled(true);
    }
    dispatcher->removeEventListenersForTarget(layer);
    dispatcher->updateListeners();

    layer->setTouchEnabled(false);
    layer->setKeyboardEnabled(false);
    layer->setAccelerometerEnabled(false);
    dispatcher->updateListeners();
    layer->setTouchEnabled(true);
    EXPECT_TRUE(layer->isTouchEnabled());
    dispatcher->removeAllEventListeners();
    dispatcher->updateListeners();
}

TEST(Regression, Issue19_Format3MeshesThatDoNotHoldTogetherDrawAsQuads)
{
    test::SpriteScreen files;
    if (!files.isValid())
        GTEST_SKIP() << "no GL ES 2 surface";
    const auto key = test::plistKey;
    files.write("sheet.png", test::rgbaPng(16, 16, [](int, int) { return Color4B::WHITE; }));
    const struct
    {
        const char* what;
        const char* vertices;
        const char* uvs;
        const char* triangles;
        const char* size;
        const char* reason;
    } cases[] = {
        {"odd vertex list", "0 0 10 0 10", "0 0 10 0 10", "0 1 2", "{16,16}", "x y pairs"},
        {"short UV list", "0 0 10 0 10 10", "0 0 10 0", "0 1 2", "{16,16}", "does not match"},
        {"index past the vertices", "0 0 10 0 10 10", "0 0 10 0 10 10", "0 1 300", "{16,16}", "does not exist"},
        {"negative index", "0 0 10 0 10 10", "0 0 10 0 10 10", "0 1 -1", "{16,16}", "does not exist"},
        {"partial triangle", "0 0 10 0 10 10", "0 0 10 0 10 10", "0 1", "{16,16}", "whole triangles"},
        {"metadata size zero", "0 0 10 0 10 10", "0 0 10 0 10 10", "0 1 2", "{0,0}", "size"},
    };
    for (const auto& c : cases) {
        SpriteFrameCache::destroyInstance();
        const std::string description = key("spriteSize", "string", "{10,10}") + key("spriteOffset", "string", "{0,0}") +
                                  key("spriteSourceSize", "string", "{10,10}") +
                                  key("textureRect", "string", "{{0,0},{10,10}}") +
                                  key("vertices", "string", c.vertices) + key("verticesUV", "string", c.uvs) +
                                  key("triangles", "string", c.triangles);
        const std::string meta = key("format", "integer", "3") + key("size", "string", c.size) +
                                     key("textureFileName", "string", "sheet.png");
        files.write("bad.plist", test::plist("<key>frames</key><dict><key>f</key><dict>" + description +
                                             "</dict></dict><key>metadata</key><dict>" + meta + "</dict>"));
        test::LogCapture log;
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bad.plist");
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName("f");
        ASSERT_NE(nullptr, frame) << c.what;
        EXPECT_FALSE(frame->hasPolygonInfo()) << c.what;
        EXPECT_NE(std::string::npos, log.text().find(c.reason)) << c.what << ": " << log.text();

        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        EXPECT_EQ(SpriteRenderMode::Quad, sprite->getRenderMode()) << c.what;
        Scene* scene = Scene::create();
        sprite->setPosition(32, 32);
        scene->addChild(sprite);
        files.screen.run(scene);
        EXPECT_EQ(6u, files.screen.renderer()->getDrawnVertices()) << c.what << ": one quad";
    }
}

TEST(Regression, Issue19_TracingReadsOnlyThePixelsOfTheImage)
{
    Director::getInstance();
    test::TempDir dir;
    FileUtils::getInstance()->setSearchPaths({dir.path()});
    // Formats of fewer than 4 bytes a pixel: opaque ones trace whole, grey with alpha traces its alpha.
    const test::Bytes rgb = test::encodePng(8, 8, test::PngColour::Rgb, test::Bytes(8 * 8 * 3, 90));
    dir.write("rgb.png", std::string(rgb.begin(), rgb.end()));
    test::Bytes greyAlpha;
    for (int i = 0; i < 64; ++i)
        greyAlpha.insert(greyAlpha.end(), {128, static_cast<unsigned char>(i % 8 < 4 ? 255 : 0)});
    const test::Bytes ga = test::encodePng(8, 8, test::PngColour::GreyAlpha, greyAlpha);
    dir.write("ga.png", std::string(ga.begin(), ga.end()));
    // A 16-bit TGA: packed 5-5-5-1 pixels, refused.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 16;
    dir.write("packed.tga", tga + std::string(4 * 4 * 2, '\xff'));

    EXPECT_FLOAT_EQ(64.0f, AutoPolygon::generatePolygon("rgb.png").getArea());
    const PolygonInfo half = AutoPolygon::generatePolygon("ga.png", Rect::ZERO, 0.5f);
    EXPECT_GT(half.getArea(), 4.0f * 8.0f * 0.8f);
    EXPECT_LT(half.getArea(), 5.0f * 8.0f);
    // Rectangles reaching past the picture read only the picture.
    AutoPolygon opaque("rgb.png");
    EXPECT_EQ(5u, opaque.trace(Rect(-100, -100, 1000, 1000), 0.05f).size());
    EXPECT_FLOAT_EQ(64.0f, opaque.generateMesh(Rect(-10, -10, 100, 100)).getArea());

    test::LogCapture log;
    AutoPolygon packed("packed.tga");
    EXPECT_FALSE(packed.isValid());
    EXPECT_EQ(0u, packed.generateMesh().getVertCount());
    EXPECT_TRUE(packed.trace(Rect(0, 0, 4, 4), 0.0f).empty());
    EXPECT_NE(std::string::npos, log.text().find("whose alpha cannot be traced")) << log.text();
    FileUtils::destroyInstance();
}

TEST(Regression, Issue19_NullUnknownAndTexturelessFramesAreIgnored)
{
    test::SpriteScreen files;
    if (!files.isValid())
        GTEST_SKIP() << "no GL ES 2 surface";
    Sprite* sprite = Sprite::create();
    sprite->setTextureRect(Rect(0, 0, 8, 8));
    test::LogCapture log;
    sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    sprite->setSpriteFrame("no such frame");
    sprite->setSpriteFrame(std::string());
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 8, 8)));
    EXPECT_EQ(nullptr, Sprite::createWithSpriteFrameName("no such frame"));
    EXPECT_EQ(nullptr, Sprite::createWithSpriteFrame(nullptr));
    const std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("null frame ignored")) << text;
    EXPECT_NE(std::string::npos, text.find("no sprite frame named 'no such frame'")) << text;

    // A frame of a file that does not exist has no texture whose insets a purge could clear.
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    cache->addSpriteFrame(SpriteFrame::create("nowhere.png", Rect(0, 0, 1, 1)), "no texture");
    PoolManager::getInstance()->getCurrentPool()->clear();
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(0u, cache->getSpriteFrameCount());
}

// Reaches the wire-frame step, which only runs while the draw-order batching records.
class WireFrameSprite : public Sprite
{
public:
    static WireFrameSprite* create()
    {
        auto* sprite = new WireFrameSprite();
        sprite->init();
        sprite->setTextureRect(Rect(0, 0, 8, 8));
        sprite->autorelease();
        return sprite;
    }
    using Sprite::updateDebugDraw;
};

TEST(Regression, Issue19_WireFrameRemovedWithTheChildrenIsAddedBack)
{
    test::SpriteScreen files;
    if (!files.isValid())
        GTEST_SKIP() << "no GL ES 2 surface";
    WireFrameSprite* sprite = WireFrameSprite::create();
    sprite->retain();
    sprite->updateDebugDraw(true);
    ASSERT_EQ(1u, sprite->getChildrenCount());
    EXPECT_NE(nullptr, dynamic_cast<DrawNode*>(sprite->getChildren().at(0)));

    sprite->removeAllChildren();
    PoolManager::getInstance()->getCurrentPool()->clear();
    sprite->updateDebugDraw(true);
    EXPECT_EQ(1u, sprite->getChildrenCount()) << "added back, not drawn through a dead pointer";

    sprite->updateDebugDraw(false);
    EXPECT_EQ(0u, sprite->getChildrenCount());
    sprite->release();
}

} // namespace
} // namespace gx
