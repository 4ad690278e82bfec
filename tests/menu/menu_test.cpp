// Menu: touch sequences through the dispatcher, the life of a tracked item, and the four layouts.
#include "gx/menu/menu.h"

#include "gx/menu/menu_item.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/value.h"
#include "gx/scene/camera.h"
#include "tests/menu/menu_test_support.h"
#include "tests/support/base/requirements.h"

#include <cmath>
#include <functional>

namespace gx::test {
namespace {

using Code = EventTouch::EventCode;

// The menu's origin is the window centre; item A sits left of it and B right, both 100 × 40.
const Vec2 kCentre(240.0f, 160.0f);
// A's centre is 60 left of the menu's origin, 240 - 60 = 180, so A covers x 130 to 230 and y 140
// to 180. B covers x 250 to 350, which leaves a gap of 20 between them.
const Vec2 kOnA(180.0f, 160.0f);
const Vec2 kOnB(300.0f, 160.0f);
// This point misses both items twice over: x 240 falls in the gap between them, and y 300 is far
// above their top edge at 180.
const Vec2 kOff(240.0f, 300.0f);

// Builds scene, holder, menu and two items for each test. SetUp may be called again from inside a
// test, so it must rebuild the whole tree and leave the log empty.
class MenuTouchTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // When the base set-up stopped early there may be no scene or screen to use, so nothing is
        // built on top of it.
        if (gx::test::setUpStopped())
            return;
        // Both items write into the fixture's one log, which is what lets a test check the order
        // of calls across items.
        m_a = LoggingItem::create("A", &m_log);
        m_b = LoggingItem::create("B", &m_log);
        m_a->setPosition(-60.0f, 0.0f);
        m_b->setPosition(60.0f, 0.0f);
        // The holder stands between scene and menu so that a test can hide the menu's parent or
        // give the branch a camera mask without changing the menu itself.
        m_holder = Node::create();
        m_scene->addChild(m_holder);
        m_menu = Menu::create(m_a, m_b, nullptr);
        m_holder->addChild(m_menu);
        // The frame is drawn with the tree complete, and the log is emptied after it, so a test's
        // log begins with its own touches.
        m_screen.drawFrame();
        m_log.clear();
    }

    // Plain pointers without a reference of their own: the scene tree keeps these nodes alive. A
    // test that removes one must retain it first or not use the pointer again.
    Menu* m_menu = nullptr;
    Node* m_holder = nullptr;
    LoggingItem* m_a = nullptr;
    LoggingItem* m_b = nullptr;
};

