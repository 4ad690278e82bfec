// RadioButton and RadioButtonGroup: the event sequence of a tap in a group, the group's selection rules, bad indices,
// groups and buttons that outlive each other, clones, and buttons or groups destroyed from inside their callbacks.
#include "gx/ui/radio_button.h"

#include "gx/base/object_factory.h"
#include "gx/ui/layout.h"
#include "tests/support/base/log_capture.h"
#include "tests/ui/widget_touch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gx::ui {
namespace {

class RadioButtonTest : public test::WidgetTouchTest
{
protected:
    // A 40 × 40 button (no images) in the scene at the position, logging under its name.
    RadioButton* makeButton(const std::string& name, const Vec2& position)
    {
        RadioButton* button = RadioButton::create();
        button->setName(name);
        button->ignoreContentAdaptWithSize(false);
        button->setContentSize(Size(40.0f, 40.0f));
        button->addTouchEventListener([this, name](Ref*, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::ENDED)
                m_log.push_back(name + " ended");
        });
        button->addClickEventListener([this, name](Ref*) { m_log.push_back(name + " click"); });
        button->addEventListener([this, name](RadioButton*, RadioButton::EventType type) {
            m_log.push_back(name + " " + std::to_string(static_cast<int>(type)));
        });
        button->addGXSEventListener(
            [this, name](Ref*, int type) { m_log.push_back(name + " studio " + std::to_string(type)); });
        show(button, position);
        return button;
    }

    RadioButtonGroup* makeGroup()
    {
        RadioButtonGroup* group = RadioButtonGroup::create();
        group->addEventListener([this](RadioButton* button, int index, RadioButtonGroup::EventType type) {
            m_log.push_back("group " + (button ? button->getName() : std::string("null")) + " " +
                            std::to_string(index) + " " + std::to_string(static_cast<int>(type)));
        });
        group->addGXSEventListener([this, group](Ref* sender, int type) {
            m_log.push_back(std::string("group studio ") + (sender == group ? "self " : "other ") +
                            std::to_string(type));
        });
        m_scene->addChild(group);
        return group;
    }
};

TEST_F(RadioButtonTest, ATapInAGroupReportsInOrder)
{
    RadioButtonGroup* group = makeGroup();
    RadioButton* first = makeButton("one", Vec2(100.0f, 100.0f));
    RadioButton* second = makeButton("two", Vec2(200.0f, 100.0f));
    group->addRadioButton(first);
    group->addRadioButton(second);
    // The first member of a group that needs a selection is selected silently.
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);
    EXPECT_TRUE(m_log.empty());

    tap(centreOf(second));
    const std::vector<std::string> expected = {
        "two ended", "two click", "two 0", "two studio 0", "one 1", "one studio 1", "group two 1 0",
        "group studio self 0",
    };
    EXPECT_EQ(m_log, expected);
    EXPECT_FALSE(first->isSelected());
    EXPECT_TRUE(second->isSelected());

    // A tap on the selected button sends only the touch and click callbacks.
    m_log.clear();
    tap(centreOf(second));
    const std::vector<std::string> again = {"two ended", "two click"};
    EXPECT_EQ(m_log, again);
}

TEST_F(RadioButtonTest, GroupSelectionRules)
{
    RadioButtonGroup* group = makeGroup();
    RadioButton* a = makeButton("a", Vec2(50.0f, 50.0f));
    RadioButton* b = makeButton("b", Vec2(100.0f, 50.0f));
    RadioButton* c = makeButton("c", Vec2(150.0f, 50.0f));
    EXPECT_EQ(group->getSelectedButtonIndex(), -1);
    group->addRadioButton(nullptr);
    for (RadioButton* button : {a, b, c, a})
        group->addRadioButton(button);
    EXPECT_EQ(group->getNumberOfRadioButtons(), 3);
    EXPECT_EQ(group->getRadioButtonByIndex(-1), nullptr);
    EXPECT_EQ(group->getRadioButtonByIndex(3), nullptr);
    EXPECT_EQ(group->getRadioButtonByIndex(2), c);
    EXPECT_EQ(a->getGroup(), group);

    // Without events for the new choice; the previous one still reports its unselection.
    m_log.clear();
    group->setSelectedButtonWithoutEvent(b);
    EXPECT_EQ(m_log, (std::vector<std::string>{"a 1", "a studio 1"}));
    EXPECT_EQ(group->getSelectedButtonIndex(), 1);

    // The index forms; an index outside the list is ignored with a log line.
    m_log.clear();
    group->setSelectedButton(2);
    EXPECT_EQ(m_log, (std::vector<std::string>{"b 1", "b studio 1", "group c 2 0", "group studio self 0"}));
    {
        test::LogCapture capture;
        m_log.clear();
        group->setSelectedButton(3);
        group->setSelectedButtonWithoutEvent(-1);
        EXPECT_TRUE(m_log.empty());
        EXPECT_EQ(group->getSelectedButtonIndex(), 2);
        EXPECT_NE(capture.text().find("index 3 is outside 0..2"), std::string::npos) << capture.text();
        EXPECT_NE(capture.text().find("index -1 is outside 0..2"), std::string::npos) << capture.text();
    }
    // A null choice needs a group that allows none.
    group->setSelectedButtonWithoutEvent(nullptr);
    EXPECT_EQ(group->getSelectedButtonIndex(), 2);

    // Removing the selected member selects the new first one silently (its unselection still reports).
    m_log.clear();
    group->removeRadioButton(c);
    EXPECT_EQ(m_log, (std::vector<std::string>{"c 1", "c studio 1"}));
    EXPECT_EQ(c->getGroup(), nullptr);
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);
    EXPECT_TRUE(a->isSelected());

    // An empty selection once allowed; disallowing it again selects the first member with the group's events.
    group->setAllowedNoSelection(true);
    group->setSelectedButton(nullptr);
    EXPECT_EQ(group->getSelectedButtonIndex(), -1);
    m_log.clear();
    group->setAllowedNoSelection(false);
    EXPECT_EQ(m_log, (std::vector<std::string>{"group a 0 0", "group studio self 0"}));

    group->removeAllRadioButtons();
    EXPECT_EQ(group->getNumberOfRadioButtons(), 0);
    EXPECT_EQ(a->getGroup(), nullptr);
    EXPECT_EQ(b->getGroup(), nullptr);
}

