// Regressions of the scene area.
#include "gx/base/turn.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/files/file_utils.h"
#include "gx/renderer/custom_command.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_program_state_cache.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/memory_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/actions/grid_3d.h"
#include "gx/director/director.h"
#include "gx/platform/application_notices.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/platform/main_dispatch_queue.h"
#include "gx/scene/animation.h"
#include "gx/scene/auto_polygon.h"
#include "gx/scene/camera.h"
#include "gx/scene/camera_background_brush.h"
#include "gx/scene/clipping_node.h"
#include "gx/scene/clipping_rectangle_node.h"
#include "gx/scene/component.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/draw_primitives.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/font_fnt.h"
#include "gx/scene/font_free_type.h"
#include "gx/scene/label.h"
#include "gx/scene/layer.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/motion_streak.h"
#include "gx/scene/node.h"
#include "gx/scene/node_grid.h"
#include "gx/scene/parallax_node.h"
#include "gx/scene/progress_timer.h"
#include "gx/scene/protected_node.h"
#include "gx/scene/render_texture.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/scene/text_field_ttf.h"
#include "gx/scene/ttf_config.h"
#include "gx/extension/scroll_view.h"
#include "gx/ui/button.h"
#include "gx/ui/edit_box.h"
#include "gx/ui/edit_box_impl_common.h"
#include "gx/ui/layout.h"
#include "gx/ui/list_view.h"
#include "gx/ui/text.h"
#include "gx/ui/text_field.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/scene/font_test_support.h"
#include "tests/scene/label_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/largest_allocation.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/base/requirements.h"
#include "tests/support/director_test_access.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"
#include "tests/support/mark_stacks.h"
#include "tests/support/screen_director.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

TEST(Regression, AdditionalProjectionRefreshesTheViewProjection)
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

TEST(Regression, CamerasAndScenesLinkedByHandForgetEachOtherWhenEitherDies)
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

// A draw or touch callback may free the camera a pass goes through; the static answer must not outlive it.
TEST(Regression, Issue159_AFreedCameraIsNoLongerTheVisitingOne)
{
    test::ScreenDirector screen(16.0f, 16.0f);
    Camera* visiting = Camera::create();
    Camera* other = Camera::create();
    visiting->retain();
    other->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    Camera::setVisitingCamera(visiting);
    other->release();
    EXPECT_EQ(visiting, Camera::getVisitingCamera()) << "another camera's end changes nothing";
    visiting->release();
    EXPECT_EQ(nullptr, Camera::getVisitingCamera());
}

// A scene running on the screen with one node below it: where stencils and grid targets must not lead back up.
struct SceneAndParent
{
    Scene* scene;
    Node* parent;
};

SceneAndParent runSceneWithParent(test::ScreenDirector& screen)
{
    Scene* scene = Scene::create();
    screen.run(scene);
    Node* parent = Node::create();
    scene->addChild(parent);
    return {scene, parent};
}

// A node grid visits its target inside itself: itself, an ancestor, or a target that later takes the grid below it
// would make the visit endless.
TEST(Regression, Issue159_ANodeGridsTargetNeverLeadsBackToTheGrid)
{
    test::ScreenDirector screen(16.0f, 16.0f);
    GX_REQUIRE_GL(screen.isValid());
    const auto [scene, parent] = runSceneWithParent(screen);
    NodeGrid* grid = NodeGrid::create();
    parent->addChild(grid);

    test::LogCapture log;
    for (Node* ancestor : std::initializer_list<Node*>{grid, parent, scene})
        grid->setTarget(ancestor);
    EXPECT_NE(std::string::npos, log.text().find("NodeGrid::setTarget: the node grid or one of its ancestors"));

    // A target that would later hold the grid below it: the grid is refused there.
    Node* target = Node::create();
    grid->setTarget(target);
    grid->retain();
    grid->removeFromParent();
    target->addChild(grid);
    EXPECT_EQ(nullptr, grid->getParent());
    parent->addChild(grid);
    grid->release();
    // A target whose tree leads back to the grid through another grid's target, or through a stencil.
    NodeGrid* outer = NodeGrid::create();
    outer->setTarget(grid);
    Node* holder = Node::create();
    holder->addChild(outer);
    grid->setTarget(holder);
    EXPECT_EQ(target, grid->getTarget());
    ClippingNode* clipping = ClippingNode::create(holder);
    grid->setTarget(clipping);
    EXPECT_EQ(target, grid->getTarget());
    EXPECT_NE(std::string::npos, log.text().find("NodeGrid::setTarget: the child's tree leads back to this node"));
    // And a grid below a stencil, whose target would be the clipping node.
    Node* stencil = Node::create();
    NodeGrid* below = NodeGrid::create();
    stencil->addChild(below);
    clipping->setStencil(stencil);
    below->setTarget(clipping);
    EXPECT_EQ(nullptr, below->getTarget());
    screen.drawFrame();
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
TEST(Regression, DestroyedNodeReleasesItsUpdateHandlerOnce)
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
TEST(Regression, ComponentsMayChangeTheContainerAndFreeTheirOwnerWhileWalked)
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
    {
        // Updated as the scheduler's update runs it: in a turn, which keeps the owner until it ends.
        const Turn turn;
        node->update(0.016f);
    }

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
TEST(Regression, LayerSwitchesAfterItsListenersWereRemovedElsewhere)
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

TEST(Regression, Format3MeshesThatDoNotHoldTogetherDrawAsQuads)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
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

TEST(Regression, TracingReadsOnlyThePixelsOfTheImage)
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

TEST(Regression, NullUnknownAndTexturelessFramesAreIgnored)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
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

TEST(Regression, WireFrameRemovedWithTheChildrenIsAddedBack)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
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

// A retained font's atlas; the caller releases the atlas.
FontAtlas* freshFontAtlas(const std::string& path, float size)
{
    FontFreeType* font = FontFreeType::create(path, size, GlyphCollection::DYNAMIC, nullptr);
    return font ? font->createFontAtlas() : nullptr;
}

TEST(Regression, GlyphTallerThanTheRowLeftMovesToANewPage)
{
    test::FontScope scope;
    ASSERT_TRUE(scope.isValid());
    // Twenty rows of 500 × 10 glyphs (boxes 12 high) bring the next row to 240: the line height (64) still fits
    // below it, a 300-pixel glyph does not.
    std::vector<test::TestGlyph> glyphs;
    std::u32string text;
    for (uint32_t i = 0; i < 20; ++i) {
        glyphs.push_back(test::TestGlyph{0x100 + i, 0, 0, 500, 10, 500});
        text += static_cast<char32_t>(0x100 + i);
    }
    glyphs.push_back(test::TestGlyph{'T', 0, 0, 10, 300, 10});
    text += U'T';
    FontAtlas* atlas = freshFontAtlas(scope.write(test::squareFont(glyphs), "tall.ttf"), 64);
    ASSERT_NE(nullptr, atlas);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));

    LetterDefinition tall;
    ASSERT_TRUE(atlas->getLetterDefinition('T', tall));
    EXPECT_EQ(1, tall.pageIndex);
    EXPECT_EQ(0.0f, tall.u);
    EXPECT_EQ(0.0f, tall.v);
    const std::vector<unsigned char> page1 = test::FontScope::readPage(*atlas->getTexture(1));
    EXPECT_EQ(255, page1[300 * 512 + 5]) << "the glyph's last row";
    const std::vector<unsigned char> page0 = test::FontScope::readPage(*atlas->getTexture(0));
    EXPECT_EQ(0, page0[300 * 512 + 5]) << "nothing of it on page 0";
    atlas->release();
}

TEST(Regression, GlyphLargerThanAPageIsInvalid)
{
    test::FontScope scope;
    ASSERT_TRUE(scope.isValid());
    const test::TestFont font =
        test::squareFont({test::square('H', 600), test::TestGlyph{'W', 0, 0, 520, 20, 520}, test::square('a', 20)});
    FontAtlas* atlas = freshFontAtlas(scope.write(font, "huge.ttf"), 64);
    ASSERT_NE(nullptr, atlas);
    test::LogCapture log;
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"HWa"));
    LetterDefinition definition;
    EXPECT_FALSE(atlas->getLetterDefinition('H', definition));
    EXPECT_FALSE(atlas->getLetterDefinition('W', definition));
    EXPECT_TRUE(atlas->getLetterDefinition('a', definition));
    EXPECT_EQ(0.0f, definition.u);
    EXPECT_EQ(0, definition.pageIndex);
    EXPECT_NE(std::string::npos, log.text().find("glyph U+0048 of \"huge.ttf\" needs 602x602 pixels, more than a page"))
        << log.text();
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"H")) << "asked once";
    atlas->release();
}

// A TrueType glyph's bitmap was rendered before its size was known: a font file whose outline reaches far past its
// em made FreeType fill a gigabyte for one glyph. The box is checked before rendering.
TEST(Regression, Issue160_GlyphsReachingFarPastTheirEmAreLeftOutBeforeRendering)
{
    test::FontScope scope;
    ASSERT_TRUE(scope.isValid());
    // "H" advances by one em but covers 500 ems each way at font size 64.
    const test::TestFont font = test::squareFont({test::TestGlyph{'H', 0, 0, 32000, 32000, 64}, test::square('a', 20)});
    FontAtlas* atlas = freshFontAtlas(scope.write(font, "far.ttf"), 64);
    ASSERT_NE(nullptr, atlas);
    test::LogCapture log;
    test::LargestAllocation largest;
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"Ha"));
    LetterDefinition definition;
    EXPECT_FALSE(atlas->getLetterDefinition('H', definition));
    EXPECT_TRUE(atlas->getLetterDefinition('a', definition));
    EXPECT_NE(std::string::npos, log.text().find("glyph U+0048 of \"" + scope.dir().at("far.ttf") + "\" covers"))
        << log.text();
    EXPECT_LE(largest.bytes(), size_t{64} << 20);
    atlas->release();
}

// System-font labels of any size or text are measured first; a texture beyond the largest text bitmap is refused
// with a log line, and the label stays without size. An outline far wider than its letters is bounded when it is
// set (issue 206), so the label is drawn.
TEST(Regression, Issue160_SystemFontLabelsBeyondTheLargestTextBitmapAreRefusedWithALogLine)
{
    test::LabelScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    const struct
    {
        const char* text;
        float fontSize;
        float outline;
        const char* logged;
        bool drawn;
    } cases[] = {
        {"x", 100000.0f, 0.0f, "font size 100000 makes glyphs beyond the largest text bitmap", false},
        {"WWWWWWWW", 2000.0f, 0.0f, "at font size 2000 is beyond the largest text bitmap", false},
        {"x", 20.0f, 30000.0f, "an outline of 30000 is wider than 2 times the font size 20: it is drawn 40 wide",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        test::LogCapture log;
        test::LargestAllocation largest;
        Label* label = Label::createWithSystemFont(c.text, "", c.fontSize);
        ASSERT_NE(nullptr, label);
        if (c.outline > 0.0f)
            label->enableOutline(Color4B::RED, static_cast<int>(c.outline));
        EXPECT_EQ(c.drawn, !label->getContentSize().equals(Size::ZERO));
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        EXPECT_LE(largest.bytes(), size_t{64} << 20);
    }
    Label* fits = Label::createWithSystemFont("x", "", 20.0f);
    EXPECT_GT(fits->getContentSize().width, 0.0f);
}

TEST(Regression, GbFacesConvertCharactersOneByOne)
{
    test::FontScope scope;
    ASSERT_TRUE(scope.isValid());
    // A GB 2312 face: "A" at 0x41, "é" at its GBK code 0xA8A6, "中" at 0xD6D0, told apart by width.
    test::TestFont gb = test::squareFont({test::TestGlyph{0x41, 0, 0, 10, 10, 10}, test::TestGlyph{0xA8A6, 0, 0, 20, 10, 20},
                                          test::TestGlyph{0xD6D0, 0, 0, 30, 10, 30}});
    gb.encodingId = 3;
    FontAtlas* atlas = freshFontAtlas(scope.write(gb, "gb.ttf"), 64);
    ASSERT_NE(nullptr, atlas);
    // "é" (U+00E9) takes two GBK bytes: read as one byte, it would also shift "中" onto the wrong code.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"\u00E9\u4E2DA\U0001F600"));
    LetterDefinition definition;
    ASSERT_TRUE(atlas->getLetterDefinition(0xE9, definition));
    EXPECT_EQ(20, definition.xAdvance);
    ASSERT_TRUE(atlas->getLetterDefinition(0x4E2D, definition));
    EXPECT_EQ(30, definition.xAdvance);
    ASSERT_TRUE(atlas->getLetterDefinition('A', definition));
    EXPECT_EQ(10, definition.xAdvance);
    EXPECT_FALSE(atlas->getLetterDefinition(0x1F600, definition)) << "GBK has no code for it";
    atlas->release();
}

TEST(Regression, ShutdownWhileFontsLiveKeepsThemUsable)
{
    test::FontScope scope;
    ASSERT_TRUE(scope.isValid());
    FontAtlas* atlas = freshFontAtlas(test::kDejaVuSans, 24);
    ASSERT_NE(nullptr, atlas);
    // Scripts reach this through the director while labels still hold their atlases.
    FontFreeType::shutdownFreeType();
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"Still drawn"));
    LetterDefinition s;
    EXPECT_TRUE(atlas->getLetterDefinition('S', s));
    EXPECT_GT(s.width, 0.0f);
    // The last font gone, the deferred shutdown happens; a new font starts the library again.
    atlas->release();
    FontAtlas* again = freshFontAtlas(test::kDejaVuSans, 24);
    ASSERT_NE(nullptr, again);
    EXPECT_TRUE(again->prepareLetterDefinitions(U"S"));
    again->release();
}

TEST(Regression, EmbeddedOneBitGlyphsReachThePageAsCoverage)
{
    test::FontScope scope;
    ASSERT_TRUE(scope.isValid());
    // At 32 pixels an em FreeType hands out the embedded 13 × 10 one-bit bitmap, two bytes a row, instead of
    // rendering the outline: read as a byte a pixel it overran its buffer and drew stripes.
    test::TestFont font = test::squareFont({test::TestGlyph{'A', 0, 0, 26, 20, 26}});
    font.strikePpem = 32;
    FontAtlas* atlas = freshFontAtlas(scope.write(font, "strike.ttf"), 32);
    ASSERT_NE(nullptr, atlas);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"A"));
    LetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinition('A', a));
    EXPECT_EQ(15.0f, a.width);
    EXPECT_EQ(12.0f, a.height);
    const std::vector<unsigned char> page = test::FontScope::readPage(*atlas->getTexture(0));
    for (int y = 1; y <= 10; ++y)
        for (int x = 1; x <= 13; ++x)
            ASSERT_EQ(255, page[y * 512 + x]) << x << "," << y;
    EXPECT_EQ(0, page[5 * 512 + 14]);
    atlas->release();
}

TEST(Regression, DistanceMapsSpreadAboveTheGlyphToo)
{
    // A glyph whose top row touches the map's top had no outside there, and drew 3 pixels too high.
    const std::vector<unsigned char> glyph(10 * 12, 255);
    unsigned char* map = FontFreeType::makeDistanceMap(glyph.data(), 10, 12);
    ASSERT_NE(nullptr, map);
    for (int x = 0; x < 16; ++x) {
        EXPECT_LT(map[x], 128) << "top row, column " << x;
        EXPECT_LT(map[17 * 16 + x], 128) << "bottom row, column " << x;
        EXPECT_NEAR(map[2 * 16 + x], map[15 * 16 + x], 1) << "the spread rows above and below, column " << x;
    }
    MemoryPool::free(map);
}

