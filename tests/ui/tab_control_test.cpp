// TabControl and TabHeader: the first insert, inserting in front, the dock table, selection by index and by tap,
// removal, bad inserts, header fonts, and controls or headers destroyed from inside their callbacks.
#include "gx/ui/tab_control.h"

#include "gx/scene/label.h"
#include "gx/ui/layout.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/scene/font_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/ui/widget_touch_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::ui {
namespace {

// The control is 200 × 200 and its headers start at the default 50 × 20; the expected positions
// and sizes below are worked out from these numbers.
class TabControlTest : public test::WidgetTouchTest
{
protected:
    // A 200 × 200 control with its bottom-left corner at (100, 50), logging its tab changes.
    TabControl* makeControl()
    {
        TabControl* control = TabControl::create();
        // The zero anchor puts the control's corner, not its middle, at the point given to show.
        control->setAnchorPoint(Vec2::ZERO);
        control->setTabChangedEventListener([this](int index, TabControl::EventType type) {
            m_log.push_back("changed " + std::to_string(index) + " " + std::to_string(static_cast<int>(type)));
        });
        show(control, Vec2(100.0f, 50.0f));
        return control;
    }

    // Inserts a header titled by the name with an empty container.
    static TabHeader* insert(TabControl* control, int index, const std::string& name)
    {
        TabHeader* header = TabHeader::create();
        header->setName(name);
        header->setTitleText(name);
        control->insertTab(index, header, Layout::create());
        return header;
    }
};

TEST_F(TabControlTest, TheFirstInsertSelectsAndLaterOnesShift)
{
    TabControl* control = makeControl();
    EXPECT_TRUE(control->getContentSize().equals(Size(200.0f, 200.0f)));
    EXPECT_EQ(control->getHeaderWidth(), 50);
    EXPECT_EQ(control->getHeaderHeight(), 20);
    EXPECT_EQ(control->getHeaderDockPlace(), TabControl::Dock::TOP);
    EXPECT_FLOAT_EQ(control->getHeaderSelectedZoom(), 0.1f);
    EXPECT_TRUE(control->isIgnoreHeadersTextureSize());
    EXPECT_EQ(control->getTabCount(), 0);
    EXPECT_EQ(control->getSelectedTabIndex(), -1);

    TabHeader* first = insert(control, 0, "first");
    EXPECT_EQ(m_log, std::vector<std::string>{"changed 0 0"});
    // x is half the header's width of 50. y is 200 − 20, the line where header and container meet,
    // because the header's anchor is on its bottom edge.
    EXPECT_EQ(first->getPosition(), Vec2(25.0f, 180.0f));
    EXPECT_FLOAT_EQ(first->getScale(), 1.1f);
    // The selected header has −1 and the other one −2, so the enlarged header lies over its
    // neighbour.
    EXPECT_EQ(first->getLocalZOrder(), -1);
    EXPECT_TRUE(first->isSelected());
    EXPECT_TRUE(first->getContentSize().equals(Size(50.0f, 20.0f)));
    Layout* container = control->getTabContainer(0);
    EXPECT_TRUE(container->isVisible());
    EXPECT_EQ(container->getPosition(), Vec2::ZERO);
    EXPECT_TRUE(container->getContentSize().equals(Size(200.0f, 180.0f)));
    EXPECT_EQ(first->getIndexInTabControl(), 0);

    m_log.clear();
    // Inserting in front moves "first" from index 0 to 1 and 50 to the right. The selection stays
    // with the header, so the selected index changes without a report.
    TabHeader* second = insert(control, 0, "second");
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(first->getPosition(), Vec2(75.0f, 180.0f));
    EXPECT_EQ(second->getPosition(), Vec2(25.0f, 180.0f));
    EXPECT_EQ(control->getSelectedTabIndex(), 1);
    EXPECT_FALSE(control->getTabContainer(0)->isVisible());
    EXPECT_FLOAT_EQ(second->getScale(), 1.0f);
    EXPECT_EQ(second->getLocalZOrder(), -2);
    EXPECT_EQ(control->indexOfTabHeader(second), 0);
    EXPECT_EQ(control->getTabHeader(2), nullptr);
    EXPECT_EQ(control->getTabContainer(-1), nullptr);
}

TEST_F(TabControlTest, DocksPlaceHeadersAndContainers)
{
    // Top and bottom docks set the headers left to right at 25 and 75; left and right docks stack
    // them down from the top at 200 − 10 = 190 and then 170. The anchor is the middle of the
    // header edge that meets the container. The container gives up 20 of its height or 50 of its
    // width, and its position moves by that amount only for LEFT and BOTTOM.
    const struct
    {
        TabControl::Dock dock;
        Vec2 first;
        Vec2 second;
        Vec2 anchor;
        Vec2 containerPosition;
        Size containerSize;
    } cases[] = {
        {TabControl::Dock::TOP, {25, 180}, {75, 180}, {0.5f, 0}, {0, 0}, {200, 180}},
        {TabControl::Dock::LEFT, {50, 190}, {50, 170}, {1, 0.5f}, {50, 0}, {150, 200}},
        {TabControl::Dock::BOTTOM, {25, 20}, {75, 20}, {0.5f, 1}, {0, 20}, {200, 180}},
        {TabControl::Dock::RIGHT, {150, 190}, {150, 170}, {0, 0.5f}, {0, 0}, {150, 200}},
    };
    TabControl* control = makeControl();
    insert(control, 0, "a");
    insert(control, 1, "b");
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dock));
        control->setHeaderDockPlace(c.dock);
        EXPECT_EQ(control->getTabHeader(0)->getPosition(), c.first);
        EXPECT_EQ(control->getTabHeader(1)->getPosition(), c.second);
        EXPECT_EQ(control->getTabHeader(1)->getAnchorPoint(), c.anchor);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(control->getTabContainer(i)->getPosition(), c.containerPosition);
            EXPECT_TRUE(control->getTabContainer(i)->getContentSize().equals(c.containerSize));
        }
    }
    // Header sizes along the dock move the headers; across it, the containers.
    control->setHeaderWidth(60.7f);
    // The dock is still RIGHT from the last row. The width loses its fraction, 60.7 to 60, and the
    // container keeps 200 − 60 = 140.
    EXPECT_EQ(control->getHeaderWidth(), 60);
    EXPECT_TRUE(control->getTabContainer(0)->getContentSize().equals(Size(140.0f, 200.0f)));
    control->setHeaderHeight(30.0f);
    // With a height of 30 the second header's middle is at 200 − 30 − 15 = 155, and its left edge
    // is at 200 − 60 = 140.
    EXPECT_EQ(control->getTabHeader(1)->getPosition(), Vec2(140.0f, 155.0f));
}

