// CheckBox: taps that toggle after the click, taps that leave, the factory and clones, and a box destroyed from
// inside its own callbacks.
#include "gx/ui/check_box.h"

#include "gx/base/object_factory.h"
#include "gx/scene/sprite.h"
#include "gx/ui/layout.h"
#include "tests/ui/widget_touch_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::ui {
namespace {

class CheckBoxTest : public test::WidgetTouchTest
{
protected:
    // A 40 × 40 box (no images, so it takes the size given) in the scene, logging its touch-ended, click, box and studio events.
    CheckBox* makeBox()
    {
        CheckBox* box = CheckBox::create();
        box->ignoreContentAdaptWithSize(false);
        box->setContentSize(Size(40.0f, 40.0f));
        box->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::ENDED)
                m_log.push_back("ended");
        });
        box->addClickEventListener([this](Ref*) { m_log.push_back("click"); });
        box->addEventListener([this](Ref* sender, CheckBox::EventType type) {
            m_log.push_back("box " + std::to_string(static_cast<int>(type)) + " " +
                            (static_cast<CheckBox*>(sender)->isSelected() ? "on" : "off"));
        });
        box->addGXSEventListener([this](Ref*, int type) { m_log.push_back("studio " + std::to_string(type)); });
        show(box, Vec2(240.0f, 160.0f));
        return box;
    }
};

TEST_F(CheckBoxTest, ATapTogglesAfterTheClick)
{
    CheckBox* box = makeBox();
    EXPECT_FALSE(box->isSelected());
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());

    tap(centreOf(box));
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(box->getRendererFrontCross()->isVisible());
    tap(centreOf(box));
    EXPECT_FALSE(box->isSelected());
    const std::vector<std::string> expected = {"ended", "click", "box 0 on",  "studio 0",
                                               "ended", "click", "box 1 off", "studio 1"};
    EXPECT_EQ(m_log, expected);

    // A touch that leaves the box before it ends sends no event and keeps the state.
    m_log.clear();
    sendTouch(EventTouch::EventCode::BEGAN, centreOf(box));
    sendTouch(EventTouch::EventCode::MOVED, Vec2(10.0f, 10.0f));
    sendTouch(EventTouch::EventCode::ENDED, Vec2(10.0f, 10.0f));
    EXPECT_TRUE(m_log.empty());
    EXPECT_FALSE(box->isSelected());
}

TEST_F(CheckBoxTest, DestroyedInsideItsOwnCallbacks)
{
    // The scene holds the only reference; each callback below takes the box out of the scene.
    const struct
    {
        const char* callback;
        int expectedEvents;
    } cases[] = {{"click", 1}, {"ended", 1}, {"box", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callback);
        CheckBox* box = CheckBox::create();
        box->ignoreContentAdaptWithSize(false);
        box->setContentSize(Size(40.0f, 40.0f));
        const size_t children = m_scene->getChildrenCount();
        show(box, Vec2(240.0f, 160.0f));
        const std::string which = c.callback;
        int events = 0;
        box->addClickEventListener([&](Ref* sender) {
            if (which == "click")
                static_cast<Node*>(sender)->removeFromParent();
        });
        box->addTouchEventListener([&](Ref* sender, Widget::TouchEventType type) {
            if (which == "ended" && type == Widget::TouchEventType::ENDED)
                static_cast<Node*>(sender)->removeFromParent();
        });
        box->addEventListener([&](Ref* sender, CheckBox::EventType) {
            ++events;
            if (which == "box")
                static_cast<Node*>(sender)->removeFromParent();
        });
        tap(Vec2(240.0f, 160.0f));
        EXPECT_EQ(events, c.expectedEvents);
        EXPECT_EQ(m_scene->getChildrenCount(), children);
    }
}

TEST_F(CheckBoxTest, FactoryAndClones)
{
    // A purge of the director empties the factory; the folder's names are registered again.
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    Ref* made = ObjectFactory::getInstance()->createObject("CheckBox");
    auto* fromFactory = dynamic_cast<CheckBox*>(made);
    ASSERT_NE(fromFactory, nullptr);
    EXPECT_EQ(fromFactory->getDescription(), "CheckBox");
    EXPECT_FALSE(fromFactory->isSelected());
    EXPECT_TRUE(fromFactory->isTouchEnabled());

    CheckBox* model = makeBox();
    model->setSelected(true);
    model->setZoomScale(0.3f);
    auto* clone = dynamic_cast<CheckBox*>(model->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->isSelected());
    EXPECT_FLOAT_EQ(clone->getZoomScale(), 0.3f);
    // The callbacks came along: a tap on the clone reports to the model's listeners.
    show(clone, Vec2(100.0f, 100.0f));
    m_log.clear();
    tap(centreOf(clone));
    const std::vector<std::string> expected = {"ended", "click", "box 1 off", "studio 1"};
    EXPECT_EQ(m_log, expected);
}

} // namespace
} // namespace gx::ui