TEST(Regression, KeysKeepTheWholeFileName)
{
    test::FontScope scope;
    ASSERT_TRUE(scope.isValid());
    // Two files whose paths agree for their first 300 characters.
    const std::string folder = std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(60, 'c') + "/";
    scope.dir().makeDirectory(folder);
    const std::string one = scope.write(test::squareFont({test::square('A', 10)}), folder + "one.ttf");
    const std::string two = scope.write(test::squareFont({test::square('A', 30)}), folder + "two.ttf");
    ASSERT_GT(one.size(), 300u);
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(TTFConfig(one, 64));
    FontAtlas* second = FontAtlasCache::getFontAtlasTTF(TTFConfig(two, 64));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    first->prepareLetterDefinitions(U"A");
    second->prepareLetterDefinitions(U"A");
    LetterDefinition a;
    second->getLetterDefinition('A', a);
    EXPECT_EQ(30, a.xAdvance) << "the second file's own glyph";
}

TEST(Regression, AtlasRequestedWhilePurgingStaysCached)
{
    test::FontScope scope;
    ASSERT_TRUE(scope.isValid());
    const TTFConfig config(scope.write(test::squareFont({test::square('A', 10)}), "a.ttf"), 20);
    FontAtlas* old = FontAtlasCache::getFontAtlasTTF(config);
    ASSERT_NE(nullptr, old);
    old->retain();

    // A label: drops its atlas on the purge event and asks for a fresh one on the reset event.
    FontAtlas* fresh = nullptr;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    EventListener* purge = dispatcher->addCustomEventListener(FontAtlas::kCmdPurgeFontAtlas, [&](EventCustom*) {
        FontAtlasCache::releaseFontAtlas(old);
        old->release();
    });
    EventListener* reset = dispatcher->addCustomEventListener(FontAtlas::kCmdResetFontAtlas, [&](EventCustom*) {
        fresh = FontAtlasCache::getFontAtlasTTF(config);
        fresh->retain();
    });
    FontAtlasCache::purgeCachedData();
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);

    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(fresh, FontAtlasCache::getFontAtlasTTF(config)) << "the cache kept the fresh atlas";
    EXPECT_EQ(2u, fresh->getReferenceCount());
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(fresh));
}

TEST(Regression, BatchedSpritesNeverKeepAPointerToAGoneBatchOrAtlas)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    Scene* scene = Scene::create();
    files.screen.run(scene);
    Texture2D* texture = Sprite::create()->getTexture();

    // The batch node goes while a script still holds one of its sprites.
    Sprite* kept = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    kept->retain();
    {
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        scene->addChild(batch);
        batch->addChild(kept);
        files.screen.drawFrame();
        scene->removeChild(batch, true);
        files.screen.drawFrame();
    }
    EXPECT_EQ(nullptr, kept->getBatchNode());
    EXPECT_EQ(nullptr, kept->getTextureAtlas());
    kept->setPosition(5, 5);
    scene->addChild(kept);
    files.screen.drawFrame();

    // A new atlas: the sprites write into it, not into the released one.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    scene->addChild(batch);
    Sprite* moved = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    batch->addChild(moved);
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 4);
    atlas->increaseTotalQuadsWith(1);
    batch->setTextureAtlas(atlas);
    EXPECT_EQ(atlas, moved->getTextureAtlas());
    moved->setPosition(9, 9);
    files.screen.drawFrame();
    EXPECT_EQ(0, std::memcmp(&moved->getQuad(), &atlas->getQuads()[0], sizeof(V3F_C4B_T2F_Quad)));
    batch->setTextureAtlas(nullptr);
    EXPECT_EQ(nullptr, moved->getTextureAtlas());
    moved->setPosition(1, 1);
    files.screen.drawFrame();

    // A sprite leaving by its own setBatchNode is no longer listed, so freeing it leaves nothing behind.
    SpriteBatchNode* third = SpriteBatchNode::createWithTexture(texture);
    scene->addChild(third);
    Sprite* first = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    Sprite* second = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    third->addChild(first);
    third->addChild(second);
    first->setBatchNode(nullptr);
    ASSERT_EQ(1u, third->getDescendants().size());
    EXPECT_EQ(0, second->getAtlasIndex());
    EXPECT_EQ(1, third->getTextureAtlas()->getTotalQuads());
    third->removeChild(first, true);
    files.screen.drawFrame();
    EXPECT_EQ(second, third->getDescendants().at(0));

    scene->removeChild(kept, true);
    kept->release();
}

TEST(Regression, StampingAndDyingSpritesLeaveNoPointerBehind)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    Scene* scene = Scene::create();
    files.screen.run(scene);
    Texture2D* texture = Sprite::create()->getTexture();

    // A sprite that only stamped a quad (as tile maps do) outlives the batch node: it is let go, not left pointing.
    Sprite* stamp = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    stamp->retain();
    {
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        scene->addChild(batch);
        batch->insertQuadFromSprite(stamp, 3);
        EXPECT_EQ(batch, stamp->getBatchNode());
        scene->removeChild(batch, true);
        files.screen.drawFrame();
    }
    EXPECT_EQ(nullptr, stamp->getBatchNode());
    EXPECT_EQ(nullptr, stamp->getTextureAtlas());
    SpriteBatchNode* other = SpriteBatchNode::createWithTexture(texture);
    scene->addChild(other);
    stamp->setBatchNode(other);
    stamp->setBatchNode(nullptr);
    stamp->release();
    files.screen.drawFrame();

    // A listed sprite that goes by a path that skips the batch's own removal takes its quad and its entry along.
    Sprite* first = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    Sprite* second = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    other->addChild(first);
    other->addChild(second);
    files.screen.drawFrame();
    other->Node::removeChild(first, true);
    ASSERT_EQ(1u, other->getDescendants().size());
    EXPECT_EQ(second, other->getDescendants().at(0));
    EXPECT_EQ(0, second->getAtlasIndex());
    EXPECT_EQ(1, other->getTextureAtlas()->getTotalQuads());
    second->setPosition(4, 4);
    files.screen.drawFrame();
}

// A batch sorts its children itself; listeners on its sprites must still follow a reorder made by reorderChild.
TEST(Regression, ListenersOnBatchedSpritesFollowAReorder)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    Scene* scene = Scene::create();
    files.screen.run(scene);
    Texture2D* texture = Sprite::create()->getTexture();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    scene->addChild(batch);
    Sprite* a = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    Sprite* b = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    Sprite* b1 = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    Sprite* b2 = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    batch->addChild(a, 0);
    batch->addChild(b, 1);
    b->addChild(b1, 0);
    b->addChild(b2, 1);

    EventDispatcher* dispatcher = files.screen.director()->getEventDispatcher();
    std::string heard;
    std::vector<EventListenerCustom*> listeners;
    for (const auto& [node, name] : {std::pair<Node*, const char*>{a, "a"}, {b, "b"}, {b1, "b1"}, {b2, "b2"}}) {
        const std::string label = name;
        EventListenerCustom* listener =
            EventListenerCustom::create("order", [&heard, label](EventCustom*) { heard += label + " "; });
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        listeners.push_back(listener);
    }
    files.screen.drawFrame();
    dispatcher->dispatchCustomEvent("order");
    EXPECT_EQ("b2 b1 b a ", heard) << "topmost first";

    batch->reorderChild(a, 2);
    b->reorderChild(b1, 2);
    files.screen.drawFrame();
    heard.clear();
    dispatcher->dispatchCustomEvent("order");
    EXPECT_EQ("a b1 b2 b ", heard);

    for (EventListenerCustom* listener : listeners)
        dispatcher->removeEventListener(listener);
}