TEST_F(TabControlTest, SelectionByIndexByTapAndRemoval)
{
    TabControl* control = makeControl();
    TabHeader* a = insert(control, 0, "a");
    TabHeader* b = insert(control, 1, "b");
    insert(control, 2, "c");
    // Drops the report made by the first insert, so the log checked below starts with the taps.
    m_log.clear();

    // A tap on another header switches; a tap on the selected one does nothing.
    tap(centreOf(b));
    EXPECT_EQ(control->getSelectedTabIndex(), 1);
    EXPECT_TRUE(control->getTabContainer(1)->isVisible());
    EXPECT_FALSE(control->getTabContainer(0)->isVisible());
    EXPECT_FALSE(a->isSelected());
    EXPECT_FLOAT_EQ(b->getScale(), 1.1f);
    tap(centreOf(b));
    EXPECT_EQ(m_log, std::vector<std::string>{"changed 1 0"});

    // The selected index again re-activates and reports; -1 and the count empty the selection.
    m_log.clear();
    control->setSelectTab(1);
    // Selecting by header differs from selecting by index: b is already selected, so this call
    // adds no entry, while setSelectTab(1) just before it did.
    control->setSelectTab(b);
    control->setSelectTab(-1);
    EXPECT_EQ(control->getSelectedTabIndex(), -1);
    EXPECT_FALSE(control->getTabContainer(1)->isVisible());
    // 3 is the tab count, one past the last index. The selection is already empty, yet "changed -1
    // 0" is reported again.
    control->setSelectTab(3);
    control->setSelectTab(a);
    EXPECT_EQ(m_log, (std::vector<std::string>{"changed 1 0", "changed -1 0", "changed -1 0", "changed 0 0"}));

    // Removing the selected tab leaves none selected and calls nothing; the rest close up.
    m_log.clear();
    // a is selected at index 0 here. Its removal moves b from x = 75 to 25, and neither of the
    // remaining containers is shown in its place.
    control->removeTab(0);
    control->removeTab(5);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(control->getSelectedTabIndex(), -1);
    EXPECT_EQ(control->getTabCount(), 2);
    EXPECT_EQ(b->getPosition(), Vec2(25.0f, 180.0f));
    EXPECT_FALSE(control->getTabContainer(0)->isVisible());
    EXPECT_FALSE(control->getTabContainer(1)->isVisible());
    EXPECT_EQ(a->getIndexInTabControl(), -1);
}

TEST_F(TabControlTest, BadInsertsAreIgnored)
{
    TabControl* control = makeControl();
    TabHeader* header = TabHeader::create();
    Layout* container = Layout::create();
    test::LogCapture capture;
    control->insertTab(0, nullptr, container);
    control->insertTab(0, header, nullptr);
    // An insert may go at 0 up to the tab count, so an empty control takes only 0 and refuses both
    // 1 and −1.
    control->insertTab(1, header, container);
    control->insertTab(-1, header, container);
    EXPECT_EQ(control->getTabCount(), 0);
    // A refused insert attaches nothing, which is why the same header and container can serve for
    // the good insert further down.
    EXPECT_EQ(container->getParent(), nullptr);
    EXPECT_NE(capture.text().find("TabControl::insertTab: no header"), std::string::npos) << capture.text();
    EXPECT_NE(capture.text().find("index 1 is outside 0..0"), std::string::npos) << capture.text();
    control->insertTab(0, header, container);
    // Index 1 is in range by now; the refusal comes from the header, which the first tab already
    // holds.
    control->insertTab(1, header, Layout::create());
    EXPECT_EQ(control->getTabCount(), 1);
    EXPECT_NE(capture.text().find("already has a parent"), std::string::npos) << capture.text();
    EXPECT_EQ(m_log, std::vector<std::string>{"changed 0 0"});
}

