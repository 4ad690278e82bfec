// Widget: touches through the held view and the real dispatcher, the bright state, the size and position rules,
// flipping, cloning, culling-hide drawn and read back, and focus moved by the D-pad keys.
#include "gx/ui/widget.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_keyboard.h"
#include "gx/events/event_listener_focus.h"
#include "gx/events/event_listener_touch.h"
#include "gx/platform/gl_view.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/scene.h"
#include "tests/support/base/requirements.h"
#include "tests/support/geometry_checks.h"
#include "tests/support/headless_gl.h"
#include "tests/support/touch_scene_test.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

using ui::Widget;
using Log = std::vector<std::string>;
using Phase = Widget::TouchEventType;

// The expected logs in the tests are compared with these exact words, so a changed spelling breaks
// them. The question mark covers a value outside the listed phases, which a cast can produce.
const char* name(Phase phase)
{
    switch (phase) {
    case Phase::BEGAN:
        return "BEGAN";
    case Phase::MOVED:
        return "MOVED";
    case Phase::ENDED:
        return "ENDED";
    case Phase::CANCELED:
        return "CANCELED";
    }
    return "?";
}

// A widget that shows what the base keeps to itself: its hooks, its began camera, a renderer of fixed size.
class ProbeWidget : public Widget
{
public:
    // The log is set before init so that hooks run by init can already record. The name is set
    // only after init, so such entries would carry no name. The result is autoreleased: add it to
    // a parent or retain it before the pool is emptied.
    static ProbeWidget* create(const std::string& widgetName, Log* log = nullptr)
    {
        auto* widget = new ProbeWidget();
        widget->m_log = log;
        widget->init();
        widget->setName(widgetName);
        widget->autorelease();
        return widget;
    }

    // Not null only while the widget has a camera for a touch. For a parent that is the time its
    // child lends it one.
    const Camera* beganCamera() const { return m_touchBeganCamera; }
    bool hasStudioCallback() const { return static_cast<bool>(m_studioEventCallback); }
    bool clippedByParent() const { return m_clippedByParent; }
    int sizeChanges = 0;
    // Set to make the picture a fixed size, as an image widget's would be.
    Size rendererSize{-1.0f, -1.0f};

    // A negative width means that no fixed size was set, and the widget's own rule applies.
    Size getVirtualRendererSize() const override
    {
        return rendererSize.width < 0.0f ? Widget::getVirtualRendererSize() : rendererSize;
    }

    // Records before passing on to the base, so entries appear in the order in which the widgets
    // hear the touch. The suffix is added whenever the camera held at that moment is not the
    // default one, which covers a missing camera and a touch that came through another camera.
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override
    {
        // The child's began camera is lent for the call.
        record(std::string("intercept ") + name(type) + " from " + sender->getName() +
               (m_touchBeganCamera == Camera::getDefaultCamera() ? "" : " without its camera"));
        Widget::interceptTouchEvent(type, sender, touch);
    }

protected:
    void onSizeChanged() override
    {
        ++sizeChanges;
        Widget::onSizeChanged();
    }
    // The three press-state hooks only record. The base versions are not called, so the log shows
    // exactly when the widget asks for a change of look.
    void onPressStateChangedToNormal() override { record("normal"); }
    void onPressStateChangedToPressed() override { record("pressed"); }
    void onPressStateChangedToDisabled() override { record("disabled"); }
    // The clone writes to the same log as its model, so the log must outlive both. The empty name
    // is replaced when the properties are copied.
    Widget* createCloneInstance() override { return create("", m_log); }

private:
    void record(const std::string& what)
    {
        if (m_log)
            m_log->push_back(getName() + " " + what);
    }
    // Borrowed from the test or the fixture and never freed here. Null turns recording off.
    Log* m_log = nullptr;
};

// The running scene holds a plain node, and below it three widgets, centred:
// root 300 × 200 over (90, 60)–(390, 260), middle 200 × 100 over (140, 110)–(340, 210) and the touch-enabled
// leaf 100 × 50 over (190, 135)–(290, 185). Touches go in through the held view, as the device hands them over.
class WidgetTest : public test::TouchSceneTest
{
protected:
    // The name given here is what the log shows when a touch gets past the widgets to the listener
    // behind them.
    WidgetTest() : TouchSceneTest("behind") {}

    void SetUp() override
    {
        TouchSceneTest::SetUp();
        // If the base set-up stopped, there may be no screen or scene to build on, so the tree is
        // not built.
        if (gx::test::setUpStopped())
            return;
        buildTree();
    }

    // D-pad navigation is a static setting of Widget, so it is switched off here before the scene
    // goes and cannot carry over into the next test.
    void TearDown() override
    {
        Widget::enableDpadNavigation(false);
        TouchSceneTest::TearDown();
    }

    // May be called again within a test: the old holder is taken out first, and pointers to the
    // earlier widgets must not be used after that. With centred anchors, root's position of (240,
    // 160) and size of 300 × 200 give the corner (90, 60); each child sits at the centre of its
    // parent, so all three share the same middle.
    void buildTree()
    {
        if (m_holder)
            m_holder->removeFromParent();
        m_holder = Node::create();
        m_scene->addChild(m_holder);
        m_root = Widget::create();
        m_root->setName("root");
        m_root->setContentSize(Size(300.0f, 200.0f));
        m_root->setPosition(Vec2(240.0f, 160.0f));
        m_holder->addChild(m_root);
        m_middle = ProbeWidget::create("middle", &m_log);
        m_middle->setContentSize(Size(200.0f, 100.0f));
        m_middle->setPosition(Vec2(150.0f, 100.0f));
        m_root->addChild(m_middle);
        m_leaf = ProbeWidget::create("leaf", &m_log);
        m_leaf->setContentSize(Size(100.0f, 50.0f));
        m_leaf->setPosition(Vec2(100.0f, 50.0f));
        m_leaf->setTouchEnabled(true);
        listen(m_leaf);
        m_middle->addChild(m_leaf);
        m_screen.drawFrame();
        // Building records hook calls too, so the log is emptied last and a test starts with its
        // own entries only.
        m_log.clear();
    }

    // Logs the widget's touch events as "<name> <event><+ while highlighted>" and its clicks.
    void listen(Widget* widget)
    {
        // The plus sign shows the highlight at the moment of the event, which tells whether the
        // finger was on the widget when the callback ran.
        widget->addTouchEventListener([this](Ref* sender, Phase phase) {
            auto* w = static_cast<Widget*>(sender);
            m_log.push_back(w->getName() + " " + name(phase) + (w->isHighlighted() ? "+" : ""));
        });
        widget->addClickEventListener(
            [this](Ref* sender) { m_log.push_back(static_cast<Widget*>(sender)->getName() + " click"); });
    }