TEST(Regression, StreakFadesThatAreNotPositiveAreRefusedAndLongOnesCapped)
{
    test::ScreenDirector screen(16.0f, 16.0f);
    ASSERT_TRUE(screen.isValid());
    const Color3B white(255, 255, 255);
    Texture2D* none = nullptr;
    // Zero made the fade step infinite; a negative fade wrapped the capacity into a huge allocation.
    for (float fade : {0.0f, -1.0f, -1e-6f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()})
        EXPECT_EQ(nullptr, MotionStreak::create(fade, -1, 4, white, none)) << fade;

    // Points for a billion seconds at 60 a second would not fit in memory: the capacity stops at the cap.
    MotionStreak* longest = MotionStreak::create(1e9f, -1, 4, white, none);
    ASSERT_NE(nullptr, longest);
    for (int i = 0; i < 3; ++i) {
        longest->setPosition(static_cast<float>(i * 4), 0);
        longest->update(0.016f);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(Regression, ReversedOffCentreSweepEndsPastTheLastCorner)
{
    test::ScreenDirector screen(16.0f, 16.0f);
    ASSERT_TRUE(screen.isValid());
    Sprite* sprite = Sprite::create();
    sprite->setTextureRect(Rect(0, 0, 8, 8));
    ProgressTimer* timer = ProgressTimer::create(sprite);
    timer->setReverseDirection(true);
    timer->setMidpoint(Vec2(0.25f, 0.5f));
    // 18 degrees short of a full counter-clockwise turn: the top edge is split at the midpoint's x for this
    // direction too, so the sweep ends right of twelve o'clock after all four corners, not in a thin sliver.
    timer->setPercentage(95);
    ASSERT_EQ(7, timer->getVertexCount());
    const Vec2 end = timer->getVertexData()[6].vertices / 8.0f;
    EXPECT_NEAR(0.25f + 0.5f * std::tan(0.1f * 3.14159265f), end.x, 1e-4f);
    EXPECT_NEAR(1.0f, end.y, 1e-4f);

    // A NaN percentage differs from every stored one and would sweep to nowhere: it is ignored.
    timer->setPercentage(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(95.0f, timer->getPercentage());
    EXPECT_EQ(7, timer->getVertexCount());
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(Regression, ParallaxRefusesChildrenItCannotHold)
{
    Director::getInstance();
    Node* owner = Node::create();
    owner->retain();
    Node* child = Node::create();
    owner->addChild(child);
    PoolManager::getInstance()->getCurrentPool()->clear();

    // The ratio record does not hold its child: one for another node's child would outlive it.
    ParallaxNode* parallax = ParallaxNode::create();
    parallax->addChild(child, 0, Vec2(1, 1), Vec2(0, 0));
    parallax->addChild(nullptr, 0, Vec2(1, 1), Vec2(0, 0));
    EXPECT_EQ(0u, parallax->getChildrenCount());
    owner->release();
    parallax->setPosition(5, 5);
    parallax->visit(nullptr, Mat4::IDENTITY, 0);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A node drawn first whose command runs the change once armed, when the renderer reaches it: as a script's draw
// handler does, after the commands of the nodes drawn later were queued.
class ChangeWhenDrawn : public Node
{
public:
    ChangeWhenDrawn() { m_command.func = [this] { runChange(); }; }
    void arm(std::function<void()> change) { m_change = std::move(change); }
    void draw(Renderer* renderer, const Mat4& /*transform*/, uint32_t /*flags*/) override
    {
        m_command.init(getGlobalZOrder());
        renderer->addCommand(&m_command);
    }

private:
    void runChange()
    {
        std::function<void()> change;
        change.swap(m_change);
        if (change)
            change();
    }

    std::function<void()> m_change;
    CustomCommand m_command;
};

// Renders the running scene once more into the buffer that readPixel reads, in a turn as a frame does, and reads one
// pixel.
test::Pixel renderAgainAndRead(test::ScreenDirector& screen, Scene* scene, int x, int y)
{
    {
        const Turn frame;
        Renderer* renderer = screen.renderer();
        renderer->clear();
        scene->render(renderer, Mat4::IDENTITY, nullptr);
    }
    return test::readPixel(x, y);
}

// A 2 × 2 texture of one colour; the caller holds it.
Texture2D* solidTexture(uint8_t r, uint8_t g, uint8_t b)
{
    const uint8_t pixels[16] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
    auto* texture = new Texture2D();
    texture->initWithData(pixels, sizeof(pixels), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2));
    return texture;
}

// A change made during the flush (from a draw handler) to a sprite whose command was already queued freed what
// that command read: its texture (drawn as a deleted GL name), its program state, its nine-slice grid. The frame
// draws with the texture, program and blend that were queued, and the next frame shows the change.
TEST(Regression, Issue164_ASpriteChangedDuringTheFlushIsDrawnWithWhatWasQueued)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    test::ScreenDirector& screen = files.screen;
    const test::Pixel red{255, 0, 0, 255};
    const test::Pixel green{0, 255, 0, 255};
    const test::Pixel white{255, 255, 255, 255};
    const test::Pixel black{0, 0, 0, 255};
    const struct
    {
        const char* what;
        std::function<void(Sprite*)> change;
        test::Pixel drawn;
        test::Pixel next;
    } cases[] = {
        {"texture replaced, the old one freed",
         [](Sprite* sprite) {
             Texture2D* texture = solidTexture(0, 255, 0);
             sprite->setTexture(texture);
             texture->release();
         },
         red, green},
        {"frame of another texture, the old texture freed",
         [](Sprite* sprite) {
             Texture2D* texture = solidTexture(0, 255, 0);
             sprite->setSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2)));
             texture->release();
         },
         red, green},
        {"program state of another program, the old state freed",
         [](Sprite* sprite) {
             sprite->setGLProgramState(GLProgramState::create(
                 GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionColorNoMVP)));
         },
         red, white},
        {"nine-slice grid made whole", [](Sprite* sprite) { sprite->setCenterRectNormalized(Rect(0, 0, 1, 1)); },
         red, red},
        {"blend that keeps what is behind (zero, one)", [](Sprite* sprite) { sprite->setBlendFunc(BlendFunc(0, 1)); },
         red, black},
        // The frame's turn keeps the node, and so its queued command, until the frame ends.
        {"removed", [](Sprite* sprite) { sprite->removeFromParent(); }, red, black},
    };
    for (const auto& c : cases) {
        Texture2D* texture = solidTexture(255, 0, 0);
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
        texture->release();
        ASSERT_NE(nullptr, sprite) << c.what;
        // A state of its own, which nothing else holds.
        sprite->setGLProgramState(GLProgramState::create(sprite->getGLProgramState()->getGLProgram()));
        sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
        sprite->setPosition(32, 32);
        sprite->setScale(16.0f);
        auto* changer = new ChangeWhenDrawn();
        Scene* scene = Scene::create();
        scene->addChild(changer, -1);
        changer->release();
        scene->addChild(sprite, 1);
        screen.run(scene);
        const auto drawAndRead = [&] { return renderAgainAndRead(screen, scene, 32, 32); };
        EXPECT_TRUE(test::near(red, drawAndRead())) << c.what << ": before the change";
        changer->arm([&] { c.change(sprite); });
        EXPECT_TRUE(test::near(c.drawn, drawAndRead())) << c.what << ": the frame of the change";
        EXPECT_TRUE(test::near(c.next, drawAndRead())) << c.what << ": the next frame";
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A node that brackets its content with GL state (a scissor, a stencil layer, a frame buffer and viewport) and was
// freed by its content's draw handler never ran its closing command: the scissor test or the stencil layer stayed on
// for the rest of the run (and the stencil layers ran out), or the rest of the frame was drawn into the freed target.
// A green layer drawn after it covers the screen in the frame of the change and in the next one.
TEST(Regression, Issue164_ANodeFreedByItsContentsDrawHandlerLeavesNoGLStateBehind)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    test::ScreenDirector& screen = files.screen;
    const test::Pixel green{0, 255, 0, 255};
    const Size corner(8, 8);
    const auto clippingLayout = [&](ui::Layout::ClippingType type) {
        ui::Layout* layout = ui::Layout::create();
        layout->setContentSize(corner);
        layout->setClippingEnabled(true);
        layout->setClippingType(type);
        return layout;
    };
    const struct
    {
        const char* what;
        std::function<Node*()> make;
    } cases[] = {
        {"scissor rectangle", [&] { return ClippingRectangleNode::create(Rect(Vec2::ZERO, corner)); }},
        {"stencil",
         [&] {
             DrawNode* stencil = DrawNode::create();
             stencil->drawSolidRect(Vec2::ZERO, Vec2(corner.width, corner.height), Color4F(1, 1, 1, 1));
             return ClippingNode::create(stencil);
         }},
        {"render texture drawing its children",
         [&] {
             RenderTexture* texture = RenderTexture::create(8, 8);
             texture->setAutoDraw(true);
             return texture;
         }},
        {"node grid with an active grid",
         [&] {
             NodeGrid* grid = NodeGrid::create();
             Grid3D* mesh = Grid3D::create(Size(1, 1));
             grid->setGrid(mesh);
             mesh->setActive(true);
             return grid;
         }},
        {"layout clipping by scissor", [&] { return clippingLayout(ui::Layout::ClippingType::SCISSOR); }},
        {"layout clipping by stencil", [&] { return clippingLayout(ui::Layout::ClippingType::STENCIL); }},
        {"scroll view", [&] { return extension::ScrollView::create(corner); }},
    };
    for (const auto& c : cases) {
        Node* container = c.make();
        ASSERT_NE(nullptr, container) << c.what;
        auto* content = new ChangeWhenDrawn();
        container->addChild(content);
        content->release();
        Scene* scene = Scene::create();
        scene->addChild(container, 1);
        LayerColor* cover = LayerColor::create(Color4B(255, 0, 0, 255), 64, 64);
        scene->addChild(cover, 2);
        screen.run(scene);
        const auto drawAndRead = [&] { return renderAgainAndRead(screen, scene, 48, 48); };
        drawAndRead();
        cover->setColor(Color3B(0, 255, 0));
        content->arm([container] { container->removeFromParent(); });
        EXPECT_TRUE(test::near(green, drawAndRead())) << c.what << ": the frame of the change";
        EXPECT_TRUE(test::near(green, drawAndRead())) << c.what << ": the next frame";
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Brush colours are read as bytes: a component outside 0 to 1 (or NaN) did not fit one and came out wrapped.
TEST(Regression, ColourBrushComponentsOutsideZeroToOneAreHeldToTheEnds)
{
    test::ScreenDirector screen(8, 8);
    ASSERT_TRUE(screen.isValid());
    const struct
    {
        Color4F color;
        std::vector<int> pixel;
    } cases[] = {
        {Color4F(2.0f, -1.0f, 0.5f, 1.0f), {255, 0, 127, 255}},
        {Color4F(std::numeric_limits<float>::quiet_NaN(), 1.5f, -0.2f, 7.0f), {0, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        Scene* scene = Scene::create();
        CameraBackgroundColorBrush* brush = CameraBackgroundBrush::createColorBrush(c.color, 0.0f);
        ASSERT_NE(nullptr, brush);
        scene->getDefaultCamera()->setBackgroundBrush(brush);
        screen.run(scene);
        const auto pixel = test::readPixel(4, 4);
        EXPECT_EQ(c.pixel, std::vector<int>(pixel.begin(), pixel.end()));
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A brush made by its constructor alone (scripts' new()) has no program nor buffers: drawing it read a null program
// state and drew indices from address 0.
TEST(Regression, BrushesWithoutInitDrawNothing)
{
    test::ScreenDirector screen(8, 8);
    ASSERT_TRUE(screen.isValid());
    auto* sky = new CameraBackgroundSkyBoxBrush();
    sky->setActived(true);
    CameraBackgroundBrush* brushes[] = {new CameraBackgroundDepthBrush(), new CameraBackgroundColorBrush(), sky};
    for (CameraBackgroundBrush* brush : brushes) {
        Scene* scene = Scene::create();
        scene->getDefaultCamera()->setBackgroundBrush(brush);
        test::GLCallRecorder recorder;
        screen.run(scene);
        brush->drawBackground(nullptr);
        EXPECT_EQ(0u, recorder.count("glDrawElements")) << static_cast<int>(brush->getBrushType());
        brush->release();
    }
    sky->setTexture(nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// The immediate shapes sized their scratch arrays as segments + 1 or + 2 in 32 bits: 2^32 - 1 segments wrapped to
// a one-point array that the rim was then written through.
TEST(Regression, ImmediateShapesPastTheVertexLimitDrawNothing)
{
    test::HeadlessGL context(8, 8);
    ASSERT_TRUE(context.isValid());
    Director::getInstance();
    const Vec2 point(1, 1);
    constexpr unsigned int kAll = std::numeric_limits<unsigned int>::max();
    const std::function<void()> draws[] = {
        [] { DrawPrimitives::drawCircle(Vec2(4, 4), 2, 0, kAll, true, 1, 1); },
        [] { DrawPrimitives::drawCircle(Vec2(4, 4), 2, 0, kAll - 1, false, 1, 1); },
        [] { DrawPrimitives::drawSolidCircle(Vec2(4, 4), 2, 0, kAll, 1, 1); },
        [] { DrawPrimitives::drawQuadBezier(Vec2(0, 0), Vec2(4, 8), Vec2(8, 0), kAll); },
        [] { DrawPrimitives::drawCubicBezier(Vec2(0, 0), Vec2(2, 8), Vec2(6, 8), Vec2(8, 0), kAll); },
        [] { DrawPrimitives::drawCircle(Vec2(4, 4), 2, 0, DrawPrimitives::kMaxVertices, true, 1, 1); },
        [&] { DrawPrimitives::drawPoints(&point, kAll); },
    };
    for (size_t i = 0; i < std::size(draws); ++i) {
        test::LogCapture log;
        test::GLCallRecorder recorder;
        draws[i]();
        EXPECT_EQ(0u, recorder.count("glDrawArrays")) << i;
        EXPECT_NE(std::string::npos, log.text().find("is outside")) << i;
    }
    DrawPrimitives::free();
}

// An animation frame of an image that cannot be loaded took its rectangle from the null texture the cache gave
// back.
TEST(Regression, AnimationFrameOfAnUnloadableImageIsNotAdded)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    files.write("frame.png", test::rgbaPng(6, 2, [](int, int) { return Color4B::RED; }));
    files.write("broken.png", "not an image");
    Animation* animation = Animation::create();
    test::LogCapture log;
    animation->addSpriteFrameWithFile("missing.png");
    animation->addSpriteFrameWithFile("broken.png");
    EXPECT_TRUE(animation->getFrames().empty());
    EXPECT_FLOAT_EQ(0.0f, animation->getTotalDelayUnits());
    EXPECT_NE(std::string::npos, log.text().find("image broken.png could not be loaded")) << log.text();

    animation->addSpriteFrameWithFile("frame.png");
    ASSERT_EQ(1u, animation->getFrames().size());
    EXPECT_TRUE(Rect(0, 0, 6, 2).equals(animation->getFrames().at(0)->getSpriteFrame()->getRectInPixels()));
    EXPECT_FLOAT_EQ(1.0f, animation->getTotalDelayUnits());
}

// A backspace walked back over continuation bytes with no lower bound: a text made only of them was read before its
// first byte.
TEST(Regression, BackspaceStopsAtTheFirstByte)
{
    TextFieldTTF* field = TextFieldTTF::textFieldWithPlaceHolder("", "sans", 12);
    ASSERT_NE(nullptr, field);
    for (const std::string& text : {std::string("\x80"), std::string("\xBF\x80\x80\x80\x80")}) {
        field->setString(text);
        field->deleteBackward();
        EXPECT_EQ("", field->getString());
        EXPECT_EQ(0u, field->getCharCount());
    }
    field->setCursorEnabled(true);
    field->setString("\x80\x80" "ab");
    field->onControlKey(EventKeyboard::KeyCode::KEY_HOME);
    field->onControlKey(EventKeyboard::KeyCode::KEY_DELETE);
    EXPECT_EQ("ab", field->getString()) << "the stray bytes belong to the first character";
    field->deleteBackward();
    EXPECT_EQ("ab", field->getString()) << "nothing before the cursor";
}

} // namespace

// A text emptied after a layout kept its quads and its underline lines.
TEST(Regression, EmptiedLabelDropsItsQuadsAndLines)
{
    test::LabelScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    test::OpenLabel* label = test::OpenLabel::createFixed();
    label->enableUnderline();
    label->setString("ab\ncd");
    label->layOut();
    ASSERT_EQ(4, label->quadCount());
    label->setString("");
    EXPECT_TRUE(test::sameSize(Size::ZERO, label->getContentSize()));
    EXPECT_EQ(0, label->quadCount());
    EXPECT_EQ(0, label->getStringNumLines());
}

// Strikethrough asked for after an underline left the line at the bottom until something else changed.
TEST(Regression, StrikethroughMovesAnExistingUnderline)
{
    test::LabelScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    test::OpenLabel* label = test::OpenLabel::createFixed();
    label->setString("ab");
    label->enableUnderline();
    label->layOut();
    ASSERT_FALSE(label->contentDirty());
    label->enableStrikethrough();
    EXPECT_TRUE(label->contentDirty());
}

// The director drops every listener before its scenes: a label kept dangling pointers to its atlas listeners.
TEST(Regression, LabelsOutliveTheDirectorsListeners)
{
    {
        test::LabelScreen screen;
        GX_REQUIRE_GL(screen.isValid());
        Scene* scene = Scene::create();
        scene->addChild(Label::createWithTTF("ab", test::kDejaVuSans, 20));
        screen.screen.run(scene);
    }
    SUCCEED() << "the label went with its scene after the listeners";
}

// A new atlas freed the batch nodes whose atlases handed-out letters still wrote their quads into.
TEST(Regression, NewAtlasCutsLettersFromTheOldPages)
{
    test::LabelScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    Label* label = Label::createWithTTF("abc", test::kDejaVuSans, 20);
    ASSERT_NE(nullptr, label);
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(nullptr, letter);
    ASSERT_NE(nullptr, letter->getTextureAtlas());
    label->setTTFConfig(TTFConfig(test::kDejaVuSans, 24));
    EXPECT_EQ(nullptr, letter->getTextureAtlas());
    letter->setOpacity(100);
    EXPECT_EQ(letter, label->getLetter(0));
    EXPECT_NE(nullptr, letter->getTextureAtlas()) << "back on the new pages";
}

// Atlases the cache never held (or had let go of in a purge) were never released by their labels.
TEST(Regression, LabelsReleaseAtlasesOutsideTheCache)
{
    test::LabelScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    FontAtlas* atlas = test::makeFixedAtlas();
    test::OpenLabel::create()->setFontAtlas(atlas);
    EXPECT_EQ(2u, atlas->getReferenceCount());
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(1u, atlas->getReferenceCount());
    atlas->release();
}

// A label destroyed between the purge of its atlas and the reset that follows gave the atlas back twice.
TEST(Regression, LabelGoneBetweenPurgeAndResetReleasesItsAtlasOnce)
{
    test::LabelScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    Label* label = Label::createWithTTF("ab", test::kDejaVuSans, 20);
    ASSERT_NE(nullptr, label);
    label->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_NE(nullptr, atlas);
    atlas->retain();
    const unsigned int held = atlas->getReferenceCount();

    // Registered after the label's purge listener at the same priority: runs right after it.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    auto* dropper = EventListenerCustom::create(FontAtlas::kCmdPurgeFontAtlas, [&label](EventCustom*) {
        if (label) {
            label->release();
            label = nullptr;
        }
    });
    dispatcher->addEventListenerWithFixedPriority(dropper, 1);
    atlas->purgeTextures();
    dispatcher->removeEventListener(dropper);
    EXPECT_EQ(nullptr, label);
    EXPECT_EQ(held - 1, atlas->getReferenceCount()) << "the label's reference, once";
    atlas->release();
}


// A TrueType label's page draw was counted twice in the renderer's statistics: once by the atlas, once by the label.
TEST(Regression, ALabelCountsEachPageDrawOnce)
{
    test::LabelScreen screen(64.0f, 64.0f);
    GX_REQUIRE_GL(screen.isValid());
    Scene* scene = Scene::create();
    Label* label = Label::createWithTTF("Hi", test::kDejaVuSans, 10);
    ASSERT_NE(nullptr, label);
    label->setPosition(20.0f, 20.0f);
    scene->addChild(label);
    screen.screen.run(scene);

    test::GLCallRecorder recorder;
    Renderer* renderer = screen.screen.renderer();
    renderer->clear();
    renderer->clearDrawStats();
    scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_EQ(1u, recorder.count("glDrawElements"));
    EXPECT_EQ(1u, renderer->getDrawnBatches());
}

// ---- Issue 71

// A sheet's textureFileName reached the image decoders from anywhere ("../../../../etc/passwd"), and a format-0
// frame's originalWidth of 2147483648 went through std::abs of the smallest int.
TEST(Regression, ASheetsTextureStaysInItsFolderAndItsFramesSizesInRange)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    const auto key = test::plistKey;
    const std::string png = test::rgbaPng(16, 16, [](int, int) { return Color4B::WHITE; });
    files.write("secret.png", png);
    files.write("sheets/sheet.png", png);
    const auto frame = [&key](const std::string& name, const std::string& originalWidth) {
        return "<key>" + name + "</key><dict>" + key("x", "integer", "0") + key("y", "integer", "0") +
               key("width", "integer", "8") + key("height", "integer", "8") + key("offsetX", "real", "0") +
               key("offsetY", "real", "0") + key("originalWidth", "integer", originalWidth) +
               key("originalHeight", "integer", "-8") + "</dict>";
    };
    const auto sheet = [&key](const std::string& texture, const std::string& frames) {
        return test::plist("<key>frames</key><dict>" + frames + "</dict><key>metadata</key><dict>" +
                           key("format", "integer", "0") + key("textureFileName", "string", texture) + "</dict>");
    };
    files.write("sheets/outside.plist", sheet("../secret.png", frame("stolen", "8")));
    files.write("sheets/sizes.plist", sheet("sheet.png", frame("fine", "-8") + frame("huge", "2147483648")));

    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    test::LogCapture log;
    cache->addSpriteFramesWithFile("sheets/outside.plist");
    EXPECT_EQ(nullptr, cache->getSpriteFrameByName("stolen"));
    EXPECT_NE(std::string::npos, log.text().find("outside its folder")) << log.text();

    cache->addSpriteFramesWithFile("sheets/sizes.plist");
    EXPECT_EQ(nullptr, cache->getSpriteFrameByName("huge"));
    EXPECT_NE(std::string::npos, log.text().find("frame huge has an original size out of range")) << log.text();
    SpriteFrame* fine = cache->getSpriteFrameByName("fine");
    ASSERT_NE(nullptr, fine);
    EXPECT_TRUE(fine->getOriginalSizeInPixels().equals(Size(8.0f, 8.0f)));
    SpriteFrameCache::destroyInstance();
}

// Visiting, entering, exiting and freeing a tree recurse once per level: a chain of 100,000 nodes ran the main
// thread out of stack. Every way into a tree counts the levels it would add.
TEST(Regression, TreesStopAtTheDepthTheWalksCanTake)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    Scene* scene = Scene::create();
    files.screen.run(scene);
    // The scene is level 1; the chain fills every level below it, the last with a node of each kind that adopts.
    Node* upper = scene;
    for (int level = 2; level < Node::kMaxTreeDepth; ++level) {
        Node* node = Node::create();
        upper->addChild(node);
        ASSERT_EQ(upper, node->getParent()) << level;
        upper = node;
    }
    Texture2D* texture = Sprite::create()->getTexture();
    Node* plain = Node::create();
    ProtectedNode* guarded = ProtectedNode::create();
    ClippingNode* clipping = ClippingNode::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    for (Node* last : std::initializer_list<Node*>{plain, guarded, clipping, batch, sprite}) {
        upper->addChild(last);
        ASSERT_EQ(upper, last->getParent());
    }

    test::LogCapture log;
    Node* loose = Node::create();
    plain->addChild(loose);
    guarded->addProtectedChild(Node::create());
    clipping->setStencil(Node::create());
    batch->addChild(Sprite::createWithTexture(texture, Rect(0, 0, 2, 2)));
    sprite->addChild(Sprite::createWithTexture(texture, Rect(0, 0, 2, 2)));
    EXPECT_EQ(nullptr, loose->getParent());
    EXPECT_EQ(0u, plain->getChildrenCount() + guarded->getChildrenCount() + batch->getChildrenCount() +
                      sprite->getChildrenCount());
    EXPECT_EQ(nullptr, clipping->getStencil());
    EXPECT_TRUE(batch->getDescendants().empty()) << "the batch lists nothing it was refused";
    for (const char* function : {"Node::addChild", "ProtectedNode::addProtectedChild", "ClippingNode::setStencil",
                                 "SpriteBatchNode::addChild"})
        EXPECT_NE(std::string::npos, log.text().find(std::string(function) + ": the tree would be deeper than 1000"))
            << function;

    // A subtree brings its own levels, protected children and stencils among them.
    log.restart();
    ProtectedNode* pair = ProtectedNode::create();
    pair->addProtectedChild(Node::create());
    upper->addChild(pair);
    EXPECT_EQ(nullptr, pair->getParent());
    ClippingNode* masked = ClippingNode::create(Node::create());
    upper->addChild(masked);
    EXPECT_EQ(nullptr, masked->getParent());
    EXPECT_NE(std::string::npos, log.text().find("Node::addChild: the tree would be deeper"));

    // The deepest tree there can be is drawn and freed.
    files.screen.drawFrame();
    files.screen.run(Scene::create());
}

// A sprite screen saving into a fresh writable folder; its end drops the file singleton, and the folder setting too.
struct SavingScreen
{
    SavingScreen()
    {
        if (files.isValid())
            FileUtils::getInstance()->setWritablePath(writable.path());
    }

    test::SpriteScreen files;
    test::TempDir writable;
};

namespace {

// An 8 × 8 render texture the caller holds (and releases), or null.
RenderTexture* heldTarget()
{
    RenderTexture* target = RenderTexture::create(8, 8);
    if (target)
        target->retain();
    return target;
}

} // namespace

// A render texture queued pointers to its own commands, and nothing kept them until the renderer ran: freed in the
// same update, it left the queue freed commands, and its group handed out its queue id while still queued. Let go in
// the update that queued its commands, it stays until they ran (its pass drawn and the save it accepted written
// before that update's turn ends), and the next render texture draws only what it queues itself.
TEST(Regression, ARenderTextureFreedBeforeItsFrameLeavesNothingQueued)
{
    SavingScreen saving;
    GX_REQUIRE_GL(saving.files.isValid());
    test::SpriteScreen& files = saving.files;
    const test::TempDir& writable = saving.writable;
    Scene* scene = Scene::create();
    files.screen.run(scene);

    RenderTexture* doomed = RenderTexture::create(8, 8);
    ASSERT_NE(nullptr, doomed);
    scene->addChild(doomed);
    LayerColor* green = LayerColor::create(Color4B::GREEN, 100, 100);
    green->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    {
        const Turn update;
        doomed->beginWithClear(1, 0, 0, 1);
        green->visit();
        doomed->end();
        EXPECT_TRUE(doomed->saveToFile("kept.png"));
        doomed->removeFromParent();
    }

    RenderTexture* next = RenderTexture::create(8, 8);
    ASSERT_NE(nullptr, next);
    next->retain();
    next->beginWithClear(0, 0, 1, 1);
    next->end();
    files.screen.renderer()->render();
    Image* image = next->newImage();
    ASSERT_NE(nullptr, image);
    for (int i = 0; i < 8 * 8; ++i)
        EXPECT_TRUE(test::near({0, 0, 255, 255}, {image->getData()[i * 4], image->getData()[i * 4 + 1],
                                                  image->getData()[i * 4 + 2], image->getData()[i * 4 + 3]}))
            << i;
    EXPECT_TRUE(FileUtils::getInstance()->isFileExist(writable.at("kept.png")));
    image->release();
    next->release();
    green->release();
}

// The renderer kept a turn open from its first queued command to its next flush: a touch that drew into a render
// texture while no frames ran (the app in the background) kept every later release alive until frames ran again.
// What an entry queues outside any frame is drawn before its turn ends, and what it let go is destroyed then.
TEST(Regression, Issue173_WhatAnEntryQueuesOutsideAFrameIsDrawnBeforeItsTurnEnds)
{
    SavingScreen saving;
    GX_REQUIRE_GL(saving.files.isValid());
    saving.files.screen.run(Scene::create());
    Director::getInstance()->stopAnimation();
    RenderTexture* target = heldTarget();
    ASSERT_NE(nullptr, target);
    LayerColor* green = LayerColor::create(Color4B::GREEN, 100, 100);
    green->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    {
        // As a touch's delivery opens one.
        const Turn touch;
        target->beginWithClear(1, 0, 0, 1);
        green->visit();
        target->end();
        EXPECT_TRUE(target->saveToFile("touched.png"));
        green->release();
        EXPECT_EQ(Turn::waiting(), 1u) << "the layer waits for the turn's end";
    }
    EXPECT_FALSE(Turn::isOpen());
    EXPECT_EQ(Turn::waiting(), 0u) << "destroyed when the turn ended";
    EXPECT_TRUE(FileUtils::getInstance()->isFileExist(saving.writable.at("touched.png")));
    Image* image = target->newImage();
    ASSERT_NE(nullptr, image);
    EXPECT_TRUE(test::near({0, 255, 0, 255}, {image->getData()[0], image->getData()[1], image->getData()[2],
                                              image->getData()[3]}));
    image->release();
    target->release();
    Director::getInstance()->startAnimation();
}

// A purge of unused program states asked in the turn that let their last user go found them still used: the shared
// state stayed cached, holding its program. Once the turn's releases are destroyed, it goes too.
TEST(Regression, Issue173_AProgramStatePurgeInTheTurnThatLetItsUserGoFreesIt)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    GLProgram* program = GLProgram::createWithByteArrays(
        "attribute vec4 a_position; void main() { gl_Position = a_position; }",
        "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(nullptr, program);
    program->retain();
    Sprite* user = Sprite::create();
    ASSERT_NE(nullptr, user);
    user->retain();
    user->setGLProgramState(GLProgramStateCache::getInstance()->getGLProgramState(program));
    PoolManager::getInstance()->getCurrentPool()->clear();
    const unsigned int held = program->getReferenceCount();
    {
        const Turn turn;
        user->release();
        GLProgramStateCache::getInstance()->removeUnusedGLProgramState();
        EXPECT_EQ(held, program->getReferenceCount()) << "the sprite still uses the state";
    }
    EXPECT_EQ(1u, program->getReferenceCount()) << "the state went with its hold on the program";
    program->release();
}

// A save asked for while the director skipped idle frames was dropped with the frame, though saveToFile said yes.
TEST(Regression, ASaveAskedForInAnIdleFrameIsWritten)
{
    SavingScreen saving;
    GX_REQUIRE_GL(saving.files.isValid());
    test::SpriteScreen& files = saving.files;
    files.screen.run(Scene::create());
    RenderTexture* target = RenderTexture::create(4, 4);
    ASSERT_NE(nullptr, target);
    target->retain();
    target->clear(0, 1, 0, 1);
    files.screen.drawFrame();

    Director* director = files.screen.director();
    for (int frame = 0; frame < 20; ++frame)
        director->mainLoop(1.0f / 60.0f);
    const unsigned int drawn = director->getTotalFrames();
    director->mainLoop(1.0f / 60.0f);
    ASSERT_EQ(drawn, director->getTotalFrames()) << "the director skips idle frames";

    ASSERT_TRUE(target->saveToFile("idle.png"));
    director->mainLoop(1.0f / 60.0f);
    EXPECT_TRUE(FileUtils::getInstance()->isFileExist(saving.writable.at("idle.png")));
    target->release();
}

// Counts the layouts of a label: every wrap sets the content size once.
class CountingLabel : public test::OpenLabel
{
public:
    void setContentSize(const Size& contentSize) override
    {
        ++sizes;
        Label::setContentSize(contentSize);
    }
    int sizes = 0;
};

// Shrinking a bitmap-font label stepped down one point at a time, each step adding its line widths to the earlier
// steps': a size of 16384 took seconds, 65535 minutes.
TEST(Regression, ABitmapFontLabelShrinksFromAnySizeInAFewLayouts)
{
    test::LabelScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    screen.dir.write("font.png", test::bitmapFontImage());
    screen.dir.write("font.fnt", test::textFnt());
    std::vector<float> found;
    for (const float size : {64.0f, 4096.0f, 65535.0f}) {
        SCOPED_TRACE(size);
        auto* label = new CountingLabel();
        label->autorelease();
        ASSERT_TRUE(label->setBMFontFilePath("font.fnt", Vec2::ZERO, size));
        label->setString("AV AV AV");
        label->setOverflow(Label::Overflow::SHRINK);
        label->setDimensions(20.0f, 10.0f);
        label->sizes = 0;
        label->getContentSize();
        EXPECT_LT(label->sizes, 60);
        EXPECT_LE(label->desiredHeight(), 10.0f) << "the text fits at the size found";
        EXPECT_EQ(static_cast<size_t>(label->lines()), label->lineWidths().size());
        found.push_back(label->getBMFontSize());
    }
    EXPECT_GT(found[0], 1.0f);
    EXPECT_LT(found[0], 16.0f);
    EXPECT_EQ(std::vector<float>(3, found[0]), found) << "the same size from any start";
}

// The binary form's info size is signed: a font stored at -32 read as 65504.
TEST(Regression, FontSizesStoredNegativeReadAsTheirMagnitude)
{
    test::TempDir dir;
    const std::vector<test::BinaryFnt::Char> chars = {{65, 0, 0, 8, 16, 1, 2, 9}};
    dir.write("binary.fnt", test::BinaryFnt().info(-32, 0, 0, 0, 0).common(20).page("font.png").chars(chars).bytes());
    std::string text = test::textFnt();
    text.replace(text.find("size=16"), 7, "size=-32");
    dir.write("text.fnt", text);
    for (const char* name : {"binary.fnt", "text.fnt"}) {
        SCOPED_TRACE(name);
        BMFontConfiguration* configuration = BMFontConfiguration::create(dir.at(name));
        ASSERT_NE(nullptr, configuration);
        EXPECT_EQ(32, configuration->getFontSize());
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// setStencil released the old stencil before retaining the new one, and took the clipping node's own ancestor,
// whose entering entered itself without end.
TEST(Regression, StencilsAreRetainedFirstAndNeverAnAncestor)
{
    test::ScreenDirector screen(16.0f, 16.0f);
    GX_REQUIRE_GL(screen.isValid());
    const auto [scene, parent] = runSceneWithParent(screen);
    ClippingNode* clipping = ClippingNode::create();
    parent->addChild(clipping);
    clipping->addChild(Node::create());
    Node* outer = Node::create();
    Node* inner = Node::create();
    outer->addChild(inner);
    clipping->setStencil(outer);
    PoolManager::getInstance()->getCurrentPool()->clear();

    // The new stencil is held only by the old one.
    clipping->setStencil(inner);
    ASSERT_EQ(inner, clipping->getStencil());
    EXPECT_EQ(1u, inner->getReferenceCount());
    EXPECT_TRUE(inner->isRunning());

    test::LogCapture log;
    for (Node* ancestor : std::initializer_list<Node*>{clipping, parent, scene}) {
        clipping->setStencil(ancestor);
        EXPECT_EQ(inner, clipping->getStencil());
    }
    EXPECT_NE(std::string::npos, log.text().find("ClippingNode::setStencil: the clipping node or one of its ancestors"));
    // Leaving and entering the scene again walks the stencil once, with the clipping node.
    clipping->retain();
    clipping->removeFromParent();
    EXPECT_FALSE(inner->isRunning());
    parent->addChild(clipping);
    clipping->release();
    EXPECT_TRUE(inner->isRunning());
    screen.drawFrame();
}

} // namespace gx

namespace gx {
namespace {

// Counts its updateColor calls and can be given displayed values no cascade would give it.
class ColourProbe : public Node
{
public:
    static ColourProbe* create()
    {
        auto* probe = new ColourProbe();
        probe->init();
        probe->autorelease();
        return probe;
    }
    void updateColor() override
    {
        ++updates;
        Node::updateColor();
    }
    void forceDisplayed(const Color3B& colour, uint8_t opacity)
    {
        m_displayedColor = colour;
        m_displayedOpacity = opacity;
    }
    int updates = 0;
};

void visitTree(Node* root)
{
    root->visit(nullptr, Mat4::IDENTITY, 0);
}

// Counts the walks through its own lists: a node below which the depth check has no business.
class WalkCountingNode : public Node
{
public:
    static WalkCountingNode* create(size_t* walks)
    {
        auto* node = new WalkCountingNode(walks);
        node->init();
        node->autorelease();
        return node;
    }

protected:
    void appendTreeChildren(std::vector<Node*>& out) const override
    {
        ++*m_walks;
        Node::appendTreeChildren(out);
    }

private:
    explicit WalkCountingNode(size_t* walks) : m_walks(walks) {}
    size_t* m_walks;
};

// Adding a child walked its whole tree for the depth check: a file's 480-level chain ending in 15,800 leaves, built
// from the leaves up, walked them at every level (3.4 s under AddressSanitizer). The levels a tree of children has
// are kept as it grows; only trees holding links of other kinds (a stencil here) are walked, and only along the
// nodes holding them. A tree that lost levels is counted afresh before it is refused, and too deep is still too deep.
TEST(Regression, Issue180_AddingATreeWalksNoneOfItsLeaves)
{
    constexpr int kLevels = 200;
    constexpr int kLeaves = 2000;
    const struct
    {
        const char* tree;
        bool stencil;
    } cases[] = {{"children only", false}, {"a stencil at its foot", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tree);
        size_t walks = 0;
        Node* foot = c.stencil ? ClippingNode::create(Node::create()) : Node::create();
        for (int i = 0; i < kLeaves; ++i)
            foot->addChild(WalkCountingNode::create(&walks));
        Node* top = foot;
        for (int level = 1; level < kLevels; ++level) {
            Node* above = Node::create();
            above->addChild(top);
            ASSERT_EQ(above, top->getParent());
            top = above;
        }
        EXPECT_EQ(0u, walks) << "leaves walked while their tree grew above them";
    }

    // A chain that lost most of its levels fits where its old levels would not; one too deep still does not.
    test::LogCapture log;
    const auto chain = [](int levels) {
        Node* top = Node::create();
        Node* bottom = top;
        std::vector<Node*> nodes{top};
        for (int level = 1; level < levels; ++level) {
            Node* below = Node::create();
            bottom->addChild(below);
            bottom = below;
            nodes.push_back(below);
        }
        return nodes;
    };
    const std::vector<Node*> deep = chain(850);
    const std::vector<Node*> cut = chain(900);
    cut[99]->removeAllChildren();
    deep.back()->addChild(cut.front());
    EXPECT_EQ(deep.back(), cut.front()->getParent()) << "900 levels cut to 100 fit below 850";
    const std::vector<Node*> whole = chain(200);
    deep.back()->addChild(whole.front());
    EXPECT_EQ(nullptr, whole.front()->getParent());
    EXPECT_NE(std::string::npos, log.text().find("Node::addChild: the tree would be deeper than 1000 levels"));
}

// The same tree entering a running scene and drawn once: each node resuming its listeners as it entered, and each
// level's first sort, marked the whole tree below for the listeners' order again (once a level: 0.7 s under
// AddressSanitizer for the file's chain). A node resuming marks its own listeners; children added in order move
// nothing, so the sort marks nothing. Every mark sets the frame dirty, so the count of marks shows the walks.
TEST(Regression, Issue180_ATreeEnteringAndDrawnIsNotWalkedOnceALevel)
{
    constexpr int kLevels = 200;
    constexpr int kLeaves = 2000;
    test::ScreenDirector screen(16.0f, 16.0f);
    GX_REQUIRE_GL(screen.isValid());
    Scene* scene = Scene::create();
    screen.run(scene);
    Node* top = Node::create();
    std::vector<Node*> leaves;
    for (int i = 0; i < kLeaves; ++i) {
        leaves.push_back(Node::create());
        top->addChild(leaves.back());
    }
    for (int level = 1; level < kLevels; ++level) {
        Node* above = Node::create();
        above->addChild(top);
        top = above;
    }
    EventDispatcher* dispatcher = screen.director()->getEventDispatcher();
    std::string heard;
    std::vector<EventListenerCustom*> listeners;
    for (const auto& [leaf, name] : {std::pair<Node*, const char*>{leaves.front(), "first"}, {leaves.back(), "last"}}) {
        const std::string label = name;
        listeners.push_back(
            EventListenerCustom::create("issue180", [&heard, label](EventCustom*) { heard += label + " "; }));
        dispatcher->addEventListenerWithSceneGraphPriority(listeners.back(), leaf);
    }

    const int32_t before = detail::DirectorTestAccess::dirtyDrawCount(screen.director());
    scene->addChild(top);
    screen.drawFrame();
    const int32_t marks = detail::DirectorTestAccess::dirtyDrawCount(screen.director()) - before;
    EXPECT_LT(marks, 8 * (kLevels + kLeaves)) << "marks for " << kLevels + kLeaves << " nodes";
    dispatcher->dispatchCustomEvent("issue180");
    EXPECT_EQ("last first ", heard) << "listeners below resumed as their nodes entered, topmost first";

    for (EventListenerCustom* listener : listeners)
        dispatcher->removeEventListener(listener);
}

} // namespace

// Adding to a cascading parent gives the new child its values at once and passes over the other children once,
// before the next visit; what that visit draws is what a full re-cascade at every add gave.
TEST(Regression, Issue148_AddsToACascadingParentMatchTheRuleByTheNextVisit)
{
    const Color3B tint(200, 100, 50);
    Node* root = Node::create();
    root->setColor(Color3B(128, 255, 255));
    root->setOpacity(128);
    root->setCascadeColorEnabled(true);
    root->setCascadeOpacityEnabled(true);
    Node* parent = Node::create();
    parent->setColor(tint);
    parent->setOpacity(200);
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    root->addChild(parent);
    ASSERT_EQ(parent->getDisplayedOpacity(), 100);
    ASSERT_EQ(parent->getDisplayedColor(), Color3B(100, 100, 50));

    std::vector<ColourProbe*> probes;
    for (int i = 0; i < 4; ++i) {
        ColourProbe* probe = ColourProbe::create();
        parent->addChild(probe);
        EXPECT_EQ(probe->getDisplayedOpacity(), 100) << "the new child has its value at once";
        EXPECT_EQ(probe->getDisplayedColor(), Color3B(100, 100, 50));
        probes.push_back(probe);
    }
    EXPECT_EQ(probes[0]->updates, 2) << "earlier children are not passed over at each add";
    probes[1]->forceDisplayed(Color3B(1, 2, 3), 4);
    visitTree(root);
    for (ColourProbe* probe : probes) {
        EXPECT_EQ(probe->getDisplayedOpacity(), 100);
        EXPECT_EQ(probe->getDisplayedColor(), Color3B(100, 100, 50));
        EXPECT_EQ(probe->updates, 4) << "one colour and one opacity pass before the visit";
    }
    visitTree(root);
    EXPECT_EQ(probes[0]->updates, 4) << "nothing left to run";

    // A put-off pass runs before the parent's cascade changes: turning it off leaves the real opacity.
    Node* late = Node::create();
    parent->addChild(late);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(parent->getDisplayedOpacity(), 200);
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
    parent->setCascadeOpacityEnabled(true);

    // ... and before it leaves its parent: it keeps what the old parent gave it.
    Node* another = Node::create();
    parent->addChild(another);
    parent->retain();
    parent->removeFromParentAndCleanup(false);
    visitTree(parent);
    EXPECT_EQ(parent->getDisplayedOpacity(), 100);
    EXPECT_EQ(another->getDisplayedColor(), Color3B(100, 100, 50));

    // Values kept from that parent are not what the rule gives now: the add recomputes them at once.
    Node* orphan = Node::create();
    parent->addChild(orphan);
    EXPECT_EQ(parent->getDisplayedOpacity(), 200);
    EXPECT_EQ(parent->getDisplayedColor(), tint);
    EXPECT_EQ(orphan->getDisplayedOpacity(), 200);
    EXPECT_EQ(another->getDisplayedColor(), tint);

    // A parent that goes first takes its pass with it.
    Node* doomed = Node::create();
    doomed->setCascadeOpacityEnabled(true);
    doomed->retain();
    doomed->addChild(Node::create());
    doomed->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    visitTree(parent);
    parent->release();
}

// Children removed one at a time, in any order and with reads and sorts between, leave the rest in their order.
TEST(Regression, Issue148_RemovingChildrenOneByOneKeepsTheOrder)
{
    Node* parent = Node::create();
    std::vector<Node*> children;
    for (int i = 0; i < 10; ++i) {
        Node* child = Node::create();
        child->setName(std::string(1, static_cast<char>('a' + i)));
        parent->addChild(child, 0, i);
        children.push_back(child);
    }
    const auto names = [parent] {
        std::string text;
        for (Node* child : parent->getChildren())
            text += child->getName();
        return text;
    };
    const struct
    {
        std::vector<char> removed;
        bool readAfter;
        const char* left;
    } steps[] = {
        {{'d', 'a', 'j'}, true, "bcefghi"},
        {{'f'}, false, "bceghi"},
        {{'b', 'x'}, true, "ceghi"},
    };
    for (const auto& step : steps) {
        for (char name : step.removed) {
            Node* child = name == 'x' ? Node::create() : children[static_cast<size_t>(name - 'a')];
            parent->removeChild(child, true);
            EXPECT_EQ(child->getParent(), nullptr);
        }
        EXPECT_EQ(static_cast<size_t>(parent->getChildrenCount()), std::string(step.left).size());
        if (step.readAfter) {
            EXPECT_EQ(names(), step.left);
        }
    }
    EXPECT_EQ(names(), "ceghi");

    // Sorted by z-order, then removed by tag, by name and one by one, inside another child's exit too.
    children[2]->setLocalZOrder(5);
    visitTree(parent);
    EXPECT_EQ(names(), "eghic");
    parent->onEnter();
    children[6]->setOnExitCallback([&] { parent->removeChild(children[4], true); });
    parent->removeChildByTag(6, true);
    EXPECT_EQ(names(), "hic");
    parent->removeChildByName("i", true);
    parent->removeChild(children[2], true);
    EXPECT_EQ(names(), "h");
    Node* added = Node::create();
    added->setName("k");
    parent->addChild(added);
    EXPECT_EQ(names(), "hk");
    parent->removeChild(children[7], true);
    EXPECT_EQ(parent->getChildren().at(0), added);
    parent->onExit();
}

// enumerateChildren walked the live list by index: a callback removing the child it visited made the walk skip the
// next one, so removing every enemy by name removed half. It now visits each child there when the walk began that
// is still a child when its turn comes.
TEST(Regression, Issue169_EnumerateChildrenVisitsEveryChildStillThereWhenItsTurnComes)
{
    using Callback = std::function<bool(Node*)>;
    const std::pair<const char*, std::function<void(Node*, const Callback&)>> walks[] = {
        {"name pattern", [](Node* n, const Callback& f) { n->enumerateChildren("e.*", f); }},
        {"recursive name pattern", [](Node* n, const Callback& f) { n->enumerateChildren("//e.*", f); }},
        {"every child", [](Node* n, const Callback& f) { n->enumerateChildren(true, f); }},
    };
    const struct
    {
        const char* what;
        std::function<void(Node* parent, Node* visited)> act;
        const char* seen;
        const char* left;
    } cases[] = {
        {"removes the one visited", [](Node*, Node* visited) { visited->removeFromParent(); },
         "e1,e2,e3,e4,e5,e6,e7,e8,e9,e10", ""},
        {"removes a later sibling",
         [](Node* parent, Node* visited) {
             if (visited->getName() == "e2")
                 parent->getChildByName("e5")->removeFromParent();
         },
         "e1,e2,e3,e4,e6,e7,e8,e9,e10", "e1,e2,e3,e4,e6,e7,e8,e9,e10"},
        {"adds a child",
         [](Node* parent, Node* visited) {
             if (visited->getName() == "e1") {
                 Node* added = Node::create();
                 added->setName("e11");
                 parent->addChild(added);
             }
         },
         "e1,e2,e3,e4,e5,e6,e7,e8,e9,e10", "e1,e2,e3,e4,e5,e6,e7,e8,e9,e10,e11"},
    };
    const auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : ",") + name;
        return text;
    };
    for (const auto& walk : walks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(walk.first) + ", " + c.what);
            Node* parent = Node::create();
            parent->retain();
            for (int i = 1; i <= 10; ++i) {
                Node* child = Node::create();
                child->setName("e" + std::to_string(i));
                parent->addChild(child);
            }
            std::vector<std::string> seen;
            walk.second(parent, [&](Node* child) {
                seen.push_back(child->getName());
                c.act(parent, child);
                return false;
            });
            EXPECT_EQ(c.seen, joined(seen));
            std::vector<std::string> left;
            for (Node* child : parent->getChildren())
                left.push_back(child->getName());
            EXPECT_EQ(c.left, joined(left));
            parent->release();
        }
    }
}

// ---- Issue 178

namespace {

// A node whose draw queues a command that runs its handler, as a GL node's draw handler runs.
class HandlerNode : public Node
{
public:
    HandlerNode()
    {
        m_command.func = [this] {
            ++calls;
            if (handler)
                handler();
        };
    }
    void draw(Renderer* renderer, const Mat4& /*transform*/, uint32_t /*flags*/) override
    {
        m_command.init(getGlobalZOrder());
        renderer->addCommand(&m_command);
    }

    std::function<void()> handler;
    int calls = 0;

private:
    CustomCommand m_command;
};

// The first pixel of the render texture.
test::Pixel firstPixel(RenderTexture* target)
{
    Image* image = target->newImage();
    const unsigned char* data = image->getData();
    const test::Pixel pixel{data[0], data[1], data[2], data[3]};
    image->release();
    return pixel;
}

} // namespace

// A draw handler of a node drawn into a render texture that drew into that same texture queued its drawing into the
// commands being drawn: the render drew them again, ran the handler again, and never ended. Once the render has begun
// drawing a texture's commands, a begin on it from a draw handler is refused and the render ends; a handler drawing
// into another texture still draws.
TEST(Regression, Issue178_ADrawHandlerCannotDrawIntoATextureItIsDrawnInto)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    files.screen.run(Scene::create());
    const test::Pixel red{255, 0, 0, 255};
    const test::Pixel green{0, 255, 0, 255};
    const test::Pixel blue{0, 0, 255, 255};
    const struct
    {
        const char* what;
        // Sets up the handlers of the node drawn into the first texture and of a second node.
        std::function<void(HandlerNode* drawn, HandlerNode* other, RenderTexture* own, RenderTexture* second,
                           Node* layer)>
            handlers;
        int drawnCalls;
        int otherCalls;
        bool refused;
        test::Pixel second;
    } cases[] = {
        {"into its own texture, going on after the refusal",
         [](HandlerNode* drawn, HandlerNode*, RenderTexture* own, RenderTexture*, Node* layer) {
             drawn->handler = [own, layer] {
                 own->begin();
                 layer->visit();
                 own->end();
             };
         },
         1, 0, true, blue},
        {"into a second texture",
         [](HandlerNode* drawn, HandlerNode*, RenderTexture*, RenderTexture* second, Node* layer) {
             drawn->handler = [second, layer] {
                 second->begin();
                 layer->visit();
                 second->end();
             };
         },
         1, 0, false, green},
        {"into a second texture whose node draws into the first",
         [](HandlerNode* drawn, HandlerNode* other, RenderTexture* own, RenderTexture* second, Node*) {
             drawn->handler = [second, other] {
                 second->beginWithClear(1, 0, 0, 1);
                 other->visit();
                 second->end();
             };
             // A script's handler stops at the refusal's Lua error.
             other->handler = [own] { own->begin(); };
         },
         1, 1, true, red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTexture* own = RenderTexture::create(8, 8);
        RenderTexture* second = RenderTexture::create(8, 8);
        ASSERT_TRUE(own && second);
        own->retain();
        second->retain();
        auto* drawn = new HandlerNode();
        auto* other = new HandlerNode();
        LayerColor* layer = LayerColor::create(Color4B::GREEN, 100, 100);
        layer->retain();
        c.handlers(drawn, other, own, second, layer);
        test::LogCapture log;
        {
            // As the start script's turn, a touch's or a scheduled function's: drawn when it ends.
            const Turn turn;
            second->clear(0, 0, 1, 1);
            own->beginWithClear(1, 0, 0, 1);
            drawn->visit();
            own->end();
        }
        EXPECT_EQ(c.drawnCalls, drawn->calls);
        EXPECT_EQ(c.otherCalls, other->calls);
        EXPECT_EQ(c.refused, log.text().find("RenderTexture::begin: refused") != std::string::npos) << log.text();
        EXPECT_TRUE(test::near(red, firstPixel(own)));
        EXPECT_TRUE(test::near(c.second, firstPixel(second)));
        drawn->handler = nullptr;
        other->handler = nullptr;
        drawn->release();
        other->release();
        layer->release();
        own->release();
        second->release();
    }
}

// A draw handler that visits its own node queued its command again into the queue being drawn, which ran it again
// without end. Drawing queued by draw handlers within one render stops at a depth: the render ends.
TEST(Regression, Issue178_ADrawHandlerWhoseDrawingRunsItAgainLetsTheRenderEnd)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    Scene* scene = Scene::create();
    files.screen.run(scene);
    auto* drawn = new HandlerNode();
    scene->addChild(drawn);
    drawn->release();
    drawn->handler = [drawn] { drawn->visit(); };
    test::LogCapture log;
    files.screen.drawFrame();
    EXPECT_EQ(Renderer::kMaxHandlerDepth, drawn->calls);
    EXPECT_NE(std::string::npos, log.text().find("Renderer: drawing queued by draw handlers 16 deep in one render is "
                                                 "skipped"))
        << log.text();
    drawn->handler = nullptr;
}