TEST_F(RadioButtonTest, ButtonsAndGroupsOutliveEachOther)
{
    RadioButton* member = makeButton("member", Vec2(100.0f, 100.0f));
    RadioButton* other = makeButton("other", Vec2(200.0f, 100.0f));
    RadioButtonGroup* group = makeGroup();
    group->addRadioButton(member);
    group->addRadioButton(other);

    // A clone of a member points at the group without being listed; a clone of the group shares the members.
    auto* buttonClone = dynamic_cast<RadioButton*>(other->clone());
    ASSERT_NE(buttonClone, nullptr);
    EXPECT_EQ(buttonClone->getGroup(), group);
    EXPECT_EQ(group->getNumberOfRadioButtons(), 2);
    auto* groupClone = dynamic_cast<RadioButtonGroup*>(group->clone());
    ASSERT_NE(groupClone, nullptr);
    groupClone->retain();
    EXPECT_EQ(groupClone->getNumberOfRadioButtons(), 2);
    EXPECT_EQ(groupClone->getSelectedButtonIndex(), 0);
    show(buttonClone, Vec2(300.0f, 100.0f));

    // The group goes; every link that pointed at it is cleared, so later taps reach no freed group.
    group->removeFromParent();
    m_screen.drawFrame();
    EXPECT_EQ(member->getGroup(), nullptr);
    EXPECT_EQ(buttonClone->getGroup(), nullptr);
    m_log.clear();
    tap(centreOf(other));
    tap(centreOf(buttonClone));
    EXPECT_EQ(m_log, (std::vector<std::string>{"other ended", "other click", "other 0", "other studio 0",
                                                "other ended", "other click", "other 0", "other studio 0"}));
    // The clone group still holds the shared members.
    EXPECT_EQ(groupClone->getRadioButtonByIndex(1), other);
    groupClone->release();

    // A linked button that goes before its group leaves no stale entry for the group's end to clear.
    RadioButtonGroup* second = makeGroup();
    second->addRadioButton(member);
    auto* strayClone = dynamic_cast<RadioButton*>(member->clone());
    EXPECT_EQ(strayClone->getGroup(), second);
    m_screen.drawFrame(); // frees the unheld clone
    second->removeFromParent();
    m_screen.drawFrame();
    EXPECT_EQ(member->getGroup(), nullptr);
}

TEST_F(RadioButtonTest, DestroyedInsideItsOwnCallbacks)
{
    // The scene holds the only reference to the button (and the group); the callback takes it out.
    const char* const which[] = {"click", "button", "group"};
    for (const char* callback : which) {
        SCOPED_TRACE(callback);
        m_log.clear();
        RadioButtonGroup* group = makeGroup();
        group->setAllowedNoSelection(true);
        RadioButton* button = makeButton("x", Vec2(240.0f, 160.0f));
        group->addRadioButton(button);
        const std::string name = callback;
        button->addClickEventListener([&](Ref* sender) {
            if (name == "click") {
                group->removeRadioButton(static_cast<RadioButton*>(sender));
                static_cast<Node*>(sender)->removeFromParent();
            }
        });
        button->addEventListener([&](RadioButton* sender, RadioButton::EventType) {
            m_log.push_back("x event");
            if (name == "button") {
                group->removeRadioButton(sender);
                sender->removeFromParent();
            } else if (name == "group") {
                group->removeFromParent();
            }
        });
        tap(Vec2(240.0f, 160.0f));
        EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "x event"), 1);
        m_screen.drawFrame();
        m_scene->removeAllChildren();
    }
}

TEST_F(RadioButtonTest, Factory)
{
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    auto* made = dynamic_cast<RadioButton*>(ObjectFactory::getInstance()->createObject("RadioButton"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "RadioButton");
    EXPECT_FALSE(made->isSelected());
    EXPECT_EQ(RadioButtonGroup::create()->getDescription(), "RadioButtonGroup");
}

} // namespace
} // namespace gx::ui
