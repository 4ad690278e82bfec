// List view: item margins and container size from padding, the selected index under insert/remove/swap, bad
// input, the show-centre item, item jumps and magnetic alignment, selection by touch, culling and batching with the
// real batching tree, and the same picture with and without batching.
#include "gx/ui/list_view.h"

#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/base/object_factory.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/scene.h"
#include "gx/ui/layout_parameter.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/ui/scroll_view_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace gx::ui {
namespace {

using Direction = ScrollView::Direction;
using Event = ListView::EventType;

/** A list that lets tests start a fling. */
class ProbeList : public ListView
{
public:
    static ProbeList* create() { return detail::finishCreate(new (std::nothrow) ProbeList(), &ProbeList::init); }
    void fling(const Vec2& delta, const Vec2& velocity) { startInertialAutoScroll(delta, velocity); }
};

Widget* item(float width, float height)
{
    Widget* widget = Widget::create();
    widget->setContentSize(Size(width, height));
    return widget;
}

std::string marginOf(Widget* widget)
{
    // The sides are joined as left, top, right, bottom and cut to whole numbers. The widget must
    // already have a layout parameter, as the items of a list do.
    const Margin& m = widget->getLayoutParameter()->getMargin();
    return std::to_string(static_cast<int>(m.left)) + " " + std::to_string(static_cast<int>(m.top)) + " " +
           std::to_string(static_cast<int>(m.right)) + " " + std::to_string(static_cast<int>(m.bottom));
}

class ListViewTest : public test::SpriteFixture
{
protected:
    // A 64 × 64 list of count items of 64 × height at the screen's origin.
    ProbeList* makeList(int count, float height = 20.0f, Direction direction = Direction::VERTICAL)
    {
        ProbeList* list = ProbeList::create();
        list->setDirection(direction);
        list->setContentSize(Size(64.0f, 64.0f));
        // height is the item's length along the list's axis: for a horizontal list it becomes the
        // width.
        for (int i = 0; i < count; ++i)
            list->pushBackCustomItem(direction == Direction::VERTICAL ? item(64.0f, height) : item(height, 64.0f));
        list->doLayout();
        return list;
    }

    // Where the item's centre lies along the list's axis, measured from the view's bottom (or left) edge.
    static float centreInView(ListView* list, Widget* widget)
    {
        // An item's boundary is in container space, so the container's offset is added. Ten items
        // of 16 make a container 160 high; item 5 has its bottom at 160 - 6 * 16 = 64 and its
        // centre at 72, and with the container at -40 this gives 32, the middle of the view.
        const Vec2 container = list->getInnerContainerPosition();
        return list->getDirection() == Direction::VERTICAL
                   ? container.y + widget->getBottomBoundary() + widget->getContentSize().height / 2.0f
                   : container.x + widget->getLeftBoundary() + widget->getContentSize().width / 2.0f;
    }