// An answer the main queue delivered while the application was inactive (an SDK's, a music end) that drew into a
// render texture was drawn when its turn ended: GL calls in the background. No GL call is made while inactive; the
// drawing waits, with a log line, and is done once the application is active again, as is what comes after.
TEST(Regression, Issue178_DrawingQueuedWhileTheApplicationIsInactiveMakesNoGLCall)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    files.screen.run(Scene::create());
    RenderTexture* target = heldTarget();
    ASSERT_NE(nullptr, target);
    {
        const Turn turn;
        target->clear(1, 0, 0, 1);
    }
    const auto drawGreen = [target] {
        LayerColor* green = LayerColor::create(Color4B::GREEN, 100, 100);
        target->begin();
        green->visit();
        target->end();
    };
    ApplicationNotices::post(ApplicationNotices::Notice::WILL_RESIGN_ACTIVE);
    test::LogCapture log;
    size_t callsWhileInactive = 0;
    {
        test::GLCallRecorder gl;
        MainDispatchQueue::async(drawGreen);
        StandInControl::drainMainQueue();
        PoolManager::getInstance()->getCurrentPool()->clear();
        callsWhileInactive = gl.calls().size();
    }
    ApplicationNotices::post(ApplicationNotices::Notice::DID_BECOME_ACTIVE);
    EXPECT_EQ(0u, callsWhileInactive);
    EXPECT_NE(std::string::npos, log.text().find("Renderer: drawing queued while the application is inactive waits "
                                                 "until it is active again"))
        << log.text();
    EXPECT_TRUE(test::near({0, 255, 0, 255}, firstPixel(target))) << "drawn once active";
    {
        const Turn turn;
        target->clear(1, 0, 0, 1);
    }
    MainDispatchQueue::async(drawGreen);
    StandInControl::drainMainQueue();
    EXPECT_TRUE(test::near({0, 255, 0, 255}, firstPixel(target))) << "drawn once active";
    target->release();
}