    // One touch phase of finger 1 at a GL point of the window; the widget's phases number like the device's.
    void touch(Phase phase, const Vec2& glPoint) { sendTouch(static_cast<EventTouch::EventCode>(phase), glPoint); }

    void tap(const Vec2& glPoint)
    {
        touch(Phase::BEGAN, glPoint);
        touch(Phase::ENDED, glPoint);
    }

    // Plain pointers without a reference: the scene holds the holder, and each parent holds its
    // child. A test that removes a widget must not use its pointer afterwards.
    Node* m_holder = nullptr;
    Widget* m_root = nullptr;
    ProbeWidget* m_middle = nullptr;
    ProbeWidget* m_leaf = nullptr;
};

// The first point is the centre of all three widgets. The second lies inside middle but left of
// the leaf's edge at 190 and below its edge at 135. The third misses root as well, as 20 is less
// than 90 and 300 is more than 260.
const Vec2 kOnLeaf(240.0f, 160.0f);
const Vec2 kOnMiddleOnly(160.0f, 120.0f);
const Vec2 kOutside(20.0f, 300.0f);

// ---- Touches

TEST_F(WidgetTest, TouchSequencesGiveTheirEventsAndAClickOnlyForAReleaseOnTheWidget)
{
    // The expected logs fix the order inside one phase. On BEGAN and MOVED the highlight changes
    // first, then the parent intercepts, then the listener runs. On ENDED and CANCELED the parent
    // intercepts first, then the highlight goes, then the listener runs, and a click comes last.
    // An end outside reaches the parent as ENDED but the widget's own listener as CANCELED, with
    // no click.
    const struct
    {
        const char* what;
        // Changes the fresh tree before the touches; null leaves it as built.
        std::function<void()> setUp;
        std::vector<std::pair<Phase, Vec2>> touches;
        Log expected;
    } cases[] = {
        {"a tap",
         nullptr,
         {{Phase::BEGAN, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"leaf pressed", "middle intercept BEGAN from leaf", "leaf BEGAN+", "middle intercept ENDED from leaf",
          "leaf normal", "leaf ENDED", "leaf click"}},
        {"a touch beginning outside is left to the listeners behind",
         nullptr,
         {{Phase::BEGAN, kOnMiddleOnly}, {Phase::MOVED, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"behind"}},
        {"leaving and ending outside cancels",
         nullptr,
         {{Phase::BEGAN, kOnLeaf}, {Phase::MOVED, kOnMiddleOnly}, {Phase::MOVED, kOutside}, {Phase::ENDED, kOutside}},
         {"leaf pressed", "middle intercept BEGAN from leaf", "leaf BEGAN+", "leaf normal",
          "middle intercept MOVED from leaf", "leaf MOVED", "middle intercept MOVED from leaf", "leaf MOVED",
          "middle intercept ENDED from leaf", "leaf CANCELED"}},
        {"coming back before the end releases",
         nullptr,
         {{Phase::BEGAN, kOnLeaf}, {Phase::MOVED, kOutside}, {Phase::MOVED, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"leaf pressed", "middle intercept BEGAN from leaf", "leaf BEGAN+", "leaf normal",
          "middle intercept MOVED from leaf", "leaf MOVED", "leaf pressed", "middle intercept MOVED from leaf",
          "leaf MOVED+", "middle intercept ENDED from leaf", "leaf normal", "leaf ENDED", "leaf click"}},
        {"a cancelled touch",
         nullptr,
         {{Phase::BEGAN, kOnLeaf}, {Phase::CANCELED, kOnLeaf}},
         {"leaf pressed", "middle intercept BEGAN from leaf", "leaf BEGAN+", "middle intercept CANCELED from leaf",
          "leaf normal", "leaf CANCELED"}},
        {"without propagation the parent hears nothing",
         [this] { m_leaf->setPropagateTouchEvents(false); },
         {{Phase::BEGAN, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"leaf pressed", "leaf BEGAN+", "leaf normal", "leaf ENDED", "leaf click"}},
        {"a disabled parent widget stops the touch",
         [this] { m_middle->setEnabled(false); },
         {{Phase::BEGAN, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"behind"}},
        {"an invisible plain ancestor stops the touch",
         [this] { m_holder->setVisible(false); },
         {{Phase::BEGAN, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"behind"}},
        {"a disabled widget stops the touch",
         [this] { m_leaf->setEnabled(false); },
         {{Phase::BEGAN, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"behind"}},
        {"a zero-size widget is never hit",
         [this] { m_leaf->setContentSize(Size(0.0f, 50.0f)); },
         {{Phase::BEGAN, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"behind"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case keeps a disabled or resized widget from affecting the next one.
        buildTree();
        if (c.setUp)
            c.setUp();
        // Cleared after the case's own set-up, because disabling a widget records a "disabled"
        // entry that is not part of the touches.
        m_log.clear();
        for (const auto& t : c.touches)
            touch(t.first, t.second);
        EXPECT_EQ(c.expected, m_log);
        // However the sequence ended, the highlight must be off again, including the cases in
        // which the leaf was never pressed.
        EXPECT_FALSE(m_leaf->isHighlighted());
        // The lent camera goes back after each hand-over.
        EXPECT_EQ(nullptr, m_middle->beganCamera());
    }
    // With no clipping layout above, nothing clips the leaf.
    EXPECT_TRUE(m_leaf->isClippingParentContainsPoint(kOutside));
    EXPECT_FALSE(m_leaf->clippedByParent());
}

TEST_F(WidgetTest, TouchSettingsAndPositions)
{
    // Swallowing follows the listener, which exists only while touch is on.
    m_middle->setSwallowTouches(true);
    EXPECT_FALSE(m_middle->isSwallowTouches());
    m_middle->setTouchEnabled(true);
    EXPECT_TRUE(m_middle->isSwallowTouches());
    m_middle->setSwallowTouches(false);
    EXPECT_FALSE(m_middle->isSwallowTouches());
    m_middle->setTouchEnabled(false);
    // Switching off twice is allowed and leaves touch off.
    m_middle->setTouchEnabled(false);
    EXPECT_FALSE(m_middle->isTouchEnabled());

    // Enabling twice makes one listener: one tap, one click.
    m_leaf->setTouchEnabled(true);
    m_leaf->setPropagateTouchEvents(false);
    m_log.clear();
    touch(Phase::BEGAN, kOnLeaf);
    // Both later points stay inside the leaf, which reaches from (190, 135) to (290, 185). The
    // highlight therefore holds and the release counts as a click. With propagation off, the
    // parent adds no entries.
    touch(Phase::MOVED, Vec2(250.0f, 170.0f));
    touch(Phase::ENDED, Vec2(260.0f, 175.0f));
    EXPECT_EQ((Log{"leaf pressed", "leaf BEGAN+", "leaf MOVED+", "leaf normal", "leaf ENDED", "leaf click"}), m_log);
    // GL points, back from the view's top-left points.
    EXPECT_TRUE(kOnLeaf.distance(m_leaf->getTouchBeganPosition()) < 0.01f);
    EXPECT_TRUE(Vec2(250.0f, 170.0f).distance(m_leaf->getTouchMovePosition()) < 0.01f);
    EXPECT_TRUE(Vec2(260.0f, 175.0f).distance(m_leaf->getTouchEndPosition()) < 0.01f);

    // A swallowing leaf over a touchable parent takes the touch alone; without swallowing both take it.
    m_middle->setTouchEnabled(true);
    listen(m_middle);
    m_log.clear();
    tap(kOnLeaf);
    EXPECT_EQ((Log{"leaf pressed", "leaf BEGAN+", "leaf normal", "leaf ENDED", "leaf click"}), m_log);
    m_leaf->setSwallowTouches(false);
    m_log.clear();
    tap(kOnLeaf);
    // Each phase goes to the leaf completely before middle gets it, and each widget sends its own
    // click.
    EXPECT_EQ((Log{"leaf pressed", "leaf BEGAN+", "middle pressed", "middle BEGAN+", "leaf normal", "leaf ENDED",
                   "leaf click", "middle normal", "middle ENDED", "middle click"}),
              m_log);
}

TEST_F(WidgetTest, HitTestsGoThroughTheCameraThatSeesTheWidget)
{
    // A second camera looking 100 points further right: the leaf drawn at (340, 160) shows at (240, 160).
    Camera* camera = Camera::createOrthographic(kWidth, kHeight, -1024.0f, 1024.0f);
    // The leaf's mask below is the same 2, so only this camera sees it and the default camera does
    // not.
    camera->setCameraFlag(2);
    camera->setDepth(1);
    camera->setPosition3D(Vec3(100.0f, 0.0f, 0.0f));
    m_scene->addChild(camera);
    // Within middle, whose corner is (140, 110), this puts the leaf's centre at (340, 160) in the
    // world.
    m_leaf->setPosition(Vec2(200.0f, 50.0f));
    m_leaf->setCameraMask(2);
    m_screen.drawFrame();

    m_log.clear();
    tap(Vec2(340.0f, 160.0f));
    EXPECT_EQ((Log{"behind"}), m_log) << "where the leaf is in the world, nothing shows it";
    m_log.clear();
    tap(Vec2(240.0f, 160.0f));
    // The touch came through the second camera, so the camera lent to middle is not the default
    // one and each intercept entry has the suffix.
    EXPECT_EQ((Log{"leaf pressed", "middle intercept BEGAN from leaf without its camera", "leaf BEGAN+",
                   "middle intercept ENDED from leaf without its camera", "leaf normal", "leaf ENDED", "leaf click"}),
              m_log);

    // The camera is not visiting outside a touch offer: a direct test needs one.
    EXPECT_FALSE(m_leaf->hitTest(Vec2(240.0f, 160.0f), nullptr, nullptr));
    Vec3 hit;
    // The hit is given in the leaf's own coordinates. The touched point is the centre of a 100 ×
    // 50 widget, hence (50, 25).
    EXPECT_TRUE(m_leaf->hitTest(Vec2(240.0f, 160.0f), camera, &hit));
    EXPECT_NEAR(50.0f, hit.x, 0.01f);
    EXPECT_NEAR(25.0f, hit.y, 0.01f);

    // Seen by both cameras, the leaf keeps the one its touch began through, even once that camera is gone.
    m_leaf->setCameraMask(3);
    m_log.clear();
    touch(Phase::BEGAN, Vec2(240.0f, 160.0f));
    // The camera leaves the scene in the middle of the touch, so what the touch itself holds must
    // keep it alive. The moves to x = 245 count as on the leaf only through this camera: seen by
    // the default one, the leaf reaches from 290 to 390, and the log would show neither a
    // highlight nor a click.
    camera->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
    touch(Phase::MOVED, Vec2(245.0f, 160.0f));
    touch(Phase::ENDED, Vec2(245.0f, 160.0f));
    EXPECT_EQ((Log{"leaf pressed", "middle intercept BEGAN from leaf without its camera", "leaf BEGAN+",
                   "middle intercept MOVED from leaf without its camera", "leaf MOVED+",
                   "middle intercept ENDED from leaf without its camera", "leaf normal", "leaf ENDED", "leaf click"}),
              m_log);
}

TEST_F(WidgetTest, CallbacksThatRemoveTheWidgetLetItFinishTheirEvent)
{
    const struct
    {
        const char* what;
        // The log entry on which the leaf is removed, compared as whole text, so it must include
        // the plus sign where the leaf is highlighted.
        const char* removeOn;
        std::vector<std::pair<Phase, Vec2>> touches;
        Log expected;
    } cases[] = {
        {"on BEGAN the touch ends with it", "leaf BEGAN+",
         {{Phase::BEGAN, kOnLeaf}, {Phase::MOVED, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"leaf BEGAN+"}},
        {"on ENDED the click still runs", "leaf ENDED",
         {{Phase::BEGAN, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"leaf BEGAN+", "leaf ENDED", "leaf click"}},
        {"on the click", "leaf click", {{Phase::BEGAN, kOnLeaf}, {Phase::ENDED, kOnLeaf}},
         {"leaf BEGAN+", "leaf ENDED", "leaf click"}},
        {"on CANCELED", "leaf CANCELED",
         {{Phase::BEGAN, kOnLeaf}, {Phase::MOVED, kOutside}, {Phase::ENDED, kOutside}},
         {"leaf BEGAN+", "leaf MOVED", "leaf CANCELED"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        buildTree();
        // With propagation off, the sequence depends on the leaf alone and not on what its parent
        // does.
        m_leaf->setPropagateTouchEvents(false);
        // Only the middle widget holds the leaf from here on.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The test is meaningful only when removal drops the last reference. With a second holder
        // the leaf would survive its callback anyway.
        ASSERT_EQ(1u, m_leaf->getReferenceCount());
        Log log;
        const std::string removeOn = c.removeOn;
        // The entry is recorded before the removal, so the log shows the event during which the
        // leaf went. The widget must stay alive until the event is finished, or the click after
        // ENDED could not run.
        auto removeWhenSeen = [&log, removeOn](Widget* widget, const std::string& entry) {
            log.push_back(entry);
            if (entry == removeOn)
                widget->removeFromParent();
        };
        m_leaf->addTouchEventListener([&](Ref* sender, Phase phase) {
            auto* w = static_cast<Widget*>(sender);
            removeWhenSeen(w, std::string("leaf ") + name(phase) + (w->isHighlighted() ? "+" : ""));
        });
        m_leaf->addClickEventListener([&](Ref* sender) { removeWhenSeen(static_cast<Widget*>(sender), "leaf click"); });
        for (const auto& t : c.touches)
            touch(t.first, t.second);
        EXPECT_EQ(c.expected, log);
        // The leaf really left its parent. In the first case the later MOVED and ENDED touches
        // found nothing to report to.
        EXPECT_EQ(0u, m_middle->getChildrenCount());
        // The leaf has been destroyed, so the pointer is reset until buildTree makes the next one.
        m_leaf = nullptr;
    }
}

// ---- Bright state

TEST_F(WidgetTest, BrightStateCallsTheHooks)
{
    // The steps run in order on one widget, and each starts from the state the one before left.
    // Moving or removing a step changes what the later ones should log: the second highlight, for
    // example, is silent only because the first already pressed the widget.
    const struct
    {
        const char* what;
        std::function<void(Widget*)> step;
        Log expected;
        Widget::BrightStyle style;
    } steps[] = {
        {"enabling again still calls the normal hook", [](Widget* w) { w->setEnabled(true); }, {"w normal"},
         Widget::BrightStyle::NORMAL},
        {"the highlight presses", [](Widget* w) { w->setHighlighted(true); }, {"w pressed"},
         Widget::BrightStyle::HIGHLIGHT},
        {"an unchanged highlight does nothing", [](Widget* w) { w->setHighlighted(true); }, {},
         Widget::BrightStyle::HIGHLIGHT},
        {"disabling keeps the style", [](Widget* w) { w->setEnabled(false); }, {"w disabled"},
         Widget::BrightStyle::HIGHLIGHT},
        {"a highlight change while not bright shows disabled", [](Widget* w) { w->setHighlighted(false); },
         {"w disabled"}, Widget::BrightStyle::HIGHLIGHT},
        {"bright again is normal", [](Widget* w) { w->setBright(true); }, {"w normal"},
         Widget::BrightStyle::NORMAL},
        {"an unchanged style does nothing", [](Widget* w) { w->setBrightStyle(Widget::BrightStyle::NORMAL); }, {},
         Widget::BrightStyle::NORMAL},
        {"style NONE calls no hook", [](Widget* w) { w->setBrightStyle(Widget::BrightStyle::NONE); }, {},
         Widget::BrightStyle::NONE},
    };
    Log log;
    ProbeWidget* widget = ProbeWidget::create("w", &log);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Emptied before each step, so an expected empty log means that this step called no hook
        // at all.
        log.clear();
        s.step(widget);
        EXPECT_EQ(s.expected, log);
    }
    // The end state separates three flags: the highlight was taken back while the widget was
    // disabled, brightness was restored by its own call, and enabled has stayed false since the
    // fourth step.
    EXPECT_FALSE(widget->isHighlighted());
    EXPECT_TRUE(widget->isBright());
    EXPECT_FALSE(widget->isEnabled()) << "setBright leaves the enabled flag";
}

// ---- Size and position

TEST_F(WidgetTest, PercentSizeAndPositionFollowTheParent)
{
    // A plain widget's picture is its content size: ignoring it, percent sizes would change nothing.
    ProbeWidget* child = ProbeWidget::create("child");
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.5f, 1.0f));
    // The scene is running, so adding the child makes it enter and its percents are applied at
    // once. From root's 300 × 200 come the size 150 × 50 and the position (150, 200).
    m_root->addChild(child);
    EXPECT_TRUE(test::sameSize(Size(150.0f, 50.0f), child->getContentSize())) << "on enter";
    EXPECT_EQ(Vec2(150.0f, 200.0f), child->getPosition());

    // The new parent size is worked out again without any call on the child: half of 400 is 200, a
    // quarter of 100 is 25, and the custom size is updated along with the content size.
    m_root->setContentSize(Size(400.0f, 100.0f));
    EXPECT_TRUE(test::sameSize(Size(200.0f, 25.0f), child->getContentSize())) << "on parent resize";
    EXPECT_EQ(Vec2(200.0f, 100.0f), child->getPosition());
    EXPECT_TRUE(test::sameSize(Size(200.0f, 25.0f), child->getCustomSize()));

    // While running, absolute changes keep the percents in step.
    child->setSizeType(Widget::SizeType::ABSOLUTE);
    child->setPositionType(Widget::PositionType::ABSOLUTE);
    // The percents are worked back from the parent's 400 × 100: 100 / 400 = 0.25 and 50 / 100 =
    // 0.5 for the size, 100 / 400 and 25 / 100 for the position.
    child->setContentSize(Size(100.0f, 50.0f));
    child->setPosition(Vec2(100.0f, 25.0f));
    EXPECT_EQ(Vec2(0.25f, 0.5f), child->getSizePercent());
    EXPECT_EQ(Vec2(0.25f, 0.25f), child->getPositionPercent());
    // Setting a percent takes effect at once even though the type is still ABSOLUTE: half of 400 ×
    // 100 is 200 × 50.
    child->setSizePercent(Vec2(0.5f, 0.5f));
    EXPECT_TRUE(test::sameSize(Size(200.0f, 50.0f), child->getContentSize()));
    child->setPositionPercent(Vec2(1.0f, 0.0f));
    EXPECT_EQ(Vec2(400.0f, 0.0f), child->getPosition());

    // A parent with no width: 0 on that axis, and no position percent at all.
    m_root->setContentSize(Size(0.0f, 100.0f));
    // Only the axis that would divide by zero becomes 0 for the size, and the height still gives
    // 50 / 100 = 0.5. For the position, one empty axis clears both.
    EXPECT_EQ(Vec2(0.0f, 0.5f), child->getSizePercent());
    EXPECT_EQ(Vec2::ZERO, child->getPositionPercent());
    EXPECT_TRUE(test::sameSize(Size(200.0f, 50.0f), child->getContentSize())) << "an absolute size stays";

    // Without a parent the update does nothing.
    child->removeFromParent();
    // With the type back at PERCENT, an update would need a parent's size. There is none, so the
    // last size stays.
    child->setSizeType(Widget::SizeType::PERCENT);
    child->updateSizeAndPosition();
    EXPECT_TRUE(test::sameSize(Size(200.0f, 50.0f), child->getContentSize()));
}

TEST_F(WidgetTest, SizeRules)
{
    struct Case
    {
        const char* what;
        bool ignoreSize;
        // When this is on, the content size is the custom size even if the widget also ignores the
        // size asked for.
        bool unifySize;
        Size expectedContent;
        Size expectedCustom;
    };
    // The picture is 30 × 20; setContentSize asks for 100 × 60.
    const Case cases[] = {
        {"ignoring size, the content follows the picture", true, false, Size(30.0f, 20.0f), Size(100.0f, 60.0f)},
        {"not ignoring, the content is the size asked for", false, false, Size(100.0f, 60.0f), Size(100.0f, 60.0f)},
        {"unifying overrides ignoring", true, true, Size(100.0f, 60.0f), Size(100.0f, 60.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeWidget* widget = ProbeWidget::create("w");
        widget->rendererSize = Size(30.0f, 20.0f);
        widget->setUnifySizeEnabled(c.unifySize);
        // Both switches are set before the size is asked for, so the checks show how
        // setContentSize itself chooses. The custom size records the request in every case, even
        // where the content does not follow it.
        widget->ignoreContentAdaptWithSize(c.ignoreSize);
        widget->setContentSize(Size(100.0f, 60.0f));
        EXPECT_TRUE(test::sameSize(c.expectedContent, widget->getContentSize()));
        EXPECT_TRUE(test::sameSize(c.expectedCustom, widget->getCustomSize()));
        EXPECT_EQ(c.ignoreSize, widget->isIgnoreContentAdaptWithSize());
    }

    // Turning ignoring off gives the custom size back; on again the picture's.
    ProbeWidget* widget = ProbeWidget::create("w");
    widget->rendererSize = Size(30.0f, 20.0f);
    widget->setContentSize(Size(100.0f, 60.0f));
    // The request for 100 × 60 was kept as the custom size while the picture's size was in use, so
    // it can be restored here without being set again.
    widget->ignoreContentAdaptWithSize(false);
    EXPECT_TRUE(test::sameSize(Size(100.0f, 60.0f), widget->getContentSize()));
    widget->ignoreContentAdaptWithSize(true);
    EXPECT_TRUE(test::sameSize(Size(30.0f, 20.0f), widget->getContentSize()));

    // The current size again changes nothing, not even onSizeChanged.
    const int changes = widget->sizeChanges;
    widget->setContentSize(Size(30.0f, 20.0f));
    EXPECT_EQ(changes, widget->sizeChanges);
    widget->setSize(Size(31.0f, 20.0f));
    EXPECT_EQ(changes + 1, widget->sizeChanges);
}

TEST_F(WidgetTest, NonFiniteSizesAndPercentsBecomeZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ProbeWidget* child = ProbeWidget::create("child");
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setPositionType(Widget::PositionType::PERCENT);
    m_root->addChild(child);

    // NaN and infinity are each replaced by 0, axis by axis, as the value is set. The percent
    // below keeps its good half: 0.5 of root's height of 200 gives 100.
    child->setContentSize(Size(nan, inf));
    EXPECT_TRUE(test::sameSize(Size::ZERO, child->getContentSize()));
    child->setSizePercent(Vec2(nan, 0.5f));
    EXPECT_EQ(Vec2(0.0f, 0.5f), child->getSizePercent());
    EXPECT_TRUE(test::sameSize(Size(0.0f, 100.0f), child->getContentSize()));
    child->setPositionPercent(Vec2(-inf, nan));
    EXPECT_EQ(Vec2::ZERO, child->getPositionPercent());
    // Here the bad numbers come from the parent's side, first under both position types and then
    // through a real resize of root. A percent of an infinite size or a division by it must not
    // leave a bad value behind.
    child->updateSizeAndPosition(Size(inf, nan));
    child->setPositionType(Widget::PositionType::ABSOLUTE);
    child->updateSizeAndPosition(Size(inf, 10.0f));
    m_root->setContentSize(Size(inf, inf));

    // The transform is checked whole because one NaN in it would spread through matrix products to
    // every node below.
    const Mat4& transform = child->getNodeToParentTransform();
    for (float m : transform.m)
        EXPECT_TRUE(std::isfinite(m));
    EXPECT_TRUE(std::isfinite(child->getSizePercent().x) && std::isfinite(child->getSizePercent().y));
    EXPECT_TRUE(std::isfinite(child->getPositionPercent().x) && std::isfinite(child->getPositionPercent().y));
}

TEST_F(WidgetTest, FlippingIsANegativeScaleTheGettersHide)
{
    ProbeWidget* widget = ProbeWidget::create("w");
    widget->setScale(2.0f);
    widget->setFlippedX(true);
    EXPECT_EQ(2.0f, widget->getScaleX());
    // The qualified call goes past the widget's override and reads the stored scale, which carries
    // the sign of the flip. The widget's own getter gives it without that sign.
    EXPECT_EQ(-2.0f, widget->Node::getScaleX());
    EXPECT_EQ(2.0f, widget->Node::getScaleY());

    // Setting a new scale keeps the flip made earlier, so x is stored as -3 although 3 was passed.
    widget->setScale(3.0f, 4.0f);
    widget->setFlippedY(true);
    EXPECT_EQ(3.0f, widget->getScale());
    EXPECT_EQ(4.0f, widget->getScaleY());
    EXPECT_EQ(-3.0f, widget->Node::getScaleX());
    EXPECT_EQ(-4.0f, widget->Node::getScaleY());

    widget->setFlippedX(false);
    EXPECT_EQ(3.0f, widget->Node::getScaleX());
    // The call with two values changed x and y only, so z still has the 2 from the first call.
    EXPECT_EQ(2.0f, widget->getScaleZ()) << "setScale with one value sets z too";
}

// ---- Culling-hide and cloning

TEST_F(WidgetTest, CullingHideDrawsNothingBelowTheWidgetWhileItStaysTouchable)
{
    auto* red = LayerColor::create(Color4B(255, 0, 0, 255), 100.0f, 50.0f);
    m_leaf->addChild(red);
    auto* green = LayerColor::create(Color4B(0, 255, 0, 255), 20.0f, 20.0f);
    // Placed at root's corner, green covers (90, 60) to (110, 80), so the pixel at (100, 70) is
    // inside it and outside middle. Red fills the leaf around (240, 160).
    m_root->addChild(green);
    const std::array<int, 4> kRed{255, 0, 0, 255};
    const std::array<int, 4> kGreen{0, 255, 0, 255};
    m_screen.drawFrame();
    // Both colours must be seen before hiding, or the missing red further down would prove
    // nothing.
    ASSERT_EQ(kRed, test::readPixel(240, 160));
    ASSERT_EQ(kGreen, test::readPixel(100, 70));

    m_middle->setCullingHide(true);
    m_screen.drawFrame();
    EXPECT_NE(kRed, test::readPixel(240, 160));
    EXPECT_EQ(kGreen, test::readPixel(100, 70)) << "the rest still draws";
    // Culling-hide is separate from the visible flag, which stays true. That is why touches still
    // reach the leaf.
    EXPECT_TRUE(m_middle->isVisible());

    // Hidden from drawing, the leaf still takes touches.
    m_leaf->setPropagateTouchEvents(false);
    m_log.clear();
    tap(kOnLeaf);
    EXPECT_EQ((Log{"leaf pressed", "leaf BEGAN+", "leaf normal", "leaf ENDED", "leaf click"}), m_log);

    // A clone draws: the flag is not copied.
    Widget* copy = m_middle->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_FALSE(copy->isCullingHide());
    // The copy lies exactly where its model does, so the model is hidden and any red at that pixel
    // must come from the copy.
    m_middle->setVisible(false);
    m_root->addChild(copy);
    m_screen.drawFrame();
    EXPECT_NE(kRed, test::readPixel(240, 160)) << "plain children are not cloned";
    // The copy's first child is the clone of the leaf. With a red layer of its own, it shows that
    // the copied branch does draw.
    copy->getChildren().at(0)->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 100.0f, 50.0f));
    m_screen.drawFrame();
    EXPECT_EQ(kRed, test::readPixel(240, 160));
}

TEST_F(WidgetTest, CloneCopiesTheListedPropertiesAndWidgetChildren)
{
    Log log;
    ProbeWidget* model = ProbeWidget::create("model", &log);
    // Outlives the frames drawn below, which empty the autorelease pool.
    model->retain();
    model->setContentSize(Size(80.0f, 40.0f));
    model->setPosition(Vec2(10.0f, 20.0f));
    model->setAnchorPoint(Vec2(0.0f, 1.0f));
    model->setScale(2.0f, 3.0f);
    // The flip comes after the scale and is stored as its sign, so the clone has to take over both
    // parts: an x scale of 2 and the flip.
    model->setFlippedX(true);
    model->setRotation(30.0f);
    model->setColor(Color3B(1, 2, 3));
    model->setOpacity(40);
    model->setTag(7);
    model->setActionTag(8);
    model->setLocalZOrder(5);
    model->setTouchEnabled(true);
    model->setEnabled(false);
    model->setPropagateTouchEvents(false);
    model->setFocusEnabled(false);
    model->setSizeType(Widget::SizeType::PERCENT);
    // The model has no parent, so the percent is stored and the size remains 80 × 40, as the
    // checks on the clone expect.
    model->setSizePercent(Vec2(0.5f, 0.5f));
    model->setCullingHide(true);
    model->setUnifySizeEnabled(true);
    model->addGXSEventListener([](Ref*, int) {});
    int clicks = 0;
    model->addClickEventListener([&clicks](Ref*) { ++clicks; });
    bool customFocus = false;
    model->focusChangedCallback = [&customFocus](Widget*, Widget*) { customFocus = true; };

    auto* relative = ui::RelativeLayoutParameter::create();
    relative->setRelativeName("r");
    model->setLayoutParameter(relative);
    auto* linear = ui::LinearLayoutParameter::create();
    linear->setGravity(ui::LinearLayoutParameter::LinearGravity::RIGHT);
    // Both kinds are now set, and the one set last is current. Near the end the relative one
    // becomes current again, to show that a clone follows.
    model->setLayoutParameter(linear);

    Widget* child = ProbeWidget::create("child");
    model->addChild(child);
    child->addChild(ProbeWidget::create("grandchild"));
    // A plain node among the children, which the clone leaves out: the model has two children and
    // its copy one.
    model->addChild(Node::create());

    log.clear();
    // The cast succeeds because createCloneInstance makes a ProbeWidget; the base class's version
    // would give a plain widget.
    auto* copy = dynamic_cast<ProbeWidget*>(model->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("model", copy->getName());
    EXPECT_TRUE(test::sameSize(Size(80.0f, 40.0f), copy->getContentSize()));
    EXPECT_EQ(Vec2(10.0f, 20.0f), copy->getPosition());
    EXPECT_EQ(Vec2(0.0f, 1.0f), copy->getAnchorPoint());
    EXPECT_EQ(2.0f, copy->getScaleX());
    EXPECT_EQ(-2.0f, copy->Node::getScaleX());
    EXPECT_EQ(3.0f, copy->getScaleY());
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(30.0f, copy->getRotation());
    EXPECT_EQ(Color3B(1, 2, 3), copy->getColor());
    EXPECT_EQ(40, copy->getOpacity());
    EXPECT_EQ(7, copy->getTag());
    EXPECT_EQ(8, copy->getActionTag());
    EXPECT_EQ(5, copy->getLocalZOrder());
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(copy->isBright());
    EXPECT_FALSE(copy->isPropagateTouchEvents());
    EXPECT_FALSE(copy->isFocusEnabled());
    EXPECT_EQ(Widget::SizeType::PERCENT, copy->getSizeType());
    EXPECT_EQ(Vec2(0.5f, 0.5f), copy->getSizePercent());
    EXPECT_TRUE(test::sameSize(Size(80.0f, 40.0f), copy->getCustomSize()));

    // Not copied: culling-hide, unify-size, the studio callback and the focus callbacks.
    EXPECT_FALSE(copy->isCullingHide());
    EXPECT_FALSE(copy->isUnifySizeEnabled());
    EXPECT_FALSE(copy->hasStudioCallback());
    // Called by hand with no loser. The custom callback on the model would set the flag; the
    // clone's default one focuses the clone instead.
    copy->focusChangedCallback(nullptr, copy);
    EXPECT_FALSE(customFocus);
    EXPECT_TRUE(copy->isFocused()) << "the clone keeps its own default focus callback";
    // The focused widget is shared by all widgets, so the focus is given back before the touch
    // below.
    copy->setFocused(false);

    // Copied: the click callback, and clones of the layout parameters with the model's current kind.
    copy->setEnabled(true);
    // The copy is put upright at the centre of the window, and the leaf's touch is switched off,
    // so the tap at (240, 160) can only be the copy's.
    copy->setPropagateTouchEvents(false);
    copy->setPosition(Vec2(240.0f, 160.0f));
    copy->setAnchorPoint(Vec2(0.5f, 0.5f));
    copy->setScale(1.0f);
    copy->setRotation(0.0f);
    // The scene must hold the copy before the next frame is drawn, because that empties the
    // autorelease pool, which had the only reference.
    m_scene->addChild(copy);
    m_leaf->setTouchEnabled(false);
    m_screen.drawFrame();
    tap(kOnLeaf);
    // The clone shares the model's click function, and with it the reference to the local counter.
    EXPECT_EQ(1, clicks);
    ASSERT_NE(nullptr, copy->getLayoutParameter());
    // A different object with the same content: changing the clone's layout parameter does not
    // affect the model's.
    EXPECT_NE(linear, copy->getLayoutParameter());
    EXPECT_EQ(ui::LayoutParameter::Type::LINEAR, copy->getLayoutParameter()->getLayoutType());
    EXPECT_EQ(ui::LinearLayoutParameter::LinearGravity::RIGHT,
              static_cast<ui::LinearLayoutParameter*>(copy->getLayoutParameter())->getGravity());

    // Widget children only, all the way down.
    ASSERT_EQ(1u, copy->getChildrenCount());
    auto* childCopy = dynamic_cast<Widget*>(copy->getChildren().at(0));
    ASSERT_NE(nullptr, childCopy);
    EXPECT_NE(child, childCopy);
    EXPECT_EQ("child", childCopy->getName());
    ASSERT_EQ(1u, childCopy->getChildrenCount());
    EXPECT_EQ("grandchild", childCopy->getChildren().at(0)->getName());

    // The other kind current: the clone follows.
    model->setLayoutParameter(relative);
    Widget* second = model->clone();
    EXPECT_EQ(ui::LayoutParameter::Type::RELATIVE, second->getLayoutParameter()->getLayoutType());
    EXPECT_EQ("r", static_cast<ui::RelativeLayoutParameter*>(second->getLayoutParameter())->getRelativeName());

    // Copying from null is ignored, and the name shows that nothing was reset.
    copy->copyProperties(nullptr);
    EXPECT_EQ("model", copy->getName());
    model->release();
}

TEST_F(WidgetTest, LayoutParametersAreKeptOnePerKind)
{
    Widget* widget = Widget::create();
    EXPECT_EQ(nullptr, widget->getLayoutParameter());
    // On a widget without a parameter, null is accepted and changes nothing.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(nullptr, widget->getLayoutParameter());

    auto* first = ui::LinearLayoutParameter::create();
    auto* second = ui::LinearLayoutParameter::create();
    auto* relative = ui::RelativeLayoutParameter::create();
    first->retain();
    widget->setLayoutParameter(first);
    // One reference each for the pool, the test and the widget. The test's own retain makes the
    // count safe to read after the widget lets go.
    EXPECT_EQ(3u, first->getReferenceCount());
    widget->setLayoutParameter(relative);
    EXPECT_EQ(relative, widget->getLayoutParameter());
    // Only the parameter of the same kind is replaced. The count of the first one falls from 3 to
    // 2, leaving the pool and the test.
    widget->setLayoutParameter(second);
    EXPECT_EQ(second, widget->getLayoutParameter());
    EXPECT_EQ(2u, first->getReferenceCount()) << "the replaced one is released";
    // Null does not remove the current parameter.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(second, widget->getLayoutParameter());
    first->release();
}

// ---- Focus

class FocusTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The return in the base SetUp leaves only that function, so the check is repeated here
        // before m_root is used.
        if (gx::test::setUpStopped())
            return;
        for (const char* n : {"a", "b", "c"}) {
            ProbeWidget* w = ProbeWidget::create(n);
            m_root->addChild(w);
            m_widgets.push_back(w);
        }
        // Records each focus change as loser and winner, which lets the tests count events as well
        // as check where the focus ended up.
        m_focus = EventListenerFocus::create();
        m_focus->onFocusChanged = [this](Widget* losing, Widget* getting) {
            m_log.push_back("focus " + nameOf(losing) + " > " + nameOf(getting));
        };
        m_dispatcher->addEventListenerWithFixedPriority(m_focus, 1);
        m_log.clear();
    }

    // The listener is null if the set-up stopped early. The focus is taken away while the widget
    // still exists, since the focused widget is static and shared with later tests; only then does
    // the base remove the scene.
    void TearDown() override
    {
        if (m_focus)
            m_dispatcher->removeEventListener(m_focus);
        if (Widget* focused = Widget::getCurrentFocusedWidget())
            focused->setFocused(false);
        WidgetTest::TearDown();
    }

    static std::string nameOf(Widget* w) { return w ? w->getName() : "none"; }

    // Sends a release by default, as that is what moves the focus. The event lives on the stack,
    // which is enough because it is dispatched within this call.
    void releaseKey(int code, bool pressed = false)
    {
        EventKeyboard event(static_cast<EventKeyboard::KeyCode>(code), pressed);
        m_dispatcher->dispatchEvent(&event);
    }

    // a <-> b <-> c by the left and right keys.
    void chain()
    {
        Widget* a = m_widgets[0];
        Widget* b = m_widgets[1];
        Widget* c = m_widgets[2];
        // A null answer means there is no neighbour in that direction. The functions hold plain
        // pointers, so a widget must not be asked for a neighbour that has been destroyed: once a
        // is gone, tests move only to the right from b.
        a->nextFocusedWidgetCallback = [b](Widget::FocusDirection d) {
            return d == Widget::FocusDirection::RIGHT ? b : nullptr;
        };
        b->nextFocusedWidgetCallback = [a, c](Widget::FocusDirection d) {
            return d == Widget::FocusDirection::RIGHT ? c : d == Widget::FocusDirection::LEFT ? a : nullptr;
        };
        c->nextFocusedWidgetCallback = [b](Widget::FocusDirection d) {
            return d == Widget::FocusDirection::LEFT ? b : nullptr;
        };
    }

    // Not retained; root holds the three widgets, and a test that removes one must stop using its
    // pointer.
    std::vector<Widget*> m_widgets;
    EventListenerFocus* m_focus = nullptr;
};

TEST_F(FocusTest, DispatchTakesTheFocusedWidgetForALoserWithoutFocus)
{
    Widget* a = m_widgets[0];
    Widget* b = m_widgets[1];
    Widget* c = m_widgets[2];
    a->requestFocus();
    EXPECT_EQ(a, Widget::getCurrentFocusedWidget());
    a->requestFocus();
    // The caller names b as the loser although a has the focus. The log shows "focus a > c", so
    // the widget really focused is the one that loses it.
    c->dispatchFocusEvent(b, c);
    EXPECT_TRUE(c->isFocused());
    EXPECT_FALSE(a->isFocused());
    EXPECT_EQ(c, Widget::getCurrentFocusedWidget());
    c->dispatchFocusEvent(b, c);
    EXPECT_EQ((Log{"focus none > a", "focus a > c"}), m_log) << "a request for the focused widget sends nothing";

    // A tap on a focus-enabled widget asks for the focus.
    m_leaf->setPropagateTouchEvents(false);
    m_log.clear();
    tap(kOnLeaf);
    EXPECT_EQ(m_leaf, Widget::getCurrentFocusedWidget());
    // The focus is requested on the release, after the pressed look is gone and before the ENDED
    // callback, so that callback already finds the leaf focused.
    EXPECT_EQ((Log{"leaf pressed", "leaf BEGAN+", "leaf normal", "focus c > leaf", "leaf ENDED", "leaf click"}), m_log);
}

TEST_F(FocusTest, DpadKeyReleasesMoveTheFocusOneEventAMove)
{
    chain();
    Widget* a = m_widgets[0];
    Widget* b = m_widgets[1];
    Widget* c = m_widgets[2];
    Widget::enableDpadNavigation(true);
    // The second call must not add a second listener. With two, a single key release would move
    // the focus two steps, from a to c.
    Widget::enableDpadNavigation(true);
    const int kLeft = 159;
    const int kRight = 160;
    releaseKey(kRight);
    EXPECT_TRUE(m_log.empty()) << "no widget ever had the focus";

    // Navigation was enabled before any widget had the focus, and it takes this widget as its
    // start without being enabled again.
    a->setFocused(true);
    // The focus carries over from row to row, so the order matters: the release in the second row
    // would already go on to c if it counted, and the four codes beside left and right must leave
    // b focused.
    const struct
    {
        int code;
        bool pressed;
        Widget* expected;
        Log log;
    } keys[] = {
        {kRight, false, b, {"focus a > b"}}, // one listener although enabled twice
        {kRight, true, b, {}},               // presses are ignored
        {158, false, b, {}},
        {163, false, b, {}},
        {kRight, false, c, {"focus b > c"}},
        {kRight, false, c, {}}, // c has no right neighbour and no layout above it
        {kLeft, false, b, {"focus c > b"}},
        {161, false, b, {}},
        {162, false, b, {}},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.code);
        m_log.clear();
        releaseKey(k.code, k.pressed);
        EXPECT_EQ(k.expected, Widget::getCurrentFocusedWidget());
        EXPECT_EQ(k.log, m_log);
    }

    // Off, the keys do nothing; on again, the focused widget is where they start.
    Widget::enableDpadNavigation(false);
    m_log.clear();
    // Switching navigation off does not take the focus away: b keeps it, and after switching on
    // the same key goes from b to a.
    releaseKey(kLeft);
    EXPECT_TRUE(m_log.empty());
    Widget::enableDpadNavigation(true);
    releaseKey(kLeft);
    EXPECT_EQ(a, Widget::getCurrentFocusedWidget());
}

TEST_F(FocusTest, DestroyingTheFocusedWidgetEndsNavigation)
{
    chain();
    Widget* a = m_widgets[0];
    Widget* b = m_widgets[1];
    a->setFocused(true);
    Widget::enableDpadNavigation(true);
    // Root's reference is the last one, so removal destroys a while it is focused. The shared
    // pointer must be cleared with it, or it would point at freed memory.
    a->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(nullptr, Widget::getCurrentFocusedWidget());

    // The controller went with its listener: a new focus is not navigated from until navigation is enabled again.
    b->setFocused(true);
    releaseKey(160);
    // The key is ignored, so b keeps the focus although it has a right neighbour. After enabling
    // again the same key reaches c.
    EXPECT_EQ(b, Widget::getCurrentFocusedWidget());
    EXPECT_TRUE(m_log.empty());
    Widget::enableDpadNavigation(true);
    releaseKey(160);
    EXPECT_EQ(m_widgets[2], Widget::getCurrentFocusedWidget());
}

TEST_F(FocusTest, NavigationSurvivesWidgetsAndCallbacksThatGoAway)
{
    Widget* a = m_widgets[0];
    Widget* b = m_widgets[1];
    Widget* c = m_widgets[2];
    // b never takes the focus: its callback does nothing and a's only records. The next key starts from b.
    a->nextFocusedWidgetCallback = [b](Widget::FocusDirection) { return b; };
    a->focusChangedCallback = [this](Widget*, Widget*) { m_log.push_back("a callback"); };
    // An empty callback must be skipped and not called, since calling an empty std::function
    // throws.
    b->focusChangedCallback = nullptr;
    a->setFocused(true);
    Widget::enableDpadNavigation(true);
    releaseKey(160);
    EXPECT_EQ((Log{"a callback", "focus a > b"}), m_log);
    // The event is sent although no callback moved the focus. Navigation therefore keeps its own
    // starting point, b, apart from the focused widget, which is still a.
    EXPECT_EQ(a, Widget::getCurrentFocusedWidget());
    // b goes: the next key has no widget to start from.
    b->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
    m_log.clear();
    releaseKey(160);
    // Although a is still focused, navigation does not fall back to it: with its starting widget
    // destroyed, the key does nothing.
    EXPECT_TRUE(m_log.empty());

    // A callback that switches navigation off in the middle of a move.
    c->setFocused(true);
    Widget::enableDpadNavigation(true);
    c->nextFocusedWidgetCallback = [a](Widget::FocusDirection) {
        // Navigation is switched off while it is waiting for this answer. The move in progress
        // must still finish without using anything the switch-off freed, so a gets the focus,
        // given by c's default callback because a's own only records.
        Widget::enableDpadNavigation(false);
        return a;
    };
    releaseKey(160);
    EXPECT_EQ(a, Widget::getCurrentFocusedWidget());
    m_log.clear();
    // With navigation off, a is not asked for its neighbour. That matters here, because its
    // callback would return b, which no longer exists.
    releaseKey(160);
    EXPECT_TRUE(m_log.empty());
}

} // namespace
} // namespace gx