// Runs each touch sequence on a fresh scene and compares the whole log, so a missing, extra or
// misplaced call fails the case.
TEST_F(MenuTouchTest, TouchSequencesSelectTrackAndActivate)
{
    // On the heap as the view's touches are: a listener keeps its claimed touches retained, and a removed one
    // holds them until the dispatcher's next cleanup, which may come after this test has returned.
    const TouchHolder fingerHolder = holdTouch(1);
    const TouchHolder secondHolder = holdTouch(2);
    Touch& finger = *fingerHolder;
    Touch& second = *secondHolder;

    const struct
    {
        const char* what;
        // Optional change to the scene, applied before the last frame and the clearing of the log;
        // null leaves the scene as SetUp made it.
        std::function<void()> setUp;
        std::function<void()> sequence;
        MenuLog expected;
    } cases[] = {
        {"a tap on an item", nullptr,
         [&] {
             // The item is unselected before it is activated. "tap:A" follows "A.activate" because
             // the item logs its own call first and the script engine logs the click that the base
             // class then sends.
             touch(finger, Code::BEGAN, kOnA);
             touch(finger, Code::ENDED, kOnA);
         },
         {"A.selected", "A.unselected", "A.activate", "tap:A"}},
        {"a touch off every item is left to the listeners behind", nullptr,
         [&] {
             // Only the first phase decides who owns a touch. It misses the items here, so moving
             // onto A and ending there later does not wake the menu.
             touch(finger, Code::BEGAN, kOff);
             touch(finger, Code::MOVED, kOnA);
             touch(finger, Code::ENDED, kOnA);
         },
         {"behind.began"}},
        {"moving off and back on selects again",
         nullptr,
         [&] {
             // Leaving the item unselects it but keeps the touch claimed, so coming back selects
             // it again and the end over A still activates it.
             touch(finger, Code::BEGAN, kOnA);
             touch(finger, Code::MOVED, kOff);
             touch(finger, Code::MOVED, kOnA);
             touch(finger, Code::ENDED, kOnA);
         },
         {"A.selected", "A.unselected", "A.selected", "A.unselected", "A.activate", "tap:A"}},
        {"moving to another item ends on that one", nullptr,
         [&] {
             // The old item is unselected before the new one is selected, so two items are not
             // shown as selected at once.
             touch(finger, Code::BEGAN, kOnA);
             touch(finger, Code::MOVED, kOnB);
             touch(finger, Code::ENDED, kOnB);
         },
         {"A.selected", "A.unselected", "B.selected", "B.unselected", "B.activate", "tap:B"}},
        {"ending off every item activates nothing and unselects once", nullptr,
         [&] {
             // The move already unselected A. The end then finds no selected item, which is why
             // the log holds a single "A.unselected".
             touch(finger, Code::BEGAN, kOnA);
             touch(finger, Code::MOVED, kOff);
             touch(finger, Code::ENDED, kOff);
         },
         {"A.selected", "A.unselected"}},
        {"a cancelled touch only unselects", nullptr,
         [&] {
             // The finger is still over A when the touch is cancelled, so the missing activation
             // comes from the phase and not from the position.
             touch(finger, Code::BEGAN, kOnA);
             touch(finger, Code::CANCELLED, kOnA);
         },
         {"A.selected", "A.unselected"}},
        {"a second finger is not claimed and leaves the first alone", nullptr,
         [&] {
             // While the first finger is tracked the menu refuses the second, even though it lands
             // on B. That touch goes to the listener behind, and A's sequence ends as a plain tap.
             touch(finger, Code::BEGAN, kOnA);
             touch(second, Code::BEGAN, kOnB);
             touch(second, Code::ENDED, kOnB);
             touch(finger, Code::ENDED, kOnA);
         },
         {"A.selected", "behind.began", "A.unselected", "A.activate", "tap:A"}},
        {"a hidden parent lets touches through", [&] { m_holder->setVisible(false); },
         [&] {
             // The menu and its items are themselves still visible here; a hidden ancestor is
             // enough to make the menu refuse the touch.
             touch(finger, Code::BEGAN, kOnA);
             touch(finger, Code::ENDED, kOnA);
         },
         {"behind.began"}},
        {"a disabled item lets touches through", [&] { m_a->setEnabled(false); },
         [&] {
             touch(finger, Code::BEGAN, kOnA);
             touch(finger, Code::ENDED, kOnA);
         },
         {"behind.began"}},
        {"a disabled menu lets touches through", [&] { m_menu->setEnabled(false); },
         [&] {
             touch(finger, Code::BEGAN, kOnA);
             touch(finger, Code::ENDED, kOnA);
         },
         {"behind.began"}},
        {"a hidden item lets touches through", [&] { m_b->setVisible(false); },
         [&] {
             touch(finger, Code::BEGAN, kOnB);
             touch(finger, Code::ENDED, kOnB);
         },
         {"behind.began"}},
        {"the selected item removed mid-touch: no activation", nullptr,
         [&] {
             // The removed item gets no further call, not even unselected, and the later phases
             // over its old place find nothing to select.
             touch(finger, Code::BEGAN, kOnA);
             m_menu->removeChild(m_a);
             touch(finger, Code::MOVED, kOnA);
             touch(finger, Code::ENDED, kOnA);
         },
         {"A.selected"}},
        {"all children removed mid-touch: no activation", nullptr,
         [&] {
             touch(finger, Code::BEGAN, kOnA);
             m_menu->removeAllChildren();
             touch(finger, Code::ENDED, kOnA);
         },
         {"A.selected"}},
        {"the menu leaving the stage ends the tracking", nullptr,
         [&] {
             touch(finger, Code::BEGAN, kOnA);
             // The extra reference keeps the menu alive after it leaves its parent, so the end
             // phase is sent while the object still exists off the stage. The release below
             // balances it.
             m_menu->retain();
             m_menu->removeFromParent();
             touch(finger, Code::ENDED, kOnA);
             m_menu->release();
         },
         {"A.selected", "A.unselected"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework has already run SetUp once, so each round tears down first. Calls
        // stay paired, and the framework's own TearDown ends the last round.
        TearDown();
        SetUp();
        // Calling an empty std::function throws, hence the check. The extra frame lets the change
        // take effect before the first touch.
        if (c.setUp) {
            c.setUp();
            m_screen.drawFrame();
        }
        m_log.clear();
        c.sequence();
        EXPECT_EQ(c.expected, m_log);
    }
}

// A camera the touch began through may be freed before the touch moves: the menu hit-tests the rest of the touch
// through it all the same, whichever camera's pass delivers the moves.
TEST_F(MenuTouchTest, Issue164_TheCameraATouchBeganThroughLivesUntilTheTouchEnds)
{
    const TouchHolder fingerHolder = holdTouch(1);
    Touch& finger = *fingerHolder;
    // In front of the default camera: the touch begins through it, and moves on through the default one.
    Camera* camera = Camera::create();
    // The flag is a bit that must also be in a node's mask for this camera to show it. The mask 1
    // | 2 below puts the holder's branch in front of both cameras.
    camera->setCameraFlag(2);
    camera->setDepth(1);
    m_scene->addChild(camera);
    m_holder->setCameraMask(1 | 2);
    // Drops the reference the pool still holds on the new camera. Without this, removing the
    // camera from the scene would not free it, and the test would prove nothing.
    PoolManager::getInstance()->getCurrentPool()->clear();
    m_screen.drawFrame();

    touch(finger, Code::BEGAN, kOnA);
    // The scene held the camera's last reference.
    camera->removeFromParent();
    // The camera is out of the scene now, yet the hit test must still find B at the same window
    // point.
    touch(finger, Code::MOVED, kOnB);
    touch(finger, Code::ENDED, kOnB);
    EXPECT_EQ(m_log, (MenuLog{"A.selected", "A.unselected", "B.selected", "B.unselected", "B.activate", "tap:B"}));
}

TEST_F(MenuTouchTest, ItemsAreHitThroughTheirTransformAndNeverWhenEmpty)
{
    Touch finger;
    finger.setTouchInfo(1, 0.0f, 0.0f);
    // Scaled by 2 around its centre, A now also covers a point 80 to the left of its centre.
    m_a->setScale(2.0f);
    // One zero side is enough to make an item empty; its height of 40 does not help. The tap at
    // B's centre must reach the listener behind.
    m_b->setContentSize(Size(0.0f, 40.0f));
    m_screen.drawFrame();
    m_log.clear();
    // x is 180 - 95 = 85. Unscaled, A starts at 130 and would be missed; scaled by 2 it covers 80
    // to 280. B's centre at 300 stays outside that range, so the second tap cannot hit A.
    touch(finger, Code::BEGAN, Vec2(kOnA.x - 95.0f, kOnA.y));
    touch(finger, Code::ENDED, Vec2(kOnA.x - 95.0f, kOnA.y));
    touch(finger, Code::BEGAN, kOnB);
    touch(finger, Code::ENDED, kOnB);
    EXPECT_EQ((MenuLog{"A.selected", "A.unselected", "A.activate", "tap:A", "behind.began"}), m_log);
}

TEST_F(MenuTest, StartsCentredEnabledWithItemsInArgumentOrder)
{
    MenuItem* first = MenuItem::create();
    MenuItem* second = MenuItem::create();
    // The argument list has no count, so the closing nullptr is what ends it.
    Menu* menu = Menu::create(first, second, nullptr);
    ASSERT_NE(nullptr, menu);
    EXPECT_TRUE(menu->isEnabled());
    // The menu is as large as the window but ignores its anchor point, so its origin, from which
    // the items are placed, lies at the window's centre.
    EXPECT_EQ(Vec2(kWidth / 2, kHeight / 2), menu->getPosition());
    EXPECT_TRUE(Size(kWidth, kHeight).equals(menu->getContentSize()));
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    ASSERT_EQ(2u, menu->getChildrenCount());
    // The local z-order follows the place in the argument list, starting at 0.
    EXPECT_EQ(0, first->getLocalZOrder());
    EXPECT_EQ(1, second->getLocalZOrder());
    EXPECT_TRUE(menu->isTouchEnabled());
    menu->setTag(7);
    EXPECT_EQ("<Menu | Tag = 7>", menu->getDescription());
    EXPECT_FALSE(menu->isOpacityModifyRGB());
}

// A node of a given size to lay out.
Node* box(Node* parent, float width, float height, float scale = 1.0f)
{
    Node* node = Node::create();
    node->setContentSize(Size(width, height));
    node->setScale(scale);
    parent->addChild(node);
    return node;
}

TEST_F(MenuTest, LayoutsPlaceChildrenAsComputed)
{
    {
        // Heights 40 and 20 with a gap of 5 make 65, so the stack starts at 32.5. The first centre
        // is 32.5 - 20 = 12.5; the next item starts at -12.5 and has its centre at -22.5.
        Menu* menu = Menu::create();
        Node* tall = box(menu, 10, 40);
        Node* low = box(menu, 10, 20);
        menu->alignItemsVertically();
        EXPECT_EQ(Vec2(0.0f, 12.5f), tall->getPosition());
        EXPECT_EQ(Vec2(0.0f, -22.5f), low->getPosition());
    }
    {
        Menu* menu = Menu::create();
        // Scaled, the box is 80 high: it starts at 40 and its half height of 40 brings the centre
        // to 0. Using the scale for only one of the two would move it by 20.
        Node* scaled = box(menu, 10, 40, 2.0f);
        menu->alignItemsVerticallyWithPadding(5.0f);
        EXPECT_EQ(Vec2::ZERO, scaled->getPosition());
    }
    {
        Menu* menu = Menu::create();
        Node* wide = box(menu, 40, 10);
        Node* narrow = box(menu, 20, 10);
        menu->alignItemsHorizontallyWithPadding(10.0f);
        // Total 70: from −35, centres at −15 and 25.
        EXPECT_EQ(Vec2(-15.0f, 0.0f), wide->getPosition());
        EXPECT_EQ(Vec2(25.0f, 0.0f), narrow->getPosition());
    }
    {
        Menu* menu = Menu::create();
        menu->setContentSize(Size(300.0f, 200.0f));
        Node* a = box(menu, 10, 30);
        Node* b = box(menu, 10, 30);
        Node* c = box(menu, 10, 30);
        // Two columns split the width of 300 at 100 and 200, or -50 and 50 from the middle. Two
        // rows of 30 with a gap of 5 make 65, halved to the whole number 32: 32 - 15 = 17, then 32
        // - 35 - 15 = -18.
        menu->alignItemsInColumnsWithArray({Value(2), Value(1)});
        EXPECT_EQ(Vec2(-50.0f, 17.0f), a->getPosition());
        EXPECT_EQ(Vec2(50.0f, 17.0f), b->getPosition());
        EXPECT_EQ(Vec2(0.0f, -18.0f), c->getPosition());
    }
    {
        // Columns of 2 and 1 items of 20 × 30 on a 200-point-high menu: heights 65 and 30, total width 50.
        Menu* menu = Menu::create();
        menu->setContentSize(Size(300.0f, 200.0f));
        Node* a = box(menu, 20, 30);
        Node* b = box(menu, 20, 30);
        Node* c = box(menu, 20, 30);
        // Columns start at x -25, so the first centre is -15; the next starts 20 + 5 further on,
        // with centre 10. Each y is the column height less half the menu's 200: 65 - 100 = -35 and
        // 30 - 100 = -70. The second item is 30 + 10 lower, at -75.
        menu->alignItemsInRowsWithArray({Value(2), Value(1)});
        EXPECT_EQ(Vec2(-15.0f, -35.0f), a->getPosition());
        EXPECT_EQ(Vec2(-15.0f, -75.0f), b->getPosition());
        EXPECT_EQ(Vec2(10.0f, -70.0f), c->getPosition());
    }
    {
        // With no children there is nothing to measure or place; the four layouts must simply
        // return.
        Menu* menu = Menu::create();
        menu->alignItemsVertically();
        menu->alignItemsHorizontally();
        menu->alignItemsInColumnsWithArray({});
        menu->alignItemsInRowsWithArray({});
        EXPECT_EQ(0u, menu->getChildrenCount());
    }
}

// The counts come from the caller and need not add up to the number of children, so each mismatch
// is run through both grid layouts with three boxes.
TEST_F(MenuTest, GridCountsThatMissTheChildrenNeverReadPastTheirLists)
{
    const struct
    {
        const char* what;
        ValueVector counts;
    } cases[] = {
        {"no counts", {}},
        {"too few", {Value(1)}},
        {"too many", {Value(4), Value(4), Value(4)}},
        {"zero and negative", {Value(0), Value(-3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Menu* menu = Menu::create();
        menu->setContentSize(Size(300.0f, 200.0f));
        std::vector<Node*> boxes;
        for (int i = 0; i < 3; ++i)
            boxes.push_back(box(menu, 20, 30));
        menu->alignItemsInColumnsWithArray(c.counts);
        menu->alignItemsInRowsWithArray(c.counts);
        for (Node* node : boxes) {
            // A position that is infinite or not a number would show that a bad count had spoiled
            // the arithmetic.
            EXPECT_TRUE(std::isfinite(node->getPosition().x));
            EXPECT_TRUE(std::isfinite(node->getPosition().y));
        }
    }
    // Surplus children of rows [1] form one more row of two.
    Menu* menu = Menu::create();
    menu->setContentSize(Size(300.0f, 200.0f));
    Node* a = box(menu, 10, 30);
    Node* b = box(menu, 10, 30);
    Node* c = box(menu, 10, 30);
    menu->alignItemsInColumnsWithArray({Value(1)});
    // A row of one puts its child at 300 / 2 - 150 = 0. The added row of two uses 300 / 3, giving
    // -50 and 50.
    EXPECT_EQ(0.0f, a->getPosition().x);
    EXPECT_EQ(-50.0f, b->getPosition().x);
    EXPECT_EQ(50.0f, c->getPosition().x);
    EXPECT_EQ(b->getPosition().y, c->getPosition().y);
    EXPECT_LT(b->getPosition().y, a->getPosition().y);
}

} // namespace
} // namespace gx::test