// A store's answer that came while a system sheet covered the game (the application inactive) drew a receipt into a
// render texture and saved it: the drawing was dropped at its turn's end and the save's callback never ran. Both wait,
// holding what they read (the sprite the answer let go, copies of its slices, which it changes and frees later), and
// are done at the first turn's end once the application is active again; no GL call is made meanwhile. A reset before
// then drops them: the save's callback is told once and the log says why.
TEST(Regression, Issue186_DrawingAndASaveAskedWhileTheApplicationIsInactiveAreDoneOnceItIsActive)
{
    for (const bool resetFirst : {false, true}) {
        SCOPED_TRACE(resetFirst ? "reset while inactive" : "active again");
        SavingScreen saving;
        GX_REQUIRE_GL(saving.files.isValid());
        saving.files.screen.run(Scene::create());
        RenderTexture* target = heldTarget();
        ASSERT_NE(nullptr, target);
        {
            const Turn turn;
            target->clear(1, 0, 0, 1);
        }
        Texture2D* white = Sprite::create()->getTexture();
        Sprite* stamp = nullptr;
        std::vector<std::string> saved;
        const auto answer = [&] {
            stamp = Sprite::createWithTexture(white, Rect(0, 0, 2, 2));
            stamp->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
            stamp->setAnchorPoint(Vec2::ZERO);
            stamp->setScale(4.0f);
            stamp->setColor(Color3B::BLUE);
            target->begin();
            stamp->visit();
            target->end();
            target->saveToFile("receipt.png", true,
                               [&saved](RenderTexture*, const std::string& path) { saved.push_back(path); });
        };
        const std::string receipt = saving.writable.at("receipt.png");
        ApplicationNotices::post(ApplicationNotices::Notice::WILL_RESIGN_ACTIVE);
        test::LogCapture log;
        {
            test::GLCallRecorder gl;
            MainDispatchQueue::async(answer);
            StandInControl::drainMainQueue();
            MainDispatchQueue::async([&stamp] { stamp->setCenterRectNormalized(Rect(0, 0, 1, 1)); });
            StandInControl::drainMainQueue();
            PoolManager::getInstance()->getCurrentPool()->clear();
            EXPECT_EQ(0u, gl.calls().size());
        }
        EXPECT_TRUE(saved.empty());
        EXPECT_FALSE(FileUtils::getInstance()->isFileExist(receipt));
        if (resetFirst) {
            Director* director = saving.files.screen.director();
            director->restart();
            director->mainLoop(1.0f / 60.0f);
        }
        ApplicationNotices::post(ApplicationNotices::Notice::DID_BECOME_ACTIVE);

        EXPECT_EQ(std::vector<std::string>{resetFirst ? "" : receipt}, saved) << "an empty path: not written";
        EXPECT_EQ(!resetFirst, FileUtils::getInstance()->isFileExist(receipt));
        EXPECT_EQ(resetFirst, log.text().find("\"" + receipt + "\" is not written; its drawing was dropped before "
                                              "the application was active again") != std::string::npos)
            << log.text();
        const test::Pixel expected = resetFirst ? test::Pixel{255, 0, 0, 255} : test::Pixel{0, 0, 255, 255};
        EXPECT_TRUE(test::near(expected, firstPixel(target)));
        if (!resetFirst) {
            Image* image = new Image();
            EXPECT_TRUE(image->initWithImageFile(receipt));
            if (const unsigned char* data = image->getData()) {
                EXPECT_TRUE(test::near(expected, {data[0], data[1], data[2], 255}));
            }
            image->release();
        }
        target->release();
    }
}