    // Runs the list's updates until no automatic scroll is left (at most 5 s).
    static void settle(ListView* list)
    {
        for (int i = 0; i < 300 && list->isAutoScrolling(); ++i)
            list->update(1.0f / 60.0f);
    }
};

TEST_F(ListViewTest, PaddingAndMarginPlaceItemsAndSizeTheContainer)
{
    // Padding is left 10, top 20, right 30, bottom 40. The list turns it into item margins: in a
    // vertical list each item carries 10 and 30 at its sides, the first one the top 20, the others
    // the gap of 5, and the last the bottom 40. Container height: 20 + 3 * 100 + 2 * 5 + 40 = 370;
    // width when horizontal: 10 + 300 + 10 + 30 = 350.
    const struct
    {
        Direction direction;
        const char* first;
        const char* middle;
        const char* last;
        Size container;
    } cases[] = {
        {Direction::VERTICAL, "10 20 30 0", "10 5 30 0", "10 5 30 40", Size(64, 370)},
        {Direction::HORIZONTAL, "10 20 0 40", "5 20 0 40", "5 20 30 40", Size(350, 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        ListView* list = ListView::create();
        list->setDirection(c.direction);
        list->setContentSize(Size(64, 64));
        list->setPadding(10, 20, 30, 40);
        list->setItemsMargin(5);
        for (int i = 0; i < 3; ++i)
            list->pushBackCustomItem(item(100, 100));
        list->doLayout();
        EXPECT_EQ(marginOf(list->getItem(0)), c.first);
        EXPECT_EQ(marginOf(list->getItem(1)), c.middle);
        EXPECT_EQ(marginOf(list->getItem(2)), c.last);
        EXPECT_TRUE(list->getInnerContainerSize().equals(c.container));
        // The first item sits at the padding from the container's leading edge, the next one a margin later.
        if (c.direction == Direction::VERTICAL) {
            EXPECT_FLOAT_EQ(list->getItem(0)->getTopBoundary(), 370 - 20);
            EXPECT_FLOAT_EQ(list->getItem(1)->getTopBoundary(), 370 - 20 - 100 - 5);
        } else {
            EXPECT_FLOAT_EQ(list->getItem(0)->getLeftBoundary(), 10);
            EXPECT_FLOAT_EQ(list->getItem(1)->getLeftBoundary(), 10 + 100 + 5);
        }
    }
}

TEST_F(ListViewTest, SelectedIndexFollowsTheItemsItNamed)
{
    // The index follows the selected item, not the position: an insert at 1 pushes the item from 1
    // to 2, and removing 0 pulls 2 down to 1. Removing the selected item itself leaves -1. An
    // index outside 0 to 2 is refused and the old one stays.
    const struct
    {
        const char* what;
        ssize_t selected;
        std::function<void(ListView*)> change;
        ssize_t expected;
    } cases[] = {
        {"insert at the selected index", 1, [](ListView* l) { l->insertDefaultItem(1); }, 2},
        {"insert after it", 1, [](ListView* l) { l->insertDefaultItem(2); }, 1},
        {"insert at the end", 1, [](ListView* l) { l->insertCustomItem(item(64, 20), 3); }, 1},
        {"remove the selected item", 1, [](ListView* l) { l->removeItem(1); }, -1},
        {"remove an item before it", 2, [](ListView* l) { l->removeItem(0); }, 1},
        {"remove the last item", 1, [](ListView* l) { l->removeLastItem(); }, 1},
        {"swap it away", 2, [](ListView* l) { l->swapItem(0, 2); }, 0},
        {"swap it back", 0, [](ListView* l) { l->swapItem(0, 2); }, 2},
        {"swap others", 2, [](ListView* l) { l->swapItem(0, 1); }, 2},
        {"remove all", 2, [](ListView* l) { l->removeAllItems(); }, -1},
        {"index outside the list", 1, [](ListView* l) { l->setCurSelectedIndex(3); }, 1},
        {"negative index", 1, [](ListView* l) { l->setCurSelectedIndex(-1); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListView* list = makeList(3);
        list->setItemModel(item(64, 20));
        std::vector<int> events;
        list->addEventListener([&](Ref*, Event type) { events.push_back(static_cast<int>(type)); });
        list->setCurSelectedIndex(static_cast<int>(c.selected));
        EXPECT_EQ(events, std::vector<int>{1});
        c.change(list);
        EXPECT_EQ(list->getCurSelectedIndex(), c.expected);
        // The single event comes from the explicit selection; shifting or dropping the index
        // because the items changed sends none.
        EXPECT_EQ(events.size(), 1u);
    }
}

TEST_F(ListViewTest, SwappedItemsAreLaidOutInTheirNewOrder)
{
    ListView* list = makeList(3);
    Widget* first = list->getItem(0);
    Widget* last = list->getItem(2);
    // The swap shows at once in the list's own order; positions follow with the next layout. There
    // the earlier item lies higher, since a vertical list fills its container from the top.
    list->swapItem(0, 2);
    EXPECT_EQ(list->getItem(0), last);
    EXPECT_EQ(list->getItem(2), first);
    list->doLayout();
    EXPECT_GT(last->getBottomBoundary(), first->getBottomBoundary());
    EXPECT_EQ(list->getInnerContainer()->getChildren().at(0), last);
    EXPECT_EQ(list->getIndex(first), 2);
}

TEST_F(ListViewTest, BadInputIsIgnored)
{
    ListView* list = makeList(2);
    list->pushBackCustomItem(nullptr);
    list->insertCustomItem(nullptr, 0);
    list->insertCustomItem(item(64, 20), -1);
    list->insertCustomItem(item(64, 20), 5);
    list->pushBackDefaultItem();  // no model
    list->insertDefaultItem(0);
    list->setItemModel(nullptr);
    list->removeItem(2);
    list->removeItem(-1);
    list->swapItem(0, 2);
    list->jumpToItem(7, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    list->scrollToItem(-2, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_EQ(list->getItemsCount(), 2);
    EXPECT_EQ(list->getItem(2), nullptr);
    EXPECT_EQ(list->getItem(-1), nullptr);
    EXPECT_EQ(list->getIndex(nullptr), -1);
    EXPECT_FALSE(list->isAutoScrolling());

    list->setDirection(static_cast<Direction>(7));
    // An unknown direction must leave both settings alone, since the scroll direction and the
    // layout type have to agree.
    EXPECT_EQ(list->getDirection(), Direction::VERTICAL);
    EXPECT_EQ(list->getLayoutType(), Layout::Type::VERTICAL);
    list->setScrollDuration(-1.0f);
    EXPECT_FLOAT_EQ(list->getScrollDuration(), 1.0f);
    list->setShowCenterIndex(9);
    EXPECT_EQ(list->getShowCenterIndex(), -1);
}

TEST_F(ListViewTest, ShowCentreKeepsItsItemCentredUntilAJump)
{
    ListView* list = makeList(10, 16.0f);
    Widget* kept = list->getItem(5);
    list->setShowCenterIndex(5);
    EXPECT_FLOAT_EQ(centreInView(list, kept), 32.0f);

    list->insertCustomItem(item(64, 16), 0);
    // The insert at 0 moves the kept item to index 6 and the container grows to 176. The item's
    // centre is then at 176 - 7 * 16 + 8 = 72 as before, so an offset of -40 still centres it.
    list->doLayout();
    EXPECT_EQ(list->getShowCenterIndex(), 6);
    EXPECT_FLOAT_EQ(centreInView(list, kept), 32.0f);

    // A jump ends the centring. At the top the container's offset is the view's 64 minus the 11 *
    // 16 = 176 of the content, that is -112.
    list->jumpToTop();
    EXPECT_EQ(list->getShowCenterIndex(), -1);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 64.0f - 11 * 16.0f);
}

TEST_F(ListViewTest, JumpsAndScrollsPutItemsAtViewPoints)
{
    const Vec2 centre(0.5f, 0.5f);
    // Within bounds the item's centre lands on the view's centre; item 9 is held back by the bottom edge.
    ListView* list = makeList(10);
    // The container is 200 high, so its offset may run from 64 - 200 = -136 to 0. Item 4 has its
    // centre at 110 and needs 32 - 110 = -78, which fits; item 9, centred at 10, would need +22
    // and is held at 0.
    list->jumpToItem(4, centre, centre);
    EXPECT_FLOAT_EQ(centreInView(list, list->getItem(4)), 32.0f);
    list->jumpToItem(9, centre, centre);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 0.0f);

    // Both points name the top edge, so item 2, whose top lies at 160, ends at the view's top with
    // offset 64 - 160 = -96. The movement takes time, so the list must be settled before the
    // position is read.
    list->scrollToItem(2, Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), 0.5f);
    EXPECT_TRUE(list->isAutoScrolling());
    settle(list);
    EXPECT_NEAR(list->getItem(2)->getTopBoundary() + list->getInnerContainerPosition().y, 64.0f, 0.01f);
}

TEST_F(ListViewTest, MagneticAlignmentEndsFlingsAndReleasesOnAnItem)
{
    const struct
    {
        const char* what;
        ListView::MagneticType type;
        Vec2 fling;
        float expected;  // the aligned item's anchor, from the view's bottom edge
    } cases[] = {
        {"centre, no fling", ListView::MagneticType::CENTER, Vec2::ZERO, 32.0f},
        {"centre, fling", ListView::MagneticType::CENTER, Vec2(0.0f, 37.0f), 32.0f},
        {"top, fling", ListView::MagneticType::TOP, Vec2(0.0f, 23.0f), 64.0f},
        {"bottom, fling", ListView::MagneticType::BOTTOM, Vec2(0.0f, 41.0f), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Twenty items of 24 leave room to scroll, and the fling lengths 37, 23 and 41 are not
        // multiples of 24: without the alignment the list could come to rest between two items.
        ProbeList* list = makeList(20, 24.0f);
        list->setScrollDuration(0.25f);
        list->setMagneticType(c.type);
        if (c.fling != Vec2::ZERO) {
            // Setting the magnet may already start a scroll; it has to finish first, so that the
            // fling starts from rest.
            settle(list);
            list->fling(c.fling, Vec2(0.0f, 400.0f));
        }
        settle(list);
        const Vec2 anchor = c.type == ListView::MagneticType::CENTER ? Vec2(0.5f, 0.5f)
                            : c.type == ListView::MagneticType::TOP  ? Vec2(0.5f, 1.0f)
                                                                     : Vec2(0.5f, 0.0f);
        const Vec2 target(64.0f * anchor.x, 64.0f * anchor.y);
        Widget* aligned = list->getClosestItemToPositionInCurrentView(anchor, anchor);
        ASSERT_NE(aligned, nullptr);
        const float at = list->getInnerContainerPosition().y + aligned->getBottomBoundary() + 24.0f * anchor.y;
        EXPECT_NEAR(at, c.expected, 0.01f);
        EXPECT_NEAR(at, target.y, 0.01f);
    }
}

TEST_F(ListViewTest, CentreMagnetLetsTheFirstItemReachTheCentre)
{
    ListView* list = makeList(10, 16.0f);
    list->setMagneticType(ListView::MagneticType::CENTER);
    // Centring item 0 needs an offset of 32 - 152 = -120, beyond the usual limit of 64 - 160 =
    // -96. The centre magnet allows this; once that is switched off, the same jump stops at -96,
    // with the item's top at the view's top.
    list->jumpToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(centreInView(list, list->getItem(0)), 32.0f);
    list->setMagneticAllowedOutOfBoundary(false);
    list->getInnerContainer()->setPosition(list->getInnerContainerPosition() + Vec2(0, 1));
    list->jumpToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(list->getItem(0)->getTopBoundary() + list->getInnerContainerPosition().y, 64.0f);
}

TEST_F(ListViewTest, ClonesCarryItemsAndSettings)
{
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    auto* made = dynamic_cast<ListView*>(ObjectFactory::getInstance()->createObject("ListView"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "ListView");

    ListView* list = makeList(3);
    list->setItemsMargin(7);
    list->setGravity(ListView::Gravity::RIGHT);
    list->setItemModel(item(64, 10));
    auto* copy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItemsCount(), 3);
    EXPECT_NE(copy->getItem(0), list->getItem(0));
    EXPECT_FLOAT_EQ(copy->getItemsMargin(), 7);
    EXPECT_EQ(copy->getGravity(), ListView::Gravity::RIGHT);
    // This works only if the clone took the model along. The height is then three items of 20, the
    // new one of 10 and three gaps of 7: 60 + 10 + 21 = 91.
    copy->pushBackDefaultItem();
    copy->doLayout();
    EXPECT_FLOAT_EQ(copy->getInnerContainerSize().height, 3 * 20 + 10 + 3 * 7);
}

// Touches on a widget inside item 1 of a list at (300, 100): item 1's button is centred at (350, 140).
class ListSelectionTest : public test::ScrollViewTest
{
protected:
    void SetUp() override
    {
        ScrollViewTest::SetUp();
        // A fatal failure or skip in the base SetUp() returns only from that function, so this one
        // has to stop by itself before it uses the scene.
        if (gx::test::setUpStopped())
            return;
        m_list = ListView::create();
        m_list->setContentSize(Size(100, 100));
        m_list->setPosition(Vec2(300, 100));
        for (int i = 0; i < 5; ++i) {
            Widget* row = item(100, 40);
            Widget* button = Widget::create();
            button->setContentSize(Size(40, 20));
            // With the list at its top, item 1 fills 20 to 60 of the 100-high view. The button's
            // centre is 20 above the item's bottom, so it lies at 100 + 20 + 20 = 140 on the
            // screen, and at 300 + 50 = 350 across.
            button->setPosition(Vec2(50, 20));
            button->setTouchEnabled(true);
            row->addChild(button);
            m_list->pushBackCustomItem(row);
        }
        m_list->addEventListener(
            [this](Ref*, ListView::EventType type) { m_selections.push_back(static_cast<int>(type)); });
        m_scene->addChild(m_list);
        m_screen.drawFrame();
    }

    ListView* m_list = nullptr;
    std::vector<int> m_selections;
};

TEST_F(ListSelectionTest, ATapOnAnItemSelectsItAndAScrollDoesNot)
{
    // Event 0 comes with the press and 1 with the release. A drag of 30 turns the touch into a
    // scroll, so the second event stays away.
    const struct
    {
        const char* what;
        float travel;
        std::vector<int> selections;
    } cases[] = {
        {"tap", 0.0f, {0, 1}},
        {"scroll", 30.0f, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_selections.clear();
        m_list->jumpToTop();
        touch(Phase::BEGAN, Vec2(350, 140));
        if (c.travel != 0.0f) {
            touch(Phase::MOVED, Vec2(350, 140 + c.travel / 2));
            touch(Phase::MOVED, Vec2(350, 140 + c.travel));
        }
        touch(Phase::ENDED, Vec2(350, 140 + c.travel));
        EXPECT_EQ(m_selections, c.selections);
        EXPECT_EQ(m_list->getCurSelectedIndex(), 1);
    }
}

// ---- Culling and batching

class ListViewDrawTest : public ListViewTest
{
protected:
    // Ten 64 × 20 items, each filled with its own colour.
    ListView* colouredList(int count = 10)
    {
        ListView* list = ListView::create();
        list->setContentSize(Size(64, 64));
        for (int i = 0; i < count; ++i) {
            Widget* widget = item(64, 20);
            // The channels fit a byte only for small counts: red reaches 220 at i = 9 and would
            // pass 255 at i = 11. The colours must differ from item to item, so that a swapped or
            // shifted item shows in the picture.
            auto colour = Color4B(static_cast<uint8_t>(40 + 20 * i), static_cast<uint8_t>(200 - 15 * i), 90, 255);
            widget->addChild(LayerColor::create(colour, 64, 20));
            list->pushBackCustomItem(widget);
        }
        Scene* scene = Scene::create();
        scene->addChild(list);
        m_screen.run(scene);
        m_scene = scene;
        return list;
    }

    void draw()
    {
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        renderer->clearDrawStats();
        m_scene->render(renderer, Mat4::IDENTITY, nullptr);
    }

    Scene* m_scene = nullptr;
};

TEST_F(ListViewDrawTest, ItemsBeyondTheMarginAreCulledAndTheRestBatched)
{
    using Clip = Layout::ClippingType;
    // The first two rows bracket the culling limit, between 20 and 40 below the view. The next two
    // take away one condition each: culling needs the hint and stencil clipping.
    const struct
    {
        const char* what;
        int hint;
        int items;
        Clip clipping;
        float belowView;  // how far below the view the probed item's top edge lies
        bool itemCulled;
        bool hierarchyEnd;
    } cases[] = {
        {"20 pt below", 1, 10, Clip::STENCIL, 20, false, false},
        {"40 pt below", 1, 10, Clip::STENCIL, 40, true, false},
        {"no hint", 0, 10, Clip::STENCIL, 40, false, false},
        {"scissor", 1, 10, Clip::SCISSOR, 40, false, false},
        {"one item", 1, 1, Clip::STENCIL, 40, true, false},
        {"one item within reach", 1, 10, Clip::STENCIL, 40, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListView* list = colouredList(c.items);
        list->setClippingType(c.clipping);
        list->setRenderHint(c.hint);
        // Far apart, one item alone is within reach: nothing to merge.
        if (c.hierarchyEnd)
            list->setItemsMargin(100);
        // A frame lays the items out with their new gap; getTopBoundary() below could otherwise
        // give an old position.
        draw();
        // The probed item is item 5, or the only one.
        Widget* probed = list->getItem(c.items > 5 ? 5 : 0);
        // Puts the item's top belowView under the view's bottom edge. Without the wide gap item 5
        // has its top at 100, so 20 gives an offset of -120 and the top at 100 - 120 = -20 in the
        // view.
        list->setInnerContainerPosition(Vec2(0.0f, -c.belowView - probed->getTopBoundary()));
        draw();
        EXPECT_EQ(probed->isCullingHide(), c.itemCulled);
        EXPECT_EQ(list->isHierarchyEnd(), c.hierarchyEnd);
    }
}

TEST_F(ListViewDrawTest, BatchingDrawsTheSamePicture)
{
    std::vector<test::Pixel> pictures[2];
    for (int hint : {0, 1}) {
        ListView* list = colouredList();
        list->setRenderHint(hint);
        // The jump gives an offset of 32 - 130 = -98, so the view shows items 2 to 4 in full and
        // thin strips of 1 and 5. The samples therefore also cover items cut at both edges.
        list->jumpToItem(3, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
        draw();
        for (int y = 0; y < 64; y += 3)
            for (int x = 0; x < 64; x += 7)
                pictures[hint].push_back(test::readPixel(x, y));
        EXPECT_FALSE(list->isHierarchyEnd());
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    for (size_t i = 0; i < pictures[0].size(); ++i)
        ASSERT_TRUE(test::near(pictures[0][i], pictures[1][i])) << "sample " << i;
    // The picture shows the list, not the clear colour.
    EXPECT_FALSE(test::near(test::Pixel{0, 0, 0, 255}, test::readPixel(32, 32)));
}

} // namespace
} // namespace gx::ui