TEST_F(TabControlTest, HeaderTitleFonts)
{
    write("font.png", test::bitmapFontImage());
    write("font.fnt", test::textFnt());
    TabHeader* header = TabHeader::create("Tab", "", "");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getTitleText(), "Tab");
    EXPECT_FLOAT_EQ(header->getTitleFontSize(), 12.0f);
    EXPECT_EQ(header->getAnchorPoint(), Vec2(0.5f, 0.0f));
    // The size is set once and has to survive the font changes: it is read back as 16 from the TTF
    // config and again from the system font.
    header->setTitleFontSize(16.0f);
    header->setTitleFontName(test::kDejaVuSans);
    EXPECT_EQ(header->getTitleFontName(), test::kDejaVuSans);
    EXPECT_FLOAT_EQ(header->getTitleRenderer()->getTTFConfig().fontSize, 16.0f);
    // The name picks the kind of label: this one ends up as a system font, while "font.fnt" below
    // gives a bitmap font.
    header->setTitleFontName("Sans");
    EXPECT_EQ(header->getTitleFontName(), "Sans");
    EXPECT_FLOAT_EQ(header->getTitleRenderer()->getSystemFontSize(), 16.0f);
    header->setTitleFontName("font.fnt");
    EXPECT_EQ(header->getTitleRenderer()->getLabelType(), Label::LabelType::BITMAP_FONT);
    EXPECT_EQ(header->getTitleFontName(), "font.fnt");
    {
        test::LogCapture capture;
        // A folder's path exists on disk but is no font. The header still keeps the name it was
        // given, and the problem shows up in the log.
        header->setTitleFontName(m_dir.path());
        EXPECT_EQ(header->getTitleFontName(), m_dir.path());
        EXPECT_NE(capture.text().find("is a folder"), std::string::npos);
    }
    header->setTitleColor(Color4B(1, 2, 3, 255));
    EXPECT_EQ(header->getTitleColor(), Color4B(1, 2, 3, 255));
    EXPECT_EQ(header->getTitleRenderer()->getPosition(),
              Vec2(header->getContentSize().width / 2.0f, header->getContentSize().height / 2.0f));
}

TEST_F(TabControlTest, AHeaderOutsideAControlReportsNothing)
{
    TabHeader* header = TabHeader::create();
    // Lets the size set next stand in place of one taken from the header's content, which gives
    // the tap a 40 × 20 area to hit.
    header->ignoreContentAdaptWithSize(false);
    header->setContentSize(Size(40.0f, 20.0f));
    int studio = 0;
    header->addGXSEventListener([&studio](Ref*, int) { ++studio; });
    show(header, Vec2(240.0f, 160.0f));
    tap(centreOf(header));
    EXPECT_TRUE(header->isSelected());
    EXPECT_EQ(studio, 0);
}

TEST_F(TabControlTest, DestroyedInsideCallbacks)
{
    // The scene holds the only reference to the control; each case drops the control or the tapped header from
    // inside a callback of the tap.
    const char* const cases[] = {"control in changed", "header in click", "control in click", "header in studio"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        TabControl* control = makeControl();
        insert(control, 0, "a");
        TabHeader* b = insert(control, 1, "b");
        m_log.clear();
        const std::string which = name;
        // Tells the end of the loop not to use a control that a callback has already taken out.
        bool controlGone = false;
        control->setTabChangedEventListener([&](int, TabControl::EventType) {
            m_log.push_back("changed");
            if (which == "control in changed") {
                control->removeFromParent();
                controlGone = true;
            }
        });
        b->addClickEventListener([&](Ref*) {
            if (which == "header in click") {
                // b sits at index 1. Its click comes before the selection, so with the header gone
                // no selection follows and the log stays empty.
                control->removeTab(1);
            } else if (which == "control in click") {
                control->removeFromParent();
                controlGone = true;
            }
        });
        b->addGXSEventListener([&](Ref*, int) {
            m_log.push_back("studio");
            if (which == "header in studio")
                control->removeTab(1);
        });
        tap(centreOf(b));
        m_screen.drawFrame();
        // A header taken out of its control before the selection reports nothing. A control the click took out of
        // the scene lives until the tap's turn ends, and reports the selection the tap made.
        const bool wentBeforeSelection = which == "header in click";
        EXPECT_EQ(m_log.empty(), wentBeforeSelection) << m_log.size();
        // Otherwise the control would stay in the same place as the next row's, with callbacks
        // that refer to this row's local variables.
        if (!controlGone)
            control->removeFromParent();
    }
}

} // namespace
} // namespace gx::ui