// Ink per column of a text drawn glyph by glyph at the size, its pen from x = 0: as HarfBuzz shapes it (one run in
// the direction of its script), or each character's own glyph from the left, unjoined, as the system-font stand-in
// drew it before; and the advance the glyphs take, in points.
struct ReferenceInk
{
    std::vector<double> columns;
    double advance = 0.0;
};

ReferenceInk referenceInk(const std::string& fontFile, const std::vector<std::string>& pieces, float size,
                          bool shaped, int width)
{
    ReferenceInk ink;
    ink.columns.assign(static_cast<size_t>(width), 0.0);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return ink;
    hb_blob_t* blob = hb_blob_create_from_file(fontFile.c_str());
    hb_face_t* hbFace = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(hbFace);
    const double unitsPerEm = hb_face_get_upem(hbFace);
    hb_font_set_scale(font, static_cast<int>(unitsPerEm), static_cast<int>(unitsPerEm));
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<std::pair<hb_codepoint_t, double>> glyphs; // glyph, origin in font units
    double pen = 0.0;
    for (const std::string& piece : pieces) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, piece.c_str(), -1, 0, -1);
        unsigned int count = 0;
        if (shaped) {
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned int i = 0; i < count; ++i) {
                glyphs.emplace_back(infos[i].codepoint, pen + positions[i].x_offset);
                pen += positions[i].x_advance;
            }
        } else {
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            for (unsigned int i = 0; i < count; ++i) {
                hb_codepoint_t glyph = 0;
                hb_font_get_nominal_glyph(font, infos[i].codepoint, &glyph);
                glyphs.emplace_back(glyph, pen);
                pen += hb_font_get_glyph_h_advance(font, glyph);
            }
        }
    }
    ink.advance = pen / unitsPerEm * size;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) == 0 &&
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72) == 0) {
        for (const auto& [index, origin] : glyphs) {
            const double x = origin / unitsPerEm * size;
            FT_Glyph image = nullptr;
            if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                FT_Get_Glyph(face->glyph, &image) != 0)
                continue;
            FT_Vector fraction{static_cast<FT_Pos>(std::lround((x - std::floor(x)) * 64.0)), 0};
            if (FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, &fraction, 1) == 0) {
                const FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(image)->bitmap;
                const int left = static_cast<int>(std::floor(x)) + reinterpret_cast<FT_BitmapGlyph>(image)->left;
                for (unsigned int row = 0; row < bitmap.rows; ++row) {
                    for (unsigned int column = 0; column < bitmap.width; ++column) {
                        const int at = left + static_cast<int>(column);
                        if (at >= 0 && at < width)
                            ink.columns[static_cast<size_t>(at)] +=
                                bitmap.buffer[static_cast<size_t>(row) * static_cast<size_t>(bitmap.pitch) + column] /
                                255.0;
                    }
                }
            }
            FT_Done_Glyph(image);
        }
        FT_Done_Face(face);
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    FT_Done_FreeType(library);
    return ink;
}

// How far two column profiles differ, as a share of the second's ink.
double inkDifference(const std::vector<double>& drawn, const std::vector<double>& reference)
{
    double difference = 0.0;
    double total = 0.0;
    for (size_t x = 0; x < reference.size(); ++x) {
        difference += std::fabs(drawn[x] - reference[x]);
        total += reference[x];
    }
    return total > 0.0 ? difference / total : 1.0;
}

// A system-font label drew Arabic in isolated forms with its first letter leftmost, and Hebrew backwards: the
// stand-in for the device's text system drew glyph by glyph in code-point order. It now shapes each run and puts the
// runs of mixed text (numbers and Latin words among Arabic, Arabic among Latin) in display order as the device does,
// and measures the shaped runs.
TEST(Regression, Issue192_ASystemFontLabelDrawsRightToLeftTextShapedAndInOrder)
{
    constexpr int kWidth = 480;
    constexpr int kHeight = 120;
    test::LabelScreen screen(static_cast<float>(kWidth), static_cast<float>(kHeight));
    GX_REQUIRE_GL(screen.isValid());
    GX_REQUIRE_FONT(FileUtils::getInstance()->isFileExist(test::kDejaVuSans));
    const struct
    {
        const char* what;
        const char* text;
        std::vector<std::string> shown; // the runs from the left, each shaped in its own direction
    } cases[] = {
        {"Arabic: letters joined, the first one rightmost", "ابدأ اللعب", {"ابدأ اللعب"}},
        {"Arabic with a mark and a lam-alef", "مَلاعب", {"مَلاعب"}},
        {"Hebrew: the first letter rightmost", "שלום עולם", {"שלום עולם"}},
        {"Arabic with digits: the number left of the word before it", "المستوى 12", {"12", "المستوى "}},
        {"Latin with an Arabic word: the word's letters right to left in place", "Play اللعب now",
         {"Play ", "اللعب", " now"}},
    };
    const float size = 40.0f;
    const int left = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Label* label = Label::createWithSystemFont(c.text, "DejaVu Sans", size);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(static_cast<float>(left), 20.0f));
        Scene* scene = Scene::create();
        scene->addChild(label);
        screen.screen.run(scene);
        screen.screen.drawFrame();
        const std::vector<unsigned char> frame = test::readFrame(kWidth, kHeight);
        std::vector<double> drawn(static_cast<size_t>(kWidth - left), 0.0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = left; x < kWidth; ++x)
                drawn[static_cast<size_t>(x - left)] +=
                    frame[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4] / 255.0;

        const ReferenceInk shaped = referenceInk(test::kDejaVuSans, c.shown, size, true, kWidth - left);
        const ReferenceInk unshaped = referenceInk(test::kDejaVuSans, {c.text}, size, false, kWidth - left);
        EXPECT_EQ(std::ceil(shaped.advance), label->getContentSize().width);
        EXPECT_LT(inkDifference(drawn, shaped.columns), 0.05);
        EXPECT_GT(inkDifference(drawn, unshaped.columns), 0.3) << "the check tells the old drawing apart";
    }
}

// A font setter that was refused (a TrueType size past its limit at the device's scale, a font file that is missing,
// a bitmap font or character map that cannot be read) reset its label: its text, font and size were gone, and the
// usual way back (the label's own configuration at another size) failed on the empty font path. A refused font now
// changes nothing, and the log line names the size and its limit.
TEST(Regression, Issue192_AFontSetterThatIsRefusedLeavesItsLabelAsItWas)
{
    test::LabelScreen screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    GX_REQUIRE_FONT(FileUtils::getInstance()->isFileExist(test::kDejaVuSans));
    FileUtils::getInstance()->writeStringToFile(test::textFnt(), screen.dir.at("font.fnt"));
    FileUtils::getInstance()->writeStringToFile(test::bitmapFontImage(), screen.dir.at("font.png"));
    Director* director = Director::getInstance();
    const float savedScale = director->getContentScaleFactor();
    director->setContentScaleFactor(3.0f);

    const std::string ttf = test::kDejaVuSans;
    const auto trueType = [&ttf]() { return Label::createWithTTF("Combo x12", ttf, 40.0f); };
    const auto withSize = [](Label* label, float size) {
        TTFConfig config = label->getTTFConfig();
        config.fontSize = size;
        return label->setTTFConfig(config);
    };
    const struct
    {
        const char* what;
        std::function<Label*()> make;
        std::function<bool(Label*)> refused;
        const char* logged; // null: not checked
        std::function<bool(Label*)> back; // null: no way back to try
    } cases[] = {
        {"a TrueType size past its limit at content scale 3", trueType,
         [&](Label* label) { return withSize(label, 700.0f); },
         "is out of range: at content scale 3 it is 2100 pixels, above the limit of 2048 (a size of at most 682.67 at "
         "this scale)",
         [&](Label* label) { return withSize(label, 30.0f); }},
        {"a TrueType size of 0", trueType, [&](Label* label) { return withSize(label, 0.0f); },
         "font size 0.00 of", [&](Label* label) { return withSize(label, 30.0f); }},
        {"a TrueType font file that is missing", trueType,
         [](Label* label) {
             TTFConfig config = label->getTTFConfig();
             config.fontFilePath = "missing.ttf";
             return label->setTTFConfig(config);
         },
         nullptr, nullptr},
        {"a bitmap font that cannot be read, on a TrueType label", trueType,
         [](Label* label) { return label->setBMFontFilePath("missing.fnt"); }, nullptr, nullptr},
        {"a bitmap font that cannot be read, on a bitmap-font label",
         []() { return Label::createWithBMFont("font.fnt", "AVA"); },
         [](Label* label) { return label->setBMFontFilePath("missing.fnt"); }, nullptr,
         [](Label* label) { return label->setBMFontFilePath("font.fnt", Vec2::ZERO, 32.0f); }},
        {"a character map that cannot be read, on a TrueType label", trueType,
         [](Label* label) { return label->setCharMap("missing.png", 8, 16, 'A'); }, nullptr, nullptr},
        {"a character map that cannot be read, on a character-map label",
         []() {
             Label* label = Label::createWithCharMap("font.png", 8, 16, 'A');
             label->setString("ABAB");
             return label;
         },
         [](Label* label) { return label->setCharMap("missing.plist"); }, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Label* label = c.make();
        ASSERT_NE(nullptr, label);
        const std::string text = label->getString();
        const Label::LabelType kind = label->getLabelType();
        const TTFConfig config = label->getTTFConfig();
        const std::string bitmapFont = label->getBMFontFilePath();
        const float renderingSize = label->getRenderingFontSize();
        const Size size = label->getContentSize();
        ASSERT_GT(size.width, 0.0f);

        test::LogCapture log;
        EXPECT_FALSE(c.refused(label));
        if (c.logged) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        }
        EXPECT_EQ(text, label->getString());
        EXPECT_EQ(kind, label->getLabelType());
        EXPECT_EQ(config.fontFilePath, label->getTTFConfig().fontFilePath);
        EXPECT_EQ(config.fontSize, label->getTTFConfig().fontSize);
        EXPECT_EQ(bitmapFont, label->getBMFontFilePath());
        EXPECT_EQ(renderingSize, label->getRenderingFontSize());
        EXPECT_TRUE(test::sameSize(size, label->getContentSize()));

        if (c.back) {
            EXPECT_TRUE(c.back(label));
            EXPECT_EQ(text, label->getString());
            EXPECT_GT(label->getContentSize().width, 0.0f);
        }
    }

    // A system-font size no text bitmap can take draws nothing while it lasts; the label keeps its text and font and
    // comes back at a size that fits.
    Label* system = Label::createWithSystemFont("Combo x12", "", 40.0f);
    const Size systemSize = system->getContentSize();
    ASSERT_GT(systemSize.width, 0.0f);
    system->setSystemFontSize(5000.0f);
    EXPECT_TRUE(test::sameSize(Size::ZERO, system->getContentSize()));
    EXPECT_EQ("Combo x12", system->getString());
    EXPECT_EQ(Label::LabelType::SYSTEM_FONT, system->getLabelType());
    system->setSystemFontSize(40.0f);
    EXPECT_TRUE(test::sameSize(systemSize, system->getContentSize()));

    director->setContentScaleFactor(savedScale);
}

