// Control button: defaults, the touch road and its events, states and zoom, sizing around the title or to a
// preferred size, per-state tables with their fallbacks, and bad input to the init functions.
#include "gx/extension/control_button.h"

#include "gx/scene/label.h"
#include "gx/scene/label_protocol.h"
#include "gx/ui/scale9_sprite.h"
#include "tests/extension/control_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <functional>

namespace gx::test {
namespace {

using extension::ControlButton;
using State = Control::State;
using Ev = Control::EventType;
using Code = EventTouch::EventCode;

/** A title of a fixed size that shows a string without drawing it. */
class FixedTitle : public Node, public LabelProtocol
{
public:
    static FixedTitle* create(float width, float height, const std::string& text = "title")
    {
        auto* title = new FixedTitle();
        title->init();
        title->setContentSize(Size(width, height));
        title->m_text = text;
        // The title is handed out autoreleased, so a caller that keeps it must retain it or give
        // it to a parent.
        title->autorelease();
        return title;
    }
    void setString(const std::string& text) override { m_text = text; }
    const std::string& getString() const override { return m_text; }

private:
    std::string m_text;
};

class ControlButtonTest : public ControlTest
{
protected:
    void SetUp() override
    {
        // The base set-up can stop early, so m_engine is touched only after checking that it did
        // not. Engine logging goes off to keep its entries out of the event lists compared in the
        // tests.
        ControlTest::SetUp();
        if (!gx::test::setUpStopped())
            m_engine->logging = false;
    }

    // A button at (240, 160) with a 50 × 20 title, logging every touch event as "b:<event>".
    ControlButton* placedButton()
    {
        ControlButton* button = ControlButton::create(FixedTitle::create(50, 20), ui::Scale9Sprite::create());
        button->setPosition(Vec2(240, 160));
        m_scene->addChild(button);
        // 0xFF sets the eight low bits of the event mask, so this one registration hears every
        // event those bits stand for.
        button->addTargetWithActionForControlEvents(&m_target, recordAction(), static_cast<Ev>(0xFF));
        return button;
    }

