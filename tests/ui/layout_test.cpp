// Layout panel: stencil and scissor clipping drawn on a 64 × 64 screen and read back (nested, outside, restored GL
// state, merged list items), background order, the clipping and background state table, lazy arrangement, and
// focus navigation through nested rows and columns.
#include "gx/ui/layout.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/stencil_state_manager.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/object_factory.h"
#include "gx/director/director.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/scene.h"
#include "gx/ui/scale9_sprite.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/batching_list.h"
#include "tests/support/gl_call_recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gx::ui {
namespace {

using test::Pixel;
using Direction = Widget::FocusDirection;

constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};

// x counts in the parent's space: inside a panel at 16, x = -16 puts the layer's left edge on the
// screen's left edge.
LayerColor* redLayer(float x, float width)
{
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), width, 64);
    layer->setPosition(x, 0);
    return layer;
}

// The panel starts at the bottom of its parent and fills the screen's height, so clipping shows
// only along x. A panel at 16 with width 32 lets the columns from 16 up to 48 through.
Layout* clippingPanel(Layout::ClippingType type, float x, float width)
{
    Layout* panel = Layout::create();
    panel->setPosition(Vec2(x, 0));
    panel->setContentSize(Size(width, 64));
    panel->setClippingType(type);
    panel->setClippingEnabled(true);
    return panel;
}

class LayoutDrawTest : public test::SpriteFixture
{
protected:
    void renderNode(Node* node)
    {
        Scene* scene = Scene::create();
        scene->addChild(node);
        render(scene);
    }

    // R for content, . for the clear colour, along the row y = 32.
    static std::string rowAt(const std::vector<int>& xs)
    {
        // A pixel near neither colour becomes '?', which matches no expected row, so a wrongly
        // blended colour cannot pass as content or as background.
        std::string row;
        for (int x : xs) {
            const Pixel pixel = test::readPixel(x, 32);
            row += test::near(kRed, pixel) ? 'R' : (test::near(kBlack, pixel) ? '.' : '?');
        }
        return row;
    }
};