// ---- Issue 194

namespace {

// A texture of one colour, 4 × 4, autoreleased.
Texture2D* solidTexture(const Color4B& colour)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    Image image;
    EXPECT_TRUE(image.initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 4, 4, 8));
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithImage(&image));
    texture->autorelease();
    return texture;
}

// Counts the trees a turn drew and let go that are still alive.
class TreeMark : public Node
{
public:
    explicit TreeMark(int& alive) : m_alive(alive) { ++m_alive; }
    ~TreeMark() override { --m_alive; }

private:
    int& m_alive;
};

} // namespace

// A purge asked in a turn freed, when the turn ended, the texture the same turn renamed after it: the rename hands
// the texture to the game under its new key without marking it. Renamed, it stays; what nothing asked for still goes.
TEST(Regression, Issue194_ATextureRenamedAfterAPurgeInItsTurnStays)
{
    test::SpriteScreen files;
    GX_REQUIRE_GL(files.isValid());
    const std::vector<unsigned char> white(4 * 4 * 4, 255);
    const test::Bytes png = test::encodePng(4, 4, test::PngColour::Rgba, white);
    for (const char* name : {"old.png", "new.png", "other.png"})
        files.write(name, std::string(png.begin(), png.end()));
    TextureCache* cache = files.screen.director()->getTextureCache();
    // The level's sprites hold both textures while the purge is asked; the turn lets them go after it.
    Sprite* sprites[] = {Sprite::create("old.png"), Sprite::create("other.png")};
    for (Sprite* sprite : sprites) {
        ASSERT_NE(nullptr, sprite);
        sprite->retain();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    {
        const Turn turn;
        cache->removeUnusedTextures();
        for (Sprite* sprite : sprites)
            sprite->release();
        cache->renameTextureWithKey("old.png", "new.png");
    }
    EXPECT_NE(nullptr, cache->getTextureForKey("new.png")) << "renamed after the purge";
    EXPECT_EQ(nullptr, cache->getTextureForKey("old.png"));
    EXPECT_EQ(nullptr, cache->getTextureForKey("other.png")) << "asked for by nothing";
}

// While the application was inactive, every turn's drawing was kept with all it read: 600 turns that each drew a
// fresh tree into a render texture kept 600 trees alive, and a kept copy named its texture only by its GL name, so a
// texture replaced and freed by a later turn drew as whatever then had that name. A kept copy holds its texture, and
// past Renderer::kMostKeptTurns turns the oldest turn's drawing goes, with one log line (a save in it is told it was
// not written).
TEST(Regression, Issue194_DrawingKeptWhileInactiveIsBoundedAndHoldsItsTextures)
{
    SavingScreen saving;
    GX_REQUIRE_GL(saving.files.isValid());
    saving.files.screen.run(Scene::create());
    RenderTexture* target = heldTarget();
    ASSERT_NE(nullptr, target);
    Sprite* stamp = Sprite::createWithTexture(solidTexture(Color4B::RED));
    stamp->retain();
    stamp->setAnchorPoint(Vec2::ZERO);
    stamp->setScale(4.0f);
    const auto inTurnOfItsOwn = [](const std::function<void()>& what) {
        MainDispatchQueue::async(what);
        StandInControl::drainMainQueue();
        PoolManager::getInstance()->getCurrentPool()->clear();
    };

    ApplicationNotices::post(ApplicationNotices::Notice::WILL_RESIGN_ACTIVE);
    test::LogCapture log;
    inTurnOfItsOwn([&] {
        target->beginWithClear(0, 0, 0, 1);
        stamp->visit();
        target->end();
    });
    // Replaced, freed, and its name given to a green texture.
    inTurnOfItsOwn([&] { stamp->setTexture(solidTexture(Color4B::BLUE)); });
    Texture2D* green = solidTexture(Color4B::GREEN);
    green->retain();
    ApplicationNotices::post(ApplicationNotices::Notice::DID_BECOME_ACTIVE);
    EXPECT_TRUE(test::near({255, 0, 0, 255}, firstPixel(target))) << "the texture the kept drawing read";

    ApplicationNotices::post(ApplicationNotices::Notice::WILL_RESIGN_ACTIVE);
    int alive = 0;
    std::vector<std::string> saved;
    const size_t turns = Renderer::kMostKeptTurns + 10;
    for (size_t i = 0; i < turns; ++i) {
        inTurnOfItsOwn([&, i] {
            Node* tree = Node::create();
            auto* mark = new TreeMark(alive);
            mark->autorelease();
            tree->addChild(mark);
            Sprite* sprite = Sprite::createWithTexture(i + 1 < turns ? green : solidTexture(Color4B::BLUE));
            sprite->setAnchorPoint(Vec2::ZERO);
            sprite->setScale(4.0f);
            tree->addChild(sprite);
            target->beginWithClear(0, 0, 0, 1);
            tree->visit();
            target->end();
            if (i == 0 || i + 1 == turns) {
                target->saveToFile(i == 0 ? "first.png" : "last.png", true,
                                   [&saved](RenderTexture*, const std::string& path) { saved.push_back(path); });
            }
        });
    }
    EXPECT_EQ(static_cast<int>(Renderer::kMostKeptTurns), alive) << "the newest turns' trees";
    const std::string dropped = "Renderer: more than 64 turns of drawing are kept while the application is inactive; "
                                "the oldest turns' drawing is dropped";
    EXPECT_EQ(log.text().find(dropped), log.text().rfind(dropped)) << log.text();
    EXPECT_NE(std::string::npos, log.text().find(dropped)) << log.text();
    const std::string first = saving.writable.at("first.png");
    EXPECT_EQ(std::vector<std::string>{""}, saved) << "told it was not written as the first turn went";
    EXPECT_NE(std::string::npos, log.text().find("\"" + first + "\" is not written")) << log.text();

    ApplicationNotices::post(ApplicationNotices::Notice::DID_BECOME_ACTIVE);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(0, alive);
    EXPECT_EQ((std::vector<std::string>{"", saving.writable.at("last.png")}), saved);
    EXPECT_TRUE(FileUtils::getInstance()->isFileExist(saving.writable.at("last.png")));
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(first));
    EXPECT_TRUE(test::near({0, 0, 255, 255}, firstPixel(target))) << "the last turn's drawing";
    green->release();
    stamp->release();
    target->release();
}

// ---- Issue 199

namespace {

// Where the ink of a system-font label's lines should lie on the screen, in rows from its top: HarfBuzz's glyph
// extents of each line, shaped in the font that draws its script at the label's size, on the baselines the line
// boxes of the face the label names give, the lines' box grown by whole pixels for the marks above the first line
// and below the last, and that placed in the label's box as its vertical alignment asks (in a box without room for
// the marks, the lines where the alignment alone puts them).
struct ExpectedInk
{
    double top = 0.0;
    double bottom = 0.0;
    int marksAbove = 0;
    int marksBelow = 0;
    float textHeight = 0.0f;
};

ExpectedInk expectedInk(Label* label, const char* namedFile, const char* fontFile, int screenHeight)
{
    ExpectedInk ink;
    FT_Library library = nullptr;
    FT_Face named = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return ink;
    if (FT_New_Face(library, namedFile, 0, &named) != 0) {
        FT_Done_FreeType(library);
        return ink;
    }
    const double size = label->getSystemFontSize();
    const double ascent = named->ascender / static_cast<double>(named->units_per_EM) * size;
    const double lineHeight =
        std::max<double>(named->height, named->ascender - named->descender) / named->units_per_EM * size;
    FT_Done_Face(named);
    FT_Done_FreeType(library);

    // Each line's highest and lowest ink above its baseline.
    std::vector<std::pair<double, double>> lines;
    hb_blob_t* blob = hb_blob_create_from_file(fontFile);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    const double perUnit = size / hb_face_get_upem(face);
    std::stringstream text(label->Label::getString());
    for (std::string line; std::getline(text, line);) {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, line.c_str(), -1, 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned int count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        double top = 0.0;
        double bottom = 0.0;
        for (unsigned int i = 0; i < count; ++i) {
            hb_glyph_extents_t extents;
            if (!hb_font_get_glyph_extents(font, infos[i].codepoint, &extents) || extents.height == 0)
                continue;
            top = std::max(top, (positions[i].y_offset + extents.y_bearing) * perUnit);
            bottom = std::min(bottom, (positions[i].y_offset + extents.y_bearing + extents.height) * perUnit);
        }
        lines.emplace_back(top, bottom);
        hb_buffer_destroy(buffer);
    }
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    if (lines.empty())
        return ink;

    // What passes by under 1/64 of a pixel is rounding.
    const auto wholePixels = [](double past) {
        return past > 1.0 / 64.0 ? static_cast<int>(std::ceil(past - 1.0 / 64.0)) : 0;
    };
    ink.marksAbove = wholePixels(lines.front().first - ascent);
    ink.marksBelow = wholePixels(-lines.back().second - (lineHeight - ascent));
    const double linesHeight = std::ceil(static_cast<double>(lines.size()) * lineHeight);
    ink.textHeight = static_cast<float>(linesHeight + ink.marksAbove + ink.marksBelow);
    const double boxHeight = label->getDimensions().height > 0.0f ? label->getDimensions().height : ink.textHeight;
    const TextVAlignment alignment = label->getVerticalAlignment();
    const double share = alignment == TextVAlignment::BOTTOM ? 1.0 : alignment == TextVAlignment::CENTER ? 0.5 : 0.0;
    const double plain = (boxHeight - linesHeight) * share;
    const double linesTop = std::clamp((boxHeight - ink.textHeight) * share + ink.marksAbove, std::min(plain, 0.0),
                                       std::max(plain, boxHeight - linesHeight));
    const Vec2 corner = label->convertToWorldSpace(Vec2(0.0f, label->getContentSize().height));
    const double firstBaseline = screenHeight - corner.y + linesTop + ascent;
    ink.top = std::numeric_limits<double>::infinity();
    ink.bottom = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < lines.size(); ++i) {
        const double baseline = firstBaseline + static_cast<double>(i) * lineHeight;
        ink.top = std::min(ink.top, baseline - lines[i].first);
        ink.bottom = std::max(ink.bottom, baseline - lines[i].second);
    }
    return ink;
}

// The first and last rows from the screen's top with any ink in the pixels around the box (x, y from the screen's
// bottom left, its width and height) by a margin on each side; first > last without any.
std::pair<int, int> inkRowsAround(const std::vector<unsigned char>& frame, int width, int height, const Rect& box,
                                  int margin)
{
    std::pair<int, int> rows{height, -1};
    const int left = std::max(static_cast<int>(box.getMinX()) - margin, 0);
    const int right = std::min(static_cast<int>(box.getMaxX()) + margin, width);
    const int bottom = std::max(static_cast<int>(box.getMinY()) - margin, 0);
    const int top = std::min(static_cast<int>(box.getMaxY()) + margin, height);
    for (int y = bottom; y < top; ++y) {
        for (int x = left; x < right; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            if (frame[at] == 0 && frame[at + 1] == 0 && frame[at + 2] == 0)
                continue;
            const int fromTop = height - 1 - y;
            rows = {std::min(rows.first, fromTop), std::max(rows.second, fromTop)};
        }
    }
    return rows;
}

} // namespace