    // A fixture member rather than a local of placedButton(), because the button goes on calling
    // it after that function has returned.
    EventTarget m_target{"b", &m_log};
};

TEST_F(ControlButtonTest, DefaultButton)
{
    ControlButton* button = ControlButton::create();
    ASSERT_NE(nullptr, button);
    // The default title is a Label with an empty string, which is why the font getters below have
    // a font to report. With a FixedTitle they give an empty name and size 0.
    EXPECT_EQ("", button->getTitleForState(State::NORMAL));
    EXPECT_EQ("Helvetica", button->getTitleTTFForState(State::NORMAL));
    EXPECT_FLOAT_EQ(12.0f, button->getTitleTTFSizeForState(State::NORMAL));
    EXPECT_EQ(8, button->getHorizontalOrigin());
    EXPECT_EQ(2, button->getVerticalMargin());
    EXPECT_FLOAT_EQ(1.1f, button->getScaleRatio());
    EXPECT_TRUE(button->getZoomOnTouchDown());
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(Vec2(0.5f, 0.5f), button->getAnchorPoint());
    EXPECT_EQ(Vec2(0.5f, 0.5f), button->getLabelAnchorPoint());
    EXPECT_TRUE(button->isOpacityModifyRGB());
    EXPECT_EQ(State::NORMAL, button->getState());
    ASSERT_NE(nullptr, button->getBackgroundSprite());
    EXPECT_TRUE(button->getBackgroundSprite()->isVisible());

    // The button's colour and opacity reach every per-state part.
    button->setColor(Color3B(10, 20, 30));
    button->setOpacity(99);
    EXPECT_EQ(Color3B(10, 20, 30), button->getBackgroundSprite()->getColor());
    EXPECT_EQ(99, button->getTitleLabel()->getOpacity());
}

// Each case gets a fresh button and plays its steps in order, checking the events and the state
// after every one. A move that crosses the button's edge reports exit or enter instead of a drag;
// only the next move on the same side reports drag-out or drag-in. The "behind" entry stands for a
// touch the button did not claim.
TEST_F(ControlButtonTest, TouchRoad)
{
    // The button is 66 × 24 around this point, so it spans x 207 to 273 and y 148 to 172; the
    // second point is well outside both ranges.
    const Vec2 in(240, 160);
    const Vec2 out(400, 300);
    struct Step
    {
        Code phase;
        Vec2 point;
        // What this step alone must log, not the sum so far; an empty list means the step must
        // stay silent.
        ControlLog events;
        State state;
    };
    const struct
    {
        const char* what;
        // Runs once the button is in the scene and before the first touch; null leaves the button
        // as placed.
        std::function<void(ControlButton*)> prepare;
        std::vector<Step> steps;
    } cases[] = {
        {"tap", nullptr,
         {{Code::BEGAN, in, {"b:down"}, State::HIGHLIGHTED}, {Code::ENDED, in, {"b:up-in"}, State::NORMAL}}},
        {"drag out and back",
         nullptr,
         {{Code::BEGAN, in, {"b:down"}, State::HIGHLIGHTED},
          {Code::MOVED, out, {"b:exit"}, State::NORMAL},
          {Code::MOVED, out, {"b:drag-out"}, State::NORMAL},
          {Code::MOVED, in, {"b:enter"}, State::HIGHLIGHTED},
          {Code::MOVED, in, {"b:drag-in"}, State::HIGHLIGHTED},
          {Code::ENDED, out, {"b:up-out"}, State::NORMAL}}},
        {"cancel", nullptr,
         {{Code::BEGAN, in, {"b:down"}, State::HIGHLIGHTED}, {Code::CANCELLED, in, {"b:cancel"}, State::NORMAL}}},
        {"selected buttons send no moves",
         [](ControlButton* b) { b->setSelected(true); },
         {{Code::BEGAN, in, {"b:down"}, State::HIGHLIGHTED},
          {Code::MOVED, out, {}, State::NORMAL},
          {Code::MOVED, in, {}, State::NORMAL},
          {Code::ENDED, in, {"b:up-in"}, State::NORMAL}}},
        {"disabled mid-touch",
         nullptr,
         {{Code::BEGAN, in, {"b:down"}, State::HIGHLIGHTED},
          {Code::MOVED, in, {"b:drag-in"}, State::HIGHLIGHTED}}},
        {"disabled", [](ControlButton* b) { b->setEnabled(false); }, {{Code::BEGAN, in, {"behind"}, State::DISABLED}}},
        {"outside", nullptr, {{Code::BEGAN, out, {"behind"}, State::NORMAL}}},
        {"hidden ancestor",
         [this](ControlButton* b) {
             Node* holder = Node::create();
             m_scene->addChild(holder);
             // Leaving the scene drops the parent's reference, so this one keeps the button alive
             // until the holder has taken it.
             b->retain();
             b->removeFromParent();
             holder->addChild(b);
             b->release();
             // The button's own visible flag stays true and its state stays NORMAL, so the touch
             // is refused only if the check also looks at the ancestors.
             holder->setVisible(false);
         },
         {{Code::BEGAN, in, {"behind"}, State::NORMAL}}},
    };
    for (const auto& c : cases) {
        ControlButton* button = placedButton();
        if (c.prepare)
            c.prepare(button);
        for (const Step& step : c.steps) {
            EXPECT_EQ(step.events, touch(step.phase, step.point)) << c.what;
            EXPECT_EQ(step.state, button->getState()) << c.what;
        }
        // The "disabled mid-touch" steps have no ENDED, so that button is still pushed when it
        // gets here.
        if (button->isPushed()) {
            // A button disabled under a claimed touch only drops its highlight.
            button->setEnabled(false);
            // Neither the button nor "behind" logs this move: the touch stays claimed although the
            // button no longer reports it.
            EXPECT_EQ(ControlLog{}, touch(Code::MOVED, in)) << c.what;
            EXPECT_FALSE(button->isHighlighted()) << c.what;
        }
        // A finger left down would hide the next case's first touch.
        touch(Code::ENDED, out);
        // All cases use the same spot, so a button left in the scene would compete for the next
        // case's touches.
        button->removeFromParent();
    }
}

TEST_F(ControlButtonTest, ZoomsWhilePressedUnlessSelected)
{
    ControlButton* button = placedButton();
    EXPECT_EQ(ControlLog{"b:down"}, touch(Code::BEGAN, Vec2(240, 160)));
    // The scale changes over time rather than at once, so the clock has to run before it is read;
    // 0.1 is enough to reach the default ratio of 1.1, and again to return to 1.
    advance(0.1f);
    EXPECT_FLOAT_EQ(1.1f, button->getScaleX());
    touch(Code::ENDED, Vec2(240, 160));
    advance(0.1f);
    EXPECT_FLOAT_EQ(1.0f, button->getScaleX());

    button->setSelected(true);
    touch(Code::BEGAN, Vec2(240, 160));
    advance(0.1f);
    EXPECT_FLOAT_EQ(1.0f, button->getScaleX()) << "a selected button does not zoom";
    touch(Code::ENDED, Vec2(240, 160));
}

TEST_F(ControlButtonTest, SizesAroundTheTitleOrToThePreferredSize)
{
    ControlButton* button = ControlButton::create(FixedTitle::create(50, 20), ui::Scale9Sprite::create());
    ASSERT_NE(nullptr, button);
    // The default margins count on both sides: 50 + 2 × 8 = 66 wide and 20 + 2 × 2 = 24 high. The
    // title sits in the middle, at half of each.
    EXPECT_TRUE(Size(66, 24).equals(button->getBackgroundSprite()->getContentSize()));
    EXPECT_TRUE(Size(66, 24).equals(button->getContentSize()));
    EXPECT_EQ(Vec2(33, 12), button->getTitleLabel()->getPosition());
    button->setMargins(10, 5);
    // New margins resize the button at once: 50 + 2 × 10 = 70 and 20 + 2 × 5 = 30.
    EXPECT_TRUE(Size(70, 30).equals(button->getContentSize()));

    // A preferred size holds the background; a wider title widens the button around it.
    button->setTitleLabelForState(FixedTitle::create(120, 20), State::NORMAL);
    button->setPreferredSize(Size(100, 40));
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_TRUE(Size(100, 40).equals(button->getBackgroundSprite()->getContentSize()));
    // Each side takes the larger of background and title: 120 from the title against 100, and 40
    // from the background against 20. Margins play no part here.
    EXPECT_TRUE(Size(120, 40).equals(button->getContentSize()));
    // A background added later takes the preferred size too.
    button->setBackgroundSpriteForState(ui::Scale9Sprite::create(), State::HIGHLIGHTED);
    EXPECT_TRUE(Size(100, 40).equals(button->getBackgroundSpriteForState(State::HIGHLIGHTED)->getContentSize()));
    // A zero size switches back to fitting the title. The margins set earlier still hold, so the
    // 120 × 20 title gives 120 + 2 × 10 = 140 by 20 + 2 × 5 = 30.
    button->setPreferredSize(Size::ZERO);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    EXPECT_TRUE(Size(140, 30).equals(button->getContentSize()));

    // Without adjusting, an empty preferred side takes the title's.
    ControlButton* plain = ControlButton::create(FixedTitle::create(40, 10), ui::Scale9Sprite::create(), false);
    ASSERT_NE(nullptr, plain);
    // Margins are left out in this mode; an adjusted background would measure 56 × 14 here.
    EXPECT_TRUE(Size(40, 10).equals(plain->getBackgroundSprite()->getContentSize()));
}

TEST_F(ControlButtonTest, PerStateTablesFallBackToNormal)
{
    ControlButton* button = placedButton();
    // Only the string and the colour get a HIGHLIGHTED entry. The current values must follow the
    // state, so the press shows them and the release brings back NORMAL's.
    button->setTitleForState("pressed", State::HIGHLIGHTED);
    button->setTitleColorForState(Color3B(1, 2, 3), State::HIGHLIGHTED);
    touch(Code::BEGAN, Vec2(240, 160));
    EXPECT_EQ("pressed", button->getCurrentTitle());
    EXPECT_EQ(Color3B(1, 2, 3), button->getCurrentTitleColor());
    touch(Code::ENDED, Vec2(240, 160));
    EXPECT_EQ("title", button->getCurrentTitle());

    // An empty title removes the state's entry.
    button->setTitleForState("", State::HIGHLIGHTED);
    EXPECT_EQ("title", button->getTitleForState(State::HIGHLIGHTED));
    EXPECT_EQ(Color3B::WHITE, button->getTitleColorForState(State::DISABLED));
    // The fallback hands out NORMAL's node itself, not a copy, so changing the result for DISABLED
    // would change NORMAL's title too.
    EXPECT_EQ(button->getTitleLabelForState(State::NORMAL), button->getTitleLabelForState(State::DISABLED));

    // Font accessors act on Labels only.
    EXPECT_EQ("", button->getTitleTTFForState(State::NORMAL));
    EXPECT_FLOAT_EQ(0.0f, button->getTitleTTFSizeForState(State::NORMAL));
    // DISABLED has no title of its own yet, and the FixedTitle it falls back to has no font to
    // set. The call therefore gives the state its own Label, which takes over the string "title".
    button->setTitleTTFForState("Arial", State::DISABLED);
    EXPECT_EQ("Arial", button->getTitleTTFForState(State::DISABLED));
    // The cast holds because the font name read just before comes back only from a Label.
    EXPECT_EQ("title", static_cast<Label*>(button->getTitleLabelForState(State::DISABLED))->getString());
    button->setTitleTTFSizeForState(20.0f, State::DISABLED);
    EXPECT_FLOAT_EQ(20.0f, button->getTitleTTFSizeForState(State::DISABLED));
    button->setEnabled(false);
    // With a title of its own, DISABLED shows that node and hides NORMAL's; otherwise both would
    // be drawn on top of each other.
    EXPECT_EQ(button->getTitleLabelForState(State::DISABLED), button->getTitleLabel());
    EXPECT_TRUE(button->getTitleLabel()->isVisible());
    EXPECT_FALSE(button->getTitleLabelForState(State::NORMAL)->isVisible());
}

TEST_F(ControlButtonTest, OneNodeForTwoStatesLeavesItsFirstState)
{
    ControlButton* button = ControlButton::create(FixedTitle::create(50, 20), ui::Scale9Sprite::create());
    ASSERT_NE(nullptr, button);
    // Counted before the sharing starts, so the checks below don't depend on how many parts a new
    // button has.
    const size_t children = button->getChildrenCount();
    ui::Scale9Sprite* shared = ui::Scale9Sprite::create();
    button->setBackgroundSpriteForState(shared, State::HIGHLIGHTED);
    // A node serves one state at a time: this second call takes it away from HIGHLIGHTED, which
    // then answers with NORMAL's background.
    button->setBackgroundSpriteForState(shared, State::DISABLED);
    EXPECT_EQ(children + 1, button->getChildrenCount()) << "added once";
    EXPECT_EQ(shared, button->getBackgroundSpriteForState(State::DISABLED));
    EXPECT_NE(shared, button->getBackgroundSpriteForState(State::HIGHLIGHTED)) << "falls back to NORMAL";

    Node* title = button->getTitleLabelForState(State::NORMAL);
    // The title is already a child of the button, so moving it between states must neither add it
    // again nor leave it without a parent.
    button->setTitleLabelForState(title, State::HIGHLIGHTED);
    EXPECT_EQ(children + 1, button->getChildrenCount());
    EXPECT_EQ(title, button->getTitleLabelForState(State::HIGHLIGHTED));
    EXPECT_EQ(button, title->getParent());

    // Given again for its own state, the node stays.
    button->setBackgroundSpriteForState(shared, State::DISABLED);
    // A setter that dropped the old node without noticing it is also the new one would leave it
    // without a parent here.
    EXPECT_EQ(button, shared->getParent());
    EXPECT_EQ(shared, button->getBackgroundSpriteForState(State::DISABLED));
}

TEST_F(ControlButtonTest, BadInitInputGivesNullAndALogLine)
{
    const struct
    {
        const char* what;
        // Wrapped in a function so that creation happens inside the loop, while that case's log is
        // being captured. In the last entry the cast gives the null a type, which selects the
        // overload taking a single sprite.
        std::function<ControlButton*()> make;
    } cases[] = {
        {"no title", [] { return ControlButton::create(nullptr, ui::Scale9Sprite::create()); }},
        {"a title that shows no string", [] { return ControlButton::create(Node::create(), ui::Scale9Sprite::create()); }},
        {"no background", [] { return ControlButton::create(FixedTitle::create(5, 5), nullptr); }},
        {"no sprite", [] { return ControlButton::create(static_cast<ui::Scale9Sprite*>(nullptr)); }},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a line logged by an earlier one can't satisfy the search
        // below.
        LogCapture log;
        EXPECT_EQ(nullptr, c.make()) << c.what;
        EXPECT_NE(std::string::npos, log.text().find("ControlButton")) << c.what;
    }
}

} // namespace
} // namespace gx::test