TEST_F(LayoutDrawTest, ClippingCutsChildrenToThePanelAndToEveryClippingPanelAbove)
{
    using Type = Layout::ClippingType;
    // With a layer over the whole screen, the letters follow from which samples lie in the clip:
    // 16 to 48 holds 25, 35 and 45 and gives "..RRR.". Nested clips intersect: 0 to 40 with 20 to
    // 64 leaves 20 to 40, so just 25 and 35 are red.
    const std::vector<int> xs{5, 15, 25, 35, 45, 55};
    const struct
    {
        const char* what;
        std::function<Node*()> build;
        const char* row;
    } cases[] = {
        {"stencil",
         [] {
             Layout* panel = clippingPanel(Type::STENCIL, 16, 32);
             panel->addChild(redLayer(-16, 64));
             return panel;
         },
         "..RRR."},
        {"scissor",
         [] {
             Layout* panel = clippingPanel(Type::SCISSOR, 16, 32);
             panel->addChild(redLayer(-16, 64));
             return panel;
         },
         "..RRR."},
        {"scissor in scissor",
         [] {
             Layout* outer = clippingPanel(Type::SCISSOR, 0, 40);
             Layout* inner = clippingPanel(Type::SCISSOR, 20, 44);
             inner->addChild(redLayer(-20, 64));
             outer->addChild(inner);
             return outer;
         },
         "..RR.."},
        {"scissor panel wholly outside its clipping parent",
         [] {
             // The panels cover 0 to 30 and 40 to 60. They share no column, so nothing may be
             // drawn; using the inner rectangle by itself would paint the samples at 45 and 55.
             Layout* outer = clippingPanel(Type::SCISSOR, 0, 30);
             Layout* inner = clippingPanel(Type::SCISSOR, 40, 20);
             inner->addChild(redLayer(-40, 64));
             outer->addChild(inner);
             return outer;
         },
         "......"},
        {"stencil in stencil",
         [] {
             Layout* outer = clippingPanel(Type::STENCIL, 0, 40);
             Layout* inner = clippingPanel(Type::STENCIL, 20, 44);
             inner->addChild(redLayer(-20, 64));
             outer->addChild(inner);
             return outer;
         },
         "..RR.."},
        {"scissor in stencil",
         [] {
             Layout* outer = clippingPanel(Type::STENCIL, 0, 40);
             Layout* inner = clippingPanel(Type::SCISSOR, 20, 44);
             inner->addChild(redLayer(-20, 64));
             outer->addChild(inner);
             return outer;
         },
         "..RR.."},
        {"unknown clipping type draws nothing",
         [] {
             // Clipping is on but the type is neither STENCIL nor SCISSOR: the children are left
             // out of the frame, not drawn unclipped.
             Layout* panel = clippingPanel(static_cast<Type>(2), 16, 32);
             panel->addChild(redLayer(-16, 64));
             return panel;
         },
         "......"},
        {"clipping off",
         [] {
             Layout* panel = clippingPanel(Type::STENCIL, 16, 32);
             panel->setClippingEnabled(false);
             panel->addChild(redLayer(-16, 64));
             return panel;
         },
         "RRRRRR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        renderNode(c.build());
        EXPECT_EQ(rowAt(xs), c.row);
        // Each panel has to undo what it switched on, or the next draw would be cut by it. A
        // current layer of -1 means that every stencil layer entered has been left.
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
    }
}

TEST_F(LayoutDrawTest, AnEnabledScissorAndItsBoxComeBackAfterThePanel)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 64);
    Layout* panel = clippingPanel(Layout::ClippingType::SCISSOR, 16, 32);
    panel->addChild(redLayer(-16, 64));
    Scene* scene = Scene::create();
    scene->addChild(panel);
    m_screen.run(scene);
    Renderer* renderer = m_screen.renderer();
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 64);
    renderer->clear();
    scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // GL_SCISSOR_BOX yields x, y, width and height. The panel's own box would show as x 16 and
    // width 32, so 0 and 64 tell that the caller's box is back.
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], 64);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(LayoutDrawTest, TheScissorBoxIsSetOnlyWhenItChanges)
{
    const struct
    {
        const char* what;
        bool nested;
        size_t firstFrame;
        size_t laterFrame;
    } cases[] = {
        // The box stays at the panel's rectangle after a frame, so the next frame finds it already set.
        {"one panel", false, 1, 0},
        // The inner panel sets its box and puts the outer one back, every frame.
        {"nested", true, 1 + 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Layout* panel = clippingPanel(Layout::ClippingType::SCISSOR, 16, 32);
        if (c.nested) {
            // The inner panel puts the outer box back when it is done. That is why later frames
            // count 2 calls and not 3: the outer panel finds its rectangle already set.
            Layout* inner = clippingPanel(Layout::ClippingType::SCISSOR, 8, 8);
            inner->addChild(redLayer(0, 64));
            panel->addChild(inner);
        } else {
            panel->addChild(redLayer(-16, 64));
        }
        Scene* scene = Scene::create();
        scene->addChild(panel);
        // A full-screen box differs from the panel's, so the first frame must set it. The recorder
        // is emptied before each frame, so this call is not in the counts.
        glScissor(0, 0, 64, 64);
        test::GLCallRecorder recorder;
        for (size_t expected : {c.firstFrame, c.laterFrame, c.laterFrame}) {
            recorder.clear();
            m_screen.run(scene);
            EXPECT_EQ(recorder.count("glScissor"), expected);
        }
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

TEST_F(LayoutDrawTest, NegativeZChildrenLieUnderTheBackgroundOthersOverIt)
{
    // The centre pixel shows whatever is drawn last. Z below 0 goes first and is covered by green,
    // as for -1 and -3; 0 and 2 go after the background and stay red. With type NONE there is no
    // background to cover a negative child, so red remains.
    const struct
    {
        Layout::BackGroundColorType type;
        int childZ;
        Pixel expected;
    } cases[] = {
        {Layout::BackGroundColorType::SOLID, -1, kGreen},
        {Layout::BackGroundColorType::SOLID, 0, kRed},
        {Layout::BackGroundColorType::GRADIENT, -3, kGreen},
        {Layout::BackGroundColorType::GRADIENT, 2, kRed},
        {Layout::BackGroundColorType::NONE, -1, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.childZ);
        Layout* panel = Layout::create();
        panel->setContentSize(Size(64, 64));
        panel->setBackGroundColorType(c.type);
        // The one-colour call serves SOLID and the two-colour call GRADIENT, so both are made
        // whatever the case. Equal end colours make the gradient flat, which gives the centre
        // pixel a single expected value.
        panel->setBackGroundColor(Color3B::GREEN);
        panel->setBackGroundColor(Color3B::GREEN, Color3B::GREEN);
        panel->addChild(redLayer(0, 64), c.childZ);
        renderNode(panel);
        EXPECT_TRUE(test::near(c.expected, test::readPixel(32, 32)));
    }
}

TEST_F(LayoutDrawTest, MergedListItemsShareOneStencilSetUp)
{
    const std::vector<int> xs{5, 15, 25, 35, 45, 55};
    const struct
    {
        const char* what;
        int hint;
        size_t draws;
    } cases[] = {
        // Per item: its stencil and its content; per stencil set-up: the one draw of the layer clear.
        {"item after item", 0, 3 * 3},
        {"merged", 1, 1 + 3 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::BatchingList* list = test::BatchingList::create();
        for (int i = 0; i < 3; ++i) {
            // The items cover 0 to 10, 20 to 30 and 40 to 50, so the samples 5, 25 and 45 are red.
            // The picture has to be the same whether or not the items are merged.
            Layout* item = clippingPanel(Layout::ClippingType::STENCIL, 20.0f * static_cast<float>(i), 10);
            item->addChild(redLayer(0, 64));
            list->addItem(item);
        }
        Scene* scene = Scene::create();
        scene->addChild(list);
        m_screen.run(scene);
        // The hint is set after the scene has run, and the statistics are emptied just before the
        // render, so the count belongs to one frame with this hint: 9 draws item after item, 7
        // when one clear serves all three.
        list->setRenderHint(c.hint);
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        renderer->clearDrawStats();
        scene->render(renderer, Mat4::IDENTITY, nullptr);
        EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
        EXPECT_EQ(rowAt(xs), "R.R.R.");
        EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
    }
}

TEST_F(LayoutDrawTest, APanelMadeWithoutInitDrawsSafely)
{
    // new alone leaves out init(), so the panel has only what its constructor sets. autorelease()
    // is called by hand, to leave the first reference to the pool.
    auto* panel = new Layout();
    panel->autorelease();
    panel->setContentSize(Size(32, 64));
    panel->setClippingEnabled(true);
    panel->addChild(redLayer(0, 64));
    renderNode(panel);
    EXPECT_EQ(rowAt({5, 25, 45}), "RR.");
    EXPECT_EQ(panel->findNextFocusedWidget(Direction::RIGHT, panel), panel);
}

// ---- State

class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { Director::getInstance(); }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(LayoutTest, StencilAndLayersExistOnlyForTheirSettings)
{
    using Clip = Layout::ClippingType;
    using Color = Layout::BackGroundColorType;
    // The rows are applied in order to one panel, so each is also a change from the row before. A
    // stencil needs clipping on and type STENCIL together; the colour layers depend on the colour
    // type alone, and unknown values make neither.
    const struct
    {
        bool clipping;
        Clip clipType;
        Color colorType;
        bool stencil;
        bool solid;
        bool gradient;
    } steps[] = {
        {true, Clip::STENCIL, Color::SOLID, true, true, false},
        {true, Clip::SCISSOR, Color::GRADIENT, false, false, true},
        {true, Clip::STENCIL, Color::NONE, true, false, false},
        {false, Clip::STENCIL, Color::SOLID, false, true, false},
        {true, static_cast<Clip>(5), static_cast<Color>(7), false, false, false},
        {true, Clip::STENCIL, Color::GRADIENT, true, false, true},
    };
    Scene* scene = Scene::create();
    Layout* panel = Layout::create();
    panel->setContentSize(Size(30, 20));
    scene->addChild(panel);
    scene->onEnter();
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const auto& s = steps[i];
        DrawNode* before = panel->getClippingStencil();
        panel->setClippingType(s.clipType);
        panel->setClippingEnabled(s.clipping);
        panel->setBackGroundColorType(s.colorType);
        EXPECT_EQ(panel->getClippingStencil() != nullptr, s.stencil);
        // The stencil has no parent, so the scene graph does not start or stop it. It still has to
        // run once the panel is in a running scene, which means that the panel passes its own
        // enter and exit on.
        if (DrawNode* stencil = panel->getClippingStencil()) {
            EXPECT_TRUE(stencil->isRunning());
            EXPECT_EQ(stencil->getParent(), nullptr);
            if (before && before != stencil)
                ADD_FAILURE() << "an unchanged setting made a new stencil";
        }
        EXPECT_EQ(panel->getColorRenderer() != nullptr, s.solid);
        EXPECT_EQ(panel->getGradientRenderer() != nullptr, s.gradient);
        if (LayerColor* layer = panel->getColorRenderer()) {
            EXPECT_TRUE(layer->getContentSize().equals(Size(30, 20)));
        }
    }
    // The last row ends with clipping on and STENCIL, so there is a stencil to watch. The local
    // pointer is good only up to the change to SCISSOR, which makes the panel let go of it; the
    // last check asks the panel again.
    DrawNode* stencil = panel->getClippingStencil();
    ASSERT_NE(stencil, nullptr);
    scene->onExit();
    EXPECT_FALSE(stencil->isRunning());
    panel->setClippingType(Clip::SCISSOR);
    scene->onEnter();
    scene->onExit();
    EXPECT_EQ(panel->getClippingStencil(), nullptr);
}

TEST_F(LayoutTest, BackgroundImageSettingsAndBadNames)
{
    Layout* panel = Layout::create();
    panel->setContentSize(Size(40, 30));
    panel->setBackGroundImage("");
    EXPECT_EQ(panel->getBackGroundImageRenderer(), nullptr);
    // A file that cannot be loaded still gives a renderer: the name is kept and the texture size
    // is zero.
    panel->setBackGroundImage("missing.png");
    ASSERT_NE(panel->getBackGroundImageRenderer(), nullptr);
    EXPECT_TRUE(panel->getBackGroundImageTextureSize().equals(Size::ZERO));
    EXPECT_EQ(panel->getBackGroundImageFileName(), "missing.png");
    panel->setBackGroundImageScale9Enabled(true);
    EXPECT_TRUE(panel->getBackGroundImageRenderer()->getContentSize().equals(Size(40, 30)));
    EXPECT_EQ(panel->getBackGroundImageRenderer()->getLocalZOrder(), -1);
    panel->removeBackGroundImage();
    EXPECT_EQ(panel->getBackGroundImageRenderer(), nullptr);
    EXPECT_EQ(panel->getBackGroundImageFileName(), "");
}

// ---- Arrangement

Widget* box(float width, float height)
{
    Widget* widget = Widget::create();
    widget->setContentSize(Size(width, height));
    return widget;
}

TEST_F(LayoutTest, ChildrenAreArrangedOnceAtTheNextVisit)
{
    // In the 100 × 100 panel, the 20 × 10 box goes to the top left: centre x 20 / 2 = 10, y 100 -
    // 5 = 95. Below it the 30 × 20 box gets (15, 100 - 10 - 10) = (15, 80); beside it, (20 + 15,
    // 100 - 10) = (35, 90). ABSOLUTE and the unknown type move nothing.
    const struct
    {
        Layout::Type type;
        Vec2 first;
        Vec2 second;
    } cases[] = {
        // Widgets are anchored at their centres.
        {Layout::Type::VERTICAL, {10, 95}, {15, 80}},
        {Layout::Type::HORIZONTAL, {10, 95}, {35, 90}},
        {Layout::Type::ABSOLUTE, {5, 5}, {5, 5}},
        {static_cast<Layout::Type>(9), {5, 5}, {5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Layout* panel = Layout::create();
        panel->setContentSize(Size(100, 100));
        panel->setLayoutType(c.type);
        Widget* a = box(20, 10);
        Widget* b = box(30, 20);
        a->setPosition(Vec2(5, 5));
        b->setPosition(Vec2(5, 5));
        panel->addChild(a);
        panel->addChild(b);
        // Adding children only marks the panel. Reading a position before the next visit therefore
        // gives the old value, here still (5, 5).
        EXPECT_EQ(a->getPosition(), Vec2(5, 5));
        EXPECT_TRUE(panel->isLayoutDirty());
        panel->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_FALSE(panel->isLayoutDirty());
        EXPECT_EQ(a->getPosition(), c.first);
        EXPECT_EQ(b->getPosition(), c.second);
    }
}

TEST_F(LayoutTest, ChangesMarkThePanelAndForceArrangesAtOnce)
{
    Layout* panel = HBox::create(Size(100, 50));
    Widget* a = box(20, 10);
    panel->addChild(a);
    panel->forceDoLayout();
    EXPECT_EQ(a->getPosition(), Vec2(10, 45));
    // The order counts: "remove" takes the last child, which is the box that "add" put there, and
    // the type stays VERTICAL for the checks after the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"size", [&] { panel->setContentSize(Size(100, 80)); }},
        {"type", [&] { panel->setLayoutType(Layout::Type::VERTICAL); }},
        {"add", [&] { panel->addChild(box(1, 1)); }},
        {"remove", [&] { panel->removeChild(panel->getChildren().back()); }},
        {"request", [&] { panel->requestDoLayout(); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        // The flag is cleared before each change; otherwise the mark of the previous change would
        // satisfy the check.
        panel->doLayout();
        EXPECT_FALSE(panel->isLayoutDirty());
        change.second();
        EXPECT_TRUE(panel->isLayoutDirty());
    }
    // A child takes the layout parameter of the type and the panel's global Z order.
    panel->setGlobalZOrder(3);
    Widget* late = box(1, 1);
    late->setGlobalZOrder(9);
    panel->addChild(late);
    EXPECT_EQ(late->getGlobalZOrder(), 3);
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(late->getLayoutParameter()), nullptr);
}

TEST_F(LayoutTest, ARelativeChainDeclaredInReverseStillPlacesEveryChild)
{
    using Align = RelativeLayoutParameter::RelativeAlign;
    Layout* panel = Layout::create();
    panel->setContentSize(Size(100, 100));
    panel->setLayoutType(Layout::Type::RELATIVE);
    // c names b and b names a, but they are added in the order c, b, a. Each neighbour comes after
    // the child that needs it, so one walk over the children in order cannot place them all.
    const char* names[] = {"c", "b", "a"};
    const char* relativeTo[] = {"b", "a", ""};
    const Align aligns[] = {Align::LOCATION_RIGHT_OF_TOPALIGN, Align::LOCATION_RIGHT_OF_TOPALIGN,
                            Align::PARENT_TOP_LEFT};
    std::vector<Widget*> widgets;
    for (int i = 0; i < 3; ++i) {
        Widget* widget = box(10, 10);
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setRelativeName(names[i]);
        parameter->setRelativeToWidgetName(relativeTo[i]);
        parameter->setAlign(aligns[i]);
        widget->setLayoutParameter(parameter);
        panel->addChild(widget);
        widgets.push_back(widget);
    }
    panel->forceDoLayout();
    // a sits in the top left corner with its centre at (5, 95); each further box of width 10 adds
    // 10 to x and keeps the top edge, hence 15 for b and 25 for c.
    EXPECT_EQ(widgets[2]->getPosition(), Vec2(5, 95));
    EXPECT_EQ(widgets[1]->getPosition(), Vec2(15, 95));
    EXPECT_EQ(widgets[0]->getPosition(), Vec2(25, 95));
}

TEST_F(LayoutTest, BoxesStartWithTheirLayoutType)
{
    const struct
    {
        const char* what;
        Layout* box;
        Layout::Type type;
    } cases[] = {
        {"vertical", VBox::create(), Layout::Type::VERTICAL},
        {"vertical, sized", VBox::create(Size(30, 40)), Layout::Type::VERTICAL},
        {"relative", RelativeBox::create(), Layout::Type::RELATIVE},
        {"relative, sized", RelativeBox::create(Size(30, 40)), Layout::Type::RELATIVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.box, nullptr);
        EXPECT_EQ(c.box->getLayoutType(), c.type);
        EXPECT_EQ(c.box->getDescription(), "Layout");
        // The box keeps no memory of its first type.
        c.box->setLayoutType(Layout::Type::HORIZONTAL);
        EXPECT_EQ(c.box->getLayoutType(), Layout::Type::HORIZONTAL);
    }
    // The indices 1 and 3 are the sized rows, so these checks depend on the table's order.
    EXPECT_TRUE(cases[1].box->getContentSize().equals(Size(30, 40)));
    EXPECT_TRUE(cases[3].box->getContentSize().equals(Size(30, 40)));

    // A vertical box stacks from the top at its next layout.
    VBox* column = VBox::create(Size(100, 100));
    Widget* a = box(20, 10);
    Widget* b = box(20, 10);
    column->addChild(a);
    column->addChild(b);
    column->forceDoLayout();
    EXPECT_EQ(a->getPosition(), Vec2(10, 95));
    EXPECT_EQ(b->getPosition(), Vec2(10, 85));
}

TEST_F(LayoutTest, TheFactoryMakesPanelsAfterAPurge)
{
    // destroyInstance() drops the factory with its registrations, so the types must be registered
    // again before createObject() can find "Layout" and "HBox".
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    ASSERT_NE(dynamic_cast<Layout*>(made), nullptr);
    auto* row = dynamic_cast<HBox*>(ObjectFactory::getInstance()->createObject("HBox"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getLayoutType(), Layout::Type::HORIZONTAL);
}

// ---- Focus

// Exposes the child searches.
class ProbeLayout : public Layout
{
public:
    static ProbeLayout* create()
    {
        auto* layout = new ProbeLayout();
        layout->init();
        layout->autorelease();
        return layout;
    }
    using Layout::findFarthestChildWidgetIndex;
    using Layout::findNearestChildWidgetIndex;
};

class FocusNavigationTest : public LayoutTest
{
protected:
    void TearDown() override
    {
        // The focused widget is kept in static state that outlasts a test. It is released before
        // the pool is cleared, since clearing the pool may destroy the widget.
        if (Widget* focused = Widget::getCurrentFocusedWidget())
            focused->setFocused(false);
        LayoutTest::TearDown();
    }

    // H[A, V[B, C], D]: a row of 20 × 20 widgets with a 20 × 40 column in the middle, on a 200 × 100 row.
    void build()
    {
        // On the row, a is centred at (10, 90), the column spans x 20 to 40 and y 60 to 100, and d
        // is centred at (50, 90). In the same space b lies at (30, 90) and c at (30, 70).
        row = Layout::create();
        row->setContentSize(Size(200, 100));
        row->setLayoutType(Layout::Type::HORIZONTAL);
        column = Layout::create();
        column->setContentSize(Size(20, 40));
        column->setLayoutType(Layout::Type::VERTICAL);
        a = box(20, 20);
        b = box(20, 20);
        c = box(20, 20);
        d = box(20, 20);
        column->addChild(b);
        column->addChild(c);
        row->addChild(a);
        row->addChild(column);
        row->addChild(d);
        column->forceDoLayout();
        row->forceDoLayout();
    }

    Layout* row = nullptr;
    Layout* column = nullptr;
    Widget* a = nullptr;
    Widget* b = nullptr;
    Widget* c = nullptr;
    Widget* d = nullptr;
};

TEST_F(FocusNavigationTest, FocusMovesThroughNestedRowsAndColumns)
{
    // The enumerators index who[] below, so both must keep the same order.
    enum Who { A, B, C, D, ROW };
    // From a, b is 20 away and c about 28 (20 across, 20 down), so moving into the column picks b;
    // from d the distances are the same. With no layout above the row, UP from a ends where it
    // began.
    const struct
    {
        Who start;
        Direction direction;
        bool rowLoops;
        bool columnLoops;
        bool bFocusable;
        Who expected;
    } cases[] = {
        {A, Direction::RIGHT, false, false, true, B},  // into the column, nearest to A
        {B, Direction::DOWN, false, false, true, C},
        {C, Direction::UP, false, false, true, B},
        {C, Direction::DOWN, false, false, true, C},   // last everywhere, nothing loops
        {C, Direction::DOWN, false, true, true, B},    // the column loops
        {B, Direction::RIGHT, false, false, true, D},  // climbs out of the column
        {D, Direction::LEFT, false, false, true, B},   // into the column, nearest to D
        {A, Direction::LEFT, false, false, true, A},
        {A, Direction::LEFT, true, false, true, D},
        {D, Direction::RIGHT, true, false, true, A},
        {A, Direction::RIGHT, false, false, false, C}, // a widget with focus off is skipped
        {A, Direction::UP, false, false, true, A},
        {A, static_cast<Direction>(7), false, false, true, A},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(testing::Message() << cs.start << " dir " << static_cast<int>(cs.direction) << " -> "
                                        << cs.expected);
        build();
        Widget* who[] = {a, b, c, d, row};
        row->setLoopFocus(cs.rowLoops);
        column->setLoopFocus(cs.columnLoops);
        b->setFocusEnabled(cs.bFocusable);
        Widget* start = who[cs.start];
        start->setFocused(true);
        Widget* next = start->findNextFocusedWidget(cs.direction, start);
        EXPECT_EQ(next, who[cs.expected]);
        // The search moves the focus as well as returning the widget, so the returned pointer, the
        // static focus and the widget's own flag must agree.
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), who[cs.expected]);
        EXPECT_TRUE(who[cs.expected]->isFocused());
        if (who[cs.expected] != start) {
            EXPECT_FALSE(start->isFocused());
        }
        // The next build() makes new widgets, so the focus must not stay on one of the old tree.
        Widget::getCurrentFocusedWidget()->setFocused(false);
    }
}

TEST_F(FocusNavigationTest, NearestSearchPrefersEarlierChildrenAndWholeNumbersForPanels)
{
    ProbeLayout* panel = ProbeLayout::create();
    Widget* base = box(0, 0);
    panel->addChild(base);
    base->setPosition(Vec2(0, 0));
    // Two widgets 10 from the base: the earlier one wins.
    Widget* left = box(0, 0);
    Widget* right = box(0, 0);
    left->setPosition(Vec2(-10, 0));
    right->setPosition(Vec2(10, 0));
    panel->addChild(left);
    panel->addChild(right);
    // With its focus off the base is no candidate itself; at distance 0 it would otherwise be the
    // nearest.
    base->setFocusEnabled(false);
    EXPECT_EQ(panel->findNearestChildWidgetIndex(Direction::LEFT, base), 1);
    EXPECT_EQ(panel->findFarthestChildWidgetIndex(Direction::LEFT, base), 1);
    // An unknown direction gives index 0 without regard to focus, while a null base gives 1, the
    // first child whose focus is on.
    EXPECT_EQ(panel->findNearestChildWidgetIndex(static_cast<Direction>(4), base), 0);
    EXPECT_EQ(panel->findNearestChildWidgetIndex(Direction::LEFT, nullptr), 1);

    // A nested panel whose widget lies 10.9 away competes as 10, ahead of a direct widget at 10.5.
    ProbeLayout* outer = ProbeLayout::create();
    Widget* from = box(0, 0);
    outer->addChild(from);
    from->setFocusEnabled(false);
    Widget* direct = box(0, 0);
    direct->setPosition(Vec2(10.5f, 0));
    outer->addChild(direct);
    // The nested panel stays at its default position, so the inner widget's 10.9 is also its
    // distance from the base in outer's space. Cut to 10 it beats 10.5; compared as 10.9 it would
    // lose, and the result would be 1.
    Layout* nested = Layout::create();
    Widget* inner = box(0, 0);
    inner->setPosition(Vec2(0, 10.9f));
    nested->addChild(inner);
    outer->addChild(nested);
    EXPECT_EQ(outer->findNearestChildWidgetIndex(Direction::UP, from), 2);
}

TEST_F(FocusNavigationTest, BackwardStepsBesidePlainNodesEnd)
{
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        Layout* panel = HBox::create(Size(100, 20));
        Widget* off = box(10, 10);
        off->setFocusEnabled(false);
        Widget* last = box(10, 10);
        panel->addChild(off);
        panel->addChild(Node::create());
        panel->addChild(last);
        panel->setLoopFocus(loop);
        panel->forceDoLayout();
        last->setFocused(true);
        // Going LEFT passes the plain node and the widget with focus off, then either stops at the
        // edge or, with looping, wraps round to last. Both ways must come to an end with last
        // itself as the answer.
        EXPECT_EQ(last->findNextFocusedWidget(Direction::LEFT, last), last);
        EXPECT_EQ(last->findNextFocusedWidget(Direction::RIGHT, last), last);
        last->setFocused(false);
    }
}

} // namespace
} // namespace gx::ui