// The system-font stand-in's bitmap was the named face's line box: Thai tone marks, Vietnamese double accents, an
// Arabic shadda with its vowel and marks a fallback face draws below the named face's descent were cut from the first
// and last lines of labels and of the widgets drawing through them. The text's box now grows by the whole pixels
// such marks pass its lines' boxes by, so they are drawn whole: inside a box aligned either way, and around a fixed
// box with no room for them.
TEST(Regression, Issue199_SystemFontMarksAboveTheFirstLineAndBelowTheLastAreDrawnWhole)
{
    constexpr int kWidth = 480;
    constexpr int kHeight = 320;
    test::LabelScreen screen(static_cast<float>(kWidth), static_cast<float>(kHeight));
    GX_REQUIRE_GL(screen.isValid());
    GX_REQUIRE_FONT(FileUtils::getInstance()->isFileExist(test::kDejaVuSans));
    GX_REQUIRE_SCRIPT_FONT(test::kThaiFont);
    GX_REQUIRE_SCRIPT_FONT(test::kDevanagariFont);
    GX_REQUIRE_SCRIPT_FONT(test::kBengaliFont);
    const char* dejaVu = test::kSystemFontFile;
    const char* thai = test::kThaiFont.file;
    const char* dejaVuName = "DejaVu Sans";

    // A node on the screen and the label in it that draws the text; `switched` changes the text once drawn.
    struct Drawn
    {
        Node* node;
        Label* label;
    };
    const auto label = [=](const char* text, float size, const Size& box = Size::ZERO,
                           TextHAlignment horizontal = TextHAlignment::LEFT,
                           TextVAlignment vertical = TextVAlignment::TOP, const char* font = nullptr) {
        return [=]() {
            Label* made = Label::createWithSystemFont(text, font ? font : dejaVuName, size, box, horizontal, vertical);
            made->setAnchorPoint(Vec2::ZERO);
            made->setPosition(Vec2(20.0f, 60.0f));
            return Drawn{made, made};
        };
    };
    const char* kStart = "เริ่มเล่นเกม";
    const struct
    {
        const char* what;
        std::function<Drawn()> make;
        const char* fontFile; // the face that draws the text's script
        bool marksPass;       // whether marks pass the lines' box (the old bitmap cut them)
        std::function<void(Drawn&)> switched;
        const char* namedFile = test::kSystemFontFile;
        bool inside = true; // whether the box has room for the marks; else they are drawn around it
    } cases[] = {
        {"Thai tone marks at 40 pt", label("ที่นี่", 40.0f), thai, true, nullptr},
        {"Thai at 12 pt", label(kStart, 12.0f), thai, true, nullptr},
        {"Thai at 20 pt", label(kStart, 20.0f), thai, true, nullptr},
        {"Thai marks above the first line and below the last", label("ที่นี่\nผู้ปู่", 40.0f), thai, true, nullptr},
        {"Thai named by its own font, whose lines hold its marks",
         label("ที่นี่\nผู้ปู่", 40.0f, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP, "Garuda"), thai, false,
         nullptr, thai},
        {"Vietnamese capitals with two accents", label("ỖỮẪ", 40.0f), dejaVu, true, nullptr},
        {"Vietnamese marks of the second line, drawn over the first", label("Việt\nỖ ặ ự", 32.0f), dejaVu, false,
         nullptr},
        {"Arabic shadda with a vowel", label("كَلَّمَ", 32.0f), dejaVu, true, nullptr},
        {"Arabic hamza and madda", label("ابدأ اللعب الآن", 40.0f), dejaVu, true, nullptr},
        {"Arabic kasra below the last line", label("مرحبا\nبِسْمِ", 40.0f), dejaVu, true, nullptr},
        {"Hindi", label("ट्रेन\nकृपया", 40.0f), test::kDevanagariFont.file, true, nullptr},
        {"Bengali", label("চাঁদ\nকৃষক", 40.0f), test::kBengaliFont.file, true, nullptr},
        {"a box, left and top", label("ที่นี่\nผู้ปู่", 32.0f, Size(300, 150)), thai, true, nullptr},
        {"a box, right and bottom",
         label("ที่นี่\nผู้ปู่", 32.0f, Size(300, 150), TextHAlignment::RIGHT, TextVAlignment::BOTTOM), thai, true,
         nullptr},
        {"a box, centred both ways",
         label("ที่นี่\nผู้ปู่", 32.0f, Size(300, 150), TextHAlignment::CENTER, TextVAlignment::CENTER), thai, true,
         nullptr},
        {"a box no taller than its lines, top", label("ที่นี่\nผู้ปู่", 32.0f, Size(300, 75)), thai, true, nullptr,
         test::kSystemFontFile, false},
        {"a box no taller than its lines, centred",
         label("ที่นี่\nผู้ปู่", 32.0f, Size(300, 75), TextHAlignment::RIGHT, TextVAlignment::CENTER), thai, true,
         nullptr, test::kSystemFontFile, false},
        {"a button's title",
         [=]() {
             ui::Button* button = ui::Button::create();
             button->setTitleFontName(dejaVuName);
             button->setTitleFontSize(30.0f);
             button->setTitleText(kStart);
             button->setPosition(Vec2(240.0f, 160.0f));
             return Drawn{button, button->getTitleRenderer()};
         },
         thai, true, nullptr},
        {"an edit box's placeholder",
         [=]() {
             ui::EditBox* box = ui::EditBox::create(Size(300.0f, 60.0f), "");
             box->setPlaceholderFontName(dejaVuName);
             box->setPlaceholderFontSize(30);
             box->setPlaceHolder("ชื่อของคุณที่นี่");
             box->setPosition(Vec2(240.0f, 160.0f));
             return Drawn{box, static_cast<ui::EditBoxImplCommon*>(box->getImpl())->getPlaceholderLabel()};
         },
         thai, true, nullptr},
        {"a list view's first row",
         [=]() {
             ui::ListView* list = ui::ListView::create();
             list->setContentSize(Size(300.0f, 200.0f));
             list->setPosition(Vec2(20.0f, 40.0f));
             list->setItemsMargin(100.0f);
             ui::Text* row = ui::Text::create("ด่านที่หนึ่ง", dejaVuName, 30.0f);
             list->pushBackCustomItem(row);
             list->pushBackCustomItem(ui::Text::create("Level two", dejaVuName, 30.0f));
             list->forceDoLayout();
             return Drawn{list, static_cast<Label*>(row->getVirtualRenderer())};
         },
         thai, true, nullptr},
        {"a text with a font name",
         [=]() {
             ui::Text* text = ui::Text::create("ที่นี่", dejaVuName, 40.0f);
             text->setPosition(Vec2(240.0f, 160.0f));
             return Drawn{text, static_cast<Label*>(text->getVirtualRenderer())};
         },
         thai, true, nullptr},
        {"a text field's placeholder",
         [=]() {
             ui::TextField* field = ui::TextField::create("พิมพ์ที่นี่", dejaVuName, 30);
             field->setPosition(Vec2(240.0f, 160.0f));
             return Drawn{field, field->getRenderer()};
         },
         thai, true, nullptr},
        {"a text switched from English to Thai",
         [=]() {
             ui::Text* text = ui::Text::create("Start the game", dejaVuName, 30.0f);
             text->setPosition(Vec2(240.0f, 160.0f));
             return Drawn{text, static_cast<Label*>(text->getVirtualRenderer())};
         },
         thai, true, [=](Drawn& drawn) { static_cast<ui::Text*>(drawn.node)->setString(kStart); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drawn drawn = c.make();
        Scene* scene = Scene::create();
        scene->addChild(drawn.node);
        screen.screen.run(scene);
        screen.screen.drawFrame();
        if (c.switched) {
            c.switched(drawn);
            screen.screen.drawFrame();
        }
        const ExpectedInk expected = expectedInk(drawn.label, c.namedFile, c.fontFile, kHeight);
        EXPECT_EQ(c.marksPass, expected.marksAbove + expected.marksBelow > 0) << "the case holds marks past the lines";
        const Size box = drawn.label->getContentSize();
        if (drawn.label->getDimensions().height > 0.0f) {
            EXPECT_TRUE(test::sameSize(drawn.label->getDimensions(), box));
        } else {
            EXPECT_EQ(expected.textHeight, box.height);
        }
        // Every row the glyphs ink is drawn, inside the label's box.
        const Vec2 corner = drawn.label->convertToWorldSpace(Vec2::ZERO);
        const int em = static_cast<int>(drawn.label->getSystemFontSize());
        const std::vector<unsigned char> frame = test::readFrame(kWidth, kHeight);
        const std::pair<int, int> rows =
            inkRowsAround(frame, kWidth, kHeight, Rect(corner.x, corner.y, box.width, box.height), em);
        EXPECT_NEAR(std::floor(expected.top), rows.first, 1.0);
        EXPECT_NEAR(std::ceil(expected.bottom) - 1.0, rows.second, 1.0);
        if (c.inside) {
            EXPECT_GE(rows.first, kHeight - static_cast<int>(corner.y + box.height) - 1);
            EXPECT_LE(rows.second, kHeight - static_cast<int>(corner.y) + 1);
        }
    }
}

// ---- Issue 200

// A system-font label is measured without drawing its bitmap (its size read, a field's placeholder weighed or
// refitted) and drawn at its first frame: the size it reports before that frame is the size it is drawn at, also
// where the bitmap reaches past the text's box (a letter past its advance, marks in a box without room for them,
// an outline) or grows it (marks above the first line), and no bitmap is drawn for the measure.
TEST(Regression, Issue200_ASystemFontLabelMeasuredBeforeItsFirstFrameIsDrawnAtThatSize)
{
    test::LabelScreen screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    GX_REQUIRE_FONT(FileUtils::getInstance()->isFileExist(test::kDejaVuSans));
    GX_REQUIRE_SCRIPT_FONT(test::kThaiFont);
    const struct
    {
        const char* what;
        const char* text;
        float size;
        Size box;
        bool outlined;
    } cases[] = {
        {"Latin", "Hello, world", 20.0f, Size::ZERO, false},
        {"letters past their advance", "ffj T", 12.0f, Size::ZERO, false},
        {"Thai marks above the first line", "ที่นี่\nผู้ปู่", 40.0f, Size::ZERO, false},
        {"Thai marks in a box without room for them", "ที่นี่\nผู้ปู่", 32.0f, Size(300, 75), false},
        {"Vietnamese in a box with room", "ỖỮẪ", 32.0f, Size(200, 120), false},
        {"an outline", "Outlined", 24.0f, Size::ZERO, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Label* label = Label::createWithSystemFont(c.text, "DejaVu Sans", c.size, c.box);
        ASSERT_NE(nullptr, label);
        if (c.outlined)
            label->enableOutline(Color4B::RED, 2);
        const size_t drawnBefore = StandInControl::getTextBitmapsDrawn();
        const Size measured = label->getContentSize();
        EXPECT_EQ(drawnBefore, StandInControl::getTextBitmapsDrawn()) << "measuring drew a bitmap";
        EXPECT_GT(measured.height, 0.0f);
        Scene* scene = Scene::create();
        scene->addChild(label);
        screen.screen.run(scene);
        screen.screen.drawFrame();
        EXPECT_EQ(drawnBefore + 1, StandInControl::getTextBitmapsDrawn());
        EXPECT_EQ(measured.width, label->getContentSize().width);
        EXPECT_EQ(measured.height, label->getContentSize().height);
        screen.screen.run(Scene::create());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}


// ---- Issue 206

// A system-font label of "a" and 16,000 combining acute accents was a stack 61,635 pixels high that no bitmap could
// hold, and shaping it cost the square of its length. The stand-in shapes at most
// StandInControl::kMostMarksOnALetter marks on a letter and leaves the rest out: the label is the label of the marks
// it draws, its size read and its frame drawn alike, shaping no more than they do, with one log line.
TEST(Regression, Issue206_ALabelOfAStackOfMarksIsTheLabelOfTheMarksItDraws)
{
    constexpr int kWidth = 480;
    constexpr int kHeight = 320;
    test::LabelScreen screen(static_cast<float>(kWidth), static_cast<float>(kHeight));
    GX_REQUIRE_GL(screen.isValid());
    GX_REQUIRE_FONT(FileUtils::getInstance()->isFileExist(test::kDejaVuSans));
    const auto stack = [](std::size_t marks, const std::string& after) {
        return test::repeatedAfter("a", "\u0301", marks) + after;
    };
    struct Shown
    {
        Size size;
        std::size_t shaped;
        std::vector<unsigned char> frame;
    };
    const auto show = [&](const std::string& text, const Size& box) {
        Label* label = Label::createWithSystemFont(text, "DejaVu Sans", 16.0f, box);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(10.0f, 10.0f));
        const std::size_t before = StandInControl::getCharactersShaped();
        Shown shown{label->getContentSize(), 0, {}};
        Scene* scene = Scene::create();
        scene->addChild(label);
        screen.screen.run(scene);
        screen.screen.drawFrame();
        shown.shaped = StandInControl::getCharactersShaped() - before;
        shown.frame = test::readFrame(kWidth, kHeight);
        screen.screen.run(Scene::create());
        PoolManager::getInstance()->getCurrentPool()->clear();
        return shown;
    };
    const struct
    {
        const char* what;
        std::string after;
        Size box;
    } cases[] = {
        {"the stack alone", "", Size::ZERO},
        {"the stack and 100 words in a box 300 points wide", test::hundredWords(), Size(300.0f, 0.0f)},
    };
    test::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown kept = show(stack(StandInControl::kMostMarksOnALetter, c.after), c.box);
        ASSERT_GT(kept.size.height, 0.0f);
        const Shown stacked = show(stack(16000, c.after), c.box);
        EXPECT_TRUE(test::sameSize(kept.size, stacked.size));
        EXPECT_EQ(kept.shaped, stacked.shaped);
        EXPECT_TRUE(kept.frame == stacked.frame) << "drawn as the marks it keeps";
    }
    // One line for the stack, measured and drawn, in both texts.
    EXPECT_EQ(1u, log.count("U+0061 carries 16000 combining marks; the 15968 past the first 32 are left out"))
        << log.text();
}


// A save whose drawing was dropped (kept past Renderer::kMostKeptTurns turns while the application was inactive, or
// by the director's reset) called its callback with its render texture and the file's path, as a save that was
// written does: its caller could not tell that no file was written. A save that writes no file, dropped or failed,
// is told with an empty path; one written, with the file's full path.
TEST(Regression, Issue200_ASaveThatWritesNoFileTellsItsCallerWithAnEmptyPath)
{
    const auto inTurnOfItsOwn = [](const std::function<void()>& what) {
        MainDispatchQueue::async(what);
        StandInControl::drainMainQueue();
        PoolManager::getInstance()->getCurrentPool()->clear();
    };
    const struct
    {
        const char* what;
        const char* name;
        bool inactive;
        size_t laterTurns; // that draw while the save waits
        bool reset;
        bool written;
    } cases[] = {
        {"written", "shot.png", false, 0, false, true},
        {"kept past the bound", "shot.png", true, Renderer::kMostKeptTurns, false, false},
        {"kept to the bound", "shot.png", true, Renderer::kMostKeptTurns - 1, false, true},
        {"dropped by a reset", "shot.png", true, 0, true, false},
        {"a write that fails", "no/such/folder/shot.png", false, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SavingScreen saving;
        GX_REQUIRE_GL(saving.files.isValid());
        Director* director = saving.files.screen.director();
        saving.files.screen.run(Scene::create());
        RenderTexture* target = heldTarget();
        ASSERT_NE(nullptr, target);
        const std::string path = saving.writable.at(c.name);
        if (c.inactive)
            ApplicationNotices::post(ApplicationNotices::Notice::WILL_RESIGN_ACTIVE);
        test::LogCapture log;
        std::vector<std::pair<RenderTexture*, std::string>> heard;
        inTurnOfItsOwn([&] {
            target->clear(0, 1, 0, 1);
            EXPECT_TRUE(target->saveToFile(c.name, true, [&heard](RenderTexture* saved, const std::string& file) {
                heard.emplace_back(saved, file);
            }));
        });
        for (size_t i = 0; i < c.laterTurns; ++i)
            inTurnOfItsOwn([target] { target->clear(0, 0, 1, 1); });
        if (c.reset) {
            director->restart();
            director->mainLoop(1.0f / 60.0f);
        }
        if (c.inactive)
            ApplicationNotices::post(ApplicationNotices::Notice::DID_BECOME_ACTIVE);

        const std::vector<std::pair<RenderTexture*, std::string>> told = {{target, c.written ? path : ""}};
        EXPECT_EQ(told, heard);
        EXPECT_EQ(c.written, FileUtils::getInstance()->isFileExist(path));
        const std::string logged = c.inactive ? "\"" + path + "\" is not written; its drawing was dropped"
                                              : "could not write \"" + path + "\"";
        EXPECT_EQ(!c.written, log.text().find(logged) != std::string::npos) << log.text();
        target->release();
    }
}

} // namespace gx
